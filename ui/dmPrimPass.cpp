#include "ui/dmPrimPass.h"

#include <cstring>

#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreen.h"
#include "graphics/qxPrim.h"

// The primitive drawer's begin, draw and state calls go through the draw
// backend, as every other drawer of the kit does; lines, points and the
// material have no backend slot and go to the drawer itself.

namespace {

void passState(const KY_PRIM_BATCH& b, const KY_PRIM_STATE_HOOKS& h) {
  if (b.alphaTest) {
    if (h.alphaTestEnable) h.alphaTestEnable(1);
    if (h.alphaFunc) h.alphaFunc(KY_GL_GREATER, 16);
  } else if (h.alphaTestEnable) {
    h.alphaTestEnable(0);
  }
  if (h.depthMask) h.depthMask(b.noDepthWrite ? 0 : 1);
  if (b.depthTest) {
    if (h.depthTestEnable) h.depthTestEnable(1);
    if (h.depthFunc) h.depthFunc(KY_GL_LEQUAL);
  } else if (h.depthTestEnable) {
    h.depthTestEnable(0);
  }
  if (b.blend && h.blendFunc) h.blendFunc(b.srcFactor, b.dstFactor, b.equation);
}

// Bytes of one 2D source vertex of a kind: 1 coloured, 2 textured, else bare
// points.
uint32_t stride2D(int32_t kind) { return kind == 1 ? 12u : kind == 2 ? 20u : 8u; }

// A scratch copy of count 2D vertices with x and y moved from the virtual
// 1280 x 720 frame onto the render target (null without scratch room). With
// pointsOnly the copy keeps x and y alone, as lines and points take them.
void* mapVirtual(const void* vertices, int32_t count, uint32_t stride, bool pointsOnly) {
  if (!vertices || count <= 0) return nullptr;
  const uint32_t outStride = pointsOnly ? 8u : stride;
  auto* out = static_cast<uint8_t*>(kyRenderScratchAlloc(outStride * uint32_t(count)));
  if (!out) return nullptr;
  const auto* in = static_cast<const uint8_t*>(vertices);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* o = out + outStride * uint32_t(i);
    std::memcpy(o, in + stride * uint32_t(i), outStride);
    float xy[2];
    std::memcpy(xy, o, sizeof xy);
    xy[0] = xy[0] * kyScreen.xScale + kyScreen.xOffset;
    xy[1] = xy[1] * kyScreen.yScale + kyScreen.yOffset;
    std::memcpy(o, xy, sizeof xy);
  }
  return out;
}

void draw2D(const DM_PRIM_PASS& pass, const KY_DRAW_BACKEND& be) {
  const KY_PRIM_BATCH& b = pass.batch;
  KY_MATRIX savedProjection;
  int32_t savedOrtho = 0;
  kyRenderSetDefaultProjection(&savedProjection, &savedOrtho);
  if (be.prim2DBegin) be.prim2DBegin(b.kind, b.blend);
  if (pass.target && b.texIndex == -1) kyRenderSetTexture(0, pass.target, 0);
  const uint32_t stride = stride2D(b.kind);
  switch (pass.callKind) {
    case kDmPrimCallTriangles:
      if (void* v = (b.kind == 1 || b.kind == 2) ? mapVirtual(b.vertices, b.count, stride, false)
                                                 : const_cast<void*>(b.vertices))
        if (be.prim2DDraw) be.prim2DDraw(b.primType, v, b.count, b.depth);
      break;
    case kDmPrimCallLines:
      if (void* v = mapVirtual(b.vertices, b.count, stride, true))
        qxPrim2DDrawLines(b.primType, static_cast<const QX_PRIM2D_POINT*>(v), b.count, b.depth);
      break;
    case kDmPrimCallPoints:
      if (void* v = mapVirtual(b.vertices, b.count, stride, true))
        qxPrim2DDrawPoints(static_cast<const QX_PRIM2D_POINT*>(v), b.count, b.depth);
      break;
    default:
      break;
  }
  if (be.primEnd) be.primEnd();
  kyRenderSetProjection(&savedProjection, savedOrtho);
}

void draw3D(const DM_PRIM_PASS& pass, const KY_DRAW_BACKEND& be) {
  const KY_PRIM_BATCH& b = pass.batch;
  kyRenderSetProjection(&pass.projection, 1);
  const KY_MATRIX* m = b.matrix ? b.matrix : kyMatrixCurrent();
  kyViewMatrix = *m;
  if (be.primSetMatrix) be.primSetMatrix(m);
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
  qxPrimSetMaterial(kWhite, kBlack, 0.0f);
  if (be.prim3DBegin) be.prim3DBegin(b.kind, b.blend, 0, 0);
  if (pass.target && b.texIndex == -1) kyRenderSetTexture(0, pass.target, 0);
  switch (pass.callKind) {
    case kDmPrimCallTriangles:
      if (be.prim3DDraw) be.prim3DDraw(b.primType, b.vertices, b.count);
      break;
    case kDmPrimCallLines:
      qxPrim3DDrawLines(b.primType, static_cast<const QX_VECTOR*>(b.vertices), b.count);
      break;
    case kDmPrimCallPoints:
      qxPrim3DDrawPoints(static_cast<const QX_VECTOR*>(b.vertices), b.count);
      break;
    default:
      break;
  }
  if (be.primEnd) be.primEnd();
}

}  // namespace

void dmPrimPassDraw(const DM_PRIM_PASS* pass) {
  if (!pass) return;
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  const KY_PRIM_BATCH& b = pass->batch;
  passState(b, pass->is2D ? be.prim2D : be.prim3D);
  const bool fromList = b.texList && b.texIndex != -1;
  const bool fromTarget = !fromList && pass->target && b.texIndex == -1;
  if (fromList) {
    if (be.primSetTexture) be.primSetTexture(b.texList, b.texIndex);
  } else if (fromTarget) {
    // The default texture makes the begin choose the textured shaders; stage
    // 0 gets the target's texture right after the begin.
    if (be.primSetDefaultTexture) be.primSetDefaultTexture();
  } else if (be.primSetTexture) {
    // Neither: drawn untextured, never with an entry an earlier caller left
    // in the drawer (its list may be gone by now).
    be.primSetTexture(nullptr, -1);
  }
  if ((fromList || fromTarget) && be.primSetTextureMode) be.primSetTextureMode(0, 0, b.clampU, b.clampV);
  if (pass->is2D)
    draw2D(*pass, be);
  else
    draw3D(*pass, be);
}
