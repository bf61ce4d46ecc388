// The real stage start on the synthetic stage makes the lead and the partner,
// who run 600 frames of scripted pad input and take three hits (with rings,
// with a barrier, without rings). Two runs give the same digest.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <vector>

#include "framework/kyPad.h"
#include "framework/kyRand.h"
#include "game/objects/gmHitBox.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "platform/plInput.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "framework/kyArchive.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmStageLoad.h"
#include "tests/support/worlds/gmTestAttacker.h"
#include "tests/support/worlds/plyDigest.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {
namespace {

constexpr int kFloorY = 704;

struct RunResult {
  uint64_t digest = 0;
  int32_t states[3] = {};  // state after each hit
  int32_t ringsAfterFirst = -1;
  uint16_t heldSeen = 0;
  float startGap = 0.0f;
  float settledY = 0.0f;
  bool onGround = false;
  std::vector<std::array<float, 4>> trace;  // positions of both, to report a split
  float yAt550 = 0.0f;  // on the floor after the last jump
  float startX = 0.0f, minX = 0.0f, maxX = 0.0f;  // how far the lead ran either way
};

class PlyStageRunTest : public PlyStageTest {
 protected:
  RunResult run() {
    RunResult r;
    stageStart(1200.0f, float(kFloorY - 14));  // standing on the floor
    floorAt(kFloorY);  // the players stand, run and jump on it
    GM_PLY_WORK* p0 = gmPlyOfSlot(0);
    GM_PLY_WORK* p1 = gmPlyOfSlot(1);
    EXPECT_NE(p0, nullptr);
    EXPECT_NE(p1, nullptr);
    if (!p0 || !p1) return r;
    r.startGap = p0->obj.pos.x - p1->obj.pos.x;
    r.startX = r.minX = r.maxX = p0->obj.pos.x;
    EXPECT_EQ(p0->obj.kind, 1);
    EXPECT_EQ(p1->mode & kGmPlyMdComputer, kGmPlyMdComputer);  // offline partner
    TestAttacker* atk = testAttackerCreate();
    EXPECT_NE(atk, nullptr);
    if (!atk) return r;
    const int hitFrames[3] = {200, 350, 500};
    for (int f = 0; f < 600; ++f) {
      PlPadState pad{};
      if ((f / 40) % 3 == 1) pad.buttons = 0x8;  // right
      if ((f / 40) % 3 == 2) pad.leftX = -30000;
      if (f % 90 == 10 && f < 500) pad.buttons |= 0x1000;  // each jump is down again 68 frames later
      for (int k = 0; k < 3; ++k) {
        if (f != hitFrames[k]) continue;
        gmRingCount = k == 2 ? 0 : 7;
        if (k == 1) p0->status |= kGmPlyStBarrier;
        p0->hurtTimer = 0.0f;
        p0->box[kGmPlyBoxBody].resistance = 1;
        atk->obj.pos = p0->obj.pos;
        atk->armed = 1;
      }
      padFrame(pad);
      r.heldSeen |= p0->held;
      for (int k = 0; k < 3; ++k) {
        if (f == hitFrames[k] + 2) {
          r.states[k] = p0->state;
          if (k == 0) r.ringsAfterFirst = gmRingCount;
          // The death is real: the lead comes back where it was hit.
          if (k == 2) revive(p0, atk->obj.pos.x, atk->obj.pos.y - 16.0f);
          else p0->state = 0;
        }
      }
      r.digest = plytest::plyFrameDigest(r.digest, p0, p1);
      r.trace.push_back({p0->obj.pos.x, p0->obj.pos.y, p1->obj.pos.x, p1->obj.pos.y});
      r.minX = std::min(r.minX, p0->obj.pos.x);
      r.maxX = std::max(r.maxX, p0->obj.pos.x);
      if (f == 550) r.yAt550 = p0->obj.pos.y;
    }
    const PlPadState idle{};  // later tests of this program read pad 0 as well
    plInputHeadlessSetPad(0, &idle);
    kyPadUpdate(kyPads, kKyPadCount);
    r.settledY = p0->obj.pos.y;
    r.onGround = gmPlyOnGround(p0) && gmPlyOnGround(p1);
    stageEnd();
    EXPECT_EQ(gmPlyOfSlot(0), nullptr);  // the destroy cleared the slots
    EXPECT_EQ(gmPlyOfSlot(1), nullptr);
    return r;
  }
};

TEST_F(PlyStageRunTest, LeadAndPartnerRunAndTakeHitsTheSameWayTwice) {
  const RunResult a = run();
  EXPECT_EQ(a.startGap, 24.0f);
  EXPECT_TRUE(a.onGround);
  EXPECT_EQ(a.settledY, float(kFloorY - 14));  // the box bottom (13) on the floor
  EXPECT_EQ(a.settledY, a.yAt550);  // standing on the floor since
  EXPECT_GT(a.maxX - a.startX, 40.0f);  // ran right, and back left from there
  EXPECT_LT(a.minX, a.maxX - 40.0f);
  EXPECT_NE(a.heldSeen & 0x8, 0);
  EXPECT_NE(a.heldSeen & 0x4, 0);
  EXPECT_NE(a.heldSeen & 0x1000, 0);
  EXPECT_EQ(a.states[0], 22);  // rings: hurt
  EXPECT_EQ(a.ringsAfterFirst, 0);  // and scattered
  EXPECT_EQ(a.states[1], 22);  // barrier: hurt
  EXPECT_EQ(a.states[2], 23);  // no rings: death
  const RunResult b = run();
  EXPECT_EQ(a.digest, b.digest);
  for (size_t i = 0; i < a.trace.size(); ++i) {
    if (a.trace[i] != b.trace[i]) {
      ADD_FAILURE() << "the runs split at frame " << i;
      break;
    }
  }
  // The golden digest: any change of a float step or of the order of the
  // player's work changes it. The partner walks by its computer controller's
  // pad (the stage start gives slot 1 one).
  EXPECT_EQ(a.digest, 0x51f2108f70e6ddf9ull);
}

}  // namespace
}  // namespace gmtest
