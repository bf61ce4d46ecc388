// The debug colour passes and the multi-palette draw on the recording
// device: colours from the seeded 15-bit generator (pinned against values
// worked out by hand from its constants), the strip pass's pieces and
// vertex colours, and one draw per palette with one material set-up per mesh.
#include <gtest/gtest.h>

#include "framework/kyRand.h"
#include "graphics/qxColorPass.h"
#include "graphics/qxDrawMulti.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxPrim.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxVertexFormat.h"
#include "qxShaderTestSupport.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// Vertex i at (i, 0, 0): position and one UV set.
RecordVertexListDesc lineOfVertices(uint32_t n, uint32_t format = 0x10001, uint32_t stride = 20) {
  std::vector<QX_VECTOR> positions;
  for (uint32_t i = 0; i < n; ++i) positions.push_back({float(i), 0, 0});
  return {.format = format, .stride = stride, .count = n, .data = recordPositions(positions, stride)};
}

// Strips of consecutive indices from 0, of the given lengths.
RecordPrimListDesc strips(std::vector<uint16_t> lengths) {
  RecordPrimListDesc p{.strips = lengths};
  for (uint16_t n : lengths)
    for (uint16_t i = 0; i < n; ++i) p.indices.push_back(i);
  return p;
}

// One subobject of one material per mesh over the lists.
RecordObjectDesc meshes(std::vector<RecordMaterialDesc> materials, std::vector<RecordVertexListDesc> vertexLists,
                 std::vector<RecordPrimListDesc> primLists, std::vector<RecordMeshDesc> meshes, int nodes = 1) {
  RecordObjectDesc d;
  for (int i = 0; i < nodes; ++i) d.nodes.push_back({.matrix = static_cast<int16_t>(i)});
  d.materials = std::move(materials);
  d.vertexLists = std::move(vertexLists);
  d.primLists = std::move(primLists);
  d.subobjects = {{.passBits = 0x201, .meshes = std::move(meshes)}};
  return d;
}

class QxColorPassTest : public QxShaderTest {
 protected:
  void SetUp() override {
    QxShaderTest::SetUp();
    ASSERT_EQ(compileAll(), 0);
    qxStripDeclsCreate();
    qxMeshHooksInstall();
    qxSetMaterialCallback(nullptr);
    qxVertexDeclInvalidate();
    // Room for ten 16-byte strip vertices.
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, 160, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ring)));
    qxVertexRingSet(ring, 160);
    plDeviceRecordClear(device);
  }
  void TearDown() override {
    for (ModelRecordBlock* f : prepared) qxObjectReleaseBuffers(f->object());
    qxSetMaterialCallback(nullptr);
    qxVertexRingSet(nullptr, 0);
    plRelease(ring);
    qxStripDeclsRelease();
    QxShaderTest::TearDown();
  }

  void prepare(ModelRecordBlock& f) {
    qxObjectPrepare(f.object(), f.object(), 0);
    prepared.push_back(&f);
  }
  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }

  // The flat permutation's diffuse colour as draw i saw it.
  std::vector<float> flatDiffuse(size_t i, int tfmMode = 0) {
    QX_SHADER_STATE s{};
    s.VTX_TFM_MODE = tfmMode;
    const QX_SHADER_ENTRY* e = qxShaderFind(qxShaderKeyPack(nullptr, &s));
    EXPECT_NE(e, nullptr);
    if (!e) return {};
    uint32_t r = reg(e->vertexTable, e->vs.material.diffuse);
    for (const PlConstantRegister& c : draws().at(i).vsConstants)
      if (c.index == r) return {c.value[0], c.value[1], c.value[2], c.value[3]};
    return {};
  }
  static std::vector<float> rgb(int r, int g, int b) {
    return {float(r / 32767.0), float(g / 32767.0), float(b / 32767.0), 1.0f};
  }

  PlVertexBuffer* ring = nullptr;
  std::vector<ModelRecordBlock*> prepared;
};

TEST_F(QxColorPassTest, SeedColoursFromTheProjectGenerator) {
  // seed x 986956175 seeds the generator; its first three results over 32767.
  float r, g, b;
  qxColorFromSeed(7, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, float(18792 / 32767.0));
  EXPECT_FLOAT_EQ(g, float(21774 / 32767.0));
  EXPECT_FLOAT_EQ(b, float(31880 / 32767.0));
  const uint32_t words[4] = {1, 2, 3, 4};
  qxColorFromWords(4, words, &r, &g, &b);
  EXPECT_FLOAT_EQ(r, float(8584 / 32767.0));
  EXPECT_FLOAT_EQ(g, float(21787 / 32767.0));
  EXPECT_FLOAT_EQ(b, float(11685 / 32767.0));
}

