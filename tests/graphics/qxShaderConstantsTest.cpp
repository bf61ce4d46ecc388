#include <cstring>
#include <string>

#include "graphics/qxCamera.h"
#include "graphics/qxFog.h"
#include "graphics/qxLight.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxDevice.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderMesh.h"
#include "qxShaderTestSupport.h"
#include "tests/support/writers/graphics/materialWriter.h"

namespace {

QX_SHADER_STATE plainState() {
  QX_SHADER_STATE s;
  qxShaderStateInit(&s);
  return s;
}

class QxShaderConstants : public QxShaderTest {
 protected:
  void SetUp() override {
    QxShaderTest::SetUp();
    qxLightsReset();
    QX_MATRIX view;
    qxMatrixIdentity(&view);
    qxSetLightViewMatrix(&view);
    qxLightsUpdate();
    qxShaderMatricesReset();
    qxShaderResetLastKey();
  }

  // Builds the state's permutation from the given (default: full) sources.
  QX_SHADER_ENTRY* build(const QX_SHADER_STATE& s, const std::string& vs = qxShaderSource(kQxVertexUniforms,
                                                                                          kQxVertexUsed),
                         const std::string& ps = qxShaderSource(kQxPixelUniforms, kQxPixelUsed)) {
    ShaderKey k;
    qxShaderKeyPack(&k, &s);
    qxShaderRequest(k);
    EXPECT_EQ(compileAll(vs, ps), 0);
    return qxShaderFind(k);
  }

  // Value of a constant as the last draw saw it (first register, four
  // floats); -999 in each for a register never set.
  std::vector<float> vsValue(const QX_SHADER_ENTRY* e, PlConstantHandle h, const Registers& r) {
    auto it = r.vs.find(reg(e->vertexTable, h));
    return it == r.vs.end() ? kUnset : it->second;
  }
  std::vector<float> psValue(const QX_SHADER_ENTRY* e, PlConstantHandle h, const Registers& r) {
    auto it = r.ps.find(reg(e->pixelTable, h));
    return it == r.ps.end() ? kUnset : it->second;
  }
  const std::vector<float> kUnset = {-999, -999, -999, -999};

  // A pair made outside the table, as the shader cache hands them over.
  QX_SHADER_PAIR makePair() {
    QX_SHADER_PAIR p{1, nullptr, nullptr, nullptr, nullptr};
    std::string src = qxShaderSource("", {});
    PlBuffer* code = nullptr;
    EXPECT_TRUE(plSucceeded(plShaderCompile(src.c_str(), src.size(), nullptr, nullptr, "main", "vs_3_0", 0, &code,
                                            nullptr, &p.vertexTable)));
    plDeviceCreateVertexShader(device, plBufferPointer(code), plBufferSize(code), &p.vertexShader);
    plBufferRelease(code);
    EXPECT_TRUE(plSucceeded(plShaderCompile(src.c_str(), src.size(), nullptr, nullptr, "main", "ps_3_0", 0, &code,
                                            nullptr, &p.pixelTable)));
    plDeviceCreatePixelShader(device, plBufferPointer(code), plBufferSize(code), &p.pixelShader);
    plBufferRelease(code);
    return p;
  }

  static void lightOfKind(int slot, int kind, float id) {
    QX_LIGHT l{};
    const QX_RGBA white = {1, 1, 1, 1};
    const QX_VECTOR pos = {0, 10, 0}, target = {0, 0, 0}, dir = {0, -1, 0};
    if (kind == QX_LIGHT_PARALLEL) qxLightParallelInit(&l, &white, 1.0f, &dir);
    else if (kind == QX_LIGHT_POINT) qxLightPointInit(&l, &white, 1.0f, &pos, 0, 50 + id);
    else qxLightSpotInit(&l, &white, 1.0f, &pos, &target, 0x1000, 0x2000, 0, 100);
    qxLightSet(slot, &l, kind);
    qxLightSetDiffuseColor(slot, id, 0, 0, 1);
    qxLightEnable(slot, 1);
  }
};

using V = std::vector<float>;

}  // namespace

