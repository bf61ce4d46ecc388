// The sandstorm in the gimmick test world: levels and area codes, the
// requests of boundary lines and triggers, the wind's steps and its rest at
// 0 while veils of the old direction live, the veils (slot order, cap,
// fades, endless hold), the pads from calm, the cross-fade of the two storm
// cues, the push of the players and the one-controller pointer.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkSandstorm.h"
#include "game/manager/play/gmPadVib.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plAudio.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkSandstormTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  GM_GMK_SANDSTORM* storm() {
    GmkRec r;
    r.type = kGmGmkSandstormType;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_SANDSTORM>(o) : nullptr;
  }
  // Until the wind rests at the area's value.
  void settle(GM_GMK_SANDSTORM* w) {
    step();
    for (int i = 0; i < 200 && (gmGmkObj(w)->word[0].u & kGmGmkSsChanging); ++i) step();
  }
};

TEST(GmkSandstormTables, LevelsAndAreaCodes) {
  struct LevelCase {
    float wind;
    int32_t level;
  };
  for (const LevelCase& c : {LevelCase{0.0f, 0}, LevelCase{0.3f, 1}, LevelCase{1.0f, 1}, LevelCase{1.2f, 2},
                             LevelCase{2.5f, 4}, LevelCase{9.0f, 4}, LevelCase{-0.5f, 5}, LevelCase{-0.7f, 6},
                             LevelCase{-2.0f, 8}, LevelCase{-5.0f, 8}}) {
    EXPECT_EQ(gmGmkSandstormLevel(c.wind), c.level) << c.wind;
  }
  struct AreaCase {
    uint16_t flags;
    int32_t left, right;
  };
  for (const AreaCase& c : {AreaCase{0x0, 1, 1}, AreaCase{0x11, 0, 0}, AreaCase{0x2 | 0xC, 1, 8},
                            AreaCase{0x20 | 0xC0, 8, 1}, AreaCase{0x40, 2, 1}, AreaCase{0x4, 1, 2}}) {
    EXPECT_EQ(gmGmkSandBoundaryLeftArea(c.flags), c.left) << c.flags;
    EXPECT_EQ(gmGmkSandBoundaryRightArea(c.flags), c.right) << c.flags;
    EXPECT_EQ(gmGmkSandTriggerArea(c.flags), c.right) << c.flags;
  }
}

TEST_F(GmkSandstormTest, WindStepsAreAFifteenthClampedAndTheLevelsRecordsFollow) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  struct Case {
    int32_t area;
    float firstStep;
  };
  for (const Case& c : {Case{4, 2.5f / 15.0f}, Case{1, -0.1f}, Case{5, -0.1f}, Case{6, -0.05f}}) {
    SCOPED_TRACE(c.area);
    const float from = w->wind;
    gmGmkSandstormRequest(c.area, -1, 0.0f);
    step();
    EXPECT_NEAR(w->wind - from, c.firstStep, 1e-5f);
    for (int i = 0; i < 400 && (w->wind != gmSandWindTable[c.area] || (gmGmkObj(w)->word[0].u & kGmGmkSsChanging));
         ++i) {
      step();
    }
    EXPECT_EQ(w->wind, gmSandWindTable[c.area]);
    EXPECT_EQ(w->veilLevel, c.area);
  }
}

