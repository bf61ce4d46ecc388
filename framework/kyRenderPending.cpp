#include "framework/kyRenderPending.h"

KY_SCREEN kyScreen;
KY_RENDER_TARGET kyMainTarget;
KY_CS kyDeviceLock;
std::atomic<int> kyDeviceLost{0};

namespace {

PlDevice* gDevice = nullptr;
KY_RENDER_TARGET gBackBuffer{};
KY_RENDER_TARGET* gCurrent = nullptr;
KY_MATRIX gProjection = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
int32_t gProjectionOrtho = 0;

}  // namespace

PlDevice* kyDeviceGet() {
  return gDevice;
}

void kyDeviceSet(PlDevice* d) {
  if (gBackBuffer.surface[0]) plRelease(gBackBuffer.surface[0]);
  if (gBackBuffer.depth) plRelease(gBackBuffer.depth);
  gBackBuffer = KY_RENDER_TARGET{};
  gDevice = d;
  gCurrent = nullptr;
  if (!d) return;
  plDeviceGetBackBuffer(d, &gBackBuffer.surface[0]);
  plDeviceGetDepthStencilSurface(d, &gBackBuffer.depth);
  gBackBuffer.count = 1;
  gBackBuffer.flags = 0x20;
  gCurrent = &gBackBuffer;
}

int kyRenderTargetSetup(KY_RENDER_TARGET* t, int32_t width, int32_t height) {
  *t = KY_RENDER_TARGET{};
  t->width = width;
  t->height = height;
  t->aspect = float(width) / float(height);
  t->count = 1;
  if (plDeviceCreateDepthStencilSurface(gDevice, width, height, PL_FMT_D24S8, 0, 0, true, &t->depth) == kPlOk)
    t->flags |= 0x20;
  if (plDeviceCreateTexture(gDevice, width, height, 1, PL_USAGE_RENDERTARGET, PL_FMT_A8R8G8B8, PL_POOL_DEFAULT,
                            &t->texture[0]) == kPlOk) {
    plTextureGetSurfaceLevel(t->texture[0], 0, &t->surface[0]);
    t->flags |= 1;
  }
  return t->surface[0] != nullptr;
}

void kyRenderTargetDestroy(KY_RENDER_TARGET* t) {
  if (gCurrent == t) gCurrent = nullptr;
  plRelease(t->depth);
  plRelease(t->surface[0]);
  plRelease(t->texture[0]);
  *t = KY_RENDER_TARGET{};
}

void kyRenderStateReset() {}
void kyRenderStatePush() {}
void kyRenderStatePop() {}

void kyRenderSetDefaultProjection(KY_MATRIX* matrixOut, int32_t* flagOut) {
  if (matrixOut) *matrixOut = gProjection;
  if (flagOut) *flagOut = gProjectionOrtho;
  gProjection = KY_MATRIX{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void kyRenderSetProjection(const KY_MATRIX* m, int32_t ortho) {
  gProjection = *m;
  gProjectionOrtho = ortho;
}

KY_RENDER_TARGET* kyRenderSetTarget(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color,
                                    float depth, uint32_t stencil) {
  KY_RENDER_TARGET* want = target ? target : &gBackBuffer;
  KY_RENDER_TARGET* prev = gCurrent;
  KY_RENDER_TARGET* prevOut = prev == &gBackBuffer ? nullptr : prev;
  if (want == prev) return prevOut;
  kyRenderEndScene();
  gCurrent = want;
  for (int i = 0; i < want->count; ++i) plDeviceSetRenderTarget(gDevice, uint32_t(i), want->surface[i]);
  if (want->flags & 0x20) plDeviceSetDepthStencilSurface(gDevice, want->depth);
  plDeviceSetRenderState(gDevice, PL_RS_COLORWRITEENABLE, 0xF);
  kyRenderBeginScene(target, clearFlags, color, depth, stencil);
  return prevOut;
}

KY_RENDER_TARGET* kyRenderGetTarget() {
  return gCurrent == &gBackBuffer ? nullptr : gCurrent;
}

void kyRenderSetTexture(uint32_t stage, KY_RENDER_TARGET* target, int index) {
  PlTexture* t = index >= 0 && index < target->count ? target->texture[index] : target->texture[4];
  plDeviceSetTexture(gDevice, stage, t);
}
