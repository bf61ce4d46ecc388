// The post effects' own shaders, written in shader assembly and assembled
// once at run time with their constant tables. Every pass shares one vertex
// shader (pre-transformed positions, four texture-coordinate sets passed
// through); the composite pixel shaders are generated from one source, one
// per set of composite passes.
//
// Pixel-shader constants (the same register in every shader that has them):
//   c0 "u_BloomParam"      threshold, 1, 0, 0
//   c1 "u_GodrayParam"     centre x, centre y, length, 0
//   c2 "u_MergeParam"      bloom weight, shaft strength, 0, 0
//   c3 "u_ToneMapParam"    key, 1 / white^2, 0, 0
//   c4 "u_SepiaParam"      Cr, Cb, 0, 0
//   c5 "u_FakeBlurParam0"  strength x / width, strength y / height, blend, zoom
//   c6 "u_FakeBlurParam1"  centre x, centre y, scroll u, scroll v
//   c7 "u_fElapsedTime"    t, 0, 0, 0
// Samplers "s_TexColor0".."s_TexColor5": the scene, bloom target 0, the shaft
// result, the adapted luminance, the fake blur's trail, the distortion map.
// A composite writes its colour to colour outputs 0 and 1 alike, so a second
// target bound beside the first takes the same picture in the same pass.
#pragma once
#include <cstdint>
#include <string>

// Composite pass bits (bit i: the composite includes pass i).
enum : uint32_t {
  kGmPfxMixBloom = 1u << 0,
  kGmPfxMixShaft = 1u << 1,
  kGmPfxMixTone = 1u << 2,
  kGmPfxMixSepia = 1u << 3,
  kGmPfxMixFakeBlur = 1u << 4,
};

enum GmPfxConst : uint32_t {
  kGmPfxCBloom = 0,
  kGmPfxCGodray = 1,
  kGmPfxCMerge = 2,
  kGmPfxCTone = 3,
  kGmPfxCSepia = 4,
  kGmPfxCFakeBlur0 = 5,
  kGmPfxCFakeBlur1 = 6,
  kGmPfxCTime = 7,
  kGmPfxConstCount = 8,
};
extern const char* const kGmPfxConstName[kGmPfxConstCount];

struct GM_PFX_SHADER_CODE {
  const void* vertexCode;
  uint32_t vertexSize;
  const void* pixelCode;
  uint32_t pixelSize;
};

// The code of shader slot `slot` (GmPfxShader, game/manager/effects/gmPfx.h);
// assembled on first use and kept for the run. Empty when assembly failed.
GM_PFX_SHADER_CODE gmPfxShaderCode(int32_t slot);
// The composite pixel shader's source for a set of kGmPfxMix bits; with
// `plainMap`, the fake blur takes the distortion map as white (1, 1, 1, 1)
// without reading it.
std::string gmPfxCompositeSource(uint32_t mix, bool plainMap = false);
