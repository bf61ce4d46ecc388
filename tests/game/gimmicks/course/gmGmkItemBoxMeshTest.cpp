// The item box's mesh selection: of the tagged materials a box draws its
// frame (tags 0 and 64), the mesh of its content and, while still fresh, the
// seal (tag 63); materials of other kinds are always drawn; no draw data
// draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "game/gimmicks/course/gmGmkItemBox.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

struct MeshCase {
  uint32_t entryFlags;
  uint32_t tag;
};

// Materials 0..8.
const MeshCase kMeshes[] = {
    {0x20000000, 0},   // frame
    {0x20000000, 64},  // frame
    {0x20000000, 63},  // seal of a fresh box
    {0x20000000, 3},   // invincibility
    {0x20000000, 5},   // extra life
    {0x20000000, 99},  // unknown tag
    {0x10000000, 5},   // no eighth word: tag 0
    {0x0, 0},          // plain, no eighth word
    {0x40000000, 7},   // another kind: always drawn
};

class ItemBoxMeshTest : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxMaterialResetCache();
    qxSetMaterialCallback(nullptr);
    RecordObjectDesc d;
    d.nodes = {{.matrix = 0}};
    for (const MeshCase& m : kMeshes) d.materials.push_back({.entryFlags = m.entryFlags, .userProfile = m.tag});
    d.vertexLists = {{}};
    d.primLists = {{}};
    d.subobjects = {{.passBits = 0x201}};
    block = std::make_unique<ModelRecordBlock>(d);
  }
  void TearDown() override {
    block.reset();
    QxDeviceTest::TearDown();
  }
  // Which materials the callback lets through for one frame's data.
  std::vector<int> drawn(const void* data) {
    std::vector<int> out;
    const QX_OBJECT* o = block->object();
    for (int i = 0; i < int(std::size(kMeshes)); ++i) {
      QX_DRAW_CONTEXT c{};
      c.object = o;
      c.material = i;
      c.prevMaterial = i;
      c.materialEntry = o->materials.get() + i;
      if (gmGmkItemBoxMaterialCb(&c, const_cast<void*>(data))) out.push_back(i);
    }
    return out;
  }
  std::unique_ptr<ModelRecordBlock> block;
};

TEST_F(ItemBoxMeshTest, ATaggedMeshIsDrawnForTheFrameItsContentAndTheSealOfAFreshBox) {
  struct Data {
    int32_t content;
    uint32_t fresh;
  };
  const Data freshInvincible{3, 1};
  const Data openedInvincible{3, 0};
  const Data freshLife{5, 1};
  EXPECT_EQ(drawn(&freshInvincible), (std::vector<int>{0, 1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(drawn(&openedInvincible), (std::vector<int>{0, 1, 3, 6, 7, 8}));
  EXPECT_EQ(drawn(&freshLife), (std::vector<int>{0, 1, 2, 4, 6, 7, 8}));
  EXPECT_TRUE(drawn(nullptr).empty());
}

}  // namespace