TEST_F(QxColorPassTest, MeshAndMaterialPassesSeedFromTheirIndices) {
  ModelRecordBlock f(meshes({{}, {}}, {lineOfVertices(4)}, {strips({4})}, {{.material = 0}, {.material = 1}}));
  prepare(f);

  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x4000, 0);
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(flatDiffuse(0), rgb(38, 7719, 21238));     // mesh 0: seed 0
  EXPECT_EQ(flatDiffuse(1), rgb(18792, 21774, 31880));  // mesh 1: seed 7
  plDeviceRecordClear(device);

  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x5000, 0);
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(flatDiffuse(0), rgb(38, 7719, 21238));  // material 0: seed 0
  float r, g, b;
  qxColorFromSeed(1, &r, &g, &b);
  EXPECT_EQ(flatDiffuse(1), (std::vector<float>{r, g, b, 1}));
}

TEST_F(QxColorPassTest, TextureCountSkinAndShaderPasses) {
  RecordMaterialDesc many;
  QX_TEXTURE_ENTRY decal{};
  decal.kind = 0x4;
  many.textures.assign(12, decal);
  RecordMaterialDesc plain{.entryFlags = 0};
  ModelRecordBlock f(meshes({many, plain}, {lineOfVertices(4), lineOfVertices(4, 0x7000 | 0x400 | 0x10001, 36)},
                            {strips({4})}, {{.material = 0}, {.material = 1}, {.material = 0, .vertexList = 1}}));
  prepare(f);

  // 12 textures show white (the table stops at 7).
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x2000, 0);
  ASSERT_EQ(draws().size(), 3u);
  EXPECT_EQ(flatDiffuse(0), (std::vector<float>{1, 1, 1, 1}));
  plDeviceRecordClear(device);

  // Rigid blue, skinned red.
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x6000, 0);
  ASSERT_EQ(draws().size(), 3u);
  EXPECT_EQ(flatDiffuse(0), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(flatDiffuse(2, 2), (std::vector<float>{1, 0, 0, 1}));
  plDeviceRecordClear(device);

  // The mesh's permutation is not built yet: black. Once built: the colour
  // of its key.
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x7000, 0);
  EXPECT_EQ(flatDiffuse(0), (std::vector<float>{0, 0, 0, 1}));
  // Build mesh 0's permutation (the one its normal draw selects).
  qxDrawContext.drawFlags = 0;
  qxDrawContext.materialEntry = f.object()->materials.get();
  qxDrawContext.vertexListEntry = f.object()->vertexLists.get();
  QX_SHADER_STATE s;
  ASSERT_EQ(qxShaderMeshState(&s, &qxDrawContext, 0), 0);
  ASSERT_GE(qxShaderRequestState(&s), 0);
  ASSERT_EQ(compileAll(), 0);
  plDeviceRecordClear(device);
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x7000, 0);
  ShaderKey key = qxShaderKeyPack(nullptr, &s);
  const uint32_t words[4] = {uint32_t(key.word[0]), uint32_t(key.word[0] >> 32), uint32_t(key.word[1]),
                             uint32_t(key.word[1] >> 32)};
  float r, g, b;
  qxColorFromWords(4, words, &r, &g, &b);
  EXPECT_EQ(flatDiffuse(0), (std::vector<float>{r, g, b, 1}));
}

TEST_F(QxColorPassTest, StripPassDrawsLongStripsInOverlappingPiecesWithSeededColours) {
  // A third strip of two indices makes no triangle and draws nothing.
  ModelRecordBlock f(meshes({{}}, {lineOfVertices(20)}, {strips({20, 4, 2})}, {{}}));
  prepare(f);

  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    kySrand(12345);  // whatever the generator held before: the strips reseed it
    plDeviceRecordClear(device);
    qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x3000, 0);
    // The ring holds 10 vertices: the 20-index strip in pieces 0-7, 6-15,
    // 14-19; then the 4-index strip whole.
    ASSERT_EQ(draws().size(), 4u);
    const std::vector<std::pair<int, int>> pieces = {{0, 8}, {6, 10}, {14, 6}, {0, 4}};
    for (size_t p = 0; p < pieces.size(); ++p) {
      const PlDrawRecord& dr = draws()[p];
      ASSERT_EQ(dr.primType, PL_PT_TRIANGLESTRIP);
      ASSERT_EQ(dr.primCount, uint32_t(pieces[p].second - 2)) << p;
      // Strip 0 (seed 0) and strip 1 (seed 10007): colour A at even, B at
      // odd positions of each piece.
      const uint32_t a = p < 3 ? 0xFF5B4412u : 0xFF0DD25Au;
      const uint32_t b = p < 3 ? 0xFF51FB41u : 0xFFAA2AFCu;
      for (int j = 0; j < pieces[p].second; ++j) {
        EXPECT_FLOAT_EQ(dr.vertices[j].position[0], float(pieces[p].first + j)) << p << ":" << j;
        EXPECT_EQ(dr.vertices[j].color, (j & 1) ? b : a) << p << ":" << j;
      }
    }
  }
}