TEST_F(GmkSandstormTest, SameSideRequestsApplyOnlyFartherAndBoundariesFollowTheLead) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  gmGmkSandstormRequest(2, 0, 800.0f);
  step();
  EXPECT_EQ(w->area, 2);
  settle(w);
  // Crossing to the left again at a line that is not farther left: refused.
  gmGmkSandstormRequest(3, 0, 900.0f);
  step();
  EXPECT_EQ(w->area, 2);
  EXPECT_EQ(w->requestSide, -1);
  // Farther left: taken.
  gmGmkSandstormRequest(3, 0, 700.0f);
  step();
  EXPECT_EQ(w->area, 3);
  settle(w);
  // A boundary at 1000 (flags: left area 0 side, right area 6): the lead at
  // 600 is left of it from the start; crossing right asks for the right side.
  GmkRec b;
  b.type = kGmGmkSandBoundaryType;
  b.x = 1000.0f;
  b.flags = 0x2 | 0x4;  // right side: 1 + 4 + 1
  ASSERT_NE(spawn(b), nullptr);
  put(0, 1100.0f);
  steps(2);
  EXPECT_EQ(w->area, 6);
  EXPECT_EQ(w->lastSide, 1);
  // Back across: the left side's area (1).
  put(0, 900.0f);
  steps(2);
  EXPECT_EQ(w->area, 1);
  // Offline the partner never moves the line.
  put(1, 1200.0f);
  steps(2);
  EXPECT_EQ(w->area, 1);
}

TEST_F(GmkSandstormTest, ATriggerNearTheLeadRequestsOnceAndAlwaysEnds) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  put(0, 600.0f);
  GmkRec t;
  t.type = kGmGmkSandTriggerType;
  t.x = 600.0f + 10.0f;
  t.y = kGmkStandY - 60.0f;
  t.flags = 0x8;  // area 3
  const GM_OBJ_HANDLE h = gmObjHandle(spawn(t));
  ASSERT_NE(gmObjGet(h), nullptr);
  steps(2);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(w->area, 3);
  EXPECT_FALSE(recordBack());  // once a stage
  // Far from the lead: it ends without a request.
  t.x = 3000.0f;
  t.flags = 0x4;
  const GM_OBJ_HANDLE far = gmObjHandle(spawn(t));
  steps(2);
  EXPECT_EQ(gmObjGet(far), nullptr);
  EXPECT_EQ(w->requestedArea, 3);
}

TEST_F(GmkSandstormTest, VeilsTakeTheSlotOrderFadeInSixteenFramesAndHoldForeverAtLevelFour) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  gmGmkSandstormRequest(4, -1, 0.0f);
  step();
  // The first two veils: order entries 0 and 24.
  EXPECT_EQ(w->liveMask, (1u << 7) | (1u << 6));
  EXPECT_EQ(w->veil[7].phase, 1);
  settle(w);
  for (int i = 0; i < 600 && w->liveCount < 16; ++i) step();
  EXPECT_EQ(w->liveCount, 16);
  steps(20);
  for (const GM_GMK_SAND_VEIL& v : w->veil) {
    EXPECT_EQ(v.hold, -1);
    EXPECT_EQ(v.phase, 2);
  }
  // Down to level 1: the veils take its hold times, then fade over 16.
  gmGmkSandstormRequest(1, -1, 0.0f);
  settle(w);
  for (int i = 0; i < 100 && w->liveCount > 7; ++i) step();
  EXPECT_LE(w->liveCount, 7);
}

TEST_F(GmkSandstormTest, AStormTurningAroundRestsAtZeroWhileOldVeilsLive) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  gmGmkSandstormRequest(2, -1, 0.0f);
  settle(w);
  steps(20);
  ASSERT_GT(w->liveCount, 0);
  gmGmkSandstormRequest(7, -1, 0.0f);
  int atZero = 0;
  for (int i = 0; i < 400 && w->wind >= 0.0f; ++i) {
    const int live = w->liveCount;
    step();
    if (w->wind == 0.0f && live > 0) ++atZero;
    if (live > 0) {
      EXPECT_GE(w->wind, 0.0f);
    }
  }
  EXPECT_GT(atZero, 0);
  EXPECT_LT(w->wind, 0.0f);
  settle(w);
  EXPECT_EQ(w->wind, -1.5f);
}

