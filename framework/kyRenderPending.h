// Stand-ins for the records and calls of the neighbouring render layers (the
// render-state shadow and target switching, the display device and its
// targets, the screen record) until those land; each is replaced by the real
// one and this file and its .cpp go away.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyThread.h"
#include "platform/plDevice.h"

// --- screen record ---
struct KY_SCREEN {
  float renderWidth = 1280.0f, renderHeight = 720.0f;
  float displayWidth = 1280.0f, displayHeight = 720.0f;
  int32_t widescreen = 1;
  uint32_t flags = 0;  // launch flags; 0x80 reduced render size
};
extern KY_SCREEN kyScreen;
constexpr uint32_t kKyLaunchReduced = 0x80;

// --- display device ---
struct KY_RENDER_TARGET {
  uint32_t flags;  // bit i colour texture i; 0x20 depth slot
  int32_t count;
  int32_t width, height;
  float aspect;
  PlSurface* surface[4];
  PlSurface* depth;
  PlTexture* texture[5];
};
extern KY_RENDER_TARGET kyMainTarget;
extern KY_CS kyDeviceLock;
// Set when a present reports the device lost; the frame step resets it.
extern std::atomic<int> kyDeviceLost;
PlDevice* kyDeviceGet();
// Takes the device and builds the back-buffer record from it.
void kyDeviceSet(PlDevice* d);
// Colour textures and a depth surface of the size; 1 on success.
int kyRenderTargetSetup(KY_RENDER_TARGET* t, int32_t width, int32_t height);
void kyRenderTargetDestroy(KY_RENDER_TARGET* t);

// --- render state and target switching ---
void kyRenderStateReset();
void kyRenderStatePush();
void kyRenderStatePop();
void kyRenderSetDefaultProjection(KY_MATRIX* matrixOut, int32_t* flagOut);
void kyRenderSetProjection(const KY_MATRIX* m, int32_t ortho);
KY_RENDER_TARGET* kyRenderSetTarget(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color,
                                    float depth, uint32_t stencil);
KY_RENDER_TARGET* kyRenderGetTarget();
void kyRenderSetTexture(uint32_t stage, KY_RENDER_TARGET* target, int index);

// --- executor argument blocks ---
struct KY_MODEL_DRAW {
  QX_OBJECT* object;
  const KY_MATRIX* extraMatrix;
  QX_TEXLIST* texList;
  uint32_t drawFlags;
  uint32_t flagsA, flagsB;
  KY_MATERIAL_CALLBACK callback;
  float depthFactor;
};
struct KY_MODEL_DRAW_TINTED {
  KY_MODEL_DRAW base;
  float r, g, b, alpha;
  float position[3];
  float offsetU, offsetV;
  uint32_t extra;
};
struct KY_PRIM_BATCH {
  const KY_MATRIX* matrix;
  const void* vertices;
  int32_t kind, primType, count;
  QX_TEXLIST* texList;
  int32_t texIndex;
  int32_t blend;
  float depth;
  uint32_t srcFactor, dstFactor, equation;
  uint16_t alphaTest, noDepthWrite, depthTest, noSort;
  uint32_t clampU, clampV;
};
