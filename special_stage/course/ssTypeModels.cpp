/*
 * Loads, animates and draws the special stage's object models, one context per object type,
 * created through a table indexed by type. A context is polled through IsLoaded after StartLoad,
 * stepped by Update, then drawn once per instance with that instance's matrix current on the
 * framework stack. Batched types gather their opaque instances into two lists during those draws,
 * and EndFrame turns each list into draw commands that share one rest palette. The emerald context
 * follows the same order of calls but draws a pair of controllers picked by index.
 */
#include "special_stage/course/ssTypeModels.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/draw/ssModelCtrl.h"
#include "special_stage/base/ssRun.h"

namespace {

// Angle added per Update, with 65536 to a turn: about 6 degrees, so 60 updates add 65520 and end
// 16 short of a full turn.
constexpr QX_ANGLE kSpinStep = 1092;
// Batched instances: the far state beyond 1000 units, the far model beyond
// 100 (squared lengths of the view-space translation).
constexpr float kFarStateDistance2 = 1000000.0f;
constexpr float kFarModelDistance2 = 10000.0f;

const KY_ARCHIVE* typeFile(int32_t slot) {
  return slot >= 0 && slot < kSsFileSlotCount ? static_cast<const KY_ARCHIVE*>(ssFileSlot[slot]) : nullptr;
}

// A null archive or a negative index skips the lookup, so a row can use -1 for an absent entry.
// The size written is 0 unless both the data and its entry record were found.
void* typeEntry(const KY_ARCHIVE* archive, int32_t index, uint32_t* size) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* data = archive && index >= 0 ? kyArchiveEntry(archive, uint32_t(index), &entry) : nullptr;
  if (size) *size = data && entry ? entry->size : 0;
  return data;
}

const KY_ARCHIVE* typeArchive(int32_t slot, int32_t index) {
  return static_cast<const KY_ARCHIVE*>(typeEntry(typeFile(slot), index, nullptr));
}

// Sets the controller up on a model entry with its textures and starts the
// load with the states the type draws with besides the first.
void typeCtrlLoad(AO_MODEL_CTRL* c, int32_t file, int32_t entry, const KY_ARCHIVE* tex, uint32_t state) {
  uint32_t size = 0;
  void* model = typeEntry(typeFile(file), entry, &size);
  aoModelCtrlInit(c, model, size, tex, state, 0);
  AO_OPTION_PAIR extra[3] = {};
  // An opaque row passes blended and far as extras, so n ends at 2; a state outside the three
  // would fill the array exactly.
  int32_t n = 0;
  for (uint32_t s : {kSsStateOpaque, kSsStateBlended, kSsStateFar})
    if (s != state) extra[n++] = {s, 0};
  aoModelCtrlLoad(c, extra, n);
}

void typeCtrlUnload(AO_MODEL_CTRL* c) {
  // Controllers without a model record are left alone, so StartRelease can run over all of them
  // without asking which ones loaded.
  if (!c->record) return;
  aoModelCtrlUnload(c);
}

// Alpha below 1: blended with the alpha; else opaque.
void drawFadedOrOpaque(uint32_t key, const AO_MODEL_CTRL* c, float alpha) {
  const float a[4] = {alpha, 0.0f, 0.0f, 0.0f};
  if (alpha < 1.0f) {
    ssDrawPushCtrl(key, c, kSsStateBlended, 0, a);
  } else {
    ssDrawPushCtrl(key, c, kSsStateOpaque, 0, nullptr);
  }
}

const QX_MOTION* batchMaterialMotion(const KY_MOTION* player) {
  if (!player || !player->materials || player->materialSelected < 0 ||
      player->materialSelected >= player->materialCapacity)
    return nullptr;
  return player->materials[player->materialSelected];
}

// A model as one list's instances draw it: its materials at the material
// motion (when asked and it has one), the palette at rest and the node
// states, in draw memory.
struct RestModel {
  // Set last by restModel, so a non-null model means that the palette and the states are ready
  // too.
  QX_OBJECT* model = nullptr;
  QX_MATRIX* palette = nullptr;  // heap, freed after the list
  uint32_t* state = nullptr;     // draw memory
  int32_t slots = 0;
  // Set on the first attempt, failed or not, so a model that cannot be prepared costs one try per
  // list instead of one per instance.
  bool tried = false;
};

