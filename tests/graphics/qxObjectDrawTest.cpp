// Object drawing: the routing of meshes by pass mask, hide state and draw
// flags (seen through recording per-mesh hooks), and meshes drawn with the
// permutation their material selects as the recording device sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxPrim.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plRegion.h"
#include "qxShaderTestSupport.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// What the recording hooks saw, one word per call.
std::vector<std::string> calls;
int32_t callbackResult = 1;
int repeatsWanted = 0;

std::string meshTag(const QX_DRAW_CONTEXT* c) {
  return "s" + std::to_string(c->subobject) + "m" + std::to_string(c->mesh);
}

QX_MESH_HOOKS recordingHooks() {
  QX_MESH_HOOKS h{};
  h.setSkinPalette = [](const QX_MATRIX*) { calls.push_back("palette"); };
  h.resetWorld = [](QX_DRAW_CONTEXT* c) { calls.push_back("reset " + meshTag(c)); };
  h.meshMatrix = [](QX_DRAW_CONTEXT*) {};
  h.vertexListSetup = [](QX_DRAW_CONTEXT*) {};
  h.materialCallback = [](QX_DRAW_CONTEXT* c) {
    calls.push_back("material " + meshTag(c) + " prev " + std::to_string(c->prevMaterial));
    c->repeat = repeatsWanted > 0 ? repeatsWanted-- : 0;
    return callbackResult;
  };
  for (int i = 1; i < 8; ++i)
    h.colorPass[i] = [](const QX_VERTEX_LIST_ENTRY*, const QX_PRIM_LIST_ENTRY*, QX_DRAW_CONTEXT* c, int) {
      calls.push_back("pass " + std::to_string((c->drawFlags >> 12) & 7) + " " + meshTag(c));
    };
  return h;
}

// Four triangles' worth of positions, 24-byte vertices with a normal.
constexpr uint32_t kFormat = QX_VF_POSITION | QX_VF_NORMAL;
constexpr uint32_t kStride = 24;

std::vector<uint8_t> quadVertices() {
  std::vector<uint8_t> v = recordPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, kStride);
  const float normal[3] = {0, 0, 1};
  for (size_t i = 0; i < 6; ++i) std::memcpy(v.data() + i * kStride + 12, normal, 12);
  return v;
}

// Subobject 0 (pass bits 0x101): meshes on nodes 0 and 1. Subobject 1
// (0x102, translucent pass): one mesh. Subobject 2 (0x001): one mesh that no
// mask draws. Vertex list 1 is not drawable.
RecordObjectDesc routingModel() {
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0, .t = {0, 0, -5}}};
  QX_COLOR_BLOCK red{0, {0.2f, 0.2f, 0.2f, 1}, {1, 0, 0}, 0.5f, {0, 0, 0}, 1, {0, 0, 0}, 1, 1, 0};
  d.materials = {{}, {.colors = red}};
  d.vertexLists = {{.format = kFormat, .stride = kStride, .count = 6, .data = quadVertices()},
                   {.entryFlags = 0, .format = kFormat, .stride = kStride, .count = 6, .data = quadVertices()}};
  d.primLists = {{.strips = {4, 4}, .indices = {0, 1, 2, 3, 1, 4, 3, 5}}};
  d.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .material = 0}, {.node = 1, .slot = 1, .material = 1}}},
                  {.passBits = 0x102, .meshes = {{.node = 1, .material = 1}}},
                  {.passBits = 0x001, .meshes = {{.node = 0}}}};
  return d;
}

