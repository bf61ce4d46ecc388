// Vertex format words, their declarations and offsets, DEC3N vectors and the
// declaration cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/qxVertexFormat.h"
#include "platform/plDebug.h"
#include "tests/graphics/qxTestDevice.h"

namespace {

class QxVertexFormat : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxVertexDeclInvalidate();
  }
  void TearDown() override {
    plDeviceSetVertexDecl(device, nullptr);
    for (PlVertexDecl* d : held) qxVertexDeclRelease(d);
    EXPECT_EQ(qxVertexDeclCacheCount(), 0u);
    qxVertexDeclInvalidate();
    QxDeviceTest::TearDown();
  }
  // A cached declaration the fixture gives back at the end.
  PlVertexDecl* get(uint32_t format, int skinning) {
    PlVertexDecl* d = qxVertexDeclGet(format, skinning);
    if (d) held.push_back(d);
    return d;
  }
  std::vector<PlVertexDecl*> held;
};

// "usage.index:type@offset" words; usages 0 position, 1 weights, 2 indices,
// 3 normal, 5 texcoord, 6 tangent, 7 binormal, 10 colour; types 1 float2,
// 2 float3, 4 colour, 5 ubyte4, 14 DEC3N, 15 float16x2.
std::string describeElements(const PlVertexElement* e, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) {
    if (!s.empty()) s += ' ';
    s += std::to_string(e[i].usage) + "." + std::to_string(e[i].usageIndex) + ":" + std::to_string(e[i].type) +
         "@" + std::to_string(e[i].offset);
  }
  return s;
}

uint32_t packDec3N(int x, int y, int z) {
  return (uint32_t(x) & 0x3FF) | ((uint32_t(y) & 0x3FF) << 10) | ((uint32_t(z) & 0x3FF) << 20);
}

}  // namespace

TEST(QxVertexFormatWords, ElementsAndOffsets) {
  struct Case {
    uint32_t format;
    int skinning;
    const char* elements;
    uint32_t normal, tangent, size;  // the offset functions
  };
  const Case cases[] = {
      {0x1 | 0x2 | 0x8 | 0x10000, 0, "0.0:2@0 3.0:2@12 10.0:4@24 5.0:1@28", 12, 36, 36},
      // Skinned with DEC3N weights and indices; without skinning they go.
      {0x1 | 0x7000 | 0x800 | 0x400 | 0x2, 1, "0.0:2@0 1.0:14@12 2.0:5@16 3.0:2@20", 20, 32, 32},
      {0x1 | 0x7000 | 0x800 | 0x400 | 0x2, 0, "0.0:2@0 3.0:2@12", 20, 32, 32},
      {0x1 | 0x7000, 1, "0.0:2@0 1.0:2@12", 24, 24, 24},
      // Texture-coordinate type 1 or 2, or a count outside 1-4: none.
      {0x1 | 0x20000 | 0x100000, 0, "0.0:2@0", 12, 12, 12},
      {0x1 | 0x20000 | 0x200000, 0, "0.0:2@0", 12, 12, 12},
      {0x1 | 0x50000, 0, "0.0:2@0", 12, 12, 12},
      {0x1 | 0x30000 | 0x300000, 0, "0.0:2@0 5.0:15@12 5.1:15@16 5.2:15@20", 12, 24, 24},
      {0x1 | 0x8 | 0x10, 0, "0.0:2@0 10.0:4@12 10.1:4@16", 12, 20, 20},
      // DEC3N normal, tangent and binormal; the size stops at the binormal.
      {0x1 | 0x4 | 0x80 | 0x200, 0, "0.0:2@0 3.0:14@12 6.0:14@16 7.0:14@20", 12, 16, 20},
      // float3 wins over DEC3N; without bit 0x1 the offsets leave out the
      // position the declaration still has.
      {0x2 | 0x4 | 0x40 | 0x80 | 0x100 | 0x200, 0, "0.0:2@0 3.0:2@12 6.0:2@24 7.0:2@36", 0, 12, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << " skinning " << c.skinning);
    PlVertexElement e[kQxDeclElementRoom];
    std::memset(e, 0xCD, sizeof e);
    const uint32_t n = qxVertexDeclBuildElements(e, c.format, c.skinning);
    EXPECT_EQ(describeElements(e, n), c.elements);
    EXPECT_EQ(e[n].stream, 0xFF);  // end marker
    EXPECT_EQ(e[n].type, PL_DECLTYPE_UNUSED);
    EXPECT_EQ(qxVertexFormatNormalOffset(c.format), c.normal);
    EXPECT_EQ(qxVertexFormatTangentOffset(c.format), c.tangent);
    EXPECT_EQ(qxVertexFormatSize(c.format), c.size);
  }
  // Every element the word can give still leaves room for the end marker.
  PlVertexElement e[kQxDeclElementRoom];
  EXPECT_EQ(qxVertexDeclBuildElements(e, 0x1 | 0x7000 | 0x400 | 0x2 | 0x8 | 0x10 | 0x40000 | 0x40 | 0x100, 1), 12u);
}