bool restModel(RestModel* out, const AO_MODEL_CTRL* c, bool materials) {
  if (out->tried) return out->model != nullptr;
  out->tried = true;
  const QX_OBJECT* model = c->record;
  if (!model) return false;
  QX_OBJECT* drawn = const_cast<QX_OBJECT*>(model);
  if (const QX_MOTION* m = materials ? batchMaterialMotion(c->player) : nullptr) {
    // The clone keeps the material motion out of the loaded model, which the fading draws use as
    // well. A size of 0 or no draw memory fails the whole attempt instead of falling back to the
    // model's own materials.
    const uint32_t size = qxObjectCloneSize(model, m);
    void* clone = size ? kyDrawAlloc(size) : nullptr;
    drawn = clone ? qxObjectCloneMaterials(clone, model, m) : nullptr;
    if (!drawn) return false;
    qxObjectApplyMaterialMotion(drawn, model, m, c->player->materialFrame);
  }
  const int32_t nodes = model->nodeCount > 0 ? model->nodeCount : 0;
  const int32_t slots = model->matrixCount > nodes ? model->matrixCount : nodes;
  if (slots == 0) return false;
  // Rounds the node count up to a multiple of four: 5 nodes give 8 words, and the request becomes
  // 8 * 4 + 16 = 48 bytes.
  const uint32_t words = (uint32_t(nodes) + 3u) & ~3u;
  out->palette = new (std::nothrow) QX_MATRIX[size_t(slots)];
  out->state = static_cast<uint32_t*>(kyDrawAlloc(words * 4u + 16u));
  // The palette may exist even when this fails; FlushList frees it whether or not the model was
  // set.
  if (!out->palette || !out->state) return false;
  for (uint32_t i = 0; i < words; ++i) out->state[i] = 0;
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  // The identity base keeps the palette in model space, which lets pushBatched place it with each
  // instance's own matrix.
  qxObjectCalcNodeMatrices(out->palette, out->state, model, &identity, kyMatrixStackOf(0), 0);
  out->model = drawn;
  out->slots = slots;
  return true;
}

// One pass with the draw state ORed in: opaque near, the far state beyond.
constexpr uint32_t kOpaqueFlags[1][2] = {{kSsStateOpaque, 0}};
constexpr uint32_t kFarFlags[1][2] = {{kSsStateFar, 0}};
constexpr SS_DRAW_PASSES kOpaquePasses{1, nullptr, nullptr, nullptr, nullptr, kOpaqueFlags, nullptr};
constexpr SS_DRAW_PASSES kFarPasses{1, nullptr, nullptr, nullptr, nullptr, kFarFlags, nullptr};

// Each instance gets its own base and node matrices, m times the rest palette, while the model and
// the node states are shared by pointer. That is why the states live in draw memory, whereas the
// palette can be freed once the list is done. Without memory for all three blocks the instance is
// left out.
void pushBatched(int32_t kind, const RestModel& rest, QX_TEXLIST* texList, const QX_MATRIX& m, bool far) {
  auto* r = static_cast<SS_DRAW_MODEL*>(kyDrawAlloc(sizeof(SS_DRAW_MODEL)));
  auto* base = static_cast<QX_MATRIX*>(kyDrawAlloc(sizeof(QX_MATRIX)));
  auto* nodes = static_cast<QX_MATRIX*>(kyDrawAlloc(uint32_t(rest.slots) * uint32_t(sizeof(QX_MATRIX))));
  if (!r || !base || !nodes) return;
  *base = m;
  for (int32_t i = 0; i < rest.slots; ++i) qxMatrixMultiply(&nodes[i], &m, &rest.palette[i]);
  *r = SS_DRAW_MODEL{rest.model, texList, base, nodes, rest.state, far ? &kFarPasses : &kOpaquePasses, 0};
  kyDrawPush(kSsObjectDrawKey, kind, r);
}

float translation2(const QX_MATRIX& m) {
  return m.m[12] * m.m[12] + m.m[13] * m.m[13] + m.m[14] * m.m[14];
}

}  // namespace

// --- the model contexts ---------------------------------------------------------

ssModelContext::ssModelContext(const SS_TYPE_MODEL_ROW* r) : row(r) {
  // Both controllers start out empty, so the settle checks, Update and the destructor can treat
  // ctrl[1] alike even when the row names no far file.
  for (AO_MODEL_CTRL& c : ctrl) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
}

ssModelContext::~ssModelContext() {
  for (AO_MODEL_CTRL& c : ctrl) aoModelCtrlRelease(&c);
  delete[] nodeTurns;
}