TEST_F(QxColorPassTest, StripPassSkipsMeshesWithoutAnIndexBuffer) {
  ModelRecordBlock f(meshes({{}}, {lineOfVertices(4)}, {strips({4})}, {{}}));
  prepare(f);
  f.object()->primLists.get()->flags &= ~kQxPrimListBuffered;
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0x3000, 0);
  EXPECT_TRUE(draws().empty());
}

TEST_F(QxColorPassTest, MeshSelectionBindsItsShadersAgainAfterAFlatSelection) {
  ModelRecordBlock f(meshes({{}}, {lineOfVertices(4)}, {strips({4})}, {{}}));
  prepare(f);
  ASSERT_GE(qxShaderRequestObject(f.object(), 0, 0), 0);
  ASSERT_EQ(compileAll(), 0);
  qxDrawObject(f.object(), nullptr, nullptr, kQxPassAll, 0, 0);
  const QX_SHADER_ENTRY* mesh = qxShaderCurrent();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mirror().vertexShader.handle, plResourceHandle(mesh->vertexShader));

  // A flat draw of the same mesh (as the vector lines do), then the mesh's
  // own selection with an unchanged key and material.
  const float white[4] = {1, 1, 1, 1};
  qxShaderSelectFlat(&qxDrawContext, white, 0, 0);
  EXPECT_NE(mirror().vertexShader.handle, plResourceHandle(mesh->vertexShader));
  qxShaderSelectMesh(&qxDrawContext, 0);
  EXPECT_EQ(mirror().vertexShader.handle, plResourceHandle(mesh->vertexShader));
}

int setups = 0;
int32_t countingSetup(QX_DRAW_CONTEXT* c) {
  ++setups;
  return qxMaterialCallbackDefault(c);
}

TEST_F(QxColorPassTest, MultiPaletteDrawsEachMeshOncePerCopyWithOneMaterialSetUp) {
  ModelRecordBlock f(
      meshes({{}}, {lineOfVertices(4)}, {strips({4})}, {{.node = 0, .slot = 0}, {.node = 1, .slot = 0}}, 2));
  prepare(f);
  ASSERT_GE(qxShaderRequestObject(f.object(), 0, 0), 0);
  ASSERT_EQ(compileAll(), 0);

  QX_MATRIX p0, p2;
  qxMatrixTranslation(&p0, 10, 0, 0);
  qxMatrixTranslation(&p2, 20, 0, 0);
  const QX_MATRIX* palettes[3] = {&p0, nullptr, &p2};
  const uint32_t hideNode1[2] = {0, QX_NODE_STATE_HIDDEN};
  const uint32_t* hidden[3] = {nullptr, nullptr, hideNode1};
  qxSetMaterialCallback(countingSetup);
  setups = 0;
  EXPECT_EQ(qxDrawObjectMulti(f.object(), palettes, hidden, kQxPassAll, 0, 0, 3), 0);
  EXPECT_EQ(setups, 2);  // once per mesh, not per copy
  // Mesh 0 for copies 0 and 2, mesh 1 for copy 0 only (copy 2 hides node 1).
  ASSERT_EQ(draws().size(), 3u);
  QX_SHADER_ENTRY* e = qxShaderCurrent();
  ASSERT_NE(e, nullptr);
  uint32_t mv = reg(e->vertexTable, e->vs.modelViewMatrix);
  auto translationX = [&](size_t i) {
    // The matrix goes up transposed: its translation is the w of the first row.
    for (const PlConstantRegister& c : draws()[i].vsConstants)
      if (c.index == mv) return c.value[3];
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(translationX(0), 10);
  EXPECT_FLOAT_EQ(translationX(1), 20);
  EXPECT_FLOAT_EQ(translationX(2), 10);

  // Draw flag bit 0: nothing, and 1.
  plDeviceRecordClear(device);
  EXPECT_EQ(qxDrawObjectMulti(f.object(), palettes, hidden, kQxPassAll, 1, 0, 3), 1);
  EXPECT_TRUE(draws().empty());
}

}  // namespace
