// The scripted control: the goal run, the event lock, the walk to a point,
// the run to an x and the poses of states 25 to 28.
#include <gtest/gtest.h>

#include <memory>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyScriptedTest : public PlyTest {
 protected:
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmPlyHooksSet(GM_PLY_HOOKS{});
    gmStageStatus = 0;
    gmScrollOriginX() = gmScrollOriginY() = 0.0f;
  }
};

TEST(PlyResultPoseTest, ResultStagingFlags) {
  auto p = std::make_unique<GM_PLY_WORK>();
  p->action = kGmPlyAcPose | 0x1;
  p->cameraOffset[0] = 5.0f;
  p->cameraShift[1] = 7;
  gmPlyResultPose(p.get());
  EXPECT_EQ(p->action, 0x1u);
  EXPECT_EQ(p->status & kGmPlyStSpecialOff, kGmPlyStSpecialOff);
  EXPECT_EQ(p->cameraOffset[0], 0.0f);
  EXPECT_EQ(p->cameraShift[1], 0);

  GM_GAME_HOOKS h{};
  gmPlyResultGameHooksFill(&h);
  ASSERT_NE(h.plyResultPose, nullptr);
}

// The goal run holds right only while x is short of the view's centre + 128.
TEST_F(PlyScriptedTest, GoalRunHoldsRightUpToAPointPastTheCentre) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmObjSys.viewW = 640;
  gmScrollOriginX() = 1000.0f;
  p->obj.moveFlags |= kGmMoveGround | 0x80400u;
  gmPlyGoalRun(p);
  EXPECT_EQ(p->status & 0x1500000u, 0x1500000u);
  EXPECT_EQ(p->obj.moveFlags & (0x80400u | kGmMoveGround), kGmMoveGround);
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
  for (float x : {1447.0f, 1448.0f}) {
    p->held = 0;
    p->obj.pos.x = x;
    gmPlyStateControl(p);
    EXPECT_EQ((p->held & kGmPlyRight) != 0, x < 1448.0f) << x;
  }
  // Held or in an event pause: only the input lock.
  PlyRecord held;
  held.p->status |= kGmPlyStCarried;
  gmPlyGoalRun(held.p);
  EXPECT_EQ(held.p->status, kGmPlyStCarried | kGmPlyStInputLocked);
  PlyRecord paused;
  gmStageStatus |= kGmPlyEventPause;
  gmPlyGoalRun(paused.p);
  EXPECT_EQ(paused.p->status, kGmPlyStInputLocked);
}

uint32_t scrTornadoWord = 0;

TEST_F(PlyScriptedTest, EventLockSetsTheTornadoBit) {
  GM_PLY_HOOKS h{};
  h.tornadoEventSet = [](uint32_t bits) { scrTornadoWord |= bits; };
  gmPlyHooksSet(h);
  scrTornadoWord = 0;
  PlyRecord r;
  r.p->hurtTimer = 30.0f;
  gmPlyEventLock(r.p);
  EXPECT_EQ(scrTornadoWord, 0x4000u);
  EXPECT_EQ(r.p->status & 0x1400000u, 0x1400000u);
  EXPECT_EQ(r.p->hurtTimer, 0.0f);
  scrTornadoWord = 0;
  gmStageStatus |= kGmPlyEventPause;
  PlyRecord paused;
  gmPlyEventLock(paused.p);
  EXPECT_EQ(scrTornadoWord, 0u);
  EXPECT_EQ(paused.p->status, 0u);
}

// The side of the meeting point, the partner's extra offset, the partner
// flown in from above the view and the lone player measured by itself.
TEST_F(PlyScriptedTest, WalkToPointTargets) {
  PlyRecord lead, partner(1);
  partner.p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, partner.p);
  lead.p->obj.pos.x = 100.0f;
  partner.p->obj.pos = GM_VEC3{50.0f, 100.0f, 0.0f};
  gmPlyWalkToPoint(lead.p, 500.0f, 300.0f, 0);
  EXPECT_EQ(lead.p->walkTarget[0], 428.0f);
  EXPECT_EQ(lead.p->state, 0);
  EXPECT_EQ(lead.p->status & 0x1600000u, 0x1600000u);
  gmPlyWalkToPoint(partner.p, 60.0f, 300.0f, 0);  // the lead's x 100 is right of it
  EXPECT_FLOAT_EQ(partner.p->walkTarget[0], 60.0f + 80.0f - 22.4f);
  EXPECT_EQ(partner.p->state, 0);
  // Above the view: placed at its centre, 24 below the top, flying.
  gmScrollOriginX() = 0.0f;
  gmScrollOriginY() = 200.0f;
  gmPlyWalkToPoint(partner.p, 60.0f, 300.0f, 1);  // own x 50: the left side
  EXPECT_FLOAT_EQ(partner.p->walkTarget[0], 60.0f - 72.0f - 22.4f);
  EXPECT_EQ(partner.p->state, 34);
  EXPECT_EQ(partner.p->obj.pos.y, 224.0f);
  EXPECT_FLOAT_EQ(partner.p->obj.pos.x, 383.0f * 0.5f);
  // From stage 28 on there is no reference: the own x decides.
  gmStageNo = 28;
  PlyRecord alone;
  alone.p->obj.pos.x = 900.0f;
  gmPlyWalkToPoint(alone.p, 500.0f, 300.0f, 0);
  EXPECT_EQ(alone.p->walkTarget[0], 580.0f);
  // Arrival: one frame of grace, then state 25 at the target.
  alone.p->obj.pos.x = 1.0f;
  gmPlyWalkToPointStep(alone.p);
  EXPECT_EQ(alone.p->state, 0);
  gmPlyWalkToPointStep(alone.p);
  EXPECT_EQ(alone.p->state, 25);
  EXPECT_EQ(alone.p->obj.pos.x, 580.0f);
  EXPECT_EQ(alone.p->status & kGmPlyStWalkToPoint, 0u);
}

