#include "game/manager/effects/gmPfxShader.h"

#include <array>
#include <cstdio>

#include "game/manager/effects/gmPfx.h"
#include "platform/plShaderBytecode.h"
#include "ui/dmScreenCapture.h"

const char* const kGmPfxConstName[kGmPfxConstCount] = {
    "u_BloomParam",   "u_GodrayParam",    "u_MergeParam",     "u_ToneMapParam",
    "u_SepiaParam",   "u_FakeBlurParam0", "u_FakeBlurParam1", "u_fElapsedTime",
};

namespace {

// Positions arrive already moved by half a pixel; the four coordinate sets
// pass through.
constexpr char kPfxVsSource[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "dcl_texcoord1 v2\n"
    "dcl_texcoord2 v3\n"
    "dcl_texcoord3 v4\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n"
    "mov oT1, v2\n"
    "mov oT2, v3\n"
    "mov oT3, v4\n";

// The colour where its luminance is above the threshold, else nothing.
constexpr char kPfxBrightSource[] =
    "ps_2_x\n"
    "def c16, 0.27, 0.67, 0.06, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "dp3 r1.x, r0, c16\n"
    "add r1.x, c0.x, -r1.x\n"
    "cmp r0, r1.x, c16.w, r0\n"
    "mov oC0, r0\n";

// ln(0.299 r + 0.587 g + 0.114 b + 0.001), through log2.
constexpr char kPfxLogLumSource[] =
    "ps_2_x\n"
    "def c16, 0.299, 0.587, 0.114, 0.001\n"
    "def c17, 0.69314718, 0, 0, 1\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "dp3 r1.x, r0, c16\n"
    "add r1.x, r1.x, c16.w\n"
    "log r1.x, r1.x\n"
    "mul r1, r1.x, c17.x\n"
    "mov oC0, r1\n";

// previous + (current - previous) (1 - 2^(-0.87439 t)); texture 0 the
// previous adapted value, texture 1 the new one.
constexpr char kPfxAdaptSource[] =
    "ps_2_x\n"
    "def c16, -0.87439, 1, 0, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t0, s0\n"
    "texld r1, t0, s1\n"
    "mul r2.x, c7.x, c16.x\n"
    "exp r2.x, r2.x\n"
    "add r2.x, c16.y, -r2.x\n"
    "add r1, r1, -r0\n"
    "mad r0, r1, r2.x, r0\n"
    "mov oC0, r0\n";

// A plain copy of texture 0.
constexpr char kPfxFlatSource[] =
    "ps_2_x\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "mov oC0, r0\n";

// 32 samples from the pixel toward the centre, each step (centre - uv) x
// length / 256, each weighted 1/32.
std::string pfxShaftSource() {
  std::string s =
      "ps_2_x\n"
      "def c16, 0.00390625, 0.03125, 0, 0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "add r0.xy, c1, -t0\n"
      "mul r0.xy, r0, c1.z\n"
      "mul r0.xy, r0, c16.x\n"
      "mov r1, t0\n"
      "mov r2, c16.z\n";
  for (int i = 0; i < 32; ++i) {
    s += "texld r3, r1, s0\n";
    s += "add r2, r2, r3\n";
    if (i != 31) s += "add r1.xy, r1, r0\n";
  }
  s += "mul r2, r2, c16.y\nmov oC0, r2\n";
  return s;
}

// The average of 16 samples at uv + (-1.5, -0.5, 0.5, 1.5) / d in x and y;
// texture-coordinate set 1 holds (1/d, 1/d).
std::string pfxAverageSource() {
  static const float kOff[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
  std::string s = "ps_2_x\ndef c16, 0.0625, 0, 0, 0\n";
  char line[96];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(line, sizeof line, "def c%d, %g, %g, 0, 0\n", 17 + i, double(kOff[i % 4]), double(kOff[i / 4]));
    s += line;
  }
  s += "dcl t0.xy\ndcl t1.xy\ndcl_2d s0\nmov r2, c16.y\n";
  for (int i = 0; i < 16; ++i) {
    std::snprintf(line, sizeof line, "mad r0.xy, t1, c%d, t0\ntexld r1, r0, s0\nadd r2, r2, r1\n", 17 + i);
    s += line;
  }
  s += "mul r2, r2, c16.x\nmov oC0, r2\n";
  return s;
}

PlAsmConstant pfxFloat4(const char* name, uint32_t reg) {
  return PlAsmConstant{name, PL_RS_SET_FLOAT4, reg, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1};
}

PlAsmConstant pfxAsmSampler(const char* name, uint32_t reg) {
  return PlAsmConstant{name, PL_RS_SET_SAMPLER, reg, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1};
}

// The constant table every pixel shader carries: all named constants and
// the samplers it reads (an unused entry is harmless).
struct PfxTable {
  std::array<PlAsmConstant, kGmPfxConstCount + 6> entries;
  uint32_t count = 0;
  explicit PfxTable(uint32_t samplers) {
    static const char* const kSampler[6] = {"s_TexColor0", "s_TexColor1", "s_TexColor2",
                                            "s_TexColor3", "s_TexColor4", "s_TexColor5"};
    for (uint32_t i = 0; i < kGmPfxConstCount; ++i) entries[count++] = pfxFloat4(kGmPfxConstName[i], i);
    for (uint32_t i = 0; i < 6; ++i)
      if (samplers & (1u << i)) entries[count++] = pfxAsmSampler(kSampler[i], i);
  }
};

uint32_t pfxCompositeSamplers(uint32_t mix, bool plainMap) {
  uint32_t s = 1;
  if (mix & kGmPfxMixBloom) s |= 1u << 1;
  if (mix & kGmPfxMixShaft) s |= 1u << 2;
  if (mix & kGmPfxMixTone) s |= 1u << 3;
  if (mix & kGmPfxMixFakeBlur) s |= plainMap ? (1u << 4) : (1u << 4) | (1u << 5);
  return s;
}

struct PfxCode {
  PlBuffer* vs = nullptr;
  PlBuffer* ps = nullptr;
};

PlBuffer* pfxAssemble(const std::string& source, uint32_t samplers) {
  const PfxTable table(samplers);
  return plShaderAssembleBuiltin("gmPfx", source.c_str(), table.entries.data(), table.count);
}

PfxCode pfxBuild(int32_t slot) {
  static PlBuffer* const vs = plShaderAssembleBuiltin("gmPfx", kPfxVsSource, nullptr, 0);
  PfxCode c;
  c.vs = vs;
  switch (slot) {
    case kGmPfxShBright:
      c.ps = pfxAssemble(kPfxBrightSource, 1);
      break;
    case kGmPfxShBlur:
      c.ps = nullptr;  // the screen capture's blur pixel shader (below)
      break;
    case kGmPfxShShaft:
      c.ps = pfxAssemble(pfxShaftSource(), 1);
      break;
    case kGmPfxShLogLum:
      c.ps = pfxAssemble(kPfxLogLumSource, 1);
      break;
    case kGmPfxShAverage:
      c.ps = pfxAssemble(pfxAverageSource(), 1);
      break;
    case kGmPfxShAdapt:
      c.ps = pfxAssemble(kPfxAdaptSource, 3);
      break;
    case kGmPfxShFlat:
      c.ps = pfxAssemble(kPfxFlatSource, 1);
      break;
    default: {
      const bool plainMap = slot >= kGmPfxShCompositePlainMap;
      const uint32_t mix =
          plainMap ? uint32_t(slot - kGmPfxShCompositePlainMap) | kGmPfxMixFakeBlur : uint32_t(slot - kGmPfxShComposite);
      c.ps = pfxAssemble(gmPfxCompositeSource(mix, plainMap), pfxCompositeSamplers(mix, plainMap));
      break;
    }
  }
  return c;
}

}  // namespace

std::string gmPfxCompositeSource(uint32_t mix, bool plainMap) {
  std::string s =
      "ps_2_x\n"
      // Bloom copies: scale and offset of the full, half and quarter rectangles.
      "def c16, 0.9375, 0.263672, 0, 0\n"
      "def c17, 0.0625, 0.03125, 0, 0\n"
      "def c18, 0.46875, 0.131836, 0, 0\n"
      "def c19, 0.125, 0.326172, 0, 0\n"
      "def c20, 0.234375, 0.065918, 0, 0\n"
      "def c21, 0.1875, 0.489258, 0, 0\n"
      "def c22, 0.299, 0.587, 0.114, 0.001\n"
      "def c23, 1.402, -0.714, 0, 0\n"
      "def c24, 0, -0.344, 1.772, 0\n"
      "def c25, 1, 0, 0.001, 1.44269504\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n";
  if (mix & kGmPfxMixBloom) s += "dcl_2d s1\n";
  if (mix & kGmPfxMixShaft) s += "dcl_2d s2\n";
  if (mix & kGmPfxMixTone) s += "dcl_2d s3\n";
  if (mix & kGmPfxMixFakeBlur) s += plainMap ? "dcl_2d s4\n" : "dcl_2d s4\ndcl_2d s5\n";
  s += "texld r0, t0, s0\n";
  if (mix & kGmPfxMixTone) {
    // r4.x = e^L of the adapted log luminance.
    s += "texld r3, t0, s3\n"
         "mul r4.x, r3.x, c25.w\n"
         "exp r4.x, r4.x\n";
  }
  if (mix & kGmPfxMixBloom) {
    s += "mad r1.xy, t0, c16, c17\n"
         "texld r2, r1, s1\n"
         "mad r1.xy, t0, c18, c19\n"
         "texld r3, r1, s1\n"
         "add r2, r2, r3\n"
         "mad r1.xy, t0, c20, c21\n"
         "texld r3, r1, s1\n"
         "add r2, r2, r3\n"
         "mad r0, r2, c2.x, r0\n";
  }
  if (mix & kGmPfxMixShaft) {
    s += "texld r2, t0, s2\n";
    if (mix & kGmPfxMixTone)
      s += "mov_sat r5.x, r4.x\n"
           "mad r5.x, -c2.y, r5.x, c25.x\n"
           "mad r0, r2, r5.x, r0\n";
    else
      s += "add r0, r0, r2\n";
  }
  if (mix & kGmPfxMixTone) {
    // s = picture x key / (e^L + 0.001); s (1 + s / white^2) / (1 + s).
    s += "add r4.y, r4.x, c25.z\n"
         "rcp r4.y, r4.y\n"
         "mul r5, r0, c3.x\n"
         "mul r5, r5, r4.y\n"
         "mad r6, r5, c3.y, c25.x\n"
         "mul r6, r6, r5\n"
         "add r7, r5, c25.x\n"
         "rcp r8.x, r7.x\n"
         "rcp r8.y, r7.y\n"
         "rcp r8.z, r7.z\n"
         "mul r0.xyz, r6, r8\n";
  }
  if (mix & kGmPfxMixSepia) {
    s += "dp3 r1.x, r0, c22\n"
         "mul r2.xyz, c4.x, c23\n"
         "mad r2.xyz, c4.y, c24, r2\n"
         "add_sat r0.xyz, r1.x, r2\n";
  }
  if (mix & kGmPfxMixFakeBlur) {
    // The distortion map at uv + scroll; the previous picture at
    // c + (uv - c) zoom + map.rg x strength; blend by map alpha x blend.
    // The white map is taken as (1, 1, 1, 1): the same arithmetic follows.
    s += plainMap ? "mov r1, c25.x\n" : "add r1.xy, t0, c6.zw\ntexld r1, r1, s5\n";
    s += "add r2.xy, t0, -c6.xy\n"
         "mad r2.xy, r2, c5.w, c6.xy\n"
         "mad r2.xy, r1, c5.xy, r2\n"
         "texld r2, r2, s4\n"
         "add r2, r2, -r0\n"
         "mul r3.x, r1.w, c5.z\n"
         "mad r0, r2, r3.x, r0\n";
  }
  // The same colour to a second target when one is bound beside the first.
  s += "mov r0.w, c25.x\n"
       "mov oC0, r0\n"
       "mov oC1, r0\n";
  return s;
}

GM_PFX_SHADER_CODE gmPfxShaderCode(int32_t slot) {
  GM_PFX_SHADER_CODE out{};
  if (slot < 0 || slot >= kGmPfxShaderCount) return out;
  static std::array<PfxCode, kGmPfxShaderCount> codes{};
  static std::array<bool, kGmPfxShaderCount> made{};
  if (!made[size_t(slot)]) {
    codes[size_t(slot)] = pfxBuild(slot);
    made[size_t(slot)] = true;
  }
  const PfxCode& c = codes[size_t(slot)];
  if (c.vs) {
    out.vertexCode = plBufferPointer(c.vs);
    out.vertexSize = uint32_t(plBufferSize(c.vs));
  }
  if (slot == kGmPfxShBlur) {
    const DM_SHADER_CODE blur = dmBlurShaderCode();
    out.pixelCode = blur.pixelCode;
    out.pixelSize = blur.pixelSize;
  } else if (c.ps) {
    out.pixelCode = plBufferPointer(c.ps);
    out.pixelSize = uint32_t(plBufferSize(c.ps));
  }
  return out;
}