TEST(QxVertexFormatWords, Dec3NUnpack) {
  struct Case {
    int x, y, z;
    float ex, ey, ez;
  };
  const Case cases[] = {
      {511, -511, 0, 1.0f, -1.0f, 0.0f},
      {-512, 1, 255, -512.0f / 511.0f, 1.0f / 511.0f, 255.0f / 511.0f},
  };
  for (const Case& c : cases) {
    QX_VECTOR v{};
    // Bits 30-31 are not part of any component.
    qxUnpackDec3N(packDec3N(c.x, c.y, c.z) | 0xC0000000u, &v);
    EXPECT_EQ(v.x, c.ex);
    EXPECT_EQ(v.y, c.ey);
    EXPECT_EQ(v.z, c.ez);
  }
}

// A DEC3N normal through a cached declaration reaches the device as
// qxUnpackDec3N reads it.
TEST_F(QxVertexFormat, Dec3NNormalInTheDrawLog) {
  PlVertexDecl* decl = get(0x1 | 0x4 | 0x8, 0);
  ASSERT_NE(decl, nullptr);
  struct Vertex {
    float x, y, z;
    uint32_t normal, color;
  };
  const uint32_t packed = packDec3N(-256, 511, 100);
  const Vertex tri[3] = {{0, 0, 0, packed, 0xFF102030}, {1, 0, 0, packed, 0}, {0, 1, 0, packed, 0}};
  qxSetVertexDecl(decl);
  plDeviceDrawPrimitiveUP(device, PL_PT_TRIANGLELIST, 1, tri, sizeof(Vertex));
  ASSERT_EQ(plDeviceRecord(device).draws.size(), 1u);
  const PlDecodedVertex& v = plDeviceRecord(device).draws[0].vertices[0];
  QX_VECTOR n{};
  qxUnpackDec3N(packed, &n);
  EXPECT_EQ(v.normal[0], n.x);
  EXPECT_EQ(v.normal[1], n.y);
  EXPECT_EQ(v.normal[2], n.z);
  EXPECT_EQ(v.color, 0xFF102030u);
}

TEST_F(QxVertexFormat, CacheSharesByKeyAndCountsReferences) {
  PlVertexDecl* a = get(0x1 | 0x2 | 0x8 | 0x10000, 0);
  PlVertexDecl* a2 = get(0x1 | 0x2 | 0x8 | 0x10000, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(qxVertexDeclCacheCount(), 1u);
  EXPECT_EQ(plResourceRefCount(a), 2u);
  // Without skinning bits 10-15 are not part of the key; with it they are.
  PlVertexDecl* plain = get(0x1 | 0x7000 | 0x800 | 0x2, 0);
  EXPECT_EQ(plain, get(0x1 | 0x2, 0));
  PlVertexDecl* skinned = get(0x1 | 0x7000 | 0x800 | 0x2, 1);
  EXPECT_NE(skinned, plain);
  EXPECT_EQ(qxVertexDeclCacheCount(), 3u);

  // One release keeps the entry; the last one removes it and the last entry
  // takes its place, still found by its key.
  held.clear();
  EXPECT_EQ(qxVertexDeclRelease(a), 1u);
  EXPECT_EQ(qxVertexDeclCacheCount(), 3u);
  EXPECT_EQ(qxVertexDeclRelease(a2), 0u);
  EXPECT_EQ(qxVertexDeclCacheCount(), 2u);
  EXPECT_EQ(get(0x1 | 0x7000 | 0x800 | 0x2, 1), skinned);
  EXPECT_EQ(qxVertexDeclCacheCount(), 2u);
  held.insert(held.end(), {plain, plain, skinned});
  EXPECT_EQ(qxVertexDeclRelease(nullptr), 0u);
}

TEST_F(QxVertexFormat, Key513IsRefused) {
  // Bits 22-31 give no element but are part of the key.
  for (uint32_t i = 0; i < kQxDeclCacheSize; ++i) ASSERT_NE(get(0x1 | (i << 22), 0), nullptr) << i;
  EXPECT_EQ(qxVertexDeclCacheCount(), 512u);
  plDebugCaptureBegin();
  EXPECT_EQ(qxVertexDeclGet(0x3, 0), nullptr);
  const std::string said = plDebugCaptureEnd();
  EXPECT_NE(said.find("cache is full"), std::string::npos) << said;
  EXPECT_EQ(qxVertexDeclCacheCount(), 512u);
  // A key already there is still served, and a freed entry makes room.
  PlVertexDecl* again = qxVertexDeclGet(0x1, 0);
  EXPECT_EQ(again, held[0]);
  qxVertexDeclRelease(again);
  qxVertexDeclRelease(held.back());
  held.pop_back();
  EXPECT_EQ(qxVertexDeclCacheCount(), 511u);
  EXPECT_NE(get(0x3, 0), nullptr);
}

TEST_F(QxVertexFormat, CurrentDeclarationFilter) {
  PlVertexDecl* a = get(0x1, 0);
  PlVertexDecl* b = get(0x1 | 0x8, 0);
  qxSetVertexDecl(a);
  EXPECT_EQ(mirror().vertexDecl, plResourceHandle(a));
  // Someone sets the device directly: the filter still thinks a is current.
  plDeviceSetVertexDecl(device, b);
  qxSetVertexDecl(a);
  EXPECT_EQ(mirror().vertexDecl, plResourceHandle(b));
  qxVertexDeclInvalidate();
  qxSetVertexDecl(a);
  EXPECT_EQ(mirror().vertexDecl, plResourceHandle(a));
}
