// The fake blur's distortion map: loaded from the archive in resource slot
// 2283 through the stage client, handed to the post effects' update task,
// and released with nothing left on the device; no archive or a broken one
// loads nothing.
#include <gtest/gtest.h>

#include "framework/kyTexList.h"
#include "game/manager/effects/gmPfx.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "graphics/qxTexture.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace gmtest {
namespace {

class PfxTextureTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    gmStageClientSet(kGmClientPostFx, gmPfxTextureStageClient());
  }
  void TearDown() override {
    for (int i = 0; i < 8 && !gmPfxTextureRelease(); ++i) frame();
    EXPECT_EQ(gmPfxTextureRelease(), 1);
    gmStageClientsReset();
    StageDeviceTest::TearDown();
  }
};

TEST_F(PfxTextureTest, TheMapLoadsThroughTheStageClientAndReleasesEveryTexture) {
  const uint32_t textures = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  place(kGmResSlotFakeBlur, stageDistortArchive());
  gmStageClientStart(kGmClientPostFx);
  EXPECT_EQ(gmPfxTexture(), nullptr);  // still loading
  ASSERT_GT(framesUntil([] { return gmStageClientReady(kGmClientPostFx) != 0; }), 0);
  QX_TEXLIST* map = gmPfxTexture();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->count, 1);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), textures + 1);
  gmPfxTextureLoad();  // once loaded, nothing more
  EXPECT_EQ(gmPfxTexture(), map);

  gmStageClientRelease(kGmClientPostFx);
  EXPECT_EQ(gmPfxTexture(), nullptr);
  ASSERT_GT(framesUntil([] { return gmStageClientReleased(kGmClientPostFx) != 0; }), 0);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), textures);
}

TEST_F(PfxTextureTest, NoArchiveOrABrokenOneLoadsNothing) {
  gmPfxTextureLoad();
  EXPECT_EQ(gmPfxTextureIsLoaded(), 1);
  EXPECT_EQ(gmPfxTexture(), nullptr);
  EXPECT_EQ(gmPfxTextureRelease(), 1);
  // An archive whose entry table lies outside it, and one whose bundle is cut
  // short.
  const std::vector<uint8_t> broken[] = {
      kybWrite({.members = {{.name = "X", .data = {1, 2, 3, 4}}}, .entryOffset = 0x100000}),
      kybWrite({.members = {{.name = "FAKE_BLUR.TXB", .data = {'#', 'T', 'X', 'B'}}}}),
  };
  for (const std::vector<uint8_t>& bytes : broken) {
    GM_RES_SLOT* slot = gmResSlot(kGmResSlotFakeBlur);
    *slot = GM_RES_SLOT{};
    place(kGmResSlotFakeBlur, bytes);
    gmPfxTextureLoad();
    frame();
    EXPECT_EQ(gmPfxTexture(), nullptr);
    EXPECT_EQ(gmPfxTextureRelease(), 1);
  }
  *gmResSlot(kGmResSlotFakeBlur) = GM_RES_SLOT{};
}

TEST_F(PfxTextureTest, TheUpdateTaskHandsTheLoadedMapToTheManager) {
  kyShaderRequestsInstall();
  place(kGmResSlotFakeBlur, stageDistortArchive());
  gmPfxTextureLoad();
  ASSERT_GT(framesUntil([] { return gmPfxTexture() != nullptr; }), 0);
  GM_PFX_MANAGER* m = gmPfxManagerCreate();
  ASSERT_NE(m, nullptr);
  gmPfxUpdateTaskCreate();
  frame();
  EXPECT_EQ(m->distortMap, gmPfxTexture());
  // Released with the stage: the manager forgets it at once.
  EXPECT_EQ(gmPfxTextureRelease(), 0);
  EXPECT_EQ(m->distortMap, nullptr);
  gmPfxUpdateTaskEnd();
  frame();
  gmPfxManagerDestroy();
}

}  // namespace
}  // namespace gmtest
