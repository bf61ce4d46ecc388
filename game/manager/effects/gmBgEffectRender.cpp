// The background effect on the render thread: the capture bracket around the
// far scenery and the distorted draw of the captured picture, with the
// effect's own shader pair (shader assembly, assembled once).
//
// The distortion: texture coordinate sets 1 and 2 read the distortion
// texture through two uv transforms (each the screen uv, x stretched by the
// aspect ratio, turned by its angle and moved by its scroll offset; the
// first also by the camera-relative offset); the red and green of the two
// reads, summed and less 1, times the vertex colour's red and green, times
// (strength x, strength y) x depth scale / 100, move the uv at which the
// captured picture is read. Strength 0 (or a black vertex colour) draws the
// capture as it is.
#include <algorithm>
#include <cmath>

#include "framework/kyDevice.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "game/manager/effects/gmBgEffect.h"
#include "graphics/qxMath.h"
#include "graphics/qxTexture.h"
#include "platform/plDevice.h"
#include "platform/plShaderBytecode.h"
#include "ui/dmScreenCapture.h"

namespace {

// c2..c5: the two uv transforms as rows (x, y, 1) -> u and v; c32: the
// distortion scale. Set 1 and 2 are the transformed uv, set 3 the scale.
constexpr char kBgVsSource[] =
    "vs_2_0\n"
    "def c33, 1, 0, 0, 0\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord0 v2\n"
    "mov oPos, v0\n"
    "mov oD0, v1\n"
    "mov r0, c33.y\n"
    "mov r0.xy, v2\n"
    "mov r0.z, c33.x\n"
    "mov oT0, r0\n"
    "mov r1, c33.y\n"
    "dp3 r1.x, r0, c2\n"
    "dp3 r1.y, r0, c3\n"
    "mov oT1, r1\n"
    "dp3 r1.x, r0, c4\n"
    "dp3 r1.y, r0, c5\n"
    "mov oT2, r1\n"
    "mov oT3, c32\n";

constexpr char kBgPsSource[] =
    "ps_2_0\n"
    "def c16, -1, 1, 0, 0\n"
    "dcl v0\n"
    "dcl t0.xy\n"
    "dcl t1.xy\n"
    "dcl t2.xy\n"
    "dcl t3.xy\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r1, t1, s1\n"
    "texld r2, t2, s1\n"
    "add r3.xy, r1, r2\n"
    "add r3.xy, r3, c16.x\n"
    "mul r3.xy, r3, v0\n"
    "mul r3.xy, r3, t3\n"
    "add r3.xy, r3, t0\n"
    "texld r0, r3, s0\n"
    "mov r0.w, c16.y\n"
    "mov oC0, r0\n";

constexpr uint32_t kBgFvf = PL_FVF_XYZW | PL_FVF_DIFFUSE | PL_FVF_TEX1;

// The target the capture replaced (null: the back buffer).
KY_RENDER_TARGET* gBgPrevious = nullptr;
bool gBgBound = false;

void bgSampler(PlDevice* d, uint32_t stage, uint32_t address) {
  plDeviceSetSamplerState(d, stage, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSU, address);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSV, address);
}

}  // namespace

