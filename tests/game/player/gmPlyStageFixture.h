// The real stage start on the synthetic stage (stage 4, lead and offline
// partner) for the player's stage runs: the player's game hooks without the
// start lock, the map collision services, the pads at rest, and the start
// and the end of a run.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyPad.h"
#include "framework/kyRand.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "platform/plDeviceRecord.h"
#include "platform/plInput.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/support/worlds/plyDigest.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {

class PlyStageTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // Stage runs draw thousands of primitives a frame and few of their tests
    // read them: the device validates every draw but keeps no record of it
    // unless a test switches recording back on.
    plHeadlessSetRecording(device, false);
    GM_GAME_HOOKS h = flowGameHooks();
    gmPlyGameHooksFill(&h);
    h.plyStateSet = [](GM_OBJ_WORK*, uint32_t) {};  // the start lock stays off: the test steers
    gmGameHooksSet(h);
    plInputHeadlessReset();
    gsMainPadIndex = 0;
    savedServices = gmObjServices();
    gmMapCollServicesInstall();
  }
  void TearDown() override {
    gmObjServicesSet(savedServices);
    plInputHeadlessReset();
    // The pad records at rest: later tests make players that read pad 0.
    for (KY_PAD& pad : kyPads) pad = KY_PAD{};
    FlowTest::TearDown();
  }

  // Seeds, an empty collision record, the stage's files and the game start,
  // run until the stage has started with the players at (x, y).
  void stageStart(float x, float y) {
    kyPadInit(kyPads, kKyPadCount);
    kySrand(1);
    gmRand2Seed = 0;  // the game start leaves the second sequence where it stood
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));  // the game start seeds the game generator from it
    gmStageNo = 4;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = 1;
    gmStartValue[0] = 0;
    gmStartValue[1] = 1;
    gmPlyStartPosition = GM_VEC3{x, y, 0.0f};
    writeStage(4, 0, 1);
    gmGameStart();
    EXPECT_TRUE(runUntilStarted());
  }
  // Solid blocks from floorY down under the whole map (40 x 20 blocks), in
  // both collision layers (whichever the players read), and a wall column
  // at block wallBlock from the top to the floor when it is 0 or more; the
  // bounds keep 8 blocks clear on every side (x 512..2048, y 512..768). The
  // stage's own map archives are put back once the floor is read.
  static void floorAt(int floorY, int wallBlock = -1) {
    collfix::Map m(40, 20);
    const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
    for (int layer = 0; layer < 2; ++layer) {
      m.fill(layer, 0, floorY / 64, 39, 19, solid);
      if (wallBlock >= 0) m.fill(layer, wallBlock, 0, wallBlock, floorY / 64, solid);
    }
    mapLoad(m);
  }
  // The map's collision blocks in place of the stage's own (40 x 20 blocks
  // keep the stage's bounds).
  static void mapLoad(const collfix::Map& m) {
    RegionBytes layout(collfix::layoutArchive(m, {}));
    RegionBytes attrs(collfix::attrArchive(m));
    EXPECT_EQ(kyArchiveRelocate(layout.as<KY_ARCHIVE>(), layout.size()), 1);
    EXPECT_EQ(kyArchiveRelocate(attrs.as<KY_ARCHIVE>(), attrs.size()), 1);
    const GM_LOADED_BLOCK kept[2] = {gmStageArchives().map[0], gmStageArchives().map[3]};
    gmStageArchives().map[0] = {layout.data(), layout.size()};
    gmStageArchives().map[3] = {attrs.data(), attrs.size()};
    gmMapSetupInfo();
    gmStageArchives().map[0] = kept[0];
    gmStageArchives().map[3] = kept[1];
    gmMapCollAttach();
    EXPECT_TRUE(gmMapCollHasData());
  }
  // Pad 0 as given, then one frame.
  static void padFrame(const PlPadState& pad) {
    plInputHeadlessSetPad(0, &pad);
    kyPadUpdate(kyPads, kKyPadCount);
    flowFrame();
  }
  // One frame with pad 0 holding `buttons`, its digest chained onto the
  // previous one and appended.
  static void digestFrame(std::vector<uint64_t>& digests, GM_PLY_WORK* p0, GM_PLY_WORK* p1,
                          uint16_t buttons = 0) {
    PlPadState pad{};
    pad.buttons = buttons;
    padFrame(pad);
    digests.push_back(plytest::plyFrameDigest(digests.empty() ? 0 : digests.back(), p0, p1));
  }
  // The lead and the partner of the started stage; false, with a failure,
  // when either is missing.
  static bool bothPlayers(GM_PLY_WORK*& p0, GM_PLY_WORK*& p1) {
    p0 = gmPlyOfSlot(0);
    p1 = gmPlyOfSlot(1);
    EXPECT_NE(p0, nullptr);
    EXPECT_NE(p1, nullptr);
    return p0 && p1;
  }
  // A dead player put back into play at a point, falling (state 16).
  static void revive(GM_PLY_WORK* p, float x, float y) {
    p->status &= ~kGmPlyStCarried;
    p->obj.flags &= ~kGmObjDefeated;
    p->obj.dispFlags &= ~kGmDispHidden;
    p->mode &= ~0x10000000u;
    p->obj.pos.x = x;
    p->obj.pos.y = y;
    p->obj.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    gmPlyFullReset(p);
    gmPlyChangeState(p, 16);
  }
  // The map's end, the collision record emptied and the stage abandoned.
  void stageEnd() {
    gmMapMainEnd();
    flowFrame();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    stageAbandon();
  }

  GM_OBJ_SERVICES savedServices{};
};

}  // namespace gmtest