void ssModelContext::StartLoad() {
  // With texEntry -1 the slot's file is itself the texture archive; otherwise the archive is
  // nested at that entry. The checkpoint row takes all of slot 26, the ring row entry 1 of slot
  // 14.
  const KY_ARCHIVE* tex = row->texEntry < 0 ? typeFile(row->texFile) : typeArchive(row->texFile, row->texEntry);
  typeCtrlLoad(&ctrl[0], row->file, row->modelEntry, tex, row->state);
  if (row->farFile >= 0) {
    // The far model reuses the row's entry numbers in its own file, so that file needs the same
    // layout: the damage row takes model 0 and textures 2 from slot 20.
    const KY_ARCHIVE* farTex = row->texEntry < 0 ? typeFile(row->farFile) : typeArchive(row->farFile, row->texEntry);
    typeCtrlLoad(&ctrl[1], row->farFile, row->modelEntry, farTex, row->state);
  }
}

int ssModelContext::IsLoaded() {
  const int first = ssCtrlSettled(&ctrl[0]);
  const int second = ssCtrlSettled(&ctrl[1]);
  if (!first || !second) return 0;
  // Each call that finds both controllers settled passes through here, so polling again after a 1
  // binds and starts the animation anew, while an existing nodeTurns is kept.
  if (row->animEntry >= 0) {
    aoModelCtrlSetAnim(&ctrl[0], typeArchive(row->file, row->animEntry));
    aoModelCtrlPlay(0, &ctrl[0], 0);
    ctrl[0].current.loop = 1;
    if (row->farFile >= 0) {
      aoModelCtrlSetAnim(&ctrl[1], typeArchive(row->farFile, row->animEntry));
      aoModelCtrlPlay(0, &ctrl[1], 0);
      ctrl[1].current.loop = 1;
    }
  }
  if (row->turn == kSsTurnNodeSpin && ctrl[0].record && !nodeTurns) {
    const int32_t n = ctrl[0].record->nodeCount;
    // A failed allocation leaves null and a count of 0: Update then turns nothing, and
    // DrawInstance draws the model without a node palette.
    nodeTurns = n > 0 ? new (std::nothrow) QX_MATRIX[size_t(n)] : nullptr;
    nodeTurnCount = nodeTurns ? n : 0;
    for (int32_t i = 0; i < nodeTurnCount; ++i) qxMatrixIdentity(&nodeTurns[i]);
  }
  return 1;
}

void ssModelContext::StartRelease() {
  for (AO_MODEL_CTRL& c : ctrl) typeCtrlUnload(&c);
}

int ssModelContext::IsReleased() {
  const int first = ssCtrlSettled(&ctrl[0]);
  const int second = ssCtrlSettled(&ctrl[1]);
  return first && second ? 1 : 0;
}

void ssModelContext::Update() {
  // The mask wraps at a full turn: 65520 + 1092 = 66612 becomes 1076.
  if (row->turn != kSsTurnNone) spin = (spin + kSpinStep) & 0xFFFF;
  if (row->turn == kSsTurnNodeSpin) {
    // Node 1 stays as it is.
    for (int32_t i = 0; i < nodeTurnCount; ++i)
      if (i != 1) qxMatrixRotationY(&nodeTurns[i], spin);
  }
  for (AO_MODEL_CTRL& c : ctrl) ssCtrlStep(&c);
}

// Draws one instance at the caller's current matrix. Turn and scale go on a pushed level, so that
// matrix is unchanged on return; side matters to opaque batched instances alone.
void ssModelContext::DrawInstance(uint32_t key, float alpha, int32_t side) {
  AO_MODEL_CTRL* c = &ctrl[0];
  if (!c->record) return;
  // This leaves before the push, because a return after it would unbalance the matrix stack.
  if (row->bonusOnly && (!ssRunInst || ssRunInst->gateLeft == 0)) return;
  kyMatrixPush(nullptr);
  QX_MATRIX* top = kyMatrixCurrent();
  if (row->turn == kSsTurnSpin) qxMatrixRotateY(top, top, spin);
  if (row->scale != 1.0f) qxMatrixScale(top, top, row->scale, row->scale, row->scale);
  const float a[4] = {alpha, 0.0f, 0.0f, 0.0f};
  switch (row->style) {
    case kSsStyleOpaque:
      ssDrawPushCtrl(key, c, kSsStateOpaque, 0, nullptr);
      break;
    case kSsStyleFaded:
      ssDrawPushCtrl(key, c, c->wordA, c->wordB, a);
      break;
    case kSsStyleBatched:
      if (alpha >= 1.0f) {
        // Called while the turned and scaled matrix is still current; the draw command follows in
        // EndFrame.
        AddInstance(side);
        break;
      }
      if (ctrl[1].record) {
        QX_MATRIX view;
        // A fading instance bypasses the lists, so its view-space distance is worked out here: a
        // translation of (60, 0, 90) gives 11700 and picks the far model, (60, 0, 80) gives
        // exactly 10000 and stays near.
        qxMatrixMultiply(&view, ssCameraView(), top);
        if (translation2(view) > kFarModelDistance2) c = &ctrl[1];
      }
      drawFadedOrOpaque(key, c, alpha);
      break;
    default:
      if (row->turn == kSsTurnNodeSpin && nodeTurns) {
        if (alpha < 1.0f) {
          ssDrawPushPalette(key, c->record, c->texList, nodeTurns, kSsStateBlended, 0, a);
        } else {
          ssDrawPushPalette(key, c->record, c->texList, nodeTurns, kSsStateOpaque, 0, nullptr);
        }
        break;
      }
      drawFadedOrOpaque(key, c, alpha);
      break;
  }
  kyMatrixPop();
}

