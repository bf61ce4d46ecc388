// The casino stoppers in the gimmick test world: who is caught, the points
// stopper's payout, the slot stopper's request, the release and the resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkSlot.h"
#include "game/gimmicks/casino/gmGmkStopper.h"
#include "game/objects/gmCamera.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kStopX = 640.0f;
constexpr float kStopY = 1150.0f;

class GmkStopperTest : public GmkWorld {
 protected:
  GM_OBJ_HANDLE make(uint16_t type, uint8_t byte6 = 0) {
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = type;
    r.x = kStopX;
    r.y = kStopY;
    r.p[0] = byte6;
    const GM_OBJ_HANDLE h = gmObjHandle(spawn(r));
    put(1, 400.0f);
    return h;
  }
  // The lead at (dx, dy) from the stopper moving vertically at vy, for n
  // frames; true once caught.
  bool touch(float dx, float dy, float vy, int n = 3) {
    ply[0]->state = 0;
    ply[0]->holder = {};
    ply[0]->obj.flags &= ~kGmObjDefeated;
    put(0, kStopX + dx, kStopY + dy);
    for (int i = 0; i < n && ply[0]->state != 112; ++i) {
      ply[0]->obj.speed.y = vy;
      step();
    }
    return ply[0]->state == 112;
  }
  // Caught and drawn into the centre (the pull is the player's).
  void catchAtCentre() {
    ASSERT_TRUE(touch(0.0f, -20.0f, 1.0f));
    put(0, kStopX, kStopY);
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
};

TEST_F(GmkStopperTest, CatchesTheLeadFromAboveOrBelowOnly) {
  const struct {
    const char* name;
    float dy, vy;
    bool caught;
  } cases[] = {
      {"landing from above", -20.0f, 2.0f, true},
      {"resting on top", -20.0f, 0.0f, true},
      {"rising away above", -20.0f, -2.0f, false},
      {"jumping up from below", 20.0f, -3.0f, true},
      {"falling away below", 20.0f, 2.0f, false},
      {"level and still", 0.0f, 0.0f, true},
  };
  for (const auto& c : cases) {
    const GM_OBJ_HANDLE h = make(kGmGmkStopperType);
    EXPECT_EQ(touch(0.0f, c.dy, c.vy), c.caught) << c.name;
    EXPECT_EQ(lines("ply pullIn").size(), c.caught ? 1u : 0u) << c.name;
    if (c.caught) {
      GM_OBJ_WORK* o = gmObjGet(h);
      EXPECT_TRUE(o->flags & kGmObjDefeated) << c.name;
      EXPECT_EQ(gmStageObj(o)->solid.owner, nullptr) << c.name;
    }
    kill(h);
  }
  // The partner never.
  const GM_OBJ_HANDLE h = make(kGmGmkStopperType);
  put(0, 400.0f);
  put(1, kStopX, kStopY - 20.0f);
  steps(3);
  EXPECT_TRUE(lines("ply pullIn").empty());
  kill(h);
}

TEST_F(GmkStopperTest, PointsStopperPaysEightTimesThenReleases) {
  const GM_OBJ_HANDLE h = make(kGmGmkStopperType);
  const int baseCues = cuePlayersInUse();
  catchAtCentre();
  std::vector<int> paidAt;
  float restAtPay = -1.0f;  // camera 0's dead-zone rest y at the first payout
  for (int f = 0; f < 150; ++f) {
    const size_t before = lines("ply addScore").size();
    step();
    if (lines("ply addScore").size() > before) paidAt.push_back(gmGmkWork<GM_GMK_STOPPER>(gmObjGet(h))->timer);
    if (paidAt.size() == 1 && restAtPay < 0.0f && gmCameraGet(0)) restAtPay = gmCameraGet(0)->deadZoneRest.y;
  }
  EXPECT_EQ(paidAt, (std::vector<int>{128, 112, 96, 80, 64, 48, 32, 16}));
  EXPECT_EQ(count(lines("ply addScore"), "ply addScore 0 1000"), 8);
  EXPECT_EQ(count(cues(), "Casino3"), 9) << "one at the catch, one a payout";
  EXPECT_EQ(restAtPay, 32.0f);  // the payout's view
  // Released: the player's falling release and flags; the stopper's cue is
  // still its own until the player has dropped below.
  EXPECT_EQ(ply[0]->stateFunc, gmGmkPlyDefaults().pullInRelease);
  EXPECT_EQ(ply[0]->obj.moveFlags & 0x90u, 0x90u);
  GM_OBJ_WORK* o = gmObjGet(h);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  put(0, kStopX, float(o->word[2].i) + 1.0f);
  step();
  EXPECT_FALSE(o->flags & kGmObjDefeated) << "idle again once the player is below";
  EXPECT_EQ(gmStageObj(o)->solid.owner, o);
  EXPECT_EQ(cuePlayersInUse(), baseCues);
  kill(h);
}

TEST_F(GmkStopperTest, SlotStopperRequestsOnlyAFreeMachine) {
  // Another machine's request stands: the player is held, nothing asked.
  GM_OBJ_HANDLE h = make(kGmGmkStopperSlotType, 5);
  gmSlotRequest = 9;
  gmSlotPlayer = nullptr;
  catchAtCentre();
  steps(10);
  EXPECT_EQ(gmSlotRequest, 9);
  EXPECT_EQ(gmSlotPlayer, nullptr);
  EXPECT_EQ(count(cues(), "Casino3"), 0);
  EXPECT_EQ(ply[0]->state, 112);
  kill(h);

  h = make(kGmGmkStopperSlotType, 5);
  gmSlotRequest = -1;
  catchAtCentre();
  steps(2);
  EXPECT_EQ(gmSlotRequest, 5);
  EXPECT_EQ(gmSlotPlayer, ply[0]);
  EXPECT_EQ(count(cues(), "Casino3"), 1);
  steps(20);
  ASSERT_NE(gmCameraGet(0), nullptr);
  EXPECT_EQ(gmCameraGet(0)->deadZoneRest.y, 56.0f);  // the slot machine's view
  EXPECT_NE(ply[0]->stateFunc, gmGmkPlyDefaults().pullInRelease) << "held while the machine runs";
  // The machine is done: released.
  gmSlotRequest = -1;
  step();
  EXPECT_EQ(ply[0]->stateFunc, gmGmkPlyDefaults().pullInRelease);
  kill(h);
}

TEST_F(GmkStopperTest, LeavingTheHoldResetsAtOnce) {
  for (uint16_t type : {uint16_t(kGmGmkStopperType), uint16_t(kGmGmkStopperSlotType)}) {
    gmSlotRequest = -1;
    const GM_OBJ_HANDLE h = make(type, 2);
    const int baseCues = cuePlayersInUse();
    catchAtCentre();
    steps(5);
    ply[0]->state = 16;
    step();
    GM_OBJ_WORK* o = gmObjGet(h);
    EXPECT_FALSE(o->flags & kGmObjDefeated) << type;
    EXPECT_EQ(gmStageObj(o)->solid.owner, o) << type;
    EXPECT_EQ(cuePlayersInUse(), baseCues) << type;
    gmSlotRequest = -1;
    kill(h);
  }
}

}  // namespace
}  // namespace gmktest
