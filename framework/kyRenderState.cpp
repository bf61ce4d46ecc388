// The render-state shadow: the current block, its stack, the projection
// record and the hook table into the graphics library.
#include "framework/kyRenderState.h"

#include <cstring>

#include "framework/kyDebug.h"

// Slots 0 to kyDrawStateDepth - 1 hold saved blocks, the newest last. The block in force is not
// among them: it stays in gState.
KY_RENDER_STATE kyDrawStateStack[kKyDrawStateStackDepth];
int kyDrawStateDepth = 0;
KY_MATRIX kyViewMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace {

// All slots start null, so setters called before kyDrawBackendSet change the shadow alone.
KY_DRAW_BACKEND gBackend{};
// The zero start means modes of KY_MODE_OFF, clear override bits and depth test and writes off.
// The usual drawing defaults arrive with the first kyRenderStateReset.
KY_RENDER_STATE gState{};
KY_PROJECTION gProjection = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0};
bool gStateOverflowReported = false;
bool gUnderflowReported = false;

// Calls a backend slot when it is filled.
template <typename Fn, typename... Args>
void call(Fn fn, Args... args) {
  if (fn) fn(args...);
}

// Changes the shadow's override word alone; no hook is called for it.
void setBit(uint32_t bit, bool on) {
  if (on)
    gState.overrides |= bit;
  else
    gState.overrides &= ~bit;
}

// Shared by the three colour overrides. KY_MODE_UNSET makes no library call: the library keeps its
// last values and the cleared bit is what turns the override off. KY_MODE_OFF (0) counts as a set
// mode. For example, mode 3 with 0.5 calls the library and sets the bit; a following -1 clears the
// bit and stores -1 as the group's mode.
void colorGroup(KY_COLOR_OVR& group, uint32_t bit, void (*libFn)(int32_t, float, float, float), int32_t mode,
                float r, float g, float b) {
  if (mode != KY_MODE_UNSET) call(libFn, mode, r, g, b);
  setBit(bit, mode != KY_MODE_UNSET);
  group = {mode, r, g, b};
}

// The 2D and 3D drawers have separate setters, so a depth change has to come through here once for
// each.
void primDepth(const KY_PRIM_STATE_HOOKS& p, uint32_t test, uint32_t compare, uint32_t writes) {
  call(p.depthTestEnable, static_cast<int>(test));
  call(p.depthFunc, compare);
  call(p.depthMask, static_cast<int>(writes));
}

}  // namespace

// Installing a table does not send it the current state; kyRenderStateApply does that when given
// the current block.
void kyDrawBackendSet(const KY_DRAW_BACKEND& backend) { gBackend = backend; }
const KY_DRAW_BACKEND& kyDrawBackend() { return gBackend; }

// ---- groups ----------------------------------------------------------------

void kyRenderSetDiffuse(int32_t mode, float r, float g, float b) {
  colorGroup(gState.diffuse, KY_OVR_DIFFUSE, gBackend.setDiffuseOverride, mode, r, g, b);
}

void kyRenderSetAmbient(int32_t mode, float r, float g, float b) {
  colorGroup(gState.ambient, KY_OVR_AMBIENT, gBackend.setAmbientOverride, mode, r, g, b);
}

void kyRenderSetSpecular(int32_t mode, float r, float g, float b) {
  colorGroup(gState.specular, KY_OVR_SPECULAR, gBackend.setSpecularOverride, mode, r, g, b);
}

void kyRenderSetAlpha(int32_t mode, float value) {
  if (mode != KY_MODE_UNSET) call(gBackend.setAlphaOverride, mode, value);
  setBit(KY_OVR_ALPHA, mode != KY_MODE_UNSET);
  gState.alphaMode = mode;
  gState.alpha = value;
}

void kyRenderSetTexMatrix(int32_t mode, const KY_MATRIX* m) {
  // A null matrix keeps the stored one (and hands that to the library).
  if (m) gState.texMatrix = *m;
  // The library gets the address of the shadow's copy, which outlives the call, and not the
  // caller's pointer. With KY_MODE_UNSET a matrix passed in is still stored, but no call is made.
  if (mode != KY_MODE_UNSET) call(gBackend.setTexMatrixOverride, mode, &gState.texMatrix);
  setBit(KY_OVR_TEXMATRIX, mode != KY_MODE_UNSET);
  gState.texMatrixMode = mode;
}

// Mode 0 is a real blend mode (alpha blend) and sets the override bit; -1 is the value that clears
// it.
void kyRenderSetBlendMode(int32_t mode) {
  if (mode != KY_MODE_UNSET) call(gBackend.setBlendOverride, mode);
  setBit(KY_OVR_BLEND, mode != KY_MODE_UNSET);
  gState.blendMode = mode;
}