// Which handles a permutation gets follows its state and the configuration;
// every name is looked up exactly as the shaders declare it.
TEST_F(QxShaderConstants, HandlesByExactNames) {
  QX_SHADER_STATE rigid = plainState();
  rigid.LIGHTING = 1;
  const QX_SHADER_ENTRY* e = build(rigid);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->vs.modelViewMatrix, nullptr);
  EXPECT_NE(e->vs.normalMatrix, nullptr);
  EXPECT_NE(e->vs.modelViewProjectionMatrix, nullptr);
  EXPECT_EQ(e->vs.modelViewBoneMatrix, nullptr);
  EXPECT_EQ(e->vs.projectionMatrix, nullptr);
  EXPECT_EQ(e->vs.textureMatrix, nullptr);  // no texture field set
  EXPECT_NE(e->vs.frontLightModelProduct, nullptr);
  EXPECT_EQ(e->ps.frontLightModelProduct, nullptr);  // no per-pixel lights
  EXPECT_NE(e->vs.fog, nullptr);
  EXPECT_NE(e->ps.fog, nullptr);
  EXPECT_EQ(e->vs.pointLightFallOffEnd, nullptr);  // MAX_POINT_LIGHT 0
  EXPECT_EQ(e->vs.spotLightAngleScale, nullptr);   // MAX_SPOT_LIGHT 0
  EXPECT_NE(e->vs.numSpotLight, nullptr);          // always
  EXPECT_NE(e->ps.dualParaboloidMatrix, nullptr);  // always
  EXPECT_NE(e->vs.userUniform, nullptr);
  EXPECT_EQ(e->ps.texBaseAlpha, nullptr);
  // Member handles by their names.
  const PlConstantHandle members[] = {e->vs.material.ambient, e->vs.material.shininess, e->vs.fogMembers.color,
                                      e->vs.fogMembers.scale,  e->ps.lights[7].halfVector,
                                      e->ps.lights[7].quadraticAttenuation};
  const char* names[] = {"ambient", "shininess", "color", "scale", "halfVector", "quadraticAttenuation"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(members[i], nullptr) << names[i];
    PlConstantDesc d{};
    uint32_t n = 1;
    plConstantTableGetDesc(i < 4 ? e->vertexTable : e->pixelTable, members[i], &d, &n);
    EXPECT_STREQ(d.name, names[i]);
  }

  QX_SHADER_STATE skinned = plainState();
  skinned.VTX_TFM_MODE = 2;
  skinned.TEX_BASE = 1;
  skinned.DECAL_COUNT = 2;
  skinned.SHADOW_COUNT = 1;
  skinned.TEX_USER1 = 1;
  skinned.NUM_FRAG_PARALLEL_LIGHT = 1;
  skinned.LIGHTING = 1;
  e = build(skinned);
  EXPECT_EQ(e->vs.modelViewMatrix, nullptr);
  EXPECT_NE(e->vs.modelViewBoneMatrix, nullptr);
  EXPECT_NE(e->vs.modelViewBoneNormalMatrix, nullptr);
  EXPECT_NE(e->vs.projectionMatrix, nullptr);
  EXPECT_NE(e->vs.textureMatrix, nullptr);
  EXPECT_NE(e->ps.textureMatrix, nullptr);
  EXPECT_EQ(e->vs.frontLightModelProduct, nullptr);
  EXPECT_NE(e->ps.frontLightModelProduct, nullptr);
  EXPECT_NE(e->ps.texBaseAlpha, nullptr);
  EXPECT_NE(e->ps.texDecalAlpha[1], nullptr);
  EXPECT_EQ(e->ps.texDecalAlpha[2], nullptr);
  EXPECT_NE(e->ps.texShadowColor, nullptr);
  EXPECT_EQ(e->ps.texShadow2Color, nullptr);
  EXPECT_NE(e->vs.texUserParam[0], nullptr);
  EXPECT_NE(e->ps.texUserParam[0], nullptr);
}

