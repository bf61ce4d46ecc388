// Scenes, the frame render step and its copy shaders.
#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyRender.h"
#include "framework/kyDevice.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "framework/kyRender_local.h"
#include "platform/plShaderBytecode.h"

namespace {

// Render thread only.
bool gSceneOpen = false;
KY_COLOR_BYTES gClearColor{0, 0, 0, 255};
PlVertexShader* gBlitVs = nullptr;
PlPixelShader* gBlitPs = nullptr;
bool gBlitFailureReported = false;

// The copy shaders, in shader assembly. The vertex shader moves the
// pre-transformed position by half a pixel so texel centres meet pixel
// centres (devices that skip vertex shaders for pre-transformed vertices take
// the vertices' own half-pixel offset); the pixel shader forces alpha to 1
// because the main target's alpha is not a coverage value. Model 2: the
// assembler loses the usages of model 3 pixel-shader inputs.
constexpr char kBlitVsSource[] =
    "vs_2_0\n"
    "def c0, -0.5, 0, 0, 0\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "add oPos.xy, v0, c0.x\n"
    "mov oPos.zw, v0\n"
    "mov oT0, v1\n";
constexpr char kBlitPsSource[] =
    "ps_2_0\n"
    "def c0, 0, 0, 0, 1\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "mov r0.w, c0.w\n"
    "mov oC0, r0\n";
constexpr PlAsmConstant kBlitSampler = {"s_Tex", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1};

// One pre-transformed, textured vertex.
struct BlitVertex {
  float x, y, z, rhw, u, v;
};
static_assert(sizeof(BlitVertex) == 24);

}  // namespace

// ---------------------------------------------------------------------------
// Scenes.

void kyRenderClearColorSet(const KY_COLOR_BYTES& c) {
  gClearColor = c;
}

KY_COLOR_BYTES kyRenderClearColor() {
  return gClearColor;
}

int kyRenderSceneOpen() {
  return gSceneOpen ? 1 : 0;
}

namespace {
// Clears the whole current target when flags are not 0.
void kyRenderClear(uint32_t clearFlags, const KY_COLOR_BYTES* color, float depth, uint32_t stencil) {
  PlDevice* d = kyDevice();
  if (!clearFlags || !d) return;
  plDeviceClear(d, 0, nullptr, clearFlags, kyRenderPackColor(color ? *color : gClearColor), depth, stencil);
}
}  // namespace

int kyRenderBeginScene(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color, float depth,
                       uint32_t stencil) {
  kyRenderDebugTextCellSize(kyScreen.renderWidth / 80.0f, kyScreen.renderHeight / 45.0f);
  // A change of target ends the open scene and comes back here for the new
  // one, which then finds its target current.
  kyRenderSetTarget(target, clearFlags, color, depth, stencil);
  if (gSceneOpen) return 1;
  PlDevice* d = kyDevice();
  if (!d) return 0;
  kyRenderClear(clearFlags, color, depth, stencil);
  if (plDeviceBeginScene(d) != kPlOk) return 0;
  gSceneOpen = true;
  return 1;
}

void kyRenderEndScene() {
  if (!gSceneOpen) return;
  gSceneOpen = false;
  if (PlDevice* d = kyDevice()) plDeviceEndScene(d);
}

// ---------------------------------------------------------------------------
// Copy shaders.

int kyBlitShadersCreate() {
  if (gBlitVs && gBlitPs) return 1;
  PlDevice* d = kyDevice();
  if (!d) return 0;
  if (!gBlitVs) {
    if (PlBuffer* code = plShaderAssembleBuiltin("kyRenderToScreen", kBlitVsSource, nullptr, 0)) {
      if (plDeviceCreateVertexShader(d, plBufferPointer(code), plBufferSize(code), &gBlitVs) != kPlOk)
        gBlitVs = nullptr;
      plBufferRelease(code);
    }
  }
  if (!gBlitPs) {
    if (PlBuffer* code = plShaderAssembleBuiltin("kyRenderToScreen", kBlitPsSource, &kBlitSampler, 1)) {
      if (plDeviceCreatePixelShader(d, plBufferPointer(code), plBufferSize(code), &gBlitPs) != kPlOk)
        gBlitPs = nullptr;
      plBufferRelease(code);
    }
  }
  if (gBlitVs && gBlitPs) return 1;
  if (!gBlitFailureReported) {
    gBlitFailureReported = true;
    kyDebugPrintf("kyBlitShadersCreate: the copy shaders could not be made\n");
  }
  return 0;
}

