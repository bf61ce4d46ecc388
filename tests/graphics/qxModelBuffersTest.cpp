// Model device buffers: the prepared copy, preparation in place, the
// preparation flags, shared declarations, release, and the declarations of
// stream lists.
#include <gtest/gtest.h>

#include "graphics/qxModelBuffers.h"
#include "graphics/qxPrim.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plRegion.h"
#include "qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

using QxModelBuffers = QxDeviceTest;

// List 0 rigid (position, normal), list 1 skinned with the same stride, list
// 2 rigid with list 0's format; two materials.
RecordObjectDesc buffersModel() {
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0}};
  d.materials = {{}, {}};
  // Three vertices of 24 bytes make the 72 that the copy test expects in the vertex buffer. This
  // is the only list given explicit vertex values, so reads of vertex contents go to list 0.
  d.vertexLists = {{.format = 0x3, .stride = 24, .count = 3, .data = recordPositions({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 24)},
                   {.format = 0x7403, .stride = 40, .count = 3, .bones = {0, 1}},
                   {.format = 0x3, .stride = 24, .count = 3}};
  d.primLists = {{.strips = {3}, .indices = {0, 1, 2}}};
  // The mesh draws with material 1 and vertex list 2, so its references are not all zero. The
  // second value, 8, is what the copy test reads back.
  d.subobjects = {{.meshes = {{.node = 0, .material = 1, .vertexList = 2}}, .values = {7, 8}}};
  return d;
}

TEST_F(QxModelBuffers, CopyRedirectsEverySlotAndMakesTheDeviceObjects) {
  ModelRecordBlock m(buffersModel());
  // Material 1 shares material 0's colour block.
  m.object()->materials.get()[1].header->colors = m.object()->materials.get()[0].header->colors;
  const uint32_t size = qxObjectPrepareSize(m.object(), 0);
  // A null destination returns the same byte count as qxObjectPrepareSize, so either call can size
  // the allocation.
  EXPECT_EQ(qxObjectPrepare(nullptr, m.object(), 0), size);
  auto* dst = static_cast<uint8_t*>(plRegionAlloc(size, 64));
  ASSERT_EQ(qxObjectPrepare(dst, m.object(), 0), size);
  auto* copy = reinterpret_cast<QX_OBJECT*>(dst);
  // Every slot of the copy points into the copy.
  ASSERT_EQ(qxObjectValidate(copy, dst, size, nullptr), 0);
  // Two references to one block must stay one block in the copy, so the positions match. The logic
  // blocks were separate in the source and must not be merged.
  EXPECT_EQ(copy->materials.get()[1].header->colors.pos, copy->materials.get()[0].header->colors.pos);
  EXPECT_NE(copy->materials.get()[0].header->logic.pos, copy->materials.get()[1].header->logic.pos);
  // This checks the absolute address, so it depends on the alignment of dst as well as on where
  // the nodes sit inside the copy.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->nodes.get()) % 16, 0u);
  EXPECT_EQ(copy->subobjects.get()[0].values.get()[1], 8u);

  const QX_VERTEX_LIST* rigid = copy->vertexLists.get()[0].plain();
  const QX_VERTEX_LIST* skinned = copy->vertexLists.get()[1].plain();
  const QX_VERTEX_LIST* rigid2 = copy->vertexLists.get()[2].plain();
  EXPECT_NE(rigid->vertexBuffer, 0u);
  EXPECT_NE(skinned->vertexBuffer, 0u);
  // Equality, not a mask test: any further flag on the list would fail here too.
  EXPECT_EQ(rigid->listFlags, kQxListOwned | kQxListOwnedLow);
  EXPECT_EQ(skinned->paletteIndices.get()[1], 1);
  // The vertex buffer holds the vertices.
  size_t bytes = 0;
  const uint8_t* vb = plResourceBytes(plResourceFromHandle(rigid->vertexBuffer), 0, 0, &bytes);
  ASSERT_EQ(bytes, 72u);
  float z;
  // Offset 24 + 8 skips one whole vertex, then x and y of the next. That is the z of {4, 5, 6},
  // hence 6.
  std::memcpy(&z, vb + 24 + 8, 4);
  EXPECT_FLOAT_EQ(z, 6);
  // One declaration for the two lists of one format, with two references;
  // the skinned one has its own with the weights and indices.
  EXPECT_EQ(rigid->vertexDecl, rigid2->vertexDecl);
  EXPECT_NE(skinned->vertexDecl, rigid->vertexDecl);
  const QX_PRIM_LIST_ENTRY& pe = copy->primLists.get()[0];
  // Comparing the masked value with the whole constant requires each of its bits to be set, not
  // just one.
  EXPECT_EQ(pe.flags & kQxPrimListBuffered, kQxPrimListBuffered);
  EXPECT_NE(pe.list->indexBuffer, 0u);

  // Counted just before the release so that the check is relative. Three lists let go of their
  // declarations but only two distinct ones exist, so the count drops by 2.
  const uint32_t decls = qxVertexDeclCacheCount();
  // Only the device objects go here. The memory at dst stays allocated until plRegionFree, which
  // is why rigid and pe can still be read below.
  qxObjectReleaseBuffers(copy);
  EXPECT_EQ(qxVertexDeclCacheCount(), decls - 2);
  EXPECT_EQ(qxVertexListGetDecl(rigid), nullptr);
  // The OR of the three fields is zero only if each of them is zero.
  EXPECT_EQ(rigid->vertexBuffer | rigid->vertexDecl | rigid->listFlags, 0u);
  EXPECT_EQ(pe.list->indexBuffer, 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER), 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_INDEXBUFFER), 0u);
  plRegionFree(dst);
}

