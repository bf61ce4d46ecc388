#include "graphics/qxStreakDraw.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "graphics/qxDevice.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDevice.h"
#include "platform/plShader.h"

namespace {

PlVertexShader* gVertexShader;
PlPixelShader* gPixelShader;
bool gTried;

// The two shaders, kept as shader-model-3 bytecode. The vertex shader moves
// the position half a pixel up and left and passes colour and uv on (devices
// that skip vertex shaders for pre-transformed vertices never run it); the
// pixel shader multiplies the frame copy on stage 0 by the colour. They are
// tokens rather than assembly because the assembler drops the usages of
// model-3 pixel-shader inputs, which the colour and uv inputs need.
constexpr uint32_t kStreakVertexCode[] = {
    0xfffe0300,                                                  // vs_3_0
    0x05000051, 0xa00f0000, 0xbf000000, 0xbf000000, 0x0, 0x0,  // def c0, -0.5, -0.5, 0, 0
    0x0200001f, 0x80000000, 0x900f0000,                          // dcl_position v0
    0x0200001f, 0x8000000a, 0x900f0001,                          // dcl_color v1
    0x0200001f, 0x80000005, 0x900f0002,                          // dcl_texcoord v2
    0x0200001f, 0x80000000, 0xe00f0000,                          // dcl_position o0
    0x0200001f, 0x8000000a, 0xe00f0001,                          // dcl_color o1
    0x0200001f, 0x80000005, 0xe0030002,                          // dcl_texcoord o2.xy
    0x03000002, 0xe00f0000, 0x90e40000, 0xa0e40000,              // add o0, v0, c0
    0x02000001, 0xe00f0001, 0x90e40001,                          // mov o1, v1
    0x02000001, 0xe0030002, 0x90e40002,                          // mov o2.xy, v2
    0x0000ffff,                                                  // end
};
constexpr uint32_t kStreakPixelCode[] = {
    0xffff0300,                                      // ps_3_0
    0x0200001f, 0x8000000a, 0x900f0000,              // dcl_color v0
    0x0200001f, 0x80000005, 0x90030001,              // dcl_texcoord v1.xy
    0x0200001f, 0x90000000, 0xa00f0800,              // dcl_2d s0
    0x03000042, 0x800f0000, 0x90e40001, 0xa0e40800,  // texld r0, v1, s0
    0x03000005, 0x800f0800, 0x80e40000, 0x90e40000,  // mul oC0, r0, v0
    0x0000ffff,                                      // end
};

void makeShaders(PlDevice* d) {
  gTried = true;
  if (!plSucceeded(plDeviceCreateVertexShader(d, kStreakVertexCode, sizeof kStreakVertexCode, &gVertexShader)))
    gVertexShader = nullptr;
  if (!plSucceeded(plDeviceCreatePixelShader(d, kStreakPixelCode, sizeof kStreakPixelCode, &gPixelShader)))
    gPixelShader = nullptr;
}

}  // namespace

void qxStreakDraw(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* s = static_cast<const KY_STREAK_BLOCK*>(cmd->data);
  PlDevice* d = qxGetDevice();
  if (!d || !s || !s->vertices) return;
  if (!gTried) makeShaders(d);
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLOROP, PL_TOP_SELECTARG1);
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLORARG1, PL_TA_TEXTURE);
  plDeviceSetTextureStageState(d, 1, PL_TSS_COLOROP, PL_TOP_DISABLE);
  qxSetRenderState(PL_RS_FOGENABLE, 0);
  qxSetRenderState(PL_RS_ALPHABLENDENABLE, s->blending);
  qxSetSamplerState(0, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
  qxSetSamplerState(0, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  qxSetSamplerState(0, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
  qxSetSamplerState(0, PL_SAMP_ADDRESSU, PL_TADDRESS_CLAMP);
  qxSetSamplerState(0, PL_SAMP_ADDRESSV, PL_TADDRESS_CLAMP);
  qxSetSamplerState(0, PL_SAMP_ADDRESSW, PL_TADDRESS_WRAP);
  qxSetSamplerState(0, PL_SAMP_BORDERCOLOR, 0xFFFFFFFFu);
  qxSetSamplerState(0, PL_SAMP_MAXMIPLEVEL, 0);
  qxSetSamplerState(0, PL_SAMP_MAXANISOTROPY, 0);
  qxSetRenderState(PL_RS_CULLMODE, PL_CULL_NONE);
  qxSetRenderState(PL_RS_ALPHATESTENABLE, 0);
  qxSetRenderState(PL_RS_FILLMODE, PL_FILL_SOLID);
  if (s->blendMode == 1) {
    qxSetRenderState(PL_RS_SRCBLEND, PL_BLEND_ZERO);
    qxSetRenderState(PL_RS_DESTBLEND, PL_BLEND_SRCCOLOR);
  } else {
    qxSetRenderState(PL_RS_SRCBLEND, PL_BLEND_SRCALPHA);
    qxSetRenderState(PL_RS_DESTBLEND, PL_BLEND_INVSRCALPHA);
  }
  qxSetRenderState(PL_RS_ZENABLE, s->depthTest ? 1 : 0);
  qxSetRenderState(PL_RS_ZFUNC, s->depthTest ? PL_CMP_LESSEQUAL : PL_CMP_ALWAYS);
  qxSetRenderState(PL_RS_ZWRITEENABLE, s->noDepthWrite ? 0 : 1);
  qxSetRenderState(PL_RS_COLORWRITEENABLE, 0xF);
  plDeviceSetFVF(d, PL_FVF_XYZRHW | PL_FVF_DIFFUSE | PL_FVF_TEX1);
  plDeviceSetVertexShader(d, gVertexShader);
  plDeviceSetPixelShader(d, gPixelShader);
  if (s->primKind == 0) {
    if (s->count >= 3) plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLELIST, s->count / 3, s->vertices, sizeof(KY_SCREEN_VERTEX));
  } else if (s->count >= 3) {
    plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, s->count - 2, s->vertices, sizeof(KY_SCREEN_VERTEX));
  }
  qxSetRenderState(PL_RS_ZWRITEENABLE, 1);
  qxSetRenderState(PL_RS_ZENABLE, 1);
  qxVertexDeclInvalidate();
}

void qxStreakShadersRelease() {
  plRelease(gVertexShader);
  plRelease(gPixelShader);
  gVertexShader = nullptr;
  gPixelShader = nullptr;
  gTried = false;
}
