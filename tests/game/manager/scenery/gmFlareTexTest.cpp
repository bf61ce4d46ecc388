// The glow-sprite texture list on the headless device: no sprite before the
// list's textures are made, sprites after, and the list let go again.
#include <gtest/gtest.h>

#include "framework/kyArchive.h"
#include "game/manager/scenery/gmFlare.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace gmtest {
namespace {

class FlareTexTest : public StageDeviceTest {};

TEST_F(FlareTexTest, SpritesWaitForTheListAndTheListIsLetGo) {
  const std::vector<uint8_t> bytes =
      kybWrite({.members = {{.name = "GLOW.TXB", .data = txbWrite({.textures = {{.name = "GLOW.DDS"}}})},
                            {.name = "GLOW.DDS", .data = ddsWrite({})}}});
  blocks.push_back(std::make_unique<RegionBytes>(bytes));
  auto* archive = blocks.back()->as<KY_ARCHIVE>();
  ASSERT_GE(kyArchiveRelocateAll(archive, uint32_t(bytes.size())), 0);
  const GM_VEC3 p{100, -50, 10};
  EXPECT_EQ(gmFlareTexturesFreed(), 1);  // nothing to free
  gmFlareTexturesLoad(archive);
  EXPECT_EQ(gmFlareDraw(14, p, 2, 1, 1, 255), 0);  // not made yet
  EXPECT_EQ(gmFlareTexturesFreed(), 0);            // a list is held
  ASSERT_TRUE(until([&] { return gmFlareDraw(14, p, 2, 1, 1, 255) == 1; }));
  EXPECT_NE(gmFlareTexList, nullptr);
  EXPECT_EQ(gmFlareDraw(13, p, 2, 1, 1, 255), 0);  // kinds below 14 draw nothing
  gmFlareTexturesFree();
  EXPECT_EQ(gmFlareTexList, nullptr);
  EXPECT_EQ(gmFlareDraw(14, p, 2, 1, 1, 255), 0);
  ASSERT_TRUE(until([] { return gmFlareTexturesFreed() == 1; }));
  expectNothingLeft();
}

}  // namespace
}  // namespace gmtest
