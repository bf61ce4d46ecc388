// The primitive drawer, checked in the recording device's draw and lock logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "graphics/qxCamera.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxVertexFormat.h"
#include "tests/graphics/qxTestDevice.h"

namespace {

class QxPrim : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    ASSERT_EQ(qxPrimResourcesCreate(), 0);
    makeRing(0x100000);
  }

  void TearDown() override {
    qxPrimResourcesRelease();
    qxVertexRingSet(nullptr, 0);
    plRelease(ringBuffer);
    qxPrimStateReset();
    QxDeviceTest::TearDown();
  }

  // A dynamic ring of the given size, as the framework makes it.
  void makeRing(uint32_t bytes) {
    qxVertexRingSet(nullptr, 0);
    plRelease(ringBuffer);
    ringBuffer = nullptr;
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, bytes, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ringBuffer)));
    qxVertexRingSet(ringBuffer, bytes);
  }

  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }
  std::vector<PlLockRecord>& locks() { return plDeviceRecord(device).locks; }
  void clearLog() { plDeviceRecordClear(device); }

  PlVertexBuffer* ringBuffer = nullptr;
};

// The elements of built-in declaration n as "usage.index:type@offset" words.
std::string describe(const std::vector<PlVertexElement>& elements) {
  std::string s;
  for (const PlVertexElement& e : elements) {
    if (!s.empty()) s += ' ';
    s += std::to_string(e.usage) + "." + std::to_string(e.usageIndex) + ":" + std::to_string(e.type) + "@" +
         std::to_string(e.offset);
  }
  return s;
}

// Usage numbers: 0 position, 3 normal, 5 texcoord, 9 pre-transformed, 10 colour.
// Types: 1 float2, 2 float3, 3 float4, 4 colour word.
const char* const kBuiltinDecls[QX_DECL_BUILTIN_COUNT] = {
    "9.0:3@0 10.0:4@16",
    "9.0:3@0 10.0:4@16 5.0:1@20",
    "0.0:2@0",
    "0.0:2@0 10.0:4@12",
    "0.0:2@0 10.0:4@12 5.0:1@16",
    "0.0:2@0 3.0:2@12",
    "0.0:2@0 3.0:2@12 5.0:1@24",
    "0.0:2@0 5.0:1@12",
    "0.0:2@0 5.0:1@12 5.1:1@20",
    "0.0:2@0 10.0:4@12 5.0:1@16 5.1:1@24",
    "0.0:2@0 3.0:2@12 5.0:1@24 5.1:1@32",
};

std::vector<QX_PRIM2D_VERTEX> numbered2D(int n) {
  std::vector<QX_PRIM2D_VERTEX> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = {static_cast<float>(i) + 0.5f, 0.5f, 0x11223344};
  return v;
}

// Batches as (first source vertex, vertex count), read back from the
// positions: source vertex i is drawn at x = i.
std::vector<std::pair<int, int>> batches(const std::vector<PlDrawRecord>& draws) {
  std::vector<std::pair<int, int>> out;
  for (const PlDrawRecord& d : draws)
    out.emplace_back(static_cast<int>(d.vertices.front().position[0]), static_cast<int>(d.vertices.size()));
  return out;
}

}  // namespace

TEST_F(QxPrim, BuiltinDeclarationsAndRelease) {
  for (int n = 0; n < QX_DECL_BUILTIN_COUNT; ++n) {
    qxPrimSelectDecl(n);
    EXPECT_EQ(describe(mirror().declElements), kBuiltinDecls[n]) << "declaration " << n;
  }
  // Out of range selects nothing.
  qxPrimSelectDecl(11);
  EXPECT_EQ(describe(mirror().declElements), kBuiltinDecls[10]);

  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXDECL), 11u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), 3u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_PIXELSHADER), 3u);
  plDeviceSetVertexDecl(device, nullptr);
  qxPrimResourcesRelease();
  qxPrimResourcesRelease();  // a second release finds nothing
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXDECL), 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_PIXELSHADER), 0u);
}