void kyRenderSetTexOffset(int slot, int32_t mode, float u, float v) {
  int first = slot, last = slot;
  if (slot == -1) {
    first = 0;
    last = kKyTexOffsetSlots - 1;
  } else if (slot < 0 || slot >= kKyTexOffsetSlots) {
    return;
  }
  for (int i = first; i <= last; ++i) {
    if (mode != KY_MODE_UNSET) call(gBackend.setTexOffsetOverride, i, mode, u, v);
    gState.texOffset[i] = {mode, u, v};
  }
  // One bit stands for all the slots, so the latest call decides it, whichever slot that call
  // named.
  setBit(KY_OVR_TEXOFFSET, mode != KY_MODE_UNSET);
}

// Fog has no override bit, so the value goes straight to the library. Only bit 0 counts: 3 turns
// fog on, 2 turns it off.
void kyRenderSetFogEnable(int32_t bit) {
  call(gBackend.fogEnable, static_cast<int>(bit & 1));
  gState.fogEnable = bit & 1;
}

void kyRenderSetFogColor(float r, float g, float b) {
  call(gBackend.fogSetColor, r, g, b);
  gState.fogR = r;
  gState.fogG = g;
  gState.fogB = b;
}

void kyRenderSetFogRange(float start, float end) {
  call(gBackend.fogSetRange, start, end);
  gState.fogStart = start;
  gState.fogEnd = end;
}

// Both primitive drawers and the device state get the same values, so they agree with each other
// and with the shadow. The shadow keeps test and writes in 16 bits, so callers must stay within
// that range. Note the argument order: compare sits between the two switches.
void kyRenderSetDepth(uint32_t test, uint32_t compare, uint32_t writes) {
  primDepth(gBackend.prim2D, test, compare, writes);
  primDepth(gBackend.prim3D, test, compare, writes);
  call(gBackend.setDepthState, test, compare, writes);
  gState.depthTest = static_cast<uint16_t>(test);
  gState.depthWrite = static_cast<uint16_t>(writes);
  gState.depthCompare = static_cast<int32_t>(compare);
}

// ---- the whole block -------------------------------------------------------

void kyRenderStateApply(const KY_RENDER_STATE* block) {
  // kyRenderStateGet hands out the address of gState, so a caller may pass the current block back
  // to have it sent again; the copy is then skipped. The block must not be null.
  if (block != &gState) gState = *block;
  const KY_RENDER_STATE& s = gState;
  // Every group goes to the library, unset ones (-1) included: the draws
  // ignore those because their override bit is clear.
  call(gBackend.setDiffuseOverride, s.diffuse.mode, s.diffuse.r, s.diffuse.g, s.diffuse.b);
  call(gBackend.setAmbientOverride, s.ambient.mode, s.ambient.r, s.ambient.g, s.ambient.b);
  call(gBackend.setAlphaOverride, s.alphaMode, s.alpha);
  call(gBackend.setSpecularOverride, s.specular.mode, s.specular.r, s.specular.g, s.specular.b);
  call(gBackend.setBlendOverride, s.blendMode);
  // s refers to gState, so this is the shadow's own matrix again, not one inside the caller's
  // block or a stack slot.
  call(gBackend.setTexMatrixOverride, static_cast<int>(s.texMatrixMode), &s.texMatrix);
  for (int i = 0; i < kKyTexOffsetSlots; ++i)
    call(gBackend.setTexOffsetOverride, i, s.texOffset[i].mode, s.texOffset[i].u, s.texOffset[i].v);
  call(gBackend.fogEnable, static_cast<int>(s.fogEnable & 1));
  call(gBackend.fogSetColor, s.fogR, s.fogG, s.fogB);
  call(gBackend.fogSetRange, s.fogStart, s.fogEnd);
  const auto compare = static_cast<uint32_t>(s.depthCompare);
  primDepth(gBackend.prim2D, s.depthTest, compare, s.depthWrite);
  primDepth(gBackend.prim3D, s.depthTest, compare, s.depthWrite);
  call(gBackend.setDepthState, static_cast<uint32_t>(s.depthTest), compare, static_cast<uint32_t>(s.depthWrite));
}

void kyRenderStateResetValues(KY_RENDER_STATE* out) {
  KY_RENDER_STATE& s = *out;
  s.overrides = 0;
  s.flags2 = 0;
  // With the override bits clear these values are stored but not in force. They are also neutral:
  // multiplying by 1 leaves a colour as it is, and the texture offsets below add 0.
  s.diffuse = {KY_MODE_MULTIPLY, 1.0f, 1.0f, 1.0f};
  s.ambient = {KY_MODE_MULTIPLY, 1.0f, 1.0f, 1.0f};
  s.specular = {KY_MODE_MULTIPLY, 1.0f, 1.0f, 1.0f};
  s.alphaMode = KY_MODE_MULTIPLY;
  s.alpha = 1.0f;
  s.blendMode = 0;
  // Identity translated by (0.5, 0.5, 0), then scaled by (0.5, 0.5, 0): maps
  // clip-space x and y in -1..1 to texture space 0..1.
  s.texMatrixMode = KY_MODE_REPLACE;
  // The offsets sit in elements 12 and 13: x = -1 gives -0.5 + 0.5 = 0 and x = 1 gives 0.5 + 0.5 =
  // 1. The zero in element 10 drops z.
  s.texMatrix = {{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 1}};
  for (KY_TEXOFFSET_OVR& t : s.texOffset) t = {KY_MODE_ADD, 0.0f, 0.0f};
  s.depthTest = 1;
  s.depthWrite = 1;
  s.depthCompare = KY_GL_LEQUAL;
}