TEST_F(GmkSandstormTest, PadsVibrateOnceFromCalmAndTheCuesCrossFade) {
  begin();
  plAudioScriptCue("Sandstorm01", {kPlPlayerPreparing, kPlPlayerPlaying});
  plAudioScriptCue("Sandstorm02", {kPlPlayerPreparing, kPlPlayerPlaying});
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  gmGmkSandstormRequest(1, -1, 0.0f);
  step();
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
  EXPECT_EQ(gmPadVibWork->rec[1].priority, 8192);
  EXPECT_EQ(cues(), std::vector<std::string>{"Sandstorm02"});
  EXPECT_FLOAT_EQ(w->weakVolume, 0.0625f);
  steps(20);
  EXPECT_EQ(w->weakVolume, 1.0f);
  settle(w);
  steps(40);
  // Between non-zero areas: no vibration; the strong cue fades in, the
  // weak one out.
  gmGmkRumbleStop(0);
  gmGmkRumbleStop(1);
  gmGmkSandstormRequest(4, -1, 0.0f);
  for (int i = 0; i < 40 && gmGmkSandstormLevel(w->wind) < 3; ++i) step();
  step();
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Sandstorm02", "Sandstorm01"}));
  EXPECT_LT(w->weakVolume, 1.0f);
  EXPECT_GT(w->strongVolume, 0.0f);
  EXPECT_LT(w->strongVolume, 1.0f);
  steps(20);
  EXPECT_EQ(gmGmkCueBusy(w->weakCue), 0);
  EXPECT_EQ(w->strongVolume, 1.0f);
}

TEST_F(GmkSandstormTest, ThePushFollowsTheWindInTheAirAndTheSlopeOnTheGround) {
  begin();
  GM_GMK_SANDSTORM* w = storm();
  ASSERT_NE(w, nullptr);
  gmGmkSandstormRequest(2, -1, 0.0f);
  settle(w);
  struct Case {
    const char* name;
    int32_t state;
    uint32_t moveSet;
    float x, y;
  };
  // Wind 1.5 at level 2 (lift -0.02).
  const Case cases[] = {{"airborne", 17, 0x10u | kGmMoveGravity, 2.25f, -0.02f},
                        {"airborne without gravity", 17, 0x10u, 2.25f, 0.0f},
                        {"grounded", 0, 0, 1.5f, 0.0f},
                        {"excluded state", 31, 0, 0.0f, 0.0f},
                        {"above 101", 102, 0, 0.0f, 0.0f},
                        {"flag 0x2000", 0, kGmMoveNoMoveCb, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ply[1]->state = c.state;
    const uint32_t kept = ply[1]->obj.moveFlags;
    ply[1]->obj.moveFlags = (kept & ~(0x10u | kGmMoveGravity | kGmMoveNoMoveCb)) | c.moveSet;
    ply[1]->obj.angle[2] = 0;
    ply[1]->obj.rideDisp = GM_VEC3{};
    ply[1]->obj.main2 = nullptr;
    gmGmkObj(w)->main2(gmGmkObj(w));
    EXPECT_NEAR(ply[1]->obj.rideDisp.x, c.x, 1e-5f);
    EXPECT_NEAR(ply[1]->obj.rideDisp.y, c.y, 1e-6f);
    ply[1]->obj.moveFlags = kept;
    ply[1]->obj.rideDisp = GM_VEC3{};
  }
  ply[1]->state = 0;
}

TEST_F(GmkSandstormTest, ASecondControllerTakesThePointerAndTheFirstsEndLeavesIt) {
  begin();
  GM_GMK_SANDSTORM* a = storm();
  GM_GMK_SANDSTORM* b = storm();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gmGmkSandstorm(), b);
  const int busy = cuePlayersInUse();
  kill(gmObjHandle(gmGmkObj(a)));
  EXPECT_EQ(gmGmkSandstorm(), b);
  EXPECT_EQ(cuePlayersInUse(), busy - 2);
  kill(gmObjHandle(gmGmkObj(b)));
  EXPECT_EQ(gmGmkSandstorm(), nullptr);
  // Without a controller requests are dropped.
  gmGmkSandstormRequest(3, -1, 0.0f);
}

}  // namespace
}  // namespace gmktest