TEST_F(QxPrim, CreationFailures) {
  qxPrimResourcesRelease();
  // The fourth declaration fails: -1 at once, no shaders made.
  plHeadlessFailNext(PL_FAIL_CREATE_VERTEX_DECL, 1, 3);
  EXPECT_EQ(qxPrimResourcesCreate(), -1);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), 0u);
  qxPrimResourcesRelease();
  // A vertex shader failure is not reported; a pixel shader failure is -3.
  plHeadlessFailNext(PL_FAIL_CREATE_VERTEX_SHADER);
  EXPECT_EQ(qxPrimResourcesCreate(), 0);
  qxPrimResourcesRelease();
  plHeadlessFailNext(PL_FAIL_CREATE_PIXEL_SHADER, 1, 1);
  EXPECT_EQ(qxPrimResourcesCreate(), -3);
  qxPrimResourcesRelease();
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXDECL), 0u);
}

// The example vertex: red 255, green 0, blue 0, alpha 128 at (10, 20).
TEST_F(QxPrim, Vertex2DHalfPixelAndArgb) {
  QX_MATRIX p;
  qxMatrixPerspective(&p, 8191, 16.0f / 9.0f, 1.0f, 10000.0f);
  qxSetProjection(&p, QX_PROJ_PERSPECTIVE);
  const float z = qxProjectDepth(100.0f);
  EXPECT_FLOAT_EQ(z, (100.0f * p.m[10] + p.m[14]) / (100.0f * p.m[11]));

  const QX_PRIM2D_VERTEX tri[3] = {{10, 20, 0xFF000080}, {30, 20, 0x00FF00FF}, {10, 40, 0x0000FF01}};
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, tri, 3, 100.0f);
  qxPrimEnd();
  ASSERT_EQ(draws().size(), 1u);
  const PlDrawRecord& d = draws()[0];
  EXPECT_EQ(d.primType, PL_PT_TRIANGLELIST);
  EXPECT_EQ(d.primCount, 1u);
  EXPECT_EQ(describe(d.state.declElements), kBuiltinDecls[0]);
  const PlDecodedVertex& v = d.vertices[0];
  EXPECT_FLOAT_EQ(v.position[0], 9.5f);
  EXPECT_FLOAT_EQ(v.position[1], 19.5f);
  EXPECT_FLOAT_EQ(v.position[2], z);
  EXPECT_FLOAT_EQ(v.position[3], 1.0f);
  EXPECT_EQ(v.color, 0x80FF0000u);
  EXPECT_EQ(d.vertices[1].color, 0xFF00FF00u);
  EXPECT_EQ(d.vertices[2].color, 0x010000FFu);
  // The untextured 2D state: no culling, no blending (flag 0), shaders 2 and 1.
  EXPECT_EQ(d.state.renderState[PL_RS_CULLMODE], PL_CULL_NONE);
  EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(d.state.renderState[PL_RS_FILLMODE], PL_FILL_SOLID);
  const auto& vsUniforms = d.state.vertexShader.uniforms;
  EXPECT_NE(std::find(vsUniforms.begin(), vsUniforms.end(), "c_value"), vsUniforms.end());
  EXPECT_NE(d.state.pixelShader.handle, 0u);
  EXPECT_EQ(d.state.pixelShader.uniforms, std::vector<std::string>{});

  // A view depth whose w is 0 gives z = 1.
  QX_MATRIX flat;
  qxMatrixIdentity(&flat);
  flat.m[11] = 0.0f;
  qxSetProjection(&flat, QX_PROJ_ORTHO);
  EXPECT_EQ(qxProjectDepth(5.0f), 1.0f);
}

