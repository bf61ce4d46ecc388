/*
 * Executes the special stage's queued draw commands: each command carries a kind number that
 * selects an executor from a table. Opaque work is drawn at once, while translucent model parts
 * and blended primitives become entries in a sorted list, which a second table draws when that
 * list is flushed. Light commands build a working snapshot that must be published before deferred
 * entries can pick it up, because each deferred model entry copies the published lights. The step
 * functions at the end walk the draw keys in a fixed order and decide where the flushes fall, and
 * the handlers have to be installed before they run.
 */
#include "special_stage/draw/ssDrawExec.h"

#include <cstring>

#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "game/manager/effects/gmPfxRender.h"
#include "game/manager/effects/gmShadow.h"
#include "game/objects/gmDrawExec.h"
#include "graphics/qxDrawMulti.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "graphics/qxPrim.h"
#include "graphics/qxTexture.h"
#include "special_stage/draw/ssDraw.h"
#include "ui/dmLayout.h"

// Rows run from first to last, and the second number says whether the sorted list is flushed after
// the key. Keys without a flush share the next one: 1 and 2 have 0 and 3 has 1, so deferred
// entries from all three are sorted together. Changing a 0 to 1 splits such a group and changes
// how its translucent parts overlap.
const SS_DRAW_KEY_ROW ssDrawKeyOrder[kSsDrawKeyRows] = {
    {0, 1},  {16, 0}, {17, 1}, {18, 1}, {19, 0}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {27, 1}, {1, 0},
    {2, 0},  {3, 1},  {4, 1},  {5, 0},  {6, 0},  {7, 0},  {8, 0},  {24, 1}, {25, 1}, {9, 1},  {10, 1},
    {28, 1}, {12, 1}, {13, 1}, {14, 1}, {11, 1}, {30, 1}, {29, 1}, {31, 1}, {34, 1}, {32, 1}, {26, 1},
};