// The light environment goes in under the same key ahead of the instances, env1 for list 0 and
// env2 for list 1; without an event manager none is pushed.
void ssModelContext::FlushList(int32_t list) {
  if (const SS_EVENT_MGR* m = ssEventMgrInst) ssLightEnvPush(kSsObjectDrawKey, list ? &m->env2 : &m->env1);
  const bool materials = row->batchKind == kSsDrawModel2;
  RestModel rest[2];
  for (uint32_t k = 0; k < count[list]; ++k) {
    const QX_MATRIX& m = instances[list][k];
    const float d2 = translation2(m);
    // The two limits act separately: at 500 units d2 is 250000, so the far model is drawn with the
    // opaque passes, and the far passes begin beyond 1000 units.
    const int32_t which = ctrl[1].record && d2 > kFarModelDistance2 ? 1 : 0;
    if (!restModel(&rest[which], &ctrl[which], materials)) continue;
    pushBatched(row->batchKind, rest[which], ctrl[which].texList, m, d2 > kFarStateDistance2);
  }
  for (RestModel& r : rest) delete[] r.palette;
}

// Has to run after the frame's object draws. The counts are cleared whatever the style, so the
// next frame starts with empty lists.
void ssModelContext::EndFrame() {
  if (row->style == kSsStyleBatched)
    for (int32_t list = 0; list < 2; ++list)
      if (count[list]) FlushList(list);
  count[0] = count[1] = 0;
}

// --- the emerald ------------------------------------------------------------------

ssEmeraldContext::ssEmeraldContext() {
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
}

ssEmeraldContext::~ssEmeraldContext() {
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair) aoModelCtrlRelease(&c);
}

void ssEmeraldContext::StartLoad() {
  const KY_ARCHIVE* tex = typeArchive(kSsFileEmerald, kSsEmeraldTexEntry);
  for (int32_t k = 0; k < kSsEmeraldCount; ++k)
    for (AO_MODEL_CTRL& c : pairs[k]) typeCtrlLoad(&c, kSsFileEmerald, kSsEmeraldEntries[k], tex, kSsStateOpaque);
}

int ssEmeraldContext::IsLoaded() {
  // Polls all controllers instead of leaving at the first pending one, and binds nothing until the
  // whole set has settled. The two controllers of a stone load the same model and differ only in
  // what is bound below.
  bool settled = true;
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair)
      if (!ssCtrlSettled(&c)) settled = false;
  if (!settled) return 0;
  const KY_ARCHIVE* motions = typeArchive(kSsFileEmerald, kSsEmeraldMotionEntry);
  const KY_ARCHIVE* anims = typeArchive(kSsFileEmerald, kSsEmeraldAnimEntry);
  for (auto& pair : pairs) {
    aoModelCtrlSetMotion(&pair[0], motions);
    aoModelCtrlPlay(0, &pair[0], 0);
    pair[0].current.loop = 1;
    aoModelCtrlSetAnim(&pair[1], anims);
    aoModelCtrlPlay(0, &pair[1], 0);
    pair[1].current.loop = 1;
  }
  return 1;
}

void ssEmeraldContext::StartRelease() {
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair) typeCtrlUnload(&c);
}

int ssEmeraldContext::IsReleased() {
  bool settled = true;
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair)
      if (!ssCtrlSettled(&c)) settled = false;
  return settled ? 1 : 0;
}