TEST_F(QxPrim, Textured2DBindsStageZeroWithClampAndKeepsFilters) {
  std::vector<uint64_t> buf((qxTexListSize(2) + 7) / 8);
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, 2, buf.data());
  PlTexture* tex = makeTexture();
  qxTexInfoReadSize(&list->entries[1], tex);
  qxTexInfoSetFilter(&list->entries[1], 1, 1);  // linear: must not reach the stage
  plDeviceSetTexture(device, 3, tex);
  plDeviceSetSamplerState(device, 0, PL_SAMP_MINFILTER, PL_TEXF_POINT);

  qxPrimSetTexture(list, 1);
  qxPrimSetTextureMode(0, 0, 1, 0);
  const QX_PRIM2D_TEX_VERTEX tri[3] = {{0, 0, 0xFFFFFFFF, 0.25f, 0.75f}, {8, 0, 0xFFFFFFFF, 1, 0},
                                       {0, 8, 0xFFFFFFFF, 0, 1}};
  qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, tri, 3, 1.0f);
  qxPrimEnd();
  ASSERT_EQ(draws().size(), 1u);
  const PlDrawRecord& d = draws()[0];
  EXPECT_EQ(describe(d.state.declElements), kBuiltinDecls[1]);
  EXPECT_EQ(d.state.texture[0], plResourceHandle(tex));
  EXPECT_EQ(d.state.texture[3], 0u);  // other stages unbound
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_ADDRESSU], PL_TADDRESS_CLAMP);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_ADDRESSV], PL_TADDRESS_WRAP);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_MINFILTER], PL_TEXF_POINT);
  EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(d.state.pixelShader.uniforms, std::vector<std::string>{"s_Tex"});
  EXPECT_FLOAT_EQ(d.vertices[0].texCoord[0][0], 0.25f);
  EXPECT_FLOAT_EQ(d.vertices[0].texCoord[0][1], 0.75f);
  // The end restores the stages the begin found.
  EXPECT_EQ(mirror().texture[3], plResourceHandle(tex));

  // An index past the list (it comes from layout files) selects no texture.
  qxPrimSetTexture(list, 2);
  EXPECT_EQ(qxPrimGetTexture(), nullptr);
  qxPrimSetTexture(list, -1);
  EXPECT_EQ(qxPrimGetTexture(), nullptr);
  plDeviceSetTexture(device, 3, nullptr);
  plRelease(tex);
}

TEST_F(QxPrim, CustomBlendStaysForLaterBegins) {
  const QX_PRIM2D_VERTEX tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  qxPrim2DSetBlendFunc(770, 1, 32779);
  for (int pass = 0; pass < 2; ++pass) {
    qxPrim2DBegin(QX_PRIM2D_COLOR, 1);
    qxPrim2DDraw(QX_PRIM_MODE_LIST, tri, 3, 1.0f);
    qxPrimEnd();
  }
  ASSERT_EQ(draws().size(), 2u);
  for (const PlDrawRecord& d : draws()) {
    EXPECT_EQ(d.state.renderState[PL_RS_DESTBLEND], PL_BLEND_ONE);
    EXPECT_EQ(d.state.renderState[PL_RS_BLENDOP], PL_BLENDOP_REVSUBTRACT);
  }
  // The 3D side keeps its own defaults.
  qxPrim3DBegin(QX_PRIM3D_COLOR, 1, 0, 0);
  EXPECT_EQ(rs(PL_RS_DESTBLEND), PL_BLEND_INVSRCALPHA);
  qxPrimEnd();
}

// Splitting into batches that fit the ring: a ring of 100 two-dimensional
// vertices (20 bytes each), source vertex i drawn at x = i.
TEST_F(QxPrim, BatchesSplitByTheRing) {
  struct Case {
    const char* what;
    int mode;  // 0 list, 1 strip
    bool lines;
    int count;
    std::vector<std::pair<int, int>> expect;  // (first vertex, vertex count)
  };
  const Case cases[] = {
      // Batches start on even vertices and keep the strip's winding.
      {"strip of 250", QX_PRIM_MODE_STRIP, false, 250, {{0, 98}, {96, 100}, {194, 56}}},
      {"strip that fits", QX_PRIM_MODE_STRIP, false, 100, {{0, 100}}},
      {"strip of 196", QX_PRIM_MODE_STRIP, false, 196, {{0, 98}, {96, 100}}},
      {"list of 7", QX_PRIM_MODE_LIST, false, 7, {{0, 6}}},
      {"list of 2", QX_PRIM_MODE_LIST, false, 2, {}},
      {"list of 250", QX_PRIM_MODE_LIST, false, 250, {{0, 99}, {99, 99}, {198, 51}}},
      {"line list of 201", QX_PRIM_MODE_LIST, true, 201, {{0, 100}, {100, 100}}},
      {"line strip of 250", QX_PRIM_MODE_STRIP, true, 250, {{0, 99}, {98, 100}, {197, 53}}},
  };
  makeRing(100 * 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearLog();
    const auto v = numbered2D(c.count);
    qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
    if (c.lines) {
      std::vector<QX_PRIM2D_POINT> points;
      for (const auto& p : v) points.push_back({p.x, p.y});
      qxPrim2DDrawLines(c.mode, points.data(), c.count, 1.0f);
    } else {
      qxPrim2DDraw(c.mode, v.data(), c.count, 1.0f);
    }
    qxPrimEnd();
    EXPECT_EQ(batches(draws()), c.expect);
    for (const PlDrawRecord& d : draws()) {
      EXPECT_FALSE(d.outOfRange);
      // Consecutive vertices within a batch.
      for (size_t i = 1; i < d.vertices.size(); ++i)
        EXPECT_EQ(d.vertices[i].position[0], d.vertices[0].position[0] + static_cast<float>(i));
    }
  }
  // Points: batches of the ring's size and the rest; 2D lines and points
  // come out transparent black.
  clearLog();
  std::vector<QX_PRIM2D_POINT> points(130);
  for (int i = 0; i < 130; ++i) points[static_cast<size_t>(i)] = {static_cast<float>(i) + 0.5f, 0.5f};
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDrawPoints(points.data(), 130, 1.0f);
  qxPrimEnd();
  EXPECT_EQ(batches(draws()), (std::vector<std::pair<int, int>>{{0, 100}, {100, 30}}));
  EXPECT_EQ(draws()[0].primType, PL_PT_POINTLIST);
  EXPECT_EQ(draws()[0].vertices[5].color, 0u);
}

