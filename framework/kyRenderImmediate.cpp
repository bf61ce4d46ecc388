// Render-target switching, the target copy and the immediate draws.
#include "framework/kyRenderImmediate.h"

#include "framework/kyDevice.h"
#include "platform/plDeviceEnums.h"

namespace {

// The current target (its record's address; null until the first switch).
// The record is kept as a copy too, so a switch away still knows what was
// bound even if the owner rebuilt its record meanwhile.
KY_RENDER_TARGET* gCurrent = nullptr;
KY_RENDER_TARGET gCurrentCopy{};

KY_RENDER_TARGET* publicTarget(KY_RENDER_TARGET* t) { return t == &kyDefaultTarget ? nullptr : t; }

}  // namespace

KY_RENDER_TARGET* kyRenderSetTarget(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color,
                                    float depth, uint32_t stencil) {
  KY_RENDER_TARGET* t = target ? target : &kyDefaultTarget;
  KY_RENDER_TARGET* previous = gCurrent;
  if (t == previous) return publicTarget(previous);
  kyRenderEndScene();
  gCurrent = t;
  gCurrentCopy = *t;
  PlDevice* d = kyDevice();
  if (d) {
    const int count = t->count < 0 ? 0 : t->count > kKyRenderTargetColors ? kKyRenderTargetColors : t->count;
    for (int i = 0; i < count; ++i) plDeviceSetRenderTarget(d, static_cast<uint32_t>(i), t->surface[i]);
    // Surfaces of a previous target with more colour surfaces must not stay
    // bound: draws would keep writing into them.
    for (int i = count > 0 ? count : 1; i < kKyRenderTargetColors; ++i)
      plDeviceSetRenderTarget(d, static_cast<uint32_t>(i), nullptr);
    if ((t->flags & KY_RT_HAS_DEPTH) && t->depth) plDeviceSetDepthStencilSurface(d, t->depth);
    plDeviceSetRenderState(d, PL_RS_COLORWRITEENABLE, 0xF);
  }
  kyRenderBeginScene(publicTarget(t), clearFlags, color, depth, stencil);
  return publicTarget(previous);
}

KY_RENDER_TARGET* kyRenderGetTarget() { return gCurrent ? publicTarget(gCurrent) : nullptr; }

void kyRenderForgetTarget() {
  gCurrent = nullptr;
  gCurrentCopy = KY_RENDER_TARGET{};
}

void kyRenderSetTexture(uint32_t stage, const KY_RENDER_TARGET* target, int index) {
  PlDevice* d = kyDevice();
  if (!d || !target) return;
  plDeviceSetTexture(d, stage, kyRenderTargetTexture(target, index));
}

void kyRenderCopyQuad(KY_BLIT_VERTEX out[4], int32_t w, int32_t h) {
  // Half-pixel shift: pixel centres of the destination meet texel centres.
  const float x1 = static_cast<float>(w) - 0.5f, y1 = static_cast<float>(h) - 0.5f;
  out[0] = {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f};
  out[1] = {x1, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f};
  out[2] = {-0.5f, y1, 0.0f, 1.0f, 0.0f, 1.0f};
  out[3] = {x1, y1, 0.0f, 1.0f, 1.0f, 1.0f};
}

namespace {

// Colour texture 0 of the source (its depth texture without colour
// surfaces) over a w x h target with the copy shaders and state.
void renderBlitQuad(const KY_RENDER_TARGET* source, int32_t w, int32_t h) {
  kyRenderSetTexture(0, source, source->count > 0 ? 0 : -1);
  kyBlitShadersCreate();
  if (PlDevice* d = kyDevice()) {
    kyBlitStateSet();
    plDeviceSetRenderState(d, PL_RS_FOGENABLE, 0);
    plDeviceSetSamplerState(d, 0, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
    plDeviceSetFVF(d, PL_FVF_XYZRHW | PL_FVF_TEX1);
    kyBlitShadersSet();
    KY_BLIT_VERTEX quad[4];
    kyRenderCopyQuad(quad, w, h);
    plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, quad, sizeof(KY_BLIT_VERTEX));
  }
  if (kyDrawBackend().vertexDeclInvalidate) kyDrawBackend().vertexDeclInvalidate();
}

}  // namespace