// A uniform the compiler dropped (declared, never read) has no registers and
// counts as absent; u_LightSource gives at most eight groups, and a shorter
// array leaves the groups past its end zero.
TEST_F(QxShaderConstants, DroppedUniformsAndLightElements) {
  std::string vs = qxShaderSource(
      "uniform float4x4 u_ModelViewMatrix; uniform float4x4 u_NormalMatrix; uniform Light u_LightSource[10];",
      {"u_ModelViewMatrix", "u_LightSource"});
  std::string ps = qxShaderSource("uniform Light u_LightSource[3]; uniform Fog u_Fog;", {"u_LightSource"});
  const QX_SHADER_ENTRY* e = build(plainState(), vs, ps);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->vs.modelViewMatrix, nullptr);
  EXPECT_EQ(e->vs.normalMatrix, nullptr);
  EXPECT_EQ(e->ps.fog, nullptr);
  EXPECT_EQ(e->ps.fogMembers.color, nullptr);
  for (int i = 0; i < kQxShaderLights; ++i) {
    EXPECT_NE(e->vs.lights[i].element, nullptr) << i;
    EXPECT_NE(e->vs.lights[i].spotCosCutoff, nullptr) << i;
    EXPECT_EQ(e->ps.lights[i].element != nullptr, i < 3) << i;
    EXPECT_EQ(e->ps.lights[i].ambient != nullptr, i < 3) << i;
  }
}

// Each kind of light fills the groups after the kinds before it, at most the
// configured number of each; the light data of each kind starts after all
// selected lights of the kinds before it.
TEST_F(QxShaderConstants, LightRunsAndCounts) {
  QX_SHADER_CONFIG c = qxStartupShaderConfig();
  c.MAX_PARALLEL_LIGHT = 2;
  c.MAX_POINT_LIGHT = 4;
  c.MAX_SPOT_LIGHT = 4;
  init(c, 64);
  // Slots: three parallel (ids 1-3), three point (11-13), two spot (21, 22).
  lightOfKind(0, QX_LIGHT_PARALLEL, 1);
  lightOfKind(1, QX_LIGHT_PARALLEL, 2);
  lightOfKind(2, QX_LIGHT_PARALLEL, 3);
  lightOfKind(3, QX_LIGHT_POINT, 11);
  lightOfKind(4, QX_LIGHT_POINT, 12);
  lightOfKind(5, QX_LIGHT_POINT, 13);
  lightOfKind(6, QX_LIGHT_SPOT_TARGET, 21);
  lightOfKind(7, QX_LIGHT_SPOT_TARGET, 22);
  qxLightsUpdate();
  const QX_LIGHT_SELECTION* sel = qxLightSelection();
  ASSERT_EQ(sel->directionalCount, 3);
  ASSERT_EQ(sel->pointCount, 3);
  ASSERT_EQ(sel->spotCount, 2);
  const QX_SHADER_ENTRY* e = build(plainState());
  ASSERT_NE(e, nullptr);
  qxShaderSetLights(e);
  Registers r = drawAndRead();
  const float ids[7] = {1, 2, 11, 12, 13, 21, 22};
  for (int g = 0; g < 7; ++g) {
    EXPECT_EQ(vsValue(e, e->vs.lights[g].diffuse, r)[0], ids[g]) << g;
    EXPECT_EQ(psValue(e, e->ps.lights[g].diffuse, r)[0], ids[g]) << g;
  }
  EXPECT_EQ(vsValue(e, e->vs.lights[7].diffuse, r), kUnset);
  EXPECT_EQ(vsValue(e, e->vs.numParallelLight, r)[0], 2);
  EXPECT_EQ(vsValue(e, e->vs.numPointLight, r)[0], 3);
  EXPECT_EQ(vsValue(e, e->vs.numSpotLight, r)[0], 2);
  EXPECT_EQ(vsValue(e, e->vs.pointLightFallOffEnd, r)[0], sel->pointEnd[0]);
  EXPECT_EQ(psValue(e, e->ps.pointLightFallOffEnd, r)[0], sel->pointEnd[0]);
  EXPECT_EQ(vsValue(e, e->vs.spotLightAngleScale, r)[0], sel->spotConeScale[0]);
}