TEST_F(QxPrim, RingLocksNoOverwriteThenDiscardOnWrap) {
  makeRing(100 * 20);
  const auto v = numbered2D(250);
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), 30, 1.0f);   // 600 bytes at 0
  qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), 60, 1.0f);   // 1200 at 600
  qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), 30, 1.0f);   // 600 more would pass 2000: wrap
  qxPrim2DDraw(QX_PRIM_MODE_STRIP, v.data(), 250, 1.0f);  // three batches, each wraps
  qxPrimEnd();
  struct Lock {
    uint32_t offset, size, flags;
  };
  const Lock expect[] = {{0, 600, PL_LOCK_NOOVERWRITE}, {600, 1200, PL_LOCK_NOOVERWRITE},
                         {0, 600, PL_LOCK_DISCARD},     {0, 1960, PL_LOCK_DISCARD},
                         {0, 2000, PL_LOCK_DISCARD},    {0, 1120, PL_LOCK_DISCARD}};
  std::vector<PlLockRecord> ringLocks;
  for (const PlLockRecord& l : locks())
    if (l.handle == plResourceHandle(ringBuffer)) ringLocks.push_back(l);
  ASSERT_EQ(ringLocks.size(), std::size(expect));
  for (size_t i = 0; i < ringLocks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ringLocks[i].offset, expect[i].offset);
    EXPECT_EQ(ringLocks[i].size, expect[i].size);
    EXPECT_EQ(ringLocks[i].flags, expect[i].flags);
    EXPECT_FALSE(ringLocks[i].misuse);
  }
  // Each draw reads its batch at the offset of its lock.
  ASSERT_EQ(draws().size(), 6u);
  EXPECT_EQ(draws()[1].state.stream[0].offset, 600u);
  EXPECT_EQ(draws()[1].state.stream[0].stride, 20u);
  EXPECT_EQ(mirror().stream[0].buffer, 0u);  // unbound after each batch
}

TEST_F(QxPrim, RingTooSmallOrMissingDrawsNothing) {
  const auto v = numbered2D(6);
  makeRing(2 * 20);  // two vertices: no triangle fits
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), 6, 1.0f);
  qxPrim2DDraw(QX_PRIM_MODE_STRIP, v.data(), 6, 1.0f);
  qxPrim2DDraw(2, v.data(), 6, 1.0f);  // no such mode
  qxPrimEnd();
  EXPECT_TRUE(draws().empty());
  qxVertexRingSet(nullptr, 0);
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), 6, 1.0f);
  qxPrimEnd();
  EXPECT_TRUE(draws().empty());
}