GM_PFX_SHADER_CODE gmBgEffectShaderCode() {
  static PlBuffer* const vs = [] {
    const PlAsmConstant table[2] = {
        {"u_DistortUv", PL_RS_SET_FLOAT4, 2, 4, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
        {"u_DepthScale", PL_RS_SET_FLOAT4, 32, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
    };
    return plShaderAssembleBuiltin("gmBgEffect", kBgVsSource, table, 2);
  }();
  static PlBuffer* const ps = [] {
    const PlAsmConstant table[2] = {
        {"s_TexColor0", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
        {"s_TexColor1", PL_RS_SET_SAMPLER, 1, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
    };
    return plShaderAssembleBuiltin("gmBgEffect", kBgPsSource, table, 2);
  }();
  if (!vs || !ps) return GM_PFX_SHADER_CODE{};
  return GM_PFX_SHADER_CODE{plBufferPointer(vs), uint32_t(plBufferSize(vs)), plBufferPointer(ps),
                           uint32_t(plBufferSize(ps))};
}

void gmBgEffectConstants(const GM_BG_DRAW& d, float aspect, float out[5][4]) {
  for (int k = 0; k < 2; ++k) {
    float s = 0.0f, c = 1.0f;
    qxSinCosAngle(d.angle[k], &s, &c);
    const float du = d.scroll[2 * k] + (k == 0 ? d.offsetX : 0.0f);
    const float dv = d.scroll[2 * k + 1] + (k == 0 ? d.offsetY : 0.0f);
    const float u[4] = {c * aspect, -s, du, 0.0f}, v[4] = {s * aspect, c, dv, 0.0f};
    std::copy(u, u + 4, out[2 * k]);
    std::copy(v, v + 4, out[2 * k + 1]);
  }
  const float scale[4] = {d.strengthX * d.depthScale * 0.01f, d.strengthY * d.depthScale * 0.01f, 0.0f, 0.0f};
  std::copy(scale, scale + 4, out[4]);
}

void gmBgEffectBeginCb(void* data) {
  const auto* d = static_cast<const GM_BG_DRAW*>(data);
  if (!d || !d->capture) return;
  // Both modes draw the far scenery into the capture target: this
  // framework's output is the current target.
  static constexpr KY_COLOR_BYTES kBlack = {0, 0, 0, 255};
  KY_RENDER_TARGET* previous =
      kyRenderSetTarget(d->capture, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER | PL_CLEAR_STENCIL, &kBlack, 1.0f, 0);
  // A second bracket inside the first keeps the target from before both.
  if (!gBgBound) gBgPrevious = previous;
  gBgBound = true;
}

void gmBgEffectEndCb(void*) {
  if (!gBgBound) return;
  kyRenderSetTarget(gBgPrevious, 0, nullptr, 1.0f, 0);
  gBgBound = false;
}

void gmBgEffectDrawCb(void* data) {
  const auto* d = static_cast<const GM_BG_DRAW*>(data);
  PlDevice* dev = kyDevice();
  if (!d || !dev || !d->capture || !d->vs || !d->ps || !d->vertices) return;
  const KY_RENDER_TARGET* current = kyRenderGetTarget();
  if (!current) current = &kyDefaultTarget;
  const float w = float(current->width), h = float(current->height);
  if (w <= 0.0f || h <= 0.0f) return;
  int32_t total = 0;
  for (int32_t i = 0; i < d->runCount; ++i) total += d->runs[i];
  auto* v = static_cast<GM_BG_VERTEX*>(kyRenderScratchAlloc(uint32_t(sizeof(GM_BG_VERTEX)) * uint32_t(total)));
  if (!v) return;
  // Unit square to clip space, half a pixel moved so texel centres meet
  // pixel centres.
  for (int32_t i = 0; i < total; ++i) {
    v[i] = d->vertices[i];
    v[i].x = 2.0f * (v[i].x * w - 0.5f) / w - 1.0f;
    v[i].y = -(2.0f * (v[i].y * h - 0.5f) / h - 1.0f);
  }
  plDeviceSetTextureStageState(dev, 0, PL_TSS_COLOROP, PL_TOP_SELECTARG1);
  plDeviceSetTextureStageState(dev, 0, PL_TSS_COLORARG1, PL_TA_TEXTURE);
  for (uint32_t stage : {1u, 2u}) plDeviceSetTextureStageState(dev, stage, PL_TSS_COLOROP, PL_TOP_DISABLE);
  for (PlRenderState rs : {PL_RS_FOGENABLE, PL_RS_ALPHABLENDENABLE, PL_RS_ALPHATESTENABLE, PL_RS_ZENABLE,
                           PL_RS_ZWRITEENABLE})
    plDeviceSetRenderState(dev, rs, 0);
  plDeviceSetRenderState(dev, PL_RS_CULLMODE, PL_CULL_CW);
  kyRenderSetTexture(0, d->capture, 0);
  bgSampler(dev, 0, PL_TADDRESS_CLAMP);
  PlBaseTexture* distort = nullptr;
  if (d->texList && d->texIndex >= 0 && d->texIndex < d->texList->count)
    distort = qxTexInfoTexture(&d->texList->entries[d->texIndex]);
  plDeviceSetTexture(dev, 1, distort);
  bgSampler(dev, 1, PL_TADDRESS_WRAP);
  float constants[5][4];
  gmBgEffectConstants(*d, w / h, constants);
  // Without a distortion texture there is nothing to move the picture by.
  if (!distort) std::fill(constants[4], constants[4] + 4, 0.0f);
  plDeviceSetVertexShaderConstantF(dev, 2, constants[0], 4);
  plDeviceSetVertexShaderConstantF(dev, 32, constants[4], 1);
  plDeviceSetVertexShader(dev, d->vs);
  plDeviceSetPixelShader(dev, d->ps);
  plDeviceSetFVF(dev, kBgFvf);
  const GM_BG_VERTEX* run = v;
  for (int32_t i = 0; i < d->runCount; ++i) {
    if (d->runs[i] >= 3) plDeviceDrawPrimitiveUP(dev, PL_PT_TRIANGLESTRIP, uint32_t(d->runs[i] - 2), run, sizeof *run);
    run += d->runs[i];
  }
  for (uint32_t stage = 0; stage < 6; ++stage) plDeviceSetTexture(dev, stage, nullptr);
  bgSampler(dev, 1, PL_TADDRESS_WRAP);
  dmShaderPassEnd(dev);  // the library's shaders, depth test and writes on
}