void kyBlitShadersRelease() {
  plRelease(gBlitVs);
  plRelease(gBlitPs);
  gBlitVs = nullptr;
  gBlitPs = nullptr;
  gBlitFailureReported = false;
}

int kyBlitShadersSet() {
  PlDevice* d = kyDevice();
  if (!d || !kyBlitShadersCreate()) return 0;
  plDeviceSetVertexShader(d, gBlitVs);
  plDeviceSetPixelShader(d, gBlitPs);
  return 1;
}

void kyBlitStateSet() {
  PlDevice* d = kyDevice();
  if (!d) return;
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLOROP, PL_TOP_SELECTARG1);
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLORARG1, PL_TA_TEXTURE);
  plDeviceSetTextureStageState(d, 1, PL_TSS_COLOROP, PL_TOP_DISABLE);
  plDeviceSetRenderState(d, PL_RS_ALPHABLENDENABLE, 0);
  plDeviceSetSamplerState(d, 0, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, 0, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, 0, PL_SAMP_ADDRESSU, PL_TADDRESS_CLAMP);
  plDeviceSetSamplerState(d, 0, PL_SAMP_ADDRESSV, PL_TADDRESS_CLAMP);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_NONE);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 0);
}

// ---------------------------------------------------------------------------
// The frame render step.

void kyRenderToScreen(KY_RENDER_TARGET* target, int index) {
  KY_MATRIX savedProjection;
  int32_t savedOrtho = 0;
  kyRenderSetDefaultProjection(&savedProjection, &savedOrtho);
  KY_RENDER_TARGET* previous = kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
  if (!target) target = previous;
  const float w = kyScreen.displayWidth;
  const float h = kyScreen.displayHeight;
  PlDevice* d = kyDevice();
  if (target && d) {
    kyRenderSetTexture(0, target, index);
    // One triangle twice the screen's size covers it; texture coordinates
    // run to 2 at the far corners so the screen shows 0..1.
    float u0 = 0.0f;
    float u1 = 2.0f;
    if (!(kyScreen.flags & kKyLaunchReduced) && !kyScreen.widescreen) {
      // A 4:3 display shows the middle of the 16:9 frame.
      const float tw = float(target->width);
      const float th = float(target->height);
      const float c = (tw - w * th / h) / (2.0f * tw);
      u0 = c;
      u1 = 2.0f - 3.0f * c;
    }
    const BlitVertex tri[3] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, u0, 0.0f},
        {2.0f * w - 0.5f, -0.5f, 0.0f, 1.0f, u1, 0.0f},
        {-0.5f, 2.0f * h - 0.5f, 0.0f, 1.0f, u0, 2.0f},
    };
    kyBlitStateSet();
    // Texel for pixel (same size, not cropped), every pixel centre meets a
    // texel centre: the nearest texel is the filtered one, at a fraction of
    // a software rasteriser's cost.
    const bool texelForPixel = u0 == 0.0f && float(target->width) == w && float(target->height) == h;
    if (texelForPixel) {
      plDeviceSetSamplerState(d, 0, PL_SAMP_MINFILTER, PL_TEXF_POINT);
      plDeviceSetSamplerState(d, 0, PL_SAMP_MAGFILTER, PL_TEXF_POINT);
    }
    plDeviceSetRenderState(d, PL_RS_FOGENABLE, 0);
    plDeviceSetRenderState(d, PL_RS_ALPHATESTENABLE, 0);
    kyBlitShadersSet();
    plDeviceSetFVF(d, PL_FVF_XYZRHW | PL_FVF_TEX1);
    plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLELIST, 1, tri, sizeof(BlitVertex));
    if (texelForPixel) {  // what draws next finds the copy state as before
      plDeviceSetSamplerState(d, 0, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
      plDeviceSetSamplerState(d, 0, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
    }
    plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 1);
    plDeviceSetRenderState(d, PL_RS_ZENABLE, 1);
    if (kyDrawBackend().vertexDeclInvalidate) kyDrawBackend().vertexDeclInvalidate();
  }
  kyRenderDebugTextCellSize(w / 80.0f, h / 45.0f);
  kyRenderSetProjection(&savedProjection, savedOrtho);
}