TEST_F(QxModelBuffers, PreparationFlags) {
  ModelRecordBlock m(buffersModel());
  // rigidData says whether list 0 of the copy still has its vertex data. skinnedBytes is the size
  // of list 1's buffer, and is not compared when skinnedBuffer is false.
  struct Case {
    const char* name;
    uint32_t flags;
    bool rigidData;
    bool skinnedBuffer;
    uint32_t skinnedBytes;
  };
  // Full skinned vertices take 3 * 40 = 120 bytes. With QX_PREPARE_SKIN_WRITTEN the buffer holds
  // 84, which is 28 bytes for each of the 3 vertices.
  const Case cases[] = {
      {"none", 0, true, true, 120},
      {"no skinned buffers", QX_PREPARE_NO_SKIN_BUFFERS, true, false, 0},
      {"no rigid copy", QX_PREPARE_NO_RIGID_COPY, false, true, 120},
      {"skinned vertices written later", QX_PREPARE_SKIN_WRITTEN, true, true, 84},
  };
  for (const Case& c : cases) {
    const uint32_t size = qxObjectPrepareSize(m.object(), c.flags);
    auto* dst = static_cast<uint8_t*>(plRegionAlloc(size, 64));
    ASSERT_EQ(qxObjectPrepare(dst, m.object(), c.flags), size) << c.name;
    auto* copy = reinterpret_cast<QX_OBJECT*>(dst);
    const QX_VERTEX_LIST* rigid = copy->vertexLists.get()[0].plain();
    const QX_VERTEX_LIST* skinned = copy->vertexLists.get()[1].plain();
    EXPECT_EQ(bool(rigid->data), c.rigidData) << c.name;
    // The rigid buffer is expected in each case, even where the copy has no vertex data of its
    // own.
    EXPECT_NE(rigid->vertexBuffer, 0u) << c.name;
    EXPECT_TRUE(skinned->data) << c.name;
    EXPECT_EQ(skinned->vertexBuffer != 0, c.skinnedBuffer) << c.name;
    if (c.skinnedBuffer) {
      size_t bytes = 0;
      plResourceBytes(plResourceFromHandle(skinned->vertexBuffer), 0, 0, &bytes);
      EXPECT_EQ(bytes, c.skinnedBytes) << c.name;
      PlVertexElement e[kQxDeclElementRoom];
      // Set afresh for each case, because the call overwrites it with the number of elements, the
      // end marker included.
      uint32_t n = kQxDeclElementRoom;
      plVertexDeclGetElements(qxVertexListGetDecl(skinned), e, &n);
      // With skinning: position, weights, indices, normal, end.
      EXPECT_EQ(n, c.flags & QX_PREPARE_SKIN_WRITTEN ? 3u : 5u) << c.name;
    }
    // The release reads the handles out of the copy, so it has to come before the copy's memory is
    // freed.
    qxObjectReleaseBuffers(copy);
    plRegionFree(dst);
  }
  // In place: the device objects on the records themselves.
  EXPECT_EQ(qxObjectPrepare(m.object(), m.object(), 0), 0u);
  const uint32_t buffers = plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER);
  // One buffer for each of the three vertex lists. The count is absolute, so it also fails if a
  // case above left a buffer behind.
  EXPECT_EQ(buffers, 3u);
  // A second preparation in place keeps the first buffers.
  EXPECT_EQ(qxObjectPrepare(m.object(), m.object(), 0), 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER), buffers);
  EXPECT_NE(m.object()->vertexLists.get()[0].plain()->vertexBuffer, 0u);
  EXPECT_NE(m.object()->primLists.get()[0].list->indexBuffer, 0u);
  qxObjectReleaseBuffers(m.object());
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER), 0u);
}

// No device fixture is needed, since only an index is computed from the stream kinds.
TEST(QxStreamDecl, KindsSelectTheBuiltInDeclaration) {
  struct Case {
    uint32_t kinds[4];
    int decl;
  };
  // The stream a bit sits in matters as well as the bit: beside kinds 1 and 8, 0x40 in stream 2
  // gives QX_DECL_P_C_UV2, but in stream 3 it gives QX_DECL_P_C_UV.
  const Case cases[] = {
      {{1, 0, 0, 0}, QX_DECL_P},
      {{0x401, 2, 0, 0}, QX_DECL_P_N},
      {{3, 0x20, 0, 0}, QX_DECL_P_N_UV},
      {{0x1003, 0x60, 0, 0}, QX_DECL_P_N_UV2},
      {{1, 8, 0x40, 0}, QX_DECL_P_C_UV2},
      {{1, 8, 0, 0x40}, QX_DECL_P_C_UV},
      {{1, 0x20, 0, 0x20}, QX_DECL_P_UV2},
      {{1, 0, 0, 0x60}, QX_DECL_P_UV2},
  };
  for (const Case& c : cases) {
    // Zeroed first, so the kinds are the only fields that differ between cases.
    QX_STREAM_LIST s{};
    for (int i = 0; i < 4; ++i) s.stream[i].kind = c.kinds[i];
    EXPECT_EQ(qxStreamListDeclIndex(&s), c.decl) << c.kinds[0] << " " << c.kinds[1] << " " << c.kinds[2] << " "
                                                 << c.kinds[3];
  }
}

}  // namespace