// Per mesh, a repeated key sends neither shaders nor lights again; fog and
// matrices go up every time.
TEST_F(QxShaderConstants, UploadGating) {
  lightOfKind(0, QX_LIGHT_PARALLEL, 5);
  qxLightsUpdate();
  QX_SHADER_STATE s = plainState();
  QX_SHADER_ENTRY* e = build(s);
  ShaderKey key;
  qxShaderKeyPack(&key, &s);
  QX_MATRIX m;
  qxShaderSetBaseMatrix(nullptr);
  qxShaderSetLocalMatrix(qxMatrixTranslation(&m, 1, 2, 3), 0);
  int changed = -1;
  EXPECT_EQ(qxShaderSelectKey(key, 0, &changed), e);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(qxShaderCurrent(), e);
  Registers r = drawAndRead();
  EXPECT_EQ(vsValue(e, e->vs.lights[0].diffuse, r)[0], 5);
  EXPECT_EQ(mirror().vertexShader.handle, plResourceHandle(e->vertexShader));

  // Same key: the new light is not sent, the new matrix is.
  qxLightSetDiffuseColor(0, 6, 0, 0, 1);
  qxLightsUpdate();
  qxShaderSetLocalMatrix(qxMatrixTranslation(&m, 4, 5, 6), 0);
  plDeviceSetVertexShader(device, nullptr);
  EXPECT_EQ(qxShaderSelectKey(key, 0, &changed), e);
  EXPECT_EQ(changed, 0);
  r = drawAndRead();
  EXPECT_EQ(vsValue(e, e->vs.lights[0].diffuse, r)[0], 5);
  EXPECT_EQ(mirror().vertexShader.handle, 0u);  // not bound again
  // Register k of a matrix holds row k: the translation is in the last lane.
  uint32_t mv = reg(e->vertexTable, e->vs.modelViewMatrix);
  EXPECT_EQ(r.vs[mv][3], 4);
  EXPECT_EQ(r.vs[mv + 2][3], 6);

  // After a reset of the last key everything goes up again.
  qxShaderResetLastKey();
  qxShaderSelectKey(key, 0, &changed);
  EXPECT_EQ(changed, 1);
  r = drawAndRead();
  EXPECT_EQ(vsValue(e, e->vs.lights[0].diffuse, r)[0], 6);

  // A key without a built entry binds the fallback (not built: none), and
  // repeating it stays on the fallback.
  QX_SHADER_STATE other = plainState();
  other.TEX_BASE = 1;
  ShaderKey otherKey;
  qxShaderKeyPack(&otherKey, &other);
  EXPECT_EQ(qxShaderSelectKey(otherKey, 0, &changed), nullptr);
  EXPECT_EQ(mirror().vertexShader.handle, 0u);
  EXPECT_EQ(qxShaderSelectKey(otherKey, 0, &changed), nullptr);
  EXPECT_EQ(changed, 0);
}

// A draw whose permutation is not built goes through the fallback with this
// draw's matrices, on a new key and on the same key again (with stale ones a
// model was drawn wherever the last draw's matrices put it, a dot at most).
TEST_F(QxShaderConstants, TheFallbackDrawsWithThisDrawsMatrices) {
  QX_SHADER_STATE fallbackState;
  qxShaderKeyUnpack(&fallbackState, *qxShaderFallbackKey());
  const QX_SHADER_ENTRY* fallback = build(fallbackState);
  ASSERT_NE(fallback, nullptr);
  ASSERT_NE(fallback->vs.modelViewMatrix, nullptr);
  const uint32_t mv = reg(fallback->vertexTable, fallback->vs.modelViewMatrix);
  QX_SHADER_STATE missing = plainState();
  missing.TEX_BASE = 1;
  ShaderKey key;
  qxShaderKeyPack(&key, &missing);
  ASSERT_FALSE(key == *qxShaderFallbackKey());
  QX_MATRIX m;
  qxShaderSetBaseMatrix(nullptr);
  int changed = -1;
  for (const float x : {7.0f, 2.0f}) {
    SCOPED_TRACE(x);
    qxShaderSetLocalMatrix(qxMatrixTranslation(&m, x, 8, 9), 0);
    EXPECT_EQ(qxShaderSelectKey(key, 0, &changed), nullptr);
    EXPECT_EQ(mirror().vertexShader.handle, plResourceHandle(fallback->vertexShader));
    Registers r = drawAndRead();
    ASSERT_EQ(r.vs[mv].size(), 4u) << "the fallback's matrix was never sent";
    ASSERT_EQ(r.vs[mv + 2].size(), 4u);
    EXPECT_EQ(r.vs[mv][3], x);
    EXPECT_EQ(r.vs[mv + 2][3], 9);
  }
  EXPECT_EQ(changed, 0);  // the second time on the same key
}