namespace {

// Model draw-flag bits: opaque, translucent, alpha-tested meshes.
constexpr uint32_t kExOpaqueBits = 0x5;
constexpr uint32_t kExTranslucent = 0x2;
// Both pass masks share 0x300 and differ in the mesh bits: 0x5 selects the opaque and alpha-tested
// meshes, 0x2 the translucent ones. Together they cover a model without drawing a mesh class
// twice.
constexpr uint32_t kExPassDirect = 0x305;
constexpr uint32_t kExPassSorted = 0x302;
constexpr int32_t kExAlphaMultiply = 3;

// Render-thread state: the lights being built by kinds 2 to 6, the ones
// kind 7 published, the block kind 24 replaced.
SS_LIGHT_SNAPSHOT gExWork;
// Kept apart from gExWork so that a half-built set of lights cannot end up in a deferred entry.
SS_LIGHT_SNAPSHOT gExPublished;
// There is one slot, so a second kind 24 before the matching kind 25 would overwrite the target to
// return to.
KY_RENDER_TARGET* gExSavedTarget;
// The hook of the pass being drawn.
SS_MATERIAL_HOOK gExHook;
// Borrowed pointer, held just from exHookInstall to exHookRemove.
const void* gExHookData;

// The library callback receives only a context, so this adapter adds the data pointer stored with
// the hook. With no hook set it falls back to the library default.
int32_t exMaterialTrampoline(QX_DRAW_CONTEXT* ctx) {
  return gExHook ? gExHook(ctx, gExHookData) : qxMaterialCallbackDefault(ctx);
}

// Accepts a null hook, which clears the library callback. Posed records can therefore pass their
// hook field without testing it first.
void exHookInstall(SS_MATERIAL_HOOK hook, const void* data) {
  gExHook = hook;
  gExHookData = data;
  qxSetMaterialCallback(hook ? exMaterialTrampoline : nullptr);
}

void exHookRemove() {
  gExHook = nullptr;
  gExHookData = nullptr;
  qxSetMaterialCallback(nullptr);
}

// Saturating float to integer conversion, needed because casting NaN or an out-of-range float is
// undefined in C++. NaN becomes 0. The upper bound 2147483520 is the largest float below 2^31, so
// values from there up are clamped to INT32_MAX.
int32_t exPriority(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// Replays a snapshot into the library from a clean reset, so lights loaded since the snapshot do
// not leak in. The update comes last, once ambient, view matrix and both slots are in place.
void exSnapshotRestore(const SS_LIGHT_SNAPSHOT& s) {
  qxLightsReset();
  qxSetAmbientLight(s.ambient[0], s.ambient[1], s.ambient[2]);
  qxSetLightViewMatrix(&s.lightView);
  for (int32_t i = 0; i < 2; ++i) {
    // A slot that is disabled or was never loaded (kind 0) has no usable light data, so only its
    // enable switch is written.
    if (s.slot[i].enabled && s.slot[i].kind) qxLightSet(i, &s.slot[i].light, s.slot[i].kind);
    qxLightEnable(i, s.slot[i].enabled);
  }
  qxLightsUpdate();
}

void exSnapshotClear(SS_LIGHT_SNAPSHOT* s) {
  std::memset(static_cast<void*>(s), 0, sizeof(*s));
  // All zero bytes would be a degenerate matrix, so the light view is set to identity after the
  // clear.
  qxMatrixIdentity(&s->lightView);
}

// The render state pass i of a pass list draws with: the current one, with
// the pass's alpha record applied (blend word 3, alpha times the factor).
KY_RENDER_STATE exPassState(const SS_DRAW_PASSES* passes, int32_t i) {
  KY_RENDER_STATE s = *kyRenderStateGet(nullptr);
  if (passes && passes->alpha) {
    s.alphaMode = kExAlphaMultiply;
    // The stored alpha counts only when its override bit is set; otherwise the base is 1. With a
    // factor of 0.5, a current alpha of 0.5 gives 0.25 if the bit is set and 0.5 if it is not.
    s.alpha = (s.overrides & KY_OVR_ALPHA ? s.alpha : 1.0f) * passes->alpha[i][0];
    s.overrides |= KY_OVR_ALPHA;
  }
  return s;
}

// Runs the pass's pre-call first, then installs its hook. Each of the arrays may be null, as may
// single entries in them. Callers must end the pass with exHookRemove, or the hook would carry
// over into the next pass.
void exPassBegin(const SS_DRAW_PASSES* passes, int32_t i) {
  if (!passes) return;
  if (passes->preCalls && passes->preCalls[i]) passes->preCalls[i](passes->preData ? passes->preData[i] : nullptr);
  if (passes->hooks && passes->hooks[i]) exHookInstall(passes->hooks[i], passes->hookData ? passes->hookData[i] : nullptr);
}

void exPassFlags(const SS_DRAW_PASSES* passes, int32_t i, const KY_RENDER_STATE& rs, uint32_t keyWord,
                 uint32_t flagWord, uint32_t* fa, uint32_t* fb) {
  *fa = (passes && passes->flags ? passes->flags[i][0] : 0u) | rs.overrides | keyWord;
  *fb = (passes && passes->flags ? passes->flags[i][1] : 0u) | rs.flags2 | flagWord;
}

// A deferred model pass in render scratch memory.
struct ExSorted {
  // cmd.data points back to this entry, which is how the deferred executors get from the command
  // they receive to the rest of the fields.
  KY_DRAW_CMD cmd;
  // Not copied: the caller's record and what it points to must stay valid and unchanged until the
  // sorted list is flushed.
  const void* record;
  int32_t instance;
  int32_t passCount;
  const KY_RENDER_STATE* states;  // passCount copies
  uint32_t keyWord, flagWord;
  // Held by value, since a later kind 7 may replace the published lights before this entry is
  // drawn.
  SS_LIGHT_SNAPSHOT lights;
  // Posed kinds: the palette and node flags computed for the entry.
  const QX_MATRIX* palette;
  const uint32_t* nodeState;
};

// Returns null when scratch memory runs out or the list refuses the entry; callers then go without
// that deferred draw. On success the entry is already in the list, so the caller must fill in the
// remaining fields before the next flush. Fields it leaves alone stay zero.
ExSorted* exSortedNew(const KY_DRAW_CMD* cmd, int32_t kind, const void* record, float priority) {
  auto* e = static_cast<ExSorted*>(kyRenderScratchAlloc(sizeof(ExSorted)));
  if (!e) return nullptr;
  *e = ExSorted{};
  e->cmd = {cmd->key, kind, e};
  e->record = record;
  e->lights = gExPublished;
  if (!kyDrawSortedAdd(&e->cmd, exPriority(priority), 0)) return nullptr;
  return e;
}

void exDrawStatic(bool second, const QX_OBJECT* model, const QX_MATRIX* palette, const uint32_t* state,
                  uint32_t mask, uint32_t fa, uint32_t fb) {
  if (second) {
    qxDrawObject2(model, palette, state, mask, fa, fb);
  } else {
    qxDrawObject(model, palette, state, mask, fa, fb);
  }
}

// --- static and instanced models (kinds 8, 9, 10) ---

// The opaque passes of kinds 8 to 10; the render-state copies the deferred
// passes apply. A model without opaque meshes runs no opaque pass: its copies
// are what those passes would have applied.
const KY_RENDER_STATE* exModelOpaque(const KY_DRAW_CMD* cmd, QX_OBJECT* model, QX_TEXLIST* texList,
                                     const SS_DRAW_PASSES* passes, uint32_t flags, uint32_t keyWord,
                                     uint32_t flagWord, int32_t* countOut) {
  // No pass list means one plain pass; a negative count is treated as 0.
  const int32_t n = passes ? passes->count : 1;
  *countOut = n > 0 ? n : 0;
  // The extra 16 bytes keep the request above zero when there are no passes.
  auto* copies = static_cast<KY_RENDER_STATE*>(kyRenderScratchAlloc(uint32_t(*countOut) * sizeof(KY_RENDER_STATE) + 16u));
  if (!copies) return nullptr;
  const bool opaque = (model->flags & kExOpaqueBits) != 0;
  if (opaque && texList) qxSetTexList(texList);
  for (int32_t i = 0; i < *countOut; ++i) {
    const KY_RENDER_STATE pass = exPassState(passes, i);
    if (!opaque) {
      copies[i] = pass;
      continue;
    }
    exPassBegin(passes, i);
    // The push is needed only when the list changes alpha. If it fails, the pass is drawn with the
    // state already current, and the matching pop is skipped.
    const bool pushed = passes && passes->alpha && kyRenderStatePush();
    if (pushed) kyRenderStateApply(&pass);
    // Skipping affects just the draw call: the pre-call, the hook and the state copy still happen,
    // so the deferred passes get the same states either way.
    if (!(flags & kSsDrawSkipOpaque)) {
      uint32_t fa = 0, fb = 0;
      exPassFlags(passes, i, *kyRenderStateGet(nullptr), keyWord, flagWord, &fa, &fb);
      if (cmd->handler == kSsDrawModelInstances) {
        const auto* r = static_cast<const SS_DRAW_INSTANCES*>(cmd->data);
        qxDrawObjectMulti(model, r->nodeMatrices, r->nodeFlags, kExPassDirect, fa, fb, r->count);
      } else {
        const auto* r = static_cast<const SS_DRAW_MODEL*>(cmd->data);
        exDrawStatic(cmd->handler == kSsDrawModel2, model, r->nodeMatrices, r->nodeFlags, kExPassDirect, fa, fb);
      }
    }
    // Has to be copied before the pop, while the pass's alpha is still applied.
    copies[i] = *kyRenderStateGet(nullptr);
    if (pushed) kyRenderStatePop();
    exHookRemove();
  }
  return copies;
}

// Draws the opaque part now and queues one entry for the translucent part, which later runs every
// pass of the list. The state copies made by exModelOpaque link the two halves.
void exModel(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord) {
  const auto* r = static_cast<const SS_DRAW_MODEL*>(cmd->data);
  if (!r || !r->model) return;
  kyMatrixPush(nullptr);
  // A clip result of 1 drops the whole record before any pre-call runs or anything is queued. The
  // matrix push has to be undone on this path as well.
  if ((r->flags & kSsDrawClipTest) && qxObjectClipCheck(r->model, r->base) == 1) {
    kyMatrixPop();
    return;
  }
  int32_t n = 0;
  const KY_RENDER_STATE* copies = exModelOpaque(cmd, r->model, r->texList, r->passes, r->flags, keyWord, flagWord, &n);
  if (copies && (r->model->flags & kExTranslucent) && !(r->flags & kSsDrawNoDeferred)) {
    const float depth = r->base ? r->base->m[14] : 0.0f;
    const int32_t kind = cmd->handler == kSsDrawModel2 ? kSsSortedModel2 : kSsSortedModel;
    // A lower m[14] gives a higher priority. With radius 2, m[14] = -50 gives (2 + 50) * 100 =
    // 5200, while -10 gives 1200. The factor 100 preserves two decimals through the integer
    // conversion.
    if (ExSorted* e = exSortedNew(cmd, kind, r, (r->model->sphereRadius - depth) * 100.0f)) {
      e->passCount = n;
      e->states = copies;
      e->keyWord = keyWord;
      e->flagWord = flagWord;
    }
  }
  kyMatrixPop();
}

// Opaque meshes of all instances go out in one multi draw per pass, but translucent parts get an
// entry per instance so that each sorts by its own depth. Those entries share one array of state
// copies.
void exInstances(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord) {
  const auto* r = static_cast<const SS_DRAW_INSTANCES*>(cmd->data);
  if (!r || !r->model || r->count <= 0) return;
  kyMatrixPush(nullptr);
  int32_t n = 0;
  const KY_RENDER_STATE* copies = exModelOpaque(cmd, r->model, r->texList, r->passes, r->flags, keyWord, flagWord, &n);
  if (copies && (r->model->flags & kExTranslucent) && !(r->flags & kSsDrawNoDeferred)) {
    for (int32_t k = 0; k < r->count; ++k) {
      const float depth = r->matrices ? r->matrices[k].m[14] : 0.0f;
      ExSorted* e = exSortedNew(cmd, kSsSortedInstance, r, (r->model->sphereRadius - depth) * 100.0f);
      // Entries queued before the failure stay in the list and are still drawn.
      if (!e) break;
      e->instance = k;
      e->passCount = n;
      e->states = copies;
      e->keyWord = keyWord;
      e->flagWord = flagWord;
    }
  }
  kyMatrixPop();
}

// Draws the translucent meshes of a queued model or instance at flush time, using the lights,
// states and flag words recorded when it was queued. Pre-calls and hooks are fetched from the
// record again and run once more for each pass.
void exModelDeferred(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* e = static_cast<const ExSorted*>(cmd->data);
  QX_OBJECT* model = nullptr;
  QX_TEXLIST* texList = nullptr;
  const SS_DRAW_PASSES* passes = nullptr;
  const QX_MATRIX* palette = nullptr;
  const uint32_t* nodeFlags = nullptr;
  if (cmd->handler == kSsSortedInstance) {
    const auto* r = static_cast<const SS_DRAW_INSTANCES*>(e->record);
    model = r->model;
    texList = r->texList;
    passes = r->passes;
    // The node matrices hold one palette pointer per instance, so the index stored in the entry
    // selects this instance's own.
    palette = r->nodeMatrices ? r->nodeMatrices[e->instance] : nullptr;
    nodeFlags = r->nodeFlags ? r->nodeFlags[e->instance] : nullptr;
    // Instances are clip-tested one by one here, before any state is touched, so returning needs
    // no cleanup.
    if ((r->flags & kSsDrawClipTest) && r->matrices && qxObjectClipCheck(model, &r->matrices[e->instance]) == 1)
      return;
  } else {
    const auto* r = static_cast<const SS_DRAW_MODEL*>(e->record);
    model = r->model;
    texList = r->texList;
    passes = r->passes;
    palette = r->nodeMatrices;
    nodeFlags = r->nodeFlags;
  }
  kyMatrixPush(nullptr);
  exSnapshotRestore(e->lights);
  qxSetTexList(texList);
  for (int32_t i = 0; i < e->passCount; ++i) {
    exPassBegin(passes, i);
    // Applied after the pre-call, so the recorded state is the last one set before the draw.
    kyRenderStateApply(&e->states[i]);
    uint32_t fa = 0, fb = 0;
    exPassFlags(passes, i, e->states[i], e->keyWord, e->flagWord, &fa, &fb);
    exDrawStatic(cmd->handler == kSsSortedModel2, model, palette, nodeFlags, kExPassSorted, fa, fb);
    exHookRemove();
  }
  kyMatrixPop();
}

// --- posed models (kinds 11, 12, 13) ---

struct ExPose {
  QX_MATRIX* palette;
  uint32_t* state;
};

// The palette and node flags of a posed model on top of world.
bool exPoseCompute(ExPose* out, const QX_OBJECT* model, const QX_NODE_TRS* pose, const QX_MATRIX* extra,
                   const QX_MATRIX& world) {
  const int32_t nodes = model->nodeCount > 0 ? model->nodeCount : 0;
  // The palette has room for whichever count is larger: 40 matrices and 30 nodes give 40 slots.
  const int32_t slots = model->matrixCount > nodes ? model->matrixCount : nodes;
  out->palette = static_cast<QX_MATRIX*>(kyRenderScratchAlloc(uint32_t(slots) * sizeof(QX_MATRIX) + 16u));
  // Rounds the flag count up to a multiple of four words: 5 nodes give 8 words, or 32 bytes. The
  // clear below covers the rounded size.
  const uint32_t words = (uint32_t(nodes) + 3u) & ~3u;
  out->state = static_cast<uint32_t*>(kyRenderScratchAlloc(words * 4u + 16u));
  if (!out->palette || !out->state) return false;
  std::memset(out->state, 0, words * 4u);
  KY_MATRIX_STACK* stack = kyMatrixStackOf(kyIsRenderThread(1));
  if (pose) {
    qxObjectCalcNodeMatricesTRS(out->palette, out->state, model, pose, &world, stack, 0);
  } else {
    qxObjectCalcNodeMatrices(out->palette, out->state, model, &world, stack, 0);
  }
  if (extra) {
    // Extra matrices are applied only where both counts reach, so 40 matrices and 30 nodes use 30.
    // The extra array must hold at least that many.
    const int32_t n = model->matrixCount < nodes ? model->matrixCount : nodes;
    for (int32_t i = 0; i < n; ++i) {
      // The product goes through a temporary because the palette entry is both an input and the
      // destination.
      QX_MATRIX m;
      qxMatrixMultiply(&m, &out->palette[i], &extra[i]);
      out->palette[i] = m;
    }
  }
  return true;
}

// Multiplies view, current stack matrix and base in that order; without a base the first two are
// the result. The view is already included, so m[14] of the result can serve directly as the
// sorting depth.
QX_MATRIX exPosedWorld(const QX_MATRIX* base) {
  QX_MATRIX vc, world;
  qxMatrixMultiply(&vc, &kyViewMatrix, kyMatrixCurrent());
  if (!base) return vc;
  qxMatrixMultiply(&world, &vc, base);
  return world;
}

// Returns true only if a state was pushed, and the caller must then pop it. A null alpha or a
// failed push leaves the current state as it was. The multiplication follows the same rule as
// exPassState.
bool exAlphaPush(const float* alpha) {
  if (!alpha || !kyRenderStatePush()) return false;
  KY_RENDER_STATE s = *kyRenderStateGet(nullptr);
  s.alphaMode = kExAlphaMultiply;
  s.alpha = (s.overrides & KY_OVR_ALPHA ? s.alpha : 1.0f) * alpha[0];
  s.overrides |= KY_OVR_ALPHA;
  kyRenderStateApply(&s);
  return true;
}

ExSorted* exPosedDefer(const KY_DRAW_CMD* cmd, int32_t kind, const void* record, const QX_OBJECT* model,
                       const ExPose& p, const QX_MATRIX& world, uint32_t keyWord, uint32_t flagWord) {
  // Copies the state that is current now, so callers must defer before they pop the alpha pushed
  // by exAlphaPush.
  auto* state = static_cast<KY_RENDER_STATE*>(kyRenderScratchAlloc(sizeof(KY_RENDER_STATE)));
  if (!state) return nullptr;
  *state = *kyRenderStateGet(nullptr);
  ExSorted* e = exSortedNew(cmd, kind, record, (model->sphereRadius - world.m[14]) * 100.0f);
  if (!e) return nullptr;
  e->passCount = 1;
  e->states = state;
  // The pose is not computed again at flush time: the entry points at the scratch palette and node
  // flags made for the direct draw.
  e->palette = p.palette;
  e->nodeState = p.state;
  e->keyWord = keyWord;
  e->flagWord = flagWord;
  return e;
}

// Computes the pose once and uses it for both halves. The opaque meshes are drawn right away and
// the translucent ones queued, both while the record's alpha is applied.
void exPosed(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord) {
  const auto* r = static_cast<const SS_DRAW_POSED*>(cmd->data);
  if (!r || !r->model) return;
  kyMatrixPush(nullptr);
  const QX_MATRIX world = exPosedWorld(r->base);
  ExPose p{};
  if (!exPoseCompute(&p, r->model, r->pose, r->nodeExtra, world)) {
    kyMatrixPop();
    return;
  }
  const bool pushed = exAlphaPush(r->alpha);
  const bool second = cmd->handler == kSsDrawPosed2;
  if (r->model->flags & kExOpaqueBits) {
    qxSetTexList(r->texList);
    exHookInstall(r->hook, r->hookData);
    const KY_RENDER_STATE* rs = kyRenderStateGet(nullptr);
    exDrawStatic(second, r->model, p.palette, p.state, r->passBits | kExPassDirect, r->flagsA | rs->overrides | keyWord,
                 r->flagsB | rs->flags2 | flagWord);
    exHookRemove();
  }
  if (r->model->flags & kExTranslucent)
    exPosedDefer(cmd, second ? kSsSortedPosed2 : kSsSortedPosed, r, r->model, p, world, keyWord, flagWord);
  if (pushed) kyRenderStatePop();
  kyMatrixPop();
}

// All instances share one pose but have their own base and extra matrices. The loop computes each
// palette and queues its translucent part; the opaque meshes follow in a single multi draw once
// every palette exists.
void exPosedInstances(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord) {
  const auto* r = static_cast<const SS_DRAW_POSED_INSTANCES*>(cmd->data);
  if (!r || !r->model || r->count <= 0) return;
  const bool pushed = exAlphaPush(r->alpha);
  const uint32_t count = uint32_t(r->count);
  auto* palettes = static_cast<const QX_MATRIX**>(kyRenderScratchAlloc(count * sizeof(void*) + 16u));
  auto* states = static_cast<const uint32_t**>(kyRenderScratchAlloc(count * sizeof(void*) + 16u));
  bool ok = palettes && states;
  for (int32_t k = 0; ok && k < r->count; ++k) {
    kyMatrixPush(nullptr);
    const QX_MATRIX world = exPosedWorld(r->bases ? &r->bases[k] : nullptr);
    ExPose p{};
    // A failure ends the loop and also cancels the opaque draw, since the pointer arrays would be
    // incomplete. Translucent entries queued by earlier instances remain.
    ok = exPoseCompute(&p, r->model, r->pose, r->nodeExtra ? r->nodeExtra[k] : nullptr, world);
    if (ok) {
      palettes[k] = p.palette;
      states[k] = p.state;
      if (r->model->flags & kExTranslucent) {
        if (ExSorted* e = exPosedDefer(cmd, kSsSortedPosedInstance, r, r->model, p, world, keyWord, flagWord))
          e->instance = k;
      }
    }
    kyMatrixPop();
  }
  if (ok && (r->model->flags & kExOpaqueBits)) {
    qxSetTexList(r->texList);
    exHookInstall(r->hook, r->hookData);
    const KY_RENDER_STATE* rs = kyRenderStateGet(nullptr);
    qxDrawObjectMulti(r->model, palettes, states, r->passBits | kExPassDirect, r->flagsA | rs->overrides | keyWord,
                      r->flagsB | rs->flags2 | flagWord, r->count);
    exHookRemove();
  }
  if (pushed) kyRenderStatePop();
}

// Posed entries have exactly one pass, so there is no loop. Hook, texture list and flags come from
// the record, while palette, node flags and state come from the entry.
void exPosedDeferred(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* e = static_cast<const ExSorted*>(cmd->data);
  QX_OBJECT* model;
  QX_TEXLIST* texList;
  uint32_t passBits, fa, fb;
  SS_MATERIAL_HOOK hook;
  const void* hookData;
  if (cmd->handler == kSsSortedPosedInstance) {
    const auto* r = static_cast<const SS_DRAW_POSED_INSTANCES*>(e->record);
    model = r->model, texList = r->texList, passBits = r->passBits, fa = r->flagsA, fb = r->flagsB;
    hook = r->hook, hookData = r->hookData;
  } else {
    const auto* r = static_cast<const SS_DRAW_POSED*>(e->record);
    model = r->model, texList = r->texList, passBits = r->passBits, fa = r->flagsA, fb = r->flagsB;
    hook = r->hook, hookData = r->hookData;
  }
  exSnapshotRestore(e->lights);
  qxSetTexList(texList);
  kyRenderStateApply(e->states);
  exHookInstall(hook, hookData);
  exDrawStatic(cmd->handler == kSsSortedPosed2, model, e->palette, e->nodeState, passBits | kExPassSorted,
               fa | e->states->overrides | e->keyWord, fb | e->states->flags2 | e->flagWord);
  exHookRemove();
}

// --- primitives and lines (kinds 14, 15) ---

void exPrimStates(uint16_t flags, int32_t blend, uint32_t src, uint32_t dst, uint32_t op) {
  // Both outcomes of each test are written out, so a primitive does not inherit alpha test, depth
  // write or depth test from the one before it. The compare functions matter only while their test
  // is on, and the blend function only for blended records.
  qxPrim3DAlphaTestEnable(flags & kSsPrimAlphaTest ? 1 : 0);
  if (flags & kSsPrimAlphaTest) qxPrim3DSetAlphaFunc(KY_GL_GREATER, 128);
  qxPrim3DDepthMask(flags & kSsPrimNoDepthWrite ? 0 : 1);
  qxPrim3DDepthTestEnable(flags & kSsPrimDepthTest ? 1 : 0);
  if (flags & kSsPrimDepthTest) qxPrim3DSetDepthFunc(KY_GL_LEQUAL);
  if (blend) qxPrim3DSetBlendFunc(src, dst, op);
}

void exPrimWorld(const QX_MATRIX& record) {
  QX_MATRIX vc, world;
  qxMatrixMultiply(&vc, &kyViewMatrix, kyMatrixCurrent());
  qxMatrixMultiply(&world, &vc, &record);
  qxPrimSetMatrix(&world);
}

void exPrimDraw(const SS_DRAW_PRIM& r) {
  // A missing list or a negative entry means untextured, and the texture is then unbound
  // explicitly so the previous primitive's does not remain.
  if (r.texList && r.texEntry >= 0) {
    qxSetKeepSamplerFilter(1);
    qxPrimSetTexture(r.texList, r.texEntry);
    qxApplyTexFilter(0, qxPrimGetTexture());
    qxSetKeepSamplerFilter(0);
    qxPrimSetTextureMode(0, 0, r.uClamp, r.vClamp);
  } else {
    qxPrimSetTexture(nullptr, -1);
  }
  exPrimStates(r.flags, r.blend, r.blendSrc, r.blendDst, r.blendOp);
  exPrimWorld(r.world);
  qxPrim3DBegin(r.vertexKind, r.blend, 0, 0);
  qxPrim3DDraw(r.primType, r.vertices, r.vertexCount);
  qxPrimEnd();
}

void exLinesDraw(const SS_DRAW_LINES& r) {
  exPrimStates(r.flags, r.blend, r.blendSrc, r.blendDst, r.blendOp);
  exPrimWorld(r.world);
  qxPrim3DLinesBegin(r.style, r.blend);
  qxPrim3DDrawLines(r.lineType, r.vertices, r.vertexCount);
  qxPrim3DLinesEnd();
}

// A blended record not drawn now goes to the sorted list as a copy.
template <class T>
void exPrimOrDefer(const KY_DRAW_CMD* cmd, int32_t sortedKind, void (*draw)(const T&)) {
  const auto* r = static_cast<const T*>(cmd->data);
  if (!r) return;
  // Unblended records do not depend on draw order, so they skip the sorted list; a flag lets
  // blended ones skip it too.
  if ((r->flags & kSsPrimDrawNow) || !r->blend) {
    draw(*r);
    return;
  }
  // One allocation holds the record copy with its list command directly behind it, which is why
  // the command is found at copy + 1. Only the record itself is copied: its vertices are still
  // referenced and must last until the flush.
  auto* copy = static_cast<T*>(kyRenderScratchAlloc(sizeof(T) + sizeof(KY_DRAW_CMD)));
  if (!copy) return;
  *copy = *r;
  auto* entry = reinterpret_cast<KY_DRAW_CMD*>(copy + 1);
  *entry = {cmd->key, sortedKind, copy};
  // The caller supplies the depth here: a sortDepth of 12.5 becomes priority 1250.
  kyDrawSortedAdd(entry, exPriority(r->sortDepth * 100.0f), 0);
}

void exPrim(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  exPrimOrDefer<SS_DRAW_PRIM>(cmd, kSsSortedPrim, exPrimDraw);
}
void exLines(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  exPrimOrDefer<SS_DRAW_LINES>(cmd, kSsSortedLines, exLinesDraw);
}
void exPrimDeferred(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // The sorted kind is the only thing that tells the record type, so it must match the type the
  // copy was made from.
  if (cmd->handler == kSsSortedPrim) {
    exPrimDraw(*static_cast<const SS_DRAW_PRIM*>(cmd->data));
  } else {
    exLinesDraw(*static_cast<const SS_DRAW_LINES*>(cmd->data));
  }
}

// --- the other kinds ---

void exClearColor(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const uint8_t*>(cmd->data);
  if (c) kyRenderClearColorSet(KY_COLOR_BYTES{c[0], c[1], c[2], c[3]});
}

void exCamera(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const SS_DRAW_CAMERA*>(cmd->data);
  if (!c) return;
  QX_MATRIX projection;
  qxMatrixPerspective(&projection, c->fov, c->aspect, c->nearZ, c->farZ);
  kyRenderSetProjection(&projection, 0);
  // Posed models and primitives multiply by this matrix when their command runs, so the camera
  // command has to come before them.
  kyViewMatrix = c->view;
}

// Switches off all eight library lights and clears the working snapshot. Published lights stay as
// they were until the next kind 7.
void exLightsReset(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  qxSetAmbientLight(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 8; ++i) qxLightEnable(i, 0);
  exSnapshotClear(&gExWork);
}

void exLightView(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* m = static_cast<const QX_MATRIX*>(cmd->data);
  if (!m) return;
  qxSetLightViewMatrix(m);
  gExWork.lightView = *m;
}

void exAmbient(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const float*>(cmd->data);
  if (!c) return;
  qxSetAmbientLight(c[0], c[1], c[2]);
  std::memcpy(gExWork.ambient, c, sizeof(gExWork.ambient));
}

void exLightLoad(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* l = static_cast<const SS_DRAW_LIGHT*>(cmd->data);
  if (!l || !l->light) return;
  qxLightSet(l->slot, l->light, l->kind);
  // The snapshot has two slots, so other slot numbers reach the library but are not recorded for
  // deferred passes.
  if (l->slot == 0 || l->slot == 1) {
    gExWork.slot[l->slot].kind = l->kind;
    if (l->kind == QX_LIGHT_PARALLEL) gExWork.slot[l->slot].light = *l->light;
  }
}

void exLightSwitch(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* l = static_cast<const SS_DRAW_LIGHT_ON*>(cmd->data);
  if (!l) return;
  qxLightEnable(l->slot, l->on);
  if (l->slot == 0 || l->slot == 1) gExWork.slot[l->slot].enabled = l->on;
}

// Entries queued earlier keep their own copy of the old lights. The working set is not cleared, so
// later light commands build on it until a kind 3 or kind 2 changes or resets it.
void exLightsPublish(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  qxLightsUpdate();
  gExPublished = gExWork;
}

// White with alpha a x 255, or black with alpha -a x 255, over the frame.
void exTint(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* a = static_cast<const float*>(cmd->data);
  if (!a) return;
  const bool white = *a >= 0.0f;
  // Expects a magnitude of at most 1: 0.5 gives white with alpha 127 and -0.25 black with alpha
  // 63. Only the low 8 bits are kept, so 1.5 would give 382 and wrap to 126.
  const uint32_t alpha = uint32_t(int32_t((white ? *a : -*a) * 255.0f)) & 0xFFu;
  const uint32_t colour = (white ? 0xFFFFFF00u : 0u) | alpha;
  // Without widescreen the quad covers the centred 4:3 area of a 1280 by 720 layout, 160 to 1120.
  // Each edge reaches about one unit further so that no border line stays untinted.
  const float x0 = kyScreen.widescreen ? -1.3333334f : 159.0f;
  const float x1 = kyScreen.widescreen ? 1281.3334f : 1121.0f;
  const QX_PRIM3D_COLOR_VERTEX quad[4] = {
      {{x0, -1.0f, -2.0f}, colour}, {{x1, -1.0f, -2.0f}, colour},
      {{x0, 721.0f, -2.0f}, colour}, {{x1, 721.0f, -2.0f}, colour}};
  // Copied by value, because the ortho setup below replaces the current projection. Both
  // projection and view are put back so that later commands in the list still see the camera.
  const KY_PROJECTION kept = *kyRenderGetProjection();
  const QX_MATRIX view = kyViewMatrix;
  dmLayoutSetOrtho();
  qxPrimSetTexture(nullptr, -1);
  exPrimStates(kSsPrimNoDepthWrite, 1, KY_GL_SRC_ALPHA, KY_GL_ONE_MINUS_SRC_ALPHA, KY_GL_FUNC_ADD);
  qxPrim3DBegin(QX_PRIM3D_COLOR, 1, 0, 0);
  qxPrim3DDraw(QX_PRIM_MODE_STRIP, quad, 4);
  qxPrimEnd();
  kyRenderSetProjection(&kept.matrix, kept.ortho);
  kyViewMatrix = view;
}

void exSceneCapture(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  gmDrawSceneCapture(cmd, a, b);
}

// The shaft target is bound only when the list holds shaft sources (key 13).
void exShaftBind(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  if (kyDrawHasKey(13)) gmPfxExecShaftBegin(cmd, a, b);
}

// Redirects drawing until the matching kind 25. That command restores only the target; the
// projection and view set here stay in force until another command changes them.
void exTargetBegin(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* t = static_cast<const SS_DRAW_TARGET*>(cmd->data);
  if (!t) return;
  static constexpr KY_COLOR_BYTES kClear = {0, 0, 0, 0};
  gExSavedTarget = kyRenderSetTarget(t->target, kKyClearAll, &kClear, 1.0f, 0);
  kyRenderSetProjection(&t->projection, 0);
  kyViewMatrix = t->view;
}

void exTargetEnd(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  kyRenderSetTarget(gExSavedTarget, 0, nullptr, 1.0f, 0);
}

void exClearWord(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // The data holds a pointer to the word, not the word itself, so both levels are checked before
  // writing.
  const auto* p = static_cast<int32_t* const*>(cmd->data);
  if (p && *p) **p = 0;
}

void exSpriteOnce(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* s = static_cast<const SS_DRAW_SPRITE_ONCE*>(cmd->data);
  // The caller owns the done word. The sprite is drawn while it is 0 and the word is then set to
  // 1, so it is not drawn again until someone clears it.
  if (!s || !s->done || !s->texture || *s->done != 0) return;
  kyDrawSprite2D(s->texture, nullptr);
  *s->done = 1;
}

// Indexed directly by the kind number, so the order must follow the kind values. An initializer
// list that is too short would still compile and leave null entries at the end.
constexpr KY_DRAW_EXECUTOR kExTable[kSsDrawKindCount] = {
    exClearColor,      exCamera,          exLightsReset,     exLightView,      exAmbient,
    exLightLoad,       exLightSwitch,     exLightsPublish,   exModel,          exInstances,
    exModel,           exPosed,           exPosedInstances,  exPosed,          exPrim,
    exLines,           exTint,            exSceneCapture,    gmPfxDrawPre,     gmPfxDrawComposite,
    exShaftBind,       gmPfxDrawPost,     gmShadowExecBegin, gmShadowExecEnd,  exTargetBegin,
    exTargetEnd,       exClearWord,       exSpriteOnce,
};

// Indexed by sorted kind: three model kinds, three posed kinds, then primitives and lines. Related
// kinds share an executor, which looks at the handler number again to pick the record type.
constexpr KY_DRAW_EXECUTOR kExSortedTable[kSsSortedKindCount] = {
    exModelDeferred, exModelDeferred, exModelDeferred, exPosedDeferred,
    exPosedDeferred, exPosedDeferred, exPrimDeferred,  exPrimDeferred,
};

// Flushing straight after the key keeps its deferred entries from mixing with those of the next
// key.
void exRunKey(uint32_t key) {
  kyDrawExecute(key, 0, 0);
  kyDrawSortedFlush();
}

int exMainTask(KY_TCB*) {
  ssDrawMainStep();
  return 0;
}

int exSingleTask(KY_TCB*) {
  ssDrawSingleStep();
  return 0;
}

}  // namespace

void ssDrawDispatch(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord) {
  // Unknown kinds are ignored. Null data is let through, because some kinds carry none and the
  // executors here that read it test it themselves.
  if (!cmd || cmd->handler < 0 || cmd->handler >= kSsDrawKindCount) return;
  kExTable[cmd->handler](cmd, keyWord, flagWord);
}

void ssDrawDispatchSorted(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  // Data is tested here since the deferred executors use it without a check of their own.
  if (!cmd || !cmd->data || cmd->handler < 0 || cmd->handler >= kSsSortedKindCount) return;
  kExSortedTable[cmd->handler](cmd, a, b);
}

void ssDrawHooksInstall() {
  // A model may be deferred before any kind 7 has run, so the published snapshot needs a usable
  // default: no lights and an identity light view.
  exSnapshotClear(&gExWork);
  exSnapshotClear(&gExPublished);
  gExSavedTarget = nullptr;
  kyDrawHandlerSet(ssDrawDispatch);
  kyDrawSortedHandlerSet(ssDrawDispatchSorted);
}

void ssDrawHooksRemove() {
  kyDrawHandlerSet(nullptr);
  kyDrawSortedHandlerSet(nullptr);
}

// Draws the main view by walking ssDrawKeyOrder on top of an identity matrix.
void ssDrawMainStep() {
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  kyMatrixPush(&identity);
  for (const SS_DRAW_KEY_ROW& row : ssDrawKeyOrder) {
    if (row.key == kSsDrawKeyEffects) {
      // This single row stands for keys 64 to 128 inclusive, 65 in all, each flushed separately.
      // The row's own flush value is not read.
      for (uint32_t key = 64; key <= 128; ++key) exRunKey(key);
      continue;
    }
    kyDrawExecute(row.key, 0, 0);
    if (row.flush) kyDrawSortedFlush();
  }
  // Draws whatever is still queued, so the result does not depend on the last table row asking for
  // a flush.
  kyDrawSortedFlush();
  kyMatrixPop();
}

void ssDrawSingleStep() {
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  kyMatrixPush(&identity);
  exRunKey(kSsDrawKeySingle);
  kyMatrixPop();
}

// Only queues the task; the key walk happens when exMainTask is run.
void ssDrawMainStepPush() {
  kyDrawTaskPush2(exMainTask, 0x1000, nullptr);
}

void ssDrawSingleStepPush() {
  kyDrawTaskPush2(exSingleTask, 0x2000, nullptr);
}

// Refers to the live snapshot, which the next kind 7 overwrites; copy it to keep the values.
const SS_LIGHT_SNAPSHOT& ssDrawPublishedLights() {
  return gExPublished;
}