// State 25: the lead waits for the partner, then both turn to face each
// other after 60 frames and celebrate.
TEST_F(PlyScriptedTest, CelebrateFacesEachOther) {
  PlyRecord lead, partner(1);
  partner.p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, partner.p);
  partner.p->obj.dispFlags |= kGmDispMirrorX;
  gmPlyChangeState(lead.p, 25);
  for (int f = 0; f < 100; ++f) lead.p->stateFunc(lead.p);
  EXPECT_EQ(lead.p->motion, 0);  // still waiting
  gmPlyChangeState(partner.p, 25);
  for (int f = 0; f < 59; ++f) {
    lead.p->stateFunc(lead.p);
    partner.p->stateFunc(partner.p);
  }
  EXPECT_EQ(lead.p->motion, 0);
  lead.p->stateFunc(lead.p);
  partner.p->stateFunc(partner.p);
  EXPECT_EQ(lead.p->motion, 54);
  EXPECT_EQ(partner.p->motion, 54);
  EXPECT_EQ(lead.p->status & kGmPlyStTurning, kGmPlyStTurning);  // turning to the left
  EXPECT_EQ(partner.p->status & kGmPlyStTurning, kGmPlyStTurning);
  lead.p->obj.dispFlags |= kGmDispEnded;
  lead.p->stateFunc(lead.p);
  EXPECT_EQ(lead.p->motion, 55);
}

TEST_F(PlyScriptedTest, RunToXEndsLocked) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyRunToX(p, 300.0f, 1);
  EXPECT_EQ(p->status & 0x41400000u, 0x41400000u);
  p->obj.pos.x = 299.0f;
  gmPlyRunToXStep(p);
  EXPECT_NE(p->held & kGmPlyRight, 0);
  p->held = 0;
  p->obj.pos.x = 300.0f;
  p->obj.speed.x = 0.5f;
  gmPlyRunToXStep(p);
  EXPECT_EQ(p->state, 0);  // still moving
  p->obj.speed.x = 0.0f;
  gmPlyRunToXStep(p);
  EXPECT_EQ(p->state, 26);
  EXPECT_EQ(p->status & kGmPlyStRunToX, 0u);
}

TEST_F(PlyScriptedTest, ResultPoseAndStartRun) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmStageFlags |= kGmPlyTwoLaneStage;
  p->obj.pos.z = 40.0f;
  p->obj.speed.x = 3.0f;
  p->obj.dispFlags |= kGmDispMirrorX;
  gmPlyEnterResults(p);
  EXPECT_EQ(p->state, 27);
  EXPECT_EQ(p->motion, 4);
  EXPECT_EQ(p->obj.moveFlags, 0x3F40u);
  EXPECT_EQ(p->obj.slopeDeadZone, 0x2000);
  EXPECT_EQ(p->obj.pos.z, 0.0f);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_FALSE(gmPlyFacingLeft(p));
  EXPECT_EQ(gmStageFlags & kGmPlyTwoLaneStage, 0u);
  EXPECT_EQ(p->status & (kGmPlyStInputLocked | kGmPlyStSpecialOff), kGmPlyStInputLocked | kGmPlyStSpecialOff);
  p->obj.dispFlags |= kGmDispEnded;
  p->stateFunc(p);
  EXPECT_EQ(p->motion, 5);
  // The start run: +0.125 a frame; the goal run takes over at 0.45 x top - 0.125.
  PlyRecord s;
  GM_PLY_WORK* q = s.p;
  gmPlyChangeState(q, 28);
  int takeOver = -1;
  for (int f = 1; f <= 120; ++f) {
    q->stateFunc(q);
    if (takeOver < 0 && (q->status & kGmPlyStGoalRun)) takeOver = f;
  }
  EXPECT_EQ(takeOver, int(std::floor((q->runThreshold[3] - 0.125f) / 0.125f)) + 1);
  EXPECT_EQ(q->stateFunc, &gmPlyNoFrame);  // after 100 frames
  EXPECT_NE(q->obj.flags & kGmObjNoCull, 0u);
}

}  // namespace
