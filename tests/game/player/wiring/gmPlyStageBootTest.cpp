// A stage booted as the program boots it: the game start, the load wait and
// the stage start over the stage's files, with the stage clients the program
// installs and nothing set up by hand. The map's collision, its scroll bounds
// and the ring model come from the loaded files alone.
#include <string>
#include <vector>

#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {
namespace {

constexpr int kBootMapW = 40, kBootMapH = 24;
constexpr int kBootFloorBlock = 14;  // solid from y 896 down
constexpr float kBootFloorY = kBootFloorBlock * 64.0f;

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

class PlyStageBootTest : public PlyStageTest {
 protected:
  void SetUp() override {
    PlyStageTest::SetUp();
    // What the program installs at start-up.
    gmMapStageClientInstall();
    gmRingStageClientInstall();
    gmEvtStageClientInstall();
  }
  void TearDown() override {
    gmStageClientsReset();
    PlyStageTest::TearDown();
  }

  // Stage 0's files, its layout and collision archives a map of kBootMapW x kBootMapH
  // blocks with a floor from kBootFloorBlock down; the game started with the
  // players at (x, y) and run until the stage has started.
  void bootStage0(float x, float y) {
    collfix::Map m(kBootMapW, kBootMapH);
    const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
    for (int layer = 0; layer < 2; ++layer) m.fill(layer, 0, kBootFloorBlock, kBootMapW - 1, kBootMapH - 1, solid);
    // A player start where the players stand (this program has no gimmicks
    // to run it: the stage only needs one to be played).
    EvtLayerDesc objects{.w = uint16_t((kBootMapW + 3) / 4), .h = uint16_t((kBootMapH + 3) / 4)};
    const int32_t sx = int32_t(x), sy = int32_t(y) + 13;
    objects.blocks[uint32_t(sy / 256) * objects.w + uint32_t(sx / 256)].push_back(
        evtObjEntry(uint8_t(sx % 256), uint8_t(sy % 256), kGmEvtPlayerStartType, kGmEvtPlayerStartActive));
    collfix::LayoutDesc layout;
    layout.placement[1] = evtLayerWrite(objects);
    StageFixtureOptions o;
    for (const std::string& p : stageLoadPaths(0, 0, 1)) {
      if (endsWith(p, "_MAP.KYB")) o.files[p] = collfix::layoutArchive(m, layout);
      if (endsWith(p, "_ATTR.KYB")) o.files[p] = collfix::attrArchive(m);
    }
    ASSERT_EQ(o.files.size(), 2u);
    stageFixtureWrite(data.root, stageLoadPaths(0, 0, 1), o);
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmStageNo = 0;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = 1;
    gmStartValue[0] = 0;
    gmStartValue[1] = 1;
    gmPlyStartPosition = GM_VEC3{x, y, 0.0f};
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
  }
};

TEST_F(PlyStageBootTest, FirstLoadReadsTheMapAPlayerLandsOnItsFloor) {
  bootStage0(1200.0f, kBootFloorY - 200.0f);
  // The map's own size and bounds (8 blocks clear on every side below 28).
  EXPECT_TRUE(gmMapCollHasData());
  EXPECT_EQ(gmMapColl.width, kBootMapW);
  EXPECT_EQ(gmMapColl.height, kBootMapH);
  EXPECT_EQ(gmMapBounds().left, 512);
  EXPECT_EQ(gmMapBounds().top, 512);
  EXPECT_EQ(gmMapBounds().right, (kBootMapW - 8) * 64);
  EXPECT_EQ(gmMapBounds().bottom, (kBootMapH - 8) * 64);
  GM_PLY_WORK* p0 = gmPlyOfSlot(0);
  ASSERT_NE(p0, nullptr);
  revive(p0, 1200.0f, kBootFloorY - 200.0f);
  for (int i = 0; i < 120; ++i) flowFrame();
  // Dropped 200 units above the floor, the lead stands on it.
  EXPECT_TRUE(gmPlyOnGround(p0)) << p0->obj.pos.y;
  EXPECT_NEAR(p0->obj.pos.y, kBootFloorY, 32.0f);
  EXPECT_LT(p0->obj.pos.y, kBootFloorY + 1.0f);
  stageEnd();
}

TEST_F(PlyStageBootTest, RingModelIsBuiltFromTheStageFilesAndReleased) {
  bootStage0(1200.0f, kBootFloorY - 20.0f);
  EXPECT_TRUE(gmRingModel.flags & kGmModelBuilt);
  EXPECT_NE(gmRingModel.modelObj, nullptr);
  stageEnd();
  EXPECT_EQ(gmRingModel.modelObj, nullptr);  // released with the stage
}

}  // namespace
}  // namespace gmtest