// Each 3D kind with its declaration and its vertices as the device reads them.
TEST_F(QxPrim, Kinds3DWithTheirDeclarations) {
  struct Case {
    int kind;
    int decl;
    bool colour, normal, uv;
  };
  const Case cases[] = {
      {QX_PRIM3D_NORMAL, 5, false, true, false},
      {QX_PRIM3D_COLOR, 3, true, false, false},
      {QX_PRIM3D_NORMAL_TEX, 6, false, true, true},
      {QX_PRIM3D_COLOR_TEX, 4, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    clearLog();
    // Three vertices of the kind's source layout: position, then normal or
    // colour, then u, v.
    std::vector<float> src;
    for (int i = 0; i < 3; ++i) {
      src.insert(src.end(), {1.0f + i, 2.0f, 3.0f});
      if (c.normal) src.insert(src.end(), {0.0f, 1.0f, 0.0f});
      if (c.colour) {
        const uint32_t rgba = 0x10203040;
        float f;
        std::memcpy(&f, &rgba, 4);
        src.push_back(f);
      }
      if (c.uv) src.insert(src.end(), {0.5f, 0.25f});
    }
    qxPrim3DBegin(c.kind, 0, 0, 2);
    qxPrim3DDraw(QX_PRIM_MODE_STRIP, src.data(), 3);
    qxPrimEnd();
    ASSERT_EQ(draws().size(), 1u);
    const PlDrawRecord& d = draws()[0];
    EXPECT_EQ(describe(d.state.declElements), kBuiltinDecls[c.decl]);
    EXPECT_EQ(d.primType, PL_PT_TRIANGLESTRIP);
    EXPECT_EQ(d.state.renderState[PL_RS_CULLMODE], PL_CULL_CCW);
    const PlDecodedVertex& v = d.vertices[2];
    EXPECT_EQ(v.position[0], 3.0f);
    EXPECT_EQ(v.position[2], 3.0f);
    if (c.colour) {
      EXPECT_EQ(v.color, 0x40102030u);
    }
    if (c.normal) {
      EXPECT_EQ(v.normal[1], 1.0f);
    }
    if (c.uv) {
      EXPECT_EQ(v.texCoord[0][1], 0.25f);
    }
  }
  // Kind 0 draws nothing with triangles; its lines and points use declaration 2.
  clearLog();
  const QX_VECTOR line[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  qxPrim3DBegin(QX_PRIM3D_POSITION, 0, 0, 0);
  qxPrim3DDraw(QX_PRIM_MODE_LIST, line, 3);
  qxPrim3DDrawLines(QX_PRIM_MODE_STRIP, line, 3);
  qxPrim3DDrawPoints(line, 3);
  qxPrimEnd();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[0].primType, PL_PT_LINESTRIP);
  EXPECT_EQ(draws()[0].primCount, 2u);
  EXPECT_EQ(describe(draws()[0].state.declElements), kBuiltinDecls[2]);
  EXPECT_EQ(draws()[1].primType, PL_PT_POINTLIST);
  EXPECT_EQ(draws()[1].vertices[2].position[1], 1.0f);
}

TEST_F(QxPrim, Begin3DOutsideTheKindsOnlySaves) {
  qxSetRenderState(PL_RS_CULLMODE, PL_CULL_CW);
  qxSetRenderState(PL_RS_FILLMODE, PL_FILL_WIREFRAME);
  qxPrim3DBegin(5, 1, 1, 0);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CW);
  EXPECT_EQ(rs(PL_RS_FILLMODE), PL_FILL_WIREFRAME);
  qxSetRenderState(PL_RS_CULLMODE, PL_CULL_NONE);
  qxPrimEnd();
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CW);
}

// Kind 1 is textured only with texture blend mode 1; kind 2 never is.
TEST_F(QxPrim, Textured3DDecision) {
  std::vector<uint64_t> buf((qxTexListSize(1) + 7) / 8);
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, 1, buf.data());
  PlTexture* tex = makeTexture();
  qxTexInfoReadSize(&list->entries[0], tex);
  qxPrimSetTexture(list, 0);
  struct Case {
    int kind, blendMode;
    bool textured;
  };
  const Case cases[] = {{1, 0, false}, {1, 1, true}, {2, 1, false}, {3, 0, true}, {4, 0, true}, {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.blendMode);
    qxPrimSetTextureMode(0, c.blendMode, 0, 0);
    qxPrim3DBegin(c.kind, 0, 0, 0);
    EXPECT_EQ(mirror().texture[0], c.textured ? plResourceHandle(tex) : 0u);
    qxPrimEnd();
  }
  plRelease(tex);
}

