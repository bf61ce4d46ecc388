#include "graphics/qxStreakDraw.h"

#include <cstring>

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

constexpr char kStreakVertexSource[] =
    "void main(float4 pos : POSITION, float4 color : COLOR0, float2 uv : TEXCOORD0,\n"
    "          out float4 oPos : POSITION, out float4 oColor : COLOR0, out float2 oUv : TEXCOORD0) {\n"
    "  oPos = pos + float4(-0.5, -0.5, 0.0, 0.0);\n"
    "  oColor = color;\n"
    "  oUv = uv;\n"
    "}\n";
constexpr char kStreakPixelSource[] =
    "sampler2D s_Frame;\n"
    "float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR { return tex2D(s_Frame, uv) * color; }\n";

PlBuffer* compile(const char* source, const char* profile) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  const PlResult r =
      plShaderCompile(source, std::strlen(source), nullptr, nullptr, "main", profile, 0, &code, &errors, nullptr);
  plBufferRelease(errors);
  if (!plSucceeded(r)) {
    plBufferRelease(code);
    return nullptr;
  }
  return code;
}

void makeShaders(PlDevice* d) {
  gTried = true;
  if (PlBuffer* code = compile(kStreakVertexSource, "vs_3_0")) {
    if (!plSucceeded(plDeviceCreateVertexShader(d, plBufferPointer(code), plBufferSize(code), &gVertexShader)))
      gVertexShader = nullptr;
    plBufferRelease(code);
  }
  if (PlBuffer* code = compile(kStreakPixelSource, "ps_3_0")) {
    if (!plSucceeded(plDeviceCreatePixelShader(d, plBufferPointer(code), plBufferSize(code), &gPixelShader)))
      gPixelShader = nullptr;
    plBufferRelease(code);
  }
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
  gTried = false;
}