void kyRenderCopyTarget(KY_RENDER_TARGET* destination, const KY_COLOR_BYTES* color) {
  if (!destination) return;
  KY_MATRIX projection;
  int32_t ortho = 0;
  kyRenderSetDefaultProjection(&projection, &ortho);
  KY_RENDER_TARGET* previous =
      kyRenderSetTarget(destination, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER | PL_CLEAR_STENCIL, color, 1.0f, 0);
  renderBlitQuad(previous ? previous : &kyDefaultTarget, destination->width, destination->height);
  kyRenderSetTarget(previous, color ? uint32_t{PL_CLEAR_TARGET} : 0u, color, 1.0f, 0);
  kyRenderSetProjection(&projection, ortho);
}

void kyDrawSprite2D(const KY_RENDER_TARGET* target, const void*) {
  if (!target) return;
  KY_MATRIX projection;
  int32_t ortho = 0;
  kyRenderSetDefaultProjection(&projection, &ortho);
  const KY_RENDER_TARGET* current = kyRenderGetTarget();
  if (!current) current = &kyDefaultTarget;
  renderBlitQuad(target, current->width, current->height);
  kyRenderSetProjection(&projection, ortho);
}

// ---- immediate draws ----------------------------------------------------------------

namespace {

// A model executor's argument block in the pass's scratch memory; null when
// the scratch is full.
KY_MODEL_DRAW* modelBlock(const QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                          KY_MATERIAL_CALLBACK callback) {
  auto* block = static_cast<KY_MODEL_DRAW*>(kyRenderScratchAlloc(sizeof(KY_MODEL_DRAW)));
  if (!block) return nullptr;
  *block = KY_MODEL_DRAW{};
  block->object = object;
  block->texList = texList;
  block->flagsA = flagsA;
  block->flagsB = flagsB;
  block->callback = callback;
  return block;
}

}  // namespace

void kyDrawModelNow(const QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                    KY_MATERIAL_CALLBACK callback) {
  KY_MODEL_DRAW* block = modelBlock(object, texList, flagsA, flagsB, callback);
  if (!block) return;
  block->rest.depthFactor = 1.0f;
  const KY_DRAW_CMD cmd = {0, -KY_EXEC_MODEL, block};
  kyExecModel(&cmd, 0, 0);
}

void kyDrawModelTintedNow(const QX_OBJECT* object, QX_TEXLIST* texList, const float position[3], float r,
                          float g, float b, float alpha, float texU, float texV, uint32_t extra, uint32_t flagsA,
                          uint32_t flagsB, KY_MATERIAL_CALLBACK callback) {
  KY_MODEL_DRAW* block = modelBlock(object, texList, flagsA, flagsB, callback);
  if (!block) return;
  auto& t = block->tinted;
  t.depthFactor = -position[2];
  t.r = r;
  t.g = g;
  t.b = b;
  t.alpha = alpha;
  t.position[0] = position[0];
  t.position[1] = position[1];
  t.position[2] = position[2];
  t.texOffset[0] = texU;
  t.texOffset[1] = texV;
  t.extra = extra;
  const KY_DRAW_CMD cmd = {0, -KY_EXEC_MODEL_TINTED, block};
  kyExecModelTinted(&cmd, 0, 0);
}

void kyDrawPrim3DNow(const KY_PRIM_BATCH* batch, uint32_t a, uint32_t b) {
  auto* copy = static_cast<KY_PRIM_BATCH*>(kyRenderScratchAlloc(sizeof(KY_PRIM_BATCH)));
  if (!copy) return;
  *copy = *batch;
  copy->matrix = nullptr;
  const KY_DRAW_CMD cmd = {0, -KY_EXEC_PRIM_3D, copy};
  kyExecPrim3D(&cmd, a, b);
}
