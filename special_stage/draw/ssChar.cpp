/*
 * Animates the two special stage characters and records their draws for up to four passes a frame.
 * Loading takes archives from the file set, and ssCharReady binds the motions and starts slot 0
 * once the models are in. Each frame ssCharAction picks and steps a motion slot, the pass
 * functions capture matrix, shading and light for the passes wanted, and ssCharSubmit poses the
 * parts once and pushes one set of draws per captured pass. A slot has two places, each naming a
 * model part and a motion, which lets the partner's rolled form use separate body and tail models.
 */
#include "special_stage/draw/ssChar.h"

#include <cstring>
#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRenderState.h"
#include "game/manager/effects/gmDrawHooks.h"
#include "game/manager/effects/gmShadow.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderSelect.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/draw/ssStageParam.h"

// Null until ssCharCreate; after it either element may still be null if its allocation failed, so
// users test both levels.
ss::CChar** ssChars = nullptr;

namespace {

constexpr int32_t kCharLead = 0;
constexpr int32_t kCharPartner = 1;
constexpr int32_t kTiltedEntry = 3;
// Tilt at full deflection, -60 degrees with 65536 to a turn; ssCharAction scales it by the clamped
// direction.
constexpr QX_ANGLE kTiltFull = -10922;
constexpr AO_OPTION_PAIR kCharBase = {0x20000, 14};
// Loaded as the extra passes beside kCharBase. ssCharSubmit uses the first for the shadow pass and
// the second for the second pass.
constexpr AO_OPTION_PAIR kCharPasses[4] = {{2208, 22}, {0x820000, 14}, {128, 2}, {0x20000, 46}};
constexpr AO_OPTION_PAIR kCharReflectModel = {0x20000, 46};

// Indexed by slot. Slots 0 and 9 name the same file, as do 21 and 23, so one motion can serve two
// states with different follow-ups.
const char* const kLeadMotions[kSsCharSlots] = {
    "ZEP_DASH1.XQM",         "ZEP_DASH2.XQM",         "ZEP_SPIN_N.XQM",          "ZEP_HOMING_REF_2.XQM",
    "ZEP_FALL.XQM",          "ZEP_JUMP_S_01.XQM",     "ZEP_JUMP_S_02.XQM",       "ZEP_JUMP_S_03.XQM",
    "ZEP_SS_IMPACT.XQM",     "ZEP_DASH1.XQM",         "ZEP_SS_SPARK.XQM",        "ZEP_SS_CP.XQM",
    "ZEP_SS_CP2.XQM",        "ZEP_SS_RS_FAIL.XQM",    "ZEP_SS_RS_FAIL_LOOP.XQM", "ZEP_SS_RS_CLEAR_01.XQM",
    "ZEP_SS_RS_CLEAR_02.XQM", "ZEP_SS_RS_CLEAR_03.XQM", "ZEP_SS_RS_CLEAR_04.XQM", "ZEP_SS_RS_FAIL2.XQM",
    "ZEP_SS_RS_FAIL2_LOOP.XQM", "ZEP_SPIN_G.XQM",     "ZEP_SS_START.XQM",        "ZEP_SPIN_G.XQM",
};
const char* const kPartnerMotions[kSsCharSlots] = {
    "VNT_DASH1.XQM",         "VNT_DASH2.XQM",         "VNTBODY_SPIN_N.XQM",      "VNT_HOMING_REF_2.XQM",
    "VNT_FALL.XQM",          "VNT_JUMP_S_01.XQM",     "VNT_JUMP_S_02.XQM",       "VNT_JUMP_S_03.XQM",
    "VNT_SS_IMPACT.XQM",     "VNT_DASH1.XQM",         "VNT_SS_SPARK.XQM",        "VNT_SS_CP.XQM",
    "VNT_SS_CP2.XQM",        "VNT_SS_RS_FAIL.XQM",    "VNT_SS_RS_FAIL_LOOP.XQM", "VNT_SS_RS_CLEAR_01.XQM",
    "VNT_SS_RS_CLEAR_02.XQM", "VNT_SS_RS_CLEAR_03.XQM", "VNT_SS_RS_CLEAR_04.XQM", "VNT_SS_RS_FAIL2.XQM",
    "VNT_SS_RS_FAIL2_LOOP.XQM", "VNTBODY_SPIN_G.XQM", "VNT_SS_START.XQM",        "VNTBODY_SPIN_G.XQM",
};
// The partner's rolled slots: body in the first place, tail in the second.
bool partnerRolled(int32_t slot) {
  return slot == 2 || slot == 21 || slot == 23;
}
const char* partnerTail(int32_t slot) {
  return slot == 2 ? "VNTTAIL_SPIN_N.XQM" : "VNTTAIL_SPIN_G.XQM";
}

// --- motion slots ---

enum class Start { Zero, Phase, SameFrame };

// A place counts as used when its slot is in range, its part exists on this character and it has a
// motion. A current slot of -1 therefore has no used place, which makes the first charPlay start
// without a fade.
bool placeUsed(const ss::CChar* c, int32_t slot, int32_t place) {
  if (slot < 0 || slot >= kSsCharSlots) return false;
  const int32_t part = c->slotPart[slot][place];
  return part >= 0 && part < c->partCount && c->slotMotion[slot][place] >= 0;
}

AO_MODEL_CTRL* placeCtrl(ss::CChar* c, int32_t slot, int32_t place) {
  return placeUsed(c, slot, place) ? &c->parts[c->slotPart[slot][place]] : nullptr;
}

// Starts slot s: in each used place its motion on the place's part, faded
// over fade frames, from the start the rule gives, looping or not. A place
// the current slot does not use switches at once from frame 0.
void charPlay(ss::CChar* c, int32_t s, uint32_t fade, Start start, int32_t loop) {
  for (int32_t p = 0; p < 2; ++p) {
    AO_MODEL_CTRL* m = placeCtrl(c, s, p);
    if (!m) continue;
    const bool fromUsed = placeUsed(c, c->current, p);
    // Copied before aoModelCtrlPlay replaces it. It is the state of the part about to play, which
    // is the outgoing motion only when both slots put the same part in this place.
    const AO_MOTION_PLAY old = m->current;
    // The partner's second place, the tail, loops even when the body plays once.
    const int32_t placeLoop = c->kind == kCharPartner && p == 1 ? 1 : loop;
    aoModelCtrlPlay(fromUsed ? fade : 0, m, c->slotMotion[s][p]);
    float frame = 0.0f;
    // Keeps the stride in step between motions of different length: frame 10 of 40 becomes frame
    // 15 of 60. The length check avoids dividing by zero.
    if (fromUsed && start == Start::Phase && old.length > 0.0f) frame = old.frame / old.length * m->current.length;
    if (fromUsed && start == Start::SameFrame) frame = old.frame;
    m->current.loop = placeLoop;
    m->current.frame = aoMotionWrapFrame(frame, m->current.length, 0.0f, placeLoop);
  }
  // ssCharFacing blends from previous to current, and ssCharRun reads previous to find the speed
  // of the motion fading out.
  c->previous = c->current;
  c->current = s;
}

// Steps the current slot's places by rate; while a cross-fade runs the
// outgoing motion advances by outRate (0: it stands).
void charStep(ss::CChar* c, float rate, float outRate) {
  for (int32_t p = 0; p < 2; ++p) {
    AO_MODEL_CTRL* m = placeCtrl(c, c->current, p);
    if (!m) continue;
    // The frame is advanced here, with wrapping by the loop flag, before aoModelCtrlStep works on
    // the controller.
    m->current.frame = aoMotionWrapFrame(m->current.frame, m->current.length, rate, m->current.loop);
    if (m->fadeRemaining && outRate != 0.0f)
      m->previous.frame = aoMotionWrapFrame(m->previous.frame, m->previous.length, outRate, m->previous.loop);
    aoModelCtrlStep(m);
  }
}

// The motion of the current slot's first used place.
const AO_MODEL_CTRL* charLeadCtrl(ss::CChar* c) {
  for (int32_t p = 0; p < 2; ++p) {
    if (AO_MODEL_CTRL* m = placeCtrl(c, c->current, p)) return m;
  }
  return nullptr;
}

bool charReached(ss::CChar* c, float fromEnd) {
  const AO_MODEL_CTRL* m = charLeadCtrl(c);
  // Without a usable controller the motion counts as reached, so a chain moves on instead of
  // waiting for good. With length 30 and fromEnd 1 the answer turns true at frame 29.
  return !m || m->current.frame >= m->current.length - fromEnd;
}
bool charEnded(ss::CChar* c) {
  // The small tolerance absorbs rounding in the frame counter: a motion of length 30 has ended
  // from 29.98 on.
  return charReached(c, 0.02f);
}

float clampRate(float speed) {
  // Speed is doubled and then held to 0.1 through 6, so speeds of 3 and more all play at 6 and a
  // standstill still moves slowly.
  const float r = 2.0f * speed;
  return r < 0.1f ? 0.1f : (r > 6.0f ? 6.0f : r);
}

float clampUnit(float v) {
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// A slot played once, then another looping when it has reached its length
// less fromEnd.
void charChain(ss::CChar* c, int32_t first, uint32_t fade, int32_t second, float fromEnd, float rate) {
  // The test comes before the step, so the second slot starts on the call after the first came
  // within fromEnd of its length. Once the second slot is current, repeated calls just step it.
  if (c->current != first && c->current != second) {
    charPlay(c, first, fade, Start::Zero, 0);
  } else if (c->current == first && charReached(c, fromEnd)) {
    charPlay(c, second, 0, Start::Zero, 1);
  }
  charStep(c, rate, 0.0f);
}

// Slot s looping from the rule's start unless it plays already; during the
// fade both motions run at rate when told so.
void charLoop(ss::CChar* c, int32_t s, uint32_t fade, Start start, float rate, bool both) {
  if (c->current != s) charPlay(c, s, fade, start, 1);
  charStep(c, rate, both ? rate : 0.0f);
}

// --- model loads ---

int32_t archiveIndexOf(const KY_ARCHIVE* archive, const void* data) {
  if (!archive || !data) return -1;
  // Motions are stored as entry numbers while the lookup by name returns data, so the number is
  // recovered by comparing addresses. An absent name gives -1.
  for (uint32_t i = 0; i < archive->count; ++i) {
    if (kyArchiveEntry(archive, i, nullptr) == data) return int32_t(i);
  }
  return -1;
}

void charFindMotions(ss::CChar* c) {
  const KY_ARCHIVE* motions = c->archives[2];
  if (!motions) return;
  for (int32_t s = 0; s < kSsCharSlots; ++s) {
    for (int32_t p = 0; p < 2; ++p) {
      const char* name = ssCharMotionName(c->kind, s, p);
      if (!name) continue;
      const int32_t entry = archiveIndexOf(motions, kyArchiveFind(motions, name, nullptr));
      // A name that is not in the archive leaves the slot's earlier number, which the constructor
      // set to the slot itself.
      if (entry >= 0) c->slotMotion[s][p] = entry;
    }
  }
}

void ctrlLoad(AO_MODEL_CTRL* m, const KY_ARCHIVE* models, int32_t entry, const KY_ARCHIVE* textures,
              AO_OPTION_PAIR base, const AO_OPTION_PAIR* extra, int32_t count) {
  KY_ARCHIVE_ENTRY* record = nullptr;
  void* data = models ? kyArchiveEntry(models, uint32_t(entry), &record) : nullptr;
  // Emptied first, so a missing or zero-sized entry leaves a controller without a model, and
  // ssCharSubmit passes over it.
  aoModelCtrlInit(m, nullptr, 0, nullptr, 0, 0);
  if (!data || !record || record->size == 0) return;
  aoModelCtrlInit(m, data, record->size, textures, base.a, base.b);
  aoModelCtrlLoad(m, extra, count);
}

void charLoadModels(ss::CChar* c) {
  for (int32_t i = 0; i < c->partCount; ++i)
    ctrlLoad(&c->parts[i], c->archives[0], c->partEntry[i], c->archives[1], kCharBase, kCharPasses, 4);
  // The reflection model takes its model and its textures from the same archive.
  ctrlLoad(&c->reflect, c->archives[3], 0, c->archives[3], kCharReflectModel, nullptr, 0);
}

void charLoadFrom(ss::CChar* c, int32_t firstSlot) {
  // Three consecutive file slots hold models, textures and motions: 0 to 2 for the lead, 3 to 5
  // for the partner. Slot 6, the reflection model, is common to both.
  for (int32_t i = 0; i < 3; ++i) c->archives[i] = static_cast<const KY_ARCHIVE*>(ssFileSlot[firstSlot + i]);
  c->archives[3] = static_cast<const KY_ARCHIVE*>(ssFileSlot[6]);
  charFindMotions(c);
  charLoadModels(c);
  c->loaded = 1;
  // Makes the next successful ssCharReady bind the motions and start slot 0 again.
  c->bound = 0;
}

// --- passes ---

// The 26 floats: three colours, the position, ten fixed floats.
float* charShadeRecord(float distance, const QX_VECTOR* position, float v) {
  // The layout has to match ssCharShadeUniforms, which reads the colours at 0, 4 and 8 and the
  // position at 12. The record lives in draw memory because it is read when the draw is carried
  // out.
  auto* r = static_cast<float*>(kyDrawAlloc(26 * sizeof(float)));
  if (!r) return nullptr;
  const int32_t* row = ssStageParamRow();
  const float g = [&] {
    // Fades the third colour with distance: 1 at 0, 0.75 at 10 and 0 from 40 on.
    const float x = 1.0f - distance / 40.0f;
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  }();
  const float l = float(row[kSsParamShadingFloor]) / 100.0f;
  // Lifts v so that shading never drops below the stage's floor for v from 0 to 1: a floor of 30
  // gives l = 0.3, and v = 0.5 becomes 0.65.
  const float vv = l + (1.0f - l) * v;
  const int32_t* k = row + kSsParamShadingColours;
  const float values[26] = {float(k[0]) / 255.0f,
                            float(k[1]) / 255.0f * vv,
                            float(k[2]) / 255.0f,
                            1.0f,
                            float(k[3]) / 255.0f * vv,
                            float(k[4]) / 255.0f * vv,
                            float(k[5]) / 255.0f * vv,
                            1.0f,
                            float(k[6]) / 255.0f * g * vv,
                            float(k[7]) / 255.0f * g * vv,
                            float(k[8]) / 255.0f * g * vv,
                            1.0f,
                            position->x,
                            position->y,
                            position->z,
                            0.0f,
                            0, 0, 1, 0, 0, 0, 1, 0, 1, 0};
  std::memcpy(r, values, sizeof(values));
  return r;
}

// The framework matrix turned by the facing: pushed, and left on the stack.
void charPushTurned(const ss::CChar* c) {
  kyMatrixPush(nullptr);
  QX_MATRIX* top = kyMatrixCurrent();
  qxMatrixRotateY(top, top, ssCharFacing(c));
}

// Without a camera the current matrix stands in for the view-space one.
QX_MATRIX charViewTimesCurrent() {
  QX_MATRIX out;
  if (ssCameraInst) {
    qxMatrixMultiply(&out, &ssCameraInst->view, kyMatrixCurrent());
  } else {
    out = *kyMatrixCurrent();
  }
  return out;
}

void charPassShaded(ss::CChar* c, int32_t index, uint32_t key, float distance, const QX_VECTOR* position, float v,
                    const ss::CLightEnv* env) {
  // Captures the pass while the caller's placement is on the matrix stack; nothing is drawn until
  // ssCharSubmit. A null env keeps the light copied earlier, and setting passKey is what marks the
  // pass as wanted.
  charPushTurned(c);
  c->shade[index] = charShadeRecord(distance, position, v);
  c->passMatrix[index] = charViewTimesCurrent();
  if (env) ssLightEnvCopy(&c->env[index], env);
  c->passKey[index] = int32_t(key);
  kyMatrixPop();
}

// --- render-thread callbacks of the submitted draws ---

void uniformsShade(const void* record) {
  ssCharShadeUniforms(record);
}

// The reflection model's uniforms: its position in view space and the two
// ramps.
void uniformsReflect(const void* record) {
  // Reads the five floats written by ssCharPassReflect. The position is turned into view space
  // here, with the view matrix in force when the draw runs.
  const auto* r = static_cast<const float*>(record);
  if (!r) return;
  const QX_VECTOR at = {r[0], r[1], r[2]};
  QX_VECTOR v;
  qxVecTransform(&v, &kyViewMatrix, &at);
  qxSetUserUniform(0, v.x, v.y, v.z, 1.0f);
  qxSetUserUniform(1, r[3], r[4], 0.0f, 0.0f);
}

int32_t hookShadow(QX_DRAW_CONTEXT* ctx, const void*) {
  return gmRtDrawCallback(ctx, nullptr);
}

// A shaded material's header words changed for one set-up only.
int32_t materialTemporarily(QX_DRAW_CONTEXT* ctx, uint32_t setFlags, uint32_t clearFlags, uint32_t clearWord1) {
  const QX_MATERIAL_ENTRY* entry = ctx ? ctx->materialEntry : nullptr;
  // Materials with neither flag, or without a header, take the default set-up unchanged.
  if (!entry || !(entry->flags & (kQxMaterialShaded | kQxMaterialHasProfile)) || !entry->header.get())
    return qxMaterialCallbackDefault(ctx);
  QX_MATERIAL* m = entry->header.get();
  const uint32_t flags = m->flags, word1 = m->word1, force = ctx->force;
  // Bits are set before they are cleared, so one present in both masks ends up cleared.
  m->flags = (flags | setFlags) & ~clearFlags;
  m->word1 = word1 & ~clearWord1;
  ctx->force = 1;
  const int32_t drawn = qxMaterialCallbackDefault(ctx);
  // The header belongs to the loaded model, which the other passes draw too, so a change left in
  // place would show up in them.
  m->flags = flags;
  m->word1 = word1;
  ctx->force = force;
  return drawn;
}

int32_t hookReflectPart(QX_DRAW_CONTEXT* ctx, const void*) {
  return materialTemporarily(ctx, 0x1000, 0, 0);
}
int32_t hookReflectModel(QX_DRAW_CONTEXT* ctx, const void*) {
  return materialTemporarily(ctx, 0xE00, 0x1000, 0x8 | 0x10);
}

// One pass's shading block: a single pass with its pre-call, hook and flags.
struct CharBlock {
  // The tables in here point at the fields below, so a block has to stay at the address where
  // charBlock filled it; a copy would still refer to the first one.
  SS_DRAW_PASSES passes;
  SS_PASS_CALL preCall;
  const void* preData;
  SS_MATERIAL_HOOK hook;
  const void* hookData;
  uint32_t flags[1][2];
  float extra;
};

CharBlock* charBlock(SS_PASS_CALL pre, const void* preData, SS_MATERIAL_HOOK hook, AO_OPTION_PAIR flags) {
  // Without draw memory the result is null, and charPushModel then drops the draw.
  auto* b = static_cast<CharBlock*>(kyDrawAlloc(sizeof(CharBlock)));
  if (!b) return nullptr;
  *b = CharBlock{};
  b->preCall = pre;
  b->preData = preData;
  b->hook = hook;
  b->flags[0][0] = flags.a;
  b->flags[0][1] = flags.b;
  b->passes.count = 1;
  b->passes.preCalls = pre ? &b->preCall : nullptr;
  b->passes.preData = &b->preData;
  b->passes.hooks = hook ? &b->hook : nullptr;
  b->passes.hookData = &b->hookData;
  b->passes.flags = b->flags;
  return b;
}

// Records one model draw of a node-matrix array: each matrix is outer x it.
void charPushModel(uint32_t key, const AO_MODEL_CTRL* m, const QX_MATRIX* nodes, int32_t count,
                   const QX_MATRIX& outer, const QX_MATRIX* passMatrix, const CharBlock* block) {
  // The node matrices are multiplied into draw memory, so the caller may free its own array after
  // the call. An empty model, a missing block or a count of 0 records nothing.
  if (!m->record || !nodes || !block || count <= 0) return;
  auto* out = static_cast<QX_MATRIX*>(kyDrawAlloc(uint32_t(count) * sizeof(QX_MATRIX)));
  auto* base = static_cast<QX_MATRIX*>(kyDrawAlloc(sizeof(QX_MATRIX)));
  auto* r = static_cast<SS_DRAW_MODEL*>(kyDrawAlloc(sizeof(SS_DRAW_MODEL)));
  if (!out || !base || !r) return;
  for (int32_t i = 0; i < count; ++i) qxMatrixMultiply(&out[i], &outer, &nodes[i]);
  *base = *passMatrix;
  *r = SS_DRAW_MODEL{m->record, m->texList, base, out, nullptr, &block->passes, 0};
  kyDrawPush(key, kSsDrawModel, r);
}

// The shadow light's view: from the shadow pass's light, looking at the
// camera's target from the stage's shadow distance.
QX_MATRIX charShadowView() {
  // Straight down with -z as up, used as it stands when no shadow light is registered.
  float dir[3] = {0.0f, -1.0f, 0.0f}, up[3] = {0.0f, 0.0f, -1.0f};
  if (const auto light = ssGfxPasses().shadowLight) light(dir, up);
  const QX_VECTOR direction = {dir[0], dir[1], dir[2]}, upVec = {up[0], up[1], up[2]};
  const QX_VECTOR target = ssCameraInst ? ssCameraInst->camera.target : QX_VECTOR{0.0f, 0.0f, 0.0f};
  QX_MATRIX v;
  gmLookAtFromDirection(&target, &upVec, &v, &direction, float(ssStageParamRow()[kSsParamShadowDistance]));
  return v;
}

int32_t slotOfPass(int32_t pass) {
  // The draw key comes from the pass index; the value stored in passKey serves ssCharSubmit only
  // as a mark of a wanted pass.
  constexpr uint32_t kKeys[kSsCharPasses] = {kSsCharKeyMain, kSsCharKeySecond, kSsCharKeyShadow, kSsCharKeyReflect};
  return int32_t(kKeys[pass]);
}

}  // namespace

namespace ss {

CChar::CChar(int32_t k) : kind(k) {
  for (int32_t s = 0; s < kSsCharSlots; ++s) {
    slotPart[s][0] = 0;
    slotPart[s][1] = -1;
    // Until Load finds them by name: entry number = slot.
    slotMotion[s][0] = s;
    slotMotion[s][1] = -1;
    // Facing angles have 65536 to a turn: this is about 180 degrees, while the exceptions below
    // are about 203 for slot 1 and 240 for slots 3 and 4.
    slotFacing[s] = 0x7FFF;
  }
  slotFacing[1] = 36955;
  slotFacing[3] = slotFacing[4] = 43690;
  for (int32_t i = 0; i < kSsCharPasses; ++i) {
    // A negative key marks a pass nobody has asked for, so ssCharSubmit before the first pass call
    // draws no pass.
    passKey[i] = -1;
    qxMatrixIdentity(&passMatrix[i]);
  }
  for (AO_MODEL_CTRL& m : parts) aoModelCtrlInit(&m, nullptr, 0, nullptr, 0, 0);
  aoModelCtrlInit(&reflect, nullptr, 0, nullptr, 0, 0);
  if (kind != kCharPartner) return;
  partCount = 3;
  // Part 1 is the rolled body and part 2 the tail, whose entry also tells ssCharSubmit to tilt it
  // about its offset.
  partEntry[1] = 2;
  partEntry[2] = kTiltedEntry;
  partOffset[2] = {0.0f, 5.0f, -3.0f};
  for (int32_t s = 0; s < kSsCharSlots; ++s) {
    if (!partnerRolled(s)) continue;
    // Rolled slots switch the first place from the default part 0 to part 1 and open the second
    // place for the tail. Its motion number is a placeholder until charFindMotions looks up the
    // name.
    slotPart[s][0] = 1;
    slotPart[s][1] = 2;
    slotMotion[s][1] = s;
  }
}

CChar::~CChar() {
  for (AO_MODEL_CTRL& m : parts) aoModelCtrlRelease(&m);
  aoModelCtrlRelease(&reflect);
}

void CChar::Load() {
  if (kind == kCharPartner) {
    ssCharLoadPartner(this);
  } else {
    ssCharLoadLead(this);
  }
}

}  // namespace ss

const char* ssCharMotionName(int32_t kind, int32_t slot, int32_t place) {
  // Null means that the place has no motion, as for the lead's second place and the partner's
  // outside the rolled slots; charFindMotions skips those.
  if (slot < 0 || slot >= kSsCharSlots) return nullptr;
  if (kind != kCharPartner) return place == 0 ? kLeadMotions[slot] : nullptr;
  if (place == 0) return kPartnerMotions[slot];
  return partnerRolled(slot) ? partnerTail(slot) : nullptr;
}

void ssCharCreate() {
  if (ssChars) return;
  ssChars = new (std::nothrow) ss::CChar*[2];
  if (!ssChars) return;
  ssChars[0] = new (std::nothrow) ss::CChar(kCharLead);
  ssChars[1] = new (std::nothrow) ss::CChar(kCharPartner);
}

void ssCharDestroy() {
  if (!ssChars) return;
  delete ssChars[0];
  delete ssChars[1];
  delete[] ssChars;
  ssChars = nullptr;
}

ss::CChar* ssCharOf(int32_t player) {
  if (!ssChars) return nullptr;
  // Zero and negative numbers give the lead, positive ones the partner.
  return ssChars[player <= 0 ? 0 : 1];
}

void ssCharLoadAll() {
  for (int32_t i = 0; ssChars && i < 2; ++i) {
    if (ssChars[i]) ssChars[i]->Load();
  }
}

int ssCharReadyAll() {
  int ready = 1;
  for (int32_t i = 0; ssChars && i < 2; ++i) {
    // Both characters are asked on each call, since ssCharReady also binds motions and one
    // character should not wait for the other. With no characters the answer is 1.
    if (ssChars[i] && !ssCharReady(ssChars[i])) ready = 0;
  }
  return ready;
}

void ssCharReleaseAll() {
  for (int32_t i = 0; ssChars && i < 2; ++i) {
    if (ssChars[i]) ssCharRelease(ssChars[i]);
  }
}

int ssCharReleasedAll() {
  int released = 1;
  for (int32_t i = 0; ssChars && i < 2; ++i) {
    // Asking has an effect too: ssCharReleased frees the controllers of a character whose unloads
    // have finished, so the loop does not stop at the first pending one.
    if (ssChars[i] && !ssCharReleased(ssChars[i])) released = 0;
  }
  return released;
}

void ssCharLoadLead(ss::CChar* c) {
  charLoadFrom(c, 0);
}

void ssCharLoadPartner(ss::CChar* c) {
  charLoadFrom(c, 3);
}

int ssCharReady(ss::CChar* c) {
  for (int32_t i = 0; i < c->partCount; ++i) {
    if (!aoModelCtrlIsLoaded(&c->parts[i])) return 0;
  }
  if (!aoModelCtrlIsLoaded(&c->reflect)) return 0;
  // The binding runs once per load, on the first call that finds the parts and the reflection
  // model loaded, and resets the animation state.
  if (!c->bound) {
    for (int32_t i = 0; i < c->partCount; ++i) aoModelCtrlSetMotion(&c->parts[i], c->archives[2]);
    // With no current slot charPlay finds nothing to fade from, so slot 0 starts at frame 0. It
    // would leave previous at -1, which is set to 0 afterwards.
    c->current = c->previous = -1;
    charPlay(c, 0, 0, Start::Zero, 1);
    c->previous = 0;
    c->bound = 1;
  }
  return 1;
}

void ssCharRelease(ss::CChar* c) {
  for (int32_t i = 0; i < c->partCount; ++i) aoModelCtrlUnload(&c->parts[i]);
  aoModelCtrlUnload(&c->reflect);
}

int ssCharReleased(ss::CChar* c) {
  for (int32_t i = 0; i < c->partCount; ++i) {
    // A controller without a record has nothing pending and must not hold back the release. The
    // controllers are released only after the whole character has finished unloading.
    if (c->parts[i].record && !aoModelCtrlIsUnloaded(&c->parts[i])) return 0;
  }
  if (c->reflect.record && !aoModelCtrlIsUnloaded(&c->reflect)) return 0;
  for (AO_MODEL_CTRL& m : c->parts) aoModelCtrlRelease(&m);
  aoModelCtrlRelease(&c->reflect);
  c->loaded = 0;
  c->bound = 0;
  return 1;
}

void ssCharRun(ss::CChar* c, float rate) {
  const float r = rate < 0.1f ? 0.1f : (rate > 6.0f ? 6.0f : rate);
  // Slot 1 takes over from rate 3 and plays at a third of it: rate 4.5 steps slot 1 by 1.5, rate 2
  // steps slot 0 by 2.
  const int32_t target = r >= 3.0f ? 1 : 0;
  const float stepRate = target == 1 ? r / 3.0f : r;
  // Slot 9 plays the same motion as slot 0, so it counts as slot 0 here and runs on without a
  // restart.
  const int32_t from = c->current == 9 ? 0 : c->current;
  const int32_t was = c->current;
  if (target != from) {
    // Running and impact slots cross-fade over 8 frames in phase, the checkpoint slots over 15.
    // The roll in slot 2 cuts at once, as the partner's rolled form uses other parts.
    if (from == 0 || from == 1 || from == 8) {
      charPlay(c, target, 8, Start::Phase, 1);
    } else if (from == 11 || from == 12) {
      charPlay(c, target, 15, Start::Phase, 1);
    } else if (from == 2) {
      charPlay(c, target, 0, Start::Zero, 1);
    } else {
      charPlay(c, target, 8, Start::Zero, 1);
    }
  }
  // The outgoing motion keeps the pace of its own slot during the fade, so both strides stay
  // matched; a motion from another slot stands still. On the call that switches it is the slot
  // just left, later the one in previous.
  const int32_t out = target != from ? was : c->previous;
  charStep(c, stepRate, out == 0 ? r : (out == 1 ? r / 3.0f : 0.0f));
}

void ssCharPlayThen(ss::CChar* c, int32_t a, int32_t b, uint32_t fade) {
  // Only picks the slot and does not advance it, so a charStep has to follow. While a or b is
  // current, a is not started again.
  if (c->current == a) {
    if (charEnded(c)) charPlay(c, b, 0, Start::Zero, 1);
  } else if (c->current != b) {
    charPlay(c, a, fade, Start::Zero, 0);
  }
}

void ssCharAction(ss::CChar* c, int32_t action, float speed, const float* direction) {
  if (!c) return;
  // Cleared on each call, so the tail tilts only during a roll that gets a direction.
  c->tiltX = c->tiltY = 0;
  const float r = clampRate(speed);
  switch (action) {
    case kSsActRoll:
      if (c->current != 2) charPlay(c, 2, 0, Start::Zero, 1);
      if (direction) {
        // The second component turns about x and the first about y: 0.5 gives half of the full
        // tilt, -5461.
        c->tiltX = QX_ANGLE(clampUnit(direction[1]) * float(kTiltFull));
        c->tiltY = QX_ANGLE(clampUnit(direction[0]) * float(kTiltFull));
      }
      charStep(c, 2.0f, 0.0f);
      return;
    // Slot 3 gives way to the looping slot 4 one frame before its end, at one and a half times
    // normal speed.
    case kSsActRebound: return charChain(c, 3, 8, 4, 1.0f, 1.5f);
    case kSsActJumpRise: return charLoop(c, 5, 0, Start::Zero, 1.5f, false);
    case kSsActJump: return charChain(c, 6, 4, 7, 1.0f, 1.5f);
    case kSsActImpact: ssCharPlayThen(c, 8, 9, 8); return charStep(c, 1.0f, 0.0f);
    case kSsActSpark: return charLoop(c, 10, 8, Start::Zero, r, false);
    case kSsActCheckpoint: return charLoop(c, 11, 8, Start::SameFrame, r, true);
    case kSsActCheckpoint2: return charLoop(c, 12, 8, Start::Phase, r, true);
    case kSsActResultFail: ssCharPlayThen(c, 13, 14, 8); return charStep(c, 1.0f, 0.0f);
    case kSsActResultClear: ssCharPlayThen(c, 15, 16, 8); return charStep(c, 1.0f, 0.0f);
    case kSsActResultClear2: ssCharPlayThen(c, 17, 18, 0); return charStep(c, 1.0f, 0.0f);
    case kSsActResultFail2: ssCharPlayThen(c, 19, 20, 8); return charStep(c, 1.0f, 0.0f);
    case kSsActRolled: return charLoop(c, 21, 0, Start::Zero, 1.0f, false);
    case kSsActStart:
      // Slots 21 and 22 each play through before the next one starts, and 23 then loops; coming
      // from another slot begins the chain at 21.
      if (c->current != 21 && c->current != 22 && c->current != 23) {
        charPlay(c, 21, 0, Start::Zero, 0);
      } else if (c->current == 21 && charEnded(c)) {
        charPlay(c, 22, 0, Start::Zero, 0);
      } else if (c->current == 22 && charEnded(c)) {
        charPlay(c, 23, 0, Start::Zero, 1);
      }
      return charStep(c, 1.0f, 0.0f);
    default:
      return ssCharRun(c, r);
  }
}

QX_ANGLE ssCharFacing(const ss::CChar* c) {
  const int32_t cur = c->current >= 0 && c->current < kSsCharSlots ? c->current : 0;
  const int32_t prev = c->previous >= 0 && c->previous < kSsCharSlots ? c->previous : cur;
  const int32_t part = c->slotPart[cur][0];
  const float w = part >= 0 && part < c->partCount ? aoModelCtrlBlendWeight(&c->parts[part]) : 1.0f;
  const float from = float(c->slotFacing[prev]), to = float(c->slotFacing[cur]);
  // Blends the plain numbers by the cross-fade weight: from 32767 to 43690 at 0.5 gives about
  // 38228. The constructor's angles lie within half a turn of each other, so this also takes the
  // short way round.
  return QX_ANGLE(from + (to - from) * w);
}

void ssCharPassMain(ss::CChar* c, float distance, const QX_VECTOR* position, float shade, const ss::CLightEnv* env) {
  // Has to be called with the character's placement on the matrix stack, as do the other pass
  // functions.
  if (c && position) charPassShaded(c, 0, kSsCharKeyMain, distance, position, shade, env);
}

void ssCharPassSecond(ss::CChar* c, float distance, const QX_VECTOR* position, float shade, float extra,
                      const ss::CLightEnv* env) {
  if (!c || !position) return;
  charPassShaded(c, 1, kSsCharKeySecond, distance, position, shade, env);
  // Kept apart from the shading record; ssCharSubmit copies it into the block of the second pass.
  c->extra = extra;
}

void ssCharPassShadow(ss::CChar* c) {
  if (!c) return;
  charPushTurned(c);
  // Stored without the camera's view, because ssCharSubmit puts the shadow light's view in front
  // of it.
  c->passMatrix[2] = *kyMatrixCurrent();
  c->passKey[2] = int32_t(kSsCharKeyShadow);
  kyMatrixPop();
}

void ssCharPassReflect(ss::CChar* c, const QX_VECTOR* position, const QX_VECTOR* other, const ss::CLightEnv* env) {
  if (!c || !position || !other) return;
  float ramp1 = 0.0f, ramp2 = 0.0f;
  // When the ramps report failure the key stays unset, and the reflection is left out of this
  // frame.
  if (!ssDistanceRamps(&position->x, &other->x, &ramp1, &ramp2)) return;
  auto* r = static_cast<float*>(kyDrawAlloc(5 * sizeof(float)));
  if (!r) return;
  r[0] = position->x, r[1] = position->y, r[2] = position->z, r[3] = ramp1, r[4] = ramp2;
  // The shadow pass needs neither shading nor light, so index 2 of both arrays belongs to the
  // reflection although its pass index is 3.
  c->shade[2] = r;
  charPushTurned(c);
  c->passMatrix[3] = charViewTimesCurrent();
  kyMatrixPop();
  if (env) ssLightEnvCopy(&c->env[2], env);
  c->passKey[3] = int32_t(kSsCharKeyReflect);
}

void ssCharSubmit(ss::CChar* c) {
  if (!c) return;
  // Node matrices of each used place of the current slot.
  QX_MATRIX* nodes[2] = {nullptr, nullptr};
  int32_t counts[2] = {0, 0};
  const int32_t slot = c->current >= 0 && c->current < kSsCharSlots ? c->current : 0;
  // The walks load their base into the stack's top: a stack of their own
  // keeps the caller's matrices.
  KY_MATRIX levels[kKyMatrixStackLevels];
  KY_MATRIX_STACK own;
  kyMatrixStackInit(&own, levels, kKyMatrixStackLevels);
  KY_MATRIX_STACK* stack = &own;
  for (int32_t p = 0; p < 2; ++p) {
    AO_MODEL_CTRL* m = placeCtrl(c, slot, p);
    if (!m || !m->record) continue;
    const int32_t part = c->slotPart[slot][p];
    QX_MATRIX base;
    const QX_VECTOR& o = c->partOffset[part];
    // The comparison is with the archive entry the place plays, not with the slot: entry 2 is
    // drawn 2 units lower.
    qxMatrixTranslation(&base, o.x, o.y - (c->slotMotion[slot][p] == 2 ? 2.0f : 0.0f), o.z);
    if (c->partEntry[part] == kTiltedEntry) {
      qxMatrixRotateY(&base, &base, c->tiltY);
      qxMatrixRotateX(&base, &base, c->tiltX);
    }
    const int32_t n = m->record->nodeCount > m->record->matrixCount ? m->record->nodeCount : m->record->matrixCount;
    if (n <= 0) continue;
    nodes[p] = new (std::nothrow) QX_MATRIX[size_t(n)];
    if (!nodes[p]) continue;
    // The buffer is sized for the larger count, but the draw takes the matrix count when the model
    // has one: 20 nodes and 12 matrices allocate 20 and push 12.
    counts[p] = m->record->matrixCount > 0 ? m->record->matrixCount : n;
    // Uses the controller's animated pose when there is one, otherwise the model's rest pose. The
    // result is shared by all passes, which differ only in the matrix put in front.
    if (m->player && m->player->finalPose) {
      qxObjectCalcNodeMatricesTRS(nodes[p], nullptr, m->record, m->player->finalPose, &base, stack, 0);
    } else {
      qxObjectCalcNodeMatrices(nodes[p], nullptr, m->record, &base, stack, 0);
    }
  }
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  for (int32_t pass = 0; pass < kSsCharPasses; ++pass) {
    if (c->passKey[pass] < 0) continue;
    const uint32_t key = uint32_t(slotOfPass(pass));
    const QX_MATRIX& pm = c->passMatrix[pass];
    // The shadow pass gets no light environment; the reflection reads index 2, where
    // ssCharPassReflect stored it.
    if (pass != 2) ssLightEnvPush(key, &c->env[pass == 3 ? 2 : pass]);
    const CharBlock* block = nullptr;
    QX_MATRIX outer = pm;
    switch (pass) {
      case 0: block = charBlock(uniformsShade, c->shade[0], nullptr, kCharBase); break;
      case 1:
        if (CharBlock* b = charBlock(uniformsShade, c->shade[1], nullptr, kCharPasses[1])) {
          b->extra = c->extra;
          block = b;
        }
        break;
      case 2: {
        const QX_MATRIX v = charShadowView();
        // Only the outer matrix gets the light's view; the base matrix recorded with the draw
        // stays the plain placement.
        qxMatrixMultiply(&outer, &v, &pm);
        block = charBlock(nullptr, nullptr, hookShadow, kCharPasses[0]);
        break;
      }
      default: block = charBlock(nullptr, nullptr, hookReflectPart, {192, 2}); break;
    }
    for (int32_t p = 0; p < 2; ++p) {
      AO_MODEL_CTRL* m = placeCtrl(c, slot, p);
      if (m && nodes[p]) charPushModel(key, m, nodes[p], counts[p], outer, &pm, block);
    }
    if (pass == 3 && c->reflect.record) {
      QX_MATRIX at;
      // The reflection model sits 3 units below the character. Its base already contains the view
      // and placement, so the push below uses identity as the outer matrix.
      qxMatrixTranslate(&at, &pm, 0.0f, -3.0f, 0.0f);
      const QX_OBJECT* model = c->reflect.record;
      const int32_t n = model->matrixCount > model->nodeCount ? model->matrixCount : model->nodeCount;
      if (n > 0) {
        auto* rest = static_cast<QX_MATRIX*>(kyDrawAlloc(uint32_t(n) * sizeof(QX_MATRIX)));
        const CharBlock* rb = charBlock(uniformsReflect, c->shade[2], hookReflectModel, {0x20020, 46});
        if (rest && rb) {
          qxObjectCalcNodeMatrices(rest, nullptr, model, &at, stack, 0);
          charPushModel(key, &c->reflect, rest, n, identity, &at, rb);
        }
      }
    }
    // A request lasts for one submit, so each pass has to be asked for again every frame.
    c->passKey[pass] = -1;
  }
  delete[] nodes[0];
  delete[] nodes[1];
}

void ssCharShadeUniforms(const void* record) {
  const auto* r = static_cast<const float*>(record);
  if (!r) return;
  // The fourth value of each colour is a constant here, so the 1.0 entries in the record are not
  // read, nor are the values after the position.
  qxSetUserUniform(0, r[0], r[1], r[2], 1.0f);
  qxSetUserUniform(1, r[4], r[5], r[6], 1.0f);
  qxSetUserUniform(2, r[8], r[9], r[10], 1.0f);
  qxSetUserUniform(3, r[12], r[13], r[14], 0.0f);
  qxSetUserUniform(4, 0.0f, 0.0f, 0.0f, 1.0f);
  qxSetUserUniform(5, 0.0f, 0.0f, 0.0f, 1.0f);
  qxSetUserUniform(6, 0.0f, 1.0f, 0.0f, 0.0f);
}