class QxObjectDraw : public QxShaderTest {
 protected:
  void SetUp() override {
    QxShaderTest::SetUp();
    // The current-declaration filter may remember a declaration of an
    // earlier test's device.
    qxVertexDeclInvalidate();
    calls.clear();
    callbackResult = 1;
    repeatsWanted = 0;
    qxMeshHooksSet(recordingHooks());
    qxShaderMatricesReset();
    qxShaderResetLastKey();
  }
  void TearDown() override {
    qxMeshHooksSet(QX_MESH_HOOKS{});
    qxVertexRingSet(nullptr, 0);
    if (ring) plRelease(ring);
    QxShaderTest::TearDown();
  }
  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }

  void makeRing(uint32_t bytes) {
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, bytes, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ring)));
    qxVertexRingSet(ring, bytes);
  }
  PlVertexBuffer* ring = nullptr;
};

TEST_F(QxObjectDraw, RoutingByPassMaskHideStateAndCallback) {
  ModelRecordBlock m(routingModel());
  ASSERT_EQ(qxObjectValidate(m.object(), m.block(), m.size(), nullptr), 0);
  qxObjectPrepare(m.object(), m.object(), 0);
  QX_MATRIX palette[2];
  qxMatrixIdentity(&palette[0]);
  qxMatrixIdentity(&palette[1]);

  struct Case {
    const char* name;
    uint32_t passMask, drawFlags;
    std::vector<uint32_t> state;  // empty: no state array
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"draw flag 0 draws nothing", 0x80000000, 0x1, {}, {}},
      {"every pass: subobjects 0 and 1, never 0x001",
       0x80000000,
       0,
       {},
       {"palette", "reset s0m0", "material s0m0 prev -1", "reset s0m1", "material s0m1 prev 0", "reset s1m0",
        "material s1m0 prev 1"}},
      {"the direct passes 0x305", 0x305, 0,
       {},
       {"palette", "reset s0m0", "material s0m0 prev -1", "reset s0m1", "material s0m1 prev 0"}},
      {"the sorted passes 0x302", 0x302, 0, {}, {"palette", "reset s1m0", "material s1m0 prev -1"}},
      {"a hidden node skips its meshes", 0x80000000, 0, {0, 1}, {"palette", "reset s0m0", "material s0m0 prev -1"}},
      {"kept-outside nodes still draw", 0x305, 0,
       {0, 0x410},
       {"palette", "reset s0m0", "material s0m0 prev -1", "reset s0m1", "material s0m1 prev 0"}},
      {"colour pass 3 replaces the draw", 0x305, 0x3000,
       {},
       {"palette", "reset s0m0", "material s0m0 prev -1", "pass 3 s0m0", "reset s0m1", "material s0m1 prev 0",
        "pass 3 s0m1"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    qxDrawObject(m.object(), palette, c.state.empty() ? nullptr : c.state.data(), c.passMask, c.drawFlags, 0);
    EXPECT_EQ(calls, c.want) << c.name;
  }

  // A callback that returns 0 skips every draw: the previous material stays -1.
  calls.clear();
  callbackResult = 0;
  plDeviceRecordClear(device);
  qxDrawObject(m.object(), palette, nullptr, 0x305, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"palette", "reset s0m0", "material s0m0 prev -1", "reset s0m1",
                                             "material s0m1 prev -1"}));
  EXPECT_TRUE(draws().empty());

  // A repeat request prepares and draws the same mesh again.
  calls.clear();
  callbackResult = 1;
  repeatsWanted = 1;
  qxDrawObject(m.object(), palette, nullptr, 0x302, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"palette", "reset s1m0", "material s1m0 prev -1", "reset s1m0",
                                             "material s1m0 prev 1"}));

  // A vertex list without bit 0 runs the callback, draws nothing and leaves
  // the previous indices alone.
  m.object()->subobjects.get()[1].meshes.get()[0].vertexList = 1;
  calls.clear();
  plDeviceRecordClear(device);
  qxDrawObject(m.object(), palette, nullptr, 0x302, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"palette", "reset s1m0", "material s1m0 prev -1"}));
  EXPECT_EQ(qxDrawContext.prevVertexList, -1);
  EXPECT_TRUE(draws().empty());
  qxObjectReleaseBuffers(m.object());
}