// Shadow colours by the draw flags' shadow bits.
TEST_F(QxShaderConstants, ShadowColors) {
  QX_SHADER_STATE s = plainState();
  s.SHADOW_COUNT = 2;
  const QX_SHADER_ENTRY* e = build(s);
  QX_MATRIX id;
  qxMatrixIdentity(&id);
  QX_SAMPLER_STATES sampler;
  qxSamplerStatesInit(&sampler);
  qxSetShadowTexture(0, nullptr, &id, 0.1f, 0.2f, 0.3f, &sampler);
  qxSetShadowTexture(1, nullptr, &id, 0.4f, 0.5f, 0.6f, &sampler);
  qxShaderSetShadowColors(e, 0x20000000);
  Registers r = drawAndRead();
  EXPECT_EQ(psValue(e, e->ps.texShadowColor, r), (V{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(psValue(e, e->ps.texShadow2Color, r), kUnset);
  qxShaderSetShadowColors(e, 0x40000000);
  r = drawAndRead();
  EXPECT_EQ(psValue(e, e->ps.texShadow2Color, r), (V{0.4f, 0.5f, 0.6f, 0}));
}

// The primitive drawer's permutation with its material, fog and texture matrix.
TEST_F(QxShaderConstants, PrimitiveSelection) {
  ASSERT_EQ(compileAll(), 0);
  qxSetAmbientLight(0.5f, 0.25f, 1.0f);
  qxFogEnable(1);
  qxFogSetColor(0.1f, 0.2f, 0.3f);
  qxFogSetRange(10, 30);
  const QX_PRIM_MATERIAL m = {{0.8f, 0.7f, 0.6f, 0.5f}, {0.2f, 0.4f, 0.8f}, 0.25f};
  QX_SHADER_ENTRY* e = qxShaderSelectPrim(1, 1, 0, 1, 1, &m);
  ASSERT_NE(e, nullptr);
  ShaderKey k;
  EXPECT_EQ(e->key, qxShaderPrimKey(&k, 1, 1, 0, 1, 1));
  EXPECT_EQ(mirror().pixelShader.handle, plResourceHandle(e->pixelShader));
  Registers r = drawAndRead();
  EXPECT_EQ(vsValue(e, e->vs.material.ambient, r), (V{0.2f, 0.4f, 0.8f, 1}));
  EXPECT_EQ(vsValue(e, e->vs.material.diffuse, r), (V{0.8f, 0.7f, 0.6f, 0.5f}));
  EXPECT_EQ(vsValue(e, e->vs.material.specular, r), (V{0.25f, 0.25f, 0.25f, 1}));
  EXPECT_EQ(vsValue(e, e->vs.material.emission, r), (V{0, 0, 0, 1}));
  EXPECT_EQ(vsValue(e, e->vs.material.shininess, r)[0], 255);
  EXPECT_EQ(vsValue(e, e->vs.frontLightModelProduct, r), (V{0.5f * 0.2f, 0.25f * 0.4f, 0.8f, qxGetAmbientLight()->a}));
  EXPECT_EQ(psValue(e, e->ps.texBaseAlpha, r)[0], 1);
  EXPECT_EQ(vsValue(e, e->vs.fogMembers.start, r)[0], 10);
  EXPECT_EQ(psValue(e, e->ps.fogMembers.scale, r)[0], 1.0f / 20.0f);
  EXPECT_EQ(vsValue(e, e->vs.fogMembers.color, r), (V{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(vsValue(e, e->vs.textureMatrix, r), (V{1, 0, 0, 0}));
  qxFogReset();

  // Without a built permutation: the fallback's shaders when it is built,
  // else none.
  init(qxStartupShaderConfig(), 64);
  EXPECT_NE(mirror().vertexShader.handle, 0u);
  EXPECT_EQ(qxShaderSelectPrim(1, 1, 0, 1, 1, &m), nullptr);
  EXPECT_EQ(mirror().vertexShader.handle, 0u);
  QX_SHADER_PAIR pair = makePair();
  QX_SHADER_STATE fallback;
  qxShaderKeyUnpack(&fallback, *qxShaderFallbackKey());
  ASSERT_GE(qxShaderRegister(&pair, &fallback), 0);
  EXPECT_EQ(qxShaderSelectPrim(1, 1, 0, 1, 1, &m), nullptr);
  EXPECT_EQ(qxShaderCurrent(), nullptr);
  EXPECT_EQ(mirror().vertexShader.handle, plResourceHandle(pair.vertexShader));
  EXPECT_EQ(mirror().pixelShader.handle, plResourceHandle(pair.pixelShader));
}

// The material constants: upload record, light-model product, texture levels
// by the kind walk, user uniforms and the bound texture matrices.
TEST_F(QxShaderConstants, MaterialConstants) {
  QX_SHADER_STATE s = plainState();
  s.LIGHTING = 1;
  s.NORMAL_MAP = 1;
  s.TEX_BASE = 1;
  s.DECAL_COUNT = 2;
  s.TEX_SHININESS = 1;
  s.TEX_USER1 = 1;
  const QX_SHADER_ENTRY* e = build(s);
  ASSERT_NE(e, nullptr);
  qxSetAmbientLight(1, 1, 1);
  for (uint32_t i = 0; i < 8; ++i) qxSetUserUniform(i, float(i), 0, 0, 0);
  qxSetUserUniform(256, 9, 9, 9, 9);
  EXPECT_EQ(qxGetUserUniform(256), nullptr);
  QX_MATRIX t;
  qxShaderSetTextureMatrix(1, qxMatrixTranslation(&t, 7, 8, 0));
  const QX_MATERIAL_UPLOAD u = {{0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 2}, 8};
  // Texture entries in kind order: normal, base, decal, decal 2, shininess, user 1.
  const float levels[6] = {90, 91, 92, 93, 94, 95};
  qxShaderSetMaterialConstants(e, &u, 0x1 | 0x2 | 0x4 | 0x80 | 0x200 | 0x1000, levels, 6, 2);
  Registers r = drawAndRead();
  EXPECT_EQ(vsValue(e, e->vs.material.ambient, r), (V{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(psValue(e, e->ps.material.shininess, r)[0], 8);
  EXPECT_EQ(vsValue(e, e->vs.frontLightModelProduct, r), (V{0.1f + 1, 0.2f + 1, 0.3f + 1, 0.4f * qxGetAmbientLight()->a}));
  EXPECT_EQ(psValue(e, e->ps.texBaseAlpha, r)[0], 91);
  EXPECT_EQ(psValue(e, e->ps.texDecalAlpha[0], r)[0], 92);
  EXPECT_EQ(psValue(e, e->ps.texDecalAlpha[1], r)[0], 93);
  EXPECT_EQ(psValue(e, e->ps.texShininessLevel, r)[0], 94);
  EXPECT_EQ(psValue(e, e->ps.texUserParam[0], r)[0], 95);
  EXPECT_EQ(vsValue(e, e->vs.texUserParam[0], r)[0], 95);
  EXPECT_EQ(psValue(e, e->ps.dualParaboloidMatrix, r), (V{1, 0, 0, 0}));
  uint32_t uu = reg(e->vertexTable, e->vs.userUniform);
  EXPECT_EQ(r.vs[uu + 6][0], 6);
  // The second texture matrix's translation (rows in registers 4-7).
  uint32_t tm = reg(e->vertexTable, e->vs.textureMatrix);
  EXPECT_EQ(r.vs[tm + 4][3], 7);
  EXPECT_EQ(r.vs[tm + 5][3], 8);

  // A summary word claiming more entries than the material has sends only
  // the levels that exist.
  const float two[2] = {50, 51};
  qxShaderSetMaterialConstants(e, &u, 0x1 | 0x2 | 0x4 | 0x80, two, 2, 0);
  r = drawAndRead();
  EXPECT_EQ(psValue(e, e->ps.texBaseAlpha, r)[0], 51);
  EXPECT_EQ(psValue(e, e->ps.texDecalAlpha[0], r)[0], 92);  // unchanged
}

// A material with one texture entry of each of the 20 kinds, on a device
// with a stage for each: the level walk reaches user textures 5-8 at
// entries 16-19 and sends their levels.
TEST_F(QxShaderConstants, MeshSendsTheLevelsOfTextureEntriesBeyondSixteen) {
  // In the order the kinds are walked (and the entries stored).
  const uint32_t kinds[20] = {0x1,  0x2,  0x4,    0x80,   0x100,  0x8,    0x200,  0x400,  0x800,  0x10,
                              0x20, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
  MaterialDesc d{.kindSummary = 0xFFFFF};
  for (uint32_t i = 0; i < 20; ++i) d.textures.push_back({.kind = kinds[i], .coord = 0, .level = 100.0f + i});
  const MaterialBlock m(d);
  struct TwentyStages {
    PlCaps* caps = const_cast<PlCaps*>(qxGetCaps());
    const uint32_t was = caps->maxSimultaneousTextures;
    TwentyStages() { caps->maxSimultaneousTextures = 20; }
    ~TwentyStages() { caps->maxSimultaneousTextures = was; }
  } twentyStages;
  // Every kind that can be switched off is, but base, decals and user
  // textures 5-8: the eight textures the permutation samples.
  QX_DRAW_CONTEXT c{};
  c.materialEntry = static_cast<const QX_MATERIAL_ENTRY*>(m.entry());
  c.userValue = 0x3FFC00;
  c.material = 0;
  c.prevMaterial = -1;
  QX_SHADER_STATE s;
  ASSERT_EQ(qxShaderMeshState(&s, &c, 0), 0);
  ASSERT_EQ(s.TEX_USER5 + s.TEX_USER6 + s.TEX_USER7 + s.TEX_USER8, 4);
  // The full sources with the user-texture uniforms 5-8 in both stages.
  std::vector<std::string> vsUsed = kQxVertexUsed, psUsed = kQxPixelUsed;
  std::string vsUniforms = kQxVertexUniforms, psUniforms = kQxPixelUniforms;
  for (int u = 5; u <= 8; ++u) {
    const std::string name = "u_TexUser" + std::to_string(u) + "Param";
    if (u < 8) vsUniforms += "uniform float " + name + ";\n", vsUsed.push_back(name);
    psUniforms += "uniform float " + name + ";\n", psUsed.push_back(name);
  }
  ASSERT_NE(build(s, qxShaderSource(vsUniforms, vsUsed), qxShaderSource(psUniforms, psUsed)), nullptr);
  const QX_SHADER_ENTRY* e = qxShaderSelectMesh(&c, 0);
  ASSERT_NE(e, nullptr);
  const Registers r = drawAndRead();
  EXPECT_EQ(psValue(e, e->ps.texBaseAlpha, r)[0], 101);
  EXPECT_EQ(psValue(e, e->ps.texDecalAlpha[2], r)[0], 104);
  for (int u = 4; u < 8; ++u) {
    SCOPED_TRACE(u + 1);
    EXPECT_EQ(psValue(e, e->ps.texUserParam[u], r)[0], 112.0f + u);
    EXPECT_EQ(vsValue(e, e->vs.texUserParam[u], r)[0], 112.0f + u);
  }
}