void ssEmeraldContext::Update() {
  for (auto& pair : pairs)
    for (AO_MODEL_CTRL& c : pair) ssCtrlStep(&c);
}

// The index comes from the course file: one outside 0..6 draws nothing.
void ssEmeraldContext::DrawInstance(uint32_t key, float alpha, int32_t) {
  // emeraldIndex belongs to the context, not to an instance, so it has to hold the wanted stone at
  // the time of this call.
  if (emeraldIndex < 0 || emeraldIndex >= kSsEmeraldCount) return;
  for (const AO_MODEL_CTRL& c : pairs[emeraldIndex]) drawFadedOrOpaque(key, &c, alpha);
}

// --- the creator table --------------------------------------------------------------

namespace {

constexpr SS_TYPE_MODEL_ROW kRing{14, 0, 14, 1, -1, kSsStateOpaque, 1.0f, kSsStyleBatched, kSsTurnSpin, kSsDrawModel, -1, 0};
constexpr SS_TYPE_MODEL_ROW kTenRing{15, 0, 15, 1, -1, kSsStateOpaque, 1.0f, kSsStyleFadedOrOpaque, kSsTurnNodeSpin, 0, -1, 0};
constexpr SS_TYPE_MODEL_ROW kDashPanel{17, 0, 17, 2, 1, kSsStateOpaque, 1.0f, kSsStyleFadedOrOpaque, kSsTurnNone, 0, -1, 0};
// The one row with a far file, slot 20, which makes StartLoad fill ctrl[1].
constexpr SS_TYPE_MODEL_ROW kDamage{19, 0, 19, 2, 1, kSsStateOpaque, 1.0f, kSsStyleBatched, kSsTurnNone, kSsDrawModel2, 20, 0};
constexpr SS_TYPE_MODEL_ROW kObstacle{21, 0, 21, 2, 1, kSsStateOpaque, 1.0f, kSsStyleBatched, kSsTurnNone, kSsDrawModel2, -1, 0};
constexpr SS_TYPE_MODEL_ROW kBlastObject{18, 0, 18, 2, 1, kSsStateOpaque, 1.0f, kSsStyleFadedOrOpaque, kSsTurnNone, 0, -1, 0};
constexpr SS_TYPE_MODEL_ROW kSpring{22, 0, 22, 1, -1, kSsStateOpaque, 1.3f, kSsStyleOpaque, kSsTurnNone, 0, -1, 0};
constexpr SS_TYPE_MODEL_ROW kBonusRing{16, 0, 16, 1, -1, kSsStateOpaque, 1.0f, kSsStyleFadedOrOpaque, kSsTurnSpin, 0, -1, 1};
constexpr SS_TYPE_MODEL_ROW kGateStart{29, 0, 29, 1, -1, kSsStateOpaque, 10.0f, kSsStyleOpaque, kSsTurnNone, 0, -1, 0};
// Shares slot 24 with the pillar: model 1 and animation 3 here, model 0 and animation 2 there,
// each with its own texture file.
constexpr SS_TYPE_MODEL_ROW kCheckpoint{24, 1, 26, -1, 3, kSsStateOpaque, 10.0f, kSsStyleFadedOrOpaque, kSsTurnNone, 0, -1, 0};
constexpr SS_TYPE_MODEL_ROW kPillar{24, 0, 25, -1, 2, kSsStateBlended, 10.0f, kSsStyleFaded, kSsTurnNone, 0, -1, 0};

// The row's address is a template argument, so each row gets its own plain function for the table.
// The context can keep the pointer because the rows are static.
template <const SS_TYPE_MODEL_ROW* Row>
ssTypeContext* createModel() {
  return new (std::nothrow) ssModelContext(Row);
}

template <class T>
ssTypeContext* createContext() {
  return new (std::nothrow) T();
}

}  // namespace

// Types 2 and 3 are never placed; the path-switch trigger, the gate's end and
// the marks have the empty context, which is ready at once and draws nothing.
const SsTypeCreator ssTypeCreators[kSsObjectTypes] = {
    createModel<&kRing>,        createModel<&kTenRing>,    nullptr,
    nullptr,                    createModel<&kDashPanel>,  createModel<&kDamage>,
    createModel<&kObstacle>,    createModel<&kBlastObject>, createModel<&kSpring>,
    createContext<ssTypeContext>, createModel<&kBonusRing>, createModel<&kGateStart>,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssEmeraldContext>, createModel<&kSpring>, createModel<&kCheckpoint>,
    createModel<&kPillar>,      createModel<&kCheckpoint>,
};
