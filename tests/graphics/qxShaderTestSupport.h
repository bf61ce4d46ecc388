// Shared set-up of the permutation-table tests: a device with the graphics
// library, a table with the start-up configuration, stand-in shader sources
// that declare the uniforms the uploads look for, and reading back the
// constant registers a draw saw.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "graphics/qxShaderSelect.h"
#include "graphics/qxShaderTable.h"
#include "qxTestDevice.h"

// The configuration start-up passes.
inline QX_SHADER_CONFIG qxStartupShaderConfig() {
  QX_SHADER_CONFIG c{};
  c.NORMALIZE_VTX_NORMAL = 1;
  c.MAX_PARALLEL_LIGHT = 2;
  c.FOG_MODEL = 1;
  c.MAX_USER_UNIFORM = 7;
  return c;
}

// A shader source for the stand-in compiler: the declarations, then a main
// that reads every uniform named in `used` (the others are dropped).
inline std::string qxShaderSource(const std::string& declarations, const std::vector<std::string>& used) {
  std::string s =
      "struct Material { float4 ambient; float4 diffuse; float4 specular; float4 emission; float shininess; };\n"
      "struct Light { float4 ambient; float4 diffuse; float4 specular; float4 position; float4 halfVector;\n"
      "  float4 spotDirection; float spotExponent; float spotCutoff; float spotCosCutoff;\n"
      "  float constantAttenuation; float linearAttenuation; float quadraticAttenuation; };\n"
      "struct Fog { float4 color; float density; float start; float end; float scale; };\n";
  s += declarations;
  s += "\nfloat4 main() {\n";
  for (const std::string& u : used) s += "  use(" + u + ");\n";
  s += "  return 0;\n}\n";
  return s;
}

// Every uniform either stage may have, all read.
// (Within the device's 256 float registers per stage.)
inline const char* kQxVertexUniforms =
    "uniform float4x4 u_ModelViewMatrix; uniform float4x4 u_NormalMatrix;\n"
    "uniform float4x4 u_ModelViewProjectionMatrix; uniform float4x4 u_ModelViewBoneMatrix[4];\n"
    "uniform float4x4 u_ModelViewBoneNormalMatrix[4]; uniform float4x4 u_ProjectionMatrix;\n"
    "uniform float4x4 u_TextureMatrix[8]; uniform Material u_FrontMaterial;\n"
    "uniform float4 u_FrontLightModelProduct; uniform Fog u_Fog; uniform Light u_LightSource[8];\n"
    "uniform int u_NumParallelLight; uniform int u_NumPointLight; uniform int u_NumSpotLight;\n"
    "uniform float u_PointLightFallOffEnd[4]; uniform float u_PointLightFallOffScale[4];\n"
    "uniform float u_SpotLightFallOffEnd[4]; uniform float u_SpotLightFallOffScale[4];\n"
    "uniform float u_SpotLightAngleScale[4]; uniform float u_TexUser1Param; uniform float u_TexUser8Param;\n"
    "uniform float4 u_UserUniform[7];\n";
inline const std::vector<std::string> kQxVertexUsed = {
    "u_ModelViewMatrix", "u_NormalMatrix", "u_ModelViewProjectionMatrix", "u_ModelViewBoneMatrix",
    "u_ModelViewBoneNormalMatrix", "u_ProjectionMatrix", "u_TextureMatrix", "u_FrontMaterial",
    "u_FrontLightModelProduct", "u_Fog", "u_LightSource", "u_NumParallelLight", "u_NumPointLight",
    "u_NumSpotLight", "u_PointLightFallOffEnd", "u_PointLightFallOffScale", "u_SpotLightFallOffEnd",
    "u_SpotLightFallOffScale", "u_SpotLightAngleScale", "u_TexUser1Param", "u_TexUser8Param", "u_UserUniform"};
inline const char* kQxPixelUniforms =
    "uniform float4x4 u_TextureMatrix[8]; uniform Material u_FrontMaterial;\n"
    "uniform float4 u_FrontLightModelProduct; uniform Fog u_Fog; uniform Light u_LightSource[8];\n"
    "uniform float u_PointLightFallOffEnd[4]; uniform float u_PointLightFallOffScale[4];\n"
    "uniform float u_TexBaseAlpha; uniform float u_TexDecalAlpha; uniform float u_TexDecal2Alpha;\n"
    "uniform float u_TexDecal3Alpha; uniform float u_TexShininessLevel; uniform float u_TexDualParaboloidLevel;\n"
    "uniform float u_TexAddLevel; uniform float3 u_TexShadowColor; uniform float3 u_TexShadow2Color;\n"
    "uniform float u_TexUser1Param; uniform float4x4 u_DualParaboloidMatrix; uniform float4 u_UserUniform[7];\n";
inline const std::vector<std::string> kQxPixelUsed = {
    "u_TextureMatrix", "u_FrontMaterial", "u_FrontLightModelProduct", "u_Fog", "u_LightSource",
    "u_PointLightFallOffEnd", "u_PointLightFallOffScale", "u_TexBaseAlpha", "u_TexDecalAlpha",
    "u_TexDecal2Alpha", "u_TexDecal3Alpha", "u_TexShininessLevel", "u_TexDualParaboloidLevel", "u_TexAddLevel",
    "u_TexShadowColor", "u_TexShadow2Color", "u_TexUser1Param", "u_DualParaboloidMatrix", "u_UserUniform"};

class QxShaderTest : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    plHeadlessClearCompiles();
    init(qxStartupShaderConfig(), 64);
  }
  void TearDown() override {
    qxShaderReleaseAll();
    // The table's buffer goes with the test: leave the table empty.
    const QX_SHADER_CONFIG config = *qxShaderGetConfig();
    qxShaderInit(&config, nullptr, 0);
    qxShaderSetErrorCallback(nullptr);
    QxDeviceTest::TearDown();
  }

  int init(const QX_SHADER_CONFIG& config, uint32_t capacity) {
    qxShaderReleaseAll();
    buffer.assign(qxShaderCacheSize(capacity) / 8 + 1, 0);
    return qxShaderInit(&config, buffer.data(), capacity);
  }

  // Compiles every pending permutation from the full stand-in sources.
  int compileAll(const std::string& vs = qxShaderSource(kQxVertexUniforms, kQxVertexUsed),
                 const std::string& ps = qxShaderSource(kQxPixelUniforms, kQxPixelUsed)) {
    return qxShaderCompilePending(vs.c_str(), vs.size(), ps.c_str(), ps.size());
  }

  // Registers of both stages as one draw sees them, by register index.
  struct Registers {
    std::map<uint32_t, std::vector<float>> vs, ps;
  };
  Registers drawAndRead() {
    plDeviceSetFVF(device, PL_FVF_XYZ);
    const float point[3] = {0, 0, 0};
    plDeviceDrawPrimitiveUP(device, PL_PT_POINTLIST, 1, point, sizeof point);
    Registers r;
    const PlDrawRecord& d = plDeviceRecord(device).draws.back();
    for (const auto& c : d.vsConstants) r.vs[c.index].assign(c.value, c.value + 4);
    for (const auto& c : d.psConstants) r.ps[c.index].assign(c.value, c.value + 4);
    return r;
  }
  static uint32_t reg(PlConstantTable* t, PlConstantHandle h) {
    PlConstantDesc desc{};
    uint32_t n = 1;
    EXPECT_TRUE(plSucceeded(plConstantTableGetDesc(t, h, &desc, &n)));
    return desc.registerIndex;
  }

  std::vector<uint64_t> buffer;
};