TEST_F(QxObjectDraw, MeshesDrawnWithThePermutationTheirMaterialSelects) {
  ModelRecordBlock m(routingModel());
  // A copy prepared with its device objects, as the model requests make it.
  const uint32_t size = qxObjectPrepareSize(m.object(), 0);
  ASSERT_EQ(qxObjectPrepare(nullptr, m.object(), 0), size);
  void* copyBlock = plRegionAlloc(size, 64);
  ASSERT_EQ(qxObjectPrepare(copyBlock, m.object(), 0), size);
  auto* object = static_cast<QX_OBJECT*>(copyBlock);
  ASSERT_EQ(qxObjectValidate(object, copyBlock, size, nullptr), 0);

  // The real per-mesh set-up, with the permutation of the mesh built.
  qxMeshHooksInstall();
  QX_DRAW_CONTEXT probe{};
  probe.materialEntry = qxObjectMaterial(object, 0);
  probe.vertexListEntry = qxObjectVertexList(object, 0);
  probe.subobjectRecord = object->subobjects.get();
  QX_SHADER_STATE state;
  ASSERT_EQ(qxShaderMeshState(&state, &probe, 0), 0);
  EXPECT_EQ(state.VTX_NORMAL, 1);
  ASSERT_GE(qxShaderRequestObject(object, 0, 0), 0);
  ASSERT_EQ(compileAll(), 0);
  ShaderKey key;
  qxShaderKeyPack(&key, &state);
  const QX_SHADER_ENTRY* entry = qxShaderFind(key);
  ASSERT_NE(entry, nullptr);

  QX_MATRIX proj;
  qxMatrixPerspective(&proj, 0x4000, 1.0f, 1.0f, 1000.0f);
  qxSetProjection(&proj, QX_PROJ_PERSPECTIVE);
  QX_MATRIX palette[2];
  qxMatrixTranslation(&palette[0], 0, 0, -10);
  qxMatrixTranslation(&palette[1], 3, 0, -20);
  plDeviceRecordClear(device);
  qxDrawObject(object, palette, nullptr, 0x305, 0, 0);

  // Two meshes of two strips each.
  ASSERT_EQ(draws().size(), 4u);
  const QX_VERTEX_LIST* vl = object->vertexLists.get()[0].plain();
  const QX_PRIM_LIST* pl = object->primLists.get()[0].list.get();
  const uint32_t starts[2] = {0, 4};
  for (size_t i = 0; i < draws().size(); ++i) {
    const PlDrawRecord& d = draws()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(d.kind, PL_DRAW_INDEXED);
    EXPECT_EQ(d.primType, PL_PT_TRIANGLESTRIP);
    EXPECT_EQ(d.startIndex, starts[i % 2]);
    EXPECT_EQ(d.primCount, 2u);
    EXPECT_EQ(d.numVertices, 6u);
    EXPECT_EQ(d.baseVertex, 0);
    EXPECT_FALSE(d.outOfRange);
    EXPECT_EQ(d.state.vertexDecl, vl->vertexDecl);
    ASSERT_EQ(d.state.declElements.size(), 2u);
    EXPECT_EQ(d.state.declElements[1].offset, 12);
    EXPECT_EQ(d.state.stream[0].buffer, vl->vertexBuffer);
    EXPECT_EQ(d.state.stream[0].stride, kStride);
    EXPECT_EQ(d.state.indices, pl->indexBuffer);
    EXPECT_EQ(d.state.vertexShader.handle, plResourceHandle(entry->vertexShader));
    // The strips' vertices as drawn: the second strip starts at index 1.
    EXPECT_FLOAT_EQ(d.vertices[0].position[0], i % 2 ? 1.0f : 0.0f);
  }
  // Constants: each mesh's model-view-projection places it by its palette
  // slot (mesh 0 has none: identity), and the material colours follow the
  // material (mesh 1 is red with alpha 0.5).
  auto mvp = [&](const PlDrawRecord& d) {
    const uint32_t r = reg(entry->vertexTable, entry->vs.modelViewProjectionMatrix);
    std::vector<float> out;
    for (const auto& c : d.vsConstants)
      if (c.index >= r && c.index < r + 4) out.insert(out.end(), c.value, c.value + 4);
    return out;
  };
  auto diffuse = [&](const PlDrawRecord& d) {
    const uint32_t r = reg(entry->vertexTable, entry->vs.material.diffuse);
    for (const auto& c : d.vsConstants)
      if (c.index == r) return std::vector<float>(c.value, c.value + 4);
    return std::vector<float>{};
  };
  QX_MATRIX want0 = proj, want1;
  qxMatrixMultiply(&want1, &proj, &palette[1]);
  const std::vector<float> m0 = mvp(draws()[0]), m1 = mvp(draws()[2]);
  ASSERT_EQ(m0.size(), 16u);
  ASSERT_EQ(m1.size(), 16u);
  // Rows or columns: compare as sets of the 16 values in either order.
  auto same = [](const std::vector<float>& got, const QX_MATRIX& want) {
    bool direct = true, transposed = true;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        direct &= std::fabs(got[4 * r + c] - want.m[4 * r + c]) < 1e-4f;
        transposed &= std::fabs(got[4 * r + c] - want.m[4 * c + r]) < 1e-4f;
      }
    return direct || transposed;
  };
  EXPECT_TRUE(same(m0, want0));
  EXPECT_TRUE(same(m1, want1));
  EXPECT_EQ(diffuse(draws()[0]), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(diffuse(draws()[2]), (std::vector<float>{1, 0, 0, 0.5f}));

  qxObjectReleaseBuffers(object);
  EXPECT_EQ(vl->vertexBuffer, 0u);
  EXPECT_EQ(pl->indexBuffer, 0u);
  plRegionFree(copyBlock);
}