// 3D primitives select their permutation: the key from the lighting flag,
// the kind's normal and colour and the texture state.
TEST_F(QxPrim, Kinds3DSelectTheirPermutation) {
  QX_SHADER_CONFIG config{};
  std::vector<uint8_t> table(qxShaderCacheSize(64));
  ASSERT_GE(qxShaderInit(&config, table.data(), 64), 0);
  const char vs[] =
      "float4x4 u_ModelViewProjectionMatrix;\n"
      "struct Material { float4 ambient; float4 diffuse; float4 specular; float4 emission; float shininess; };\n"
      "Material u_FrontMaterial;\n"
      "void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) {\n"
      "  o = mul(u_ModelViewProjectionMatrix, p); c = u_FrontMaterial.diffuse; }\n";
  const char ps[] = "float4 main(float4 c : COLOR0) : COLOR { return c; }\n";
  ASSERT_EQ(qxShaderCompilePending(vs, sizeof vs - 1, ps, sizeof ps - 1), 0);

  const QX_RGBA lineColor = {0.25f, 0.5f, 0.75f, 1.0f};
  qxPrim3DLinesBegin(&lineColor, 0);
  const std::string lineMacros = mirror().vertexShader.macros;
  const QX_VECTOR line[2] = {{0, 0, 0}, {1, 0, 0}};
  qxPrim3DDrawLines(QX_PRIM_MODE_LIST, line, 2);
  qxPrim3DLinesEnd();
  EXPECT_NE(lineMacros.find("QXD_OPT_VTX_COLOR=0;"), std::string::npos);
  EXPECT_NE(lineMacros.find("QXD_OPT_LIGHTING=0;"), std::string::npos);
  // The line colour went up as the diffuse colour; the material is back after the end.
  ASSERT_EQ(draws().size(), 1u);
  bool sawDiffuse = false;
  for (const PlConstantRegister& r : draws()[0].vsConstants)
    if (r.value[0] == 0.25f && r.value[1] == 0.5f && r.value[2] == 0.75f) sawDiffuse = true;
  EXPECT_TRUE(sawDiffuse);
  EXPECT_EQ(qxPrimGetMaterial()->diffuse[0], 0.8f);

  qxPrim3DBegin(QX_PRIM3D_COLOR, 0, 1, 0);
  const std::string colourMacros = mirror().vertexShader.macros;
  qxPrimEnd();
  EXPECT_NE(colourMacros.find("QXD_OPT_VTX_COLOR=1;"), std::string::npos);
  EXPECT_NE(colourMacros.find("QXD_OPT_VTX_NORMAL=0;"), std::string::npos);
  EXPECT_NE(colourMacros.find("QXD_OPT_LIGHTING=1;"), std::string::npos);
  qxShaderReleaseAll();
  qxShaderInit(&config, nullptr, 0);  // the table's buffer goes with this test
}

// Start-up through the library's hooks: qxInit makes the drawer's objects,
// the device-object release takes them down, and the framework's 3D batch
// executor draws through the drawer.
TEST_F(QxPrim, HooksInstalledByTheBackend) {
  qxPrimResourcesRelease();
  qxRenderBackendInstall();
  ASSERT_EQ(qxInit(device, &params, 4, 4), 0);
  // The primitive drawer's 11 and the strip colour pass's 3.
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXDECL), 14u);

  const QX_PRIM3D_COLOR_VERTEX tri[3] = {{{0, 0, 0}, 0xAABBCCDD}, {{1, 0, 0}, 0}, {{0, 1, 0}, 0}};
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  KY_PRIM_BATCH batch{};
  batch.matrix = &identity;
  batch.vertices = tri;
  batch.kind = 2;
  batch.count = 3;
  batch.texIndex = -1;
  batch.noSort = 1;
  const KY_DRAW_CMD cmd = {0, -KY_EXEC_PRIM_3D, &batch};
  kyExecPrim3D(&cmd, 0, 0);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].vertices[0].color, 0xDDAABBCCu);
  EXPECT_EQ(describe(draws()[0].state.declElements), kBuiltinDecls[3]);

  plDeviceSetVertexDecl(device, nullptr);
  qxReleaseDeviceObjects();
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXDECL), 0u);
  kyDrawBackendSet(KY_DRAW_BACKEND{});
  kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
  kyRenderHooksSet(KY_RENDER_HOOKS{});
}