void kyRenderStateReset() {
  KY_RENDER_STATE s = gState;  // fog stays as it is
  kyRenderStateResetValues(&s);
  kyRenderStateApply(&s);
}

// The returned pointer is live and shows later changes; pass out to get a snapshot that stays
// fixed.
const KY_RENDER_STATE* kyRenderStateGet(KY_RENDER_STATE* out) {
  if (out) *out = gState;
  return &gState;
}

int kyRenderStatePush() {
  // A caller whose push was refused must not pop for it, or it would take off the level saved by
  // an outer caller.
  if (kyDrawStateDepth >= kKyDrawStateStackDepth) {
    if (!gStateOverflowReported) kyDebugPrintf("render state push refused: stack of %d full\n", kKyDrawStateStackDepth);
    gStateOverflowReported = true;
    return 0;
  }
  kyDrawStateStack[kyDrawStateDepth++] = gState;
  return 1;
}

int kyRenderStatePop() {
  if (kyDrawStateDepth <= 0) {
    if (!gUnderflowReported) kyDebugPrintf("render state pop refused: stack empty\n");
    gUnderflowReported = true;
    return 0;
  }
  // The depth drops first because it names the next free slot: at depth 3 the newest block is in
  // slot 2. Applying it sends every group, so the library follows the shadow back.
  --kyDrawStateDepth;
  kyRenderStateApply(&kyDrawStateStack[kyDrawStateDepth]);
  return 1;
}

void kyRenderStateNewPass() {
  // Pushes and pops pair within a pass; levels left over from an unbalanced
  // pass would shrink every later pass's stack, so they are dropped here.
  if (kyDrawStateDepth != 0) {
    kyDebugPrintf("render state stack left %d deep at the end of a pass\n", kyDrawStateDepth);
    // The leftover blocks are dropped without being applied, so the current state stays as the
    // pass left it until a reset or another setter changes it.
    kyDrawStateDepth = 0;
  }
  gStateOverflowReported = false;
  gUnderflowReported = false;
}

// ---- projection ---------------------------------------------------------------

void kyRenderSetProjection(const KY_MATRIX* m, int32_t ortho) {
  // A null matrix keeps the stored one and changes just the flag; the library is sent both either
  // way.
  if (m) gProjection.matrix = *m;
  gProjection.ortho = ortho;
  call(gBackend.setProjection, &gProjection.matrix, static_cast<int>(ortho));
}

const KY_PROJECTION* kyRenderGetProjection() { return &gProjection; }

void kyRenderSetDefaultProjection(KY_MATRIX* matrixOut, int32_t* orthoOut) {
  // The old projection must be copied out before the matrix is overwritten in place below. The
  // ortho flag itself is kept. kyRenderToScreen relies on this pair of outputs to restore the
  // projection at its end through kyRenderSetProjection.
  if (matrixOut) *matrixOut = gProjection.matrix;
  if (orthoOut) *orthoOut = gProjection.ortho;
  if (gProjection.ortho)
    call(gBackend.matrixOrtho, &gProjection.matrix, -100.0f, 100.0f, -100.0f, 100.0f, 0.1f, 10000.0f);
  else
    call(gBackend.matrixPerspective, &gProjection.matrix, int32_t{8191}, 1.7777778f, 0.1f, 10000.0f);
  call(gBackend.setProjection, &gProjection.matrix, static_cast<int>(gProjection.ortho));
}

// ---- blend presets ---------------------------------------------------------------

void kyBlendPreset(int type, KY_PRIM_BATCH* batch) {
  // Fills the factors and equation only; batch->blend, which turns blending on, is left to the
  // caller.
  switch (type) {
    case 0:
      // Source times alpha plus target times (1 - alpha): source 1, alpha 0.25 over target 0.5
      // gives 0.25 + 0.375 = 0.625.
      batch->srcFactor = KY_GL_SRC_ALPHA;
      batch->dstFactor = KY_GL_ONE_MINUS_SRC_ALPHA;
      batch->equation = KY_GL_FUNC_ADD;
      break;
    case 1:
      batch->srcFactor = KY_GL_SRC_ALPHA;
      batch->dstFactor = KY_GL_ONE;
      batch->equation = KY_GL_FUNC_ADD;
      break;
    case 2:
      batch->srcFactor = KY_GL_SRC_ALPHA;
      batch->dstFactor = KY_GL_ONE;
      // Reverse subtract takes the source from the target: target 0.75 less source 0.5 at alpha 1
      // gives 0.25, so the draw darkens.
      batch->equation = KY_GL_FUNC_REVERSE_SUBTRACT;
      break;
    default:
      break;
  }
}