TEST_F(QxObjectDraw, VectorLinesAlongNormals) {
  makeRing(4096);
  RecordObjectDesc d = routingModel();
  d.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0}}}};
  ModelRecordBlock m(d);
  qxObjectPrepare(m.object(), m.object(), 0);
  QX_MATRIX palette[2];
  qxMatrixIdentity(&palette[0]);
  plDeviceRecordClear(device);
  qxDrawObject(m.object(), palette, nullptr, 0x305, QX_DRAW_NORMALS, 0);
  // One line list of eight lines (one per index of both strips), each from
  // the vertex one unit along +z.
  ASSERT_EQ(draws().size(), 1u);
  const PlDrawRecord& r = draws()[0];
  EXPECT_EQ(r.primType, PL_PT_LINELIST);
  EXPECT_EQ(r.primCount, 8u);
  ASSERT_EQ(r.vertices.size(), 16u);
  EXPECT_FLOAT_EQ(r.vertices[2].position[0], 1.0f);  // index 1
  EXPECT_FLOAT_EQ(r.vertices[3].position[2], 1.0f);
  // Tangents need a tangent and a binormal: this format has neither.
  plDeviceRecordClear(device);
  qxDrawObject(m.object(), palette, nullptr, 0x305, QX_DRAW_TANGENTS, 0);
  EXPECT_TRUE(draws().empty());
  // A ring for three indices at a time cuts the lines into batches.
  qxVertexRingSet(nullptr, 0);
  qxVertexRingSet(ring, 3 * 2 * kStride);
  plDeviceRecordClear(device);
  qxDrawObject(m.object(), palette, nullptr, 0x305, QX_DRAW_NORMALS, 0);
  ASSERT_EQ(draws().size(), 3u);
  EXPECT_EQ(draws()[0].primCount, 3u);
  EXPECT_EQ(draws()[2].primCount, 2u);
  qxObjectReleaseBuffers(m.object());
}

}  // namespace
