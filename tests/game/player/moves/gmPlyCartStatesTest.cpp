// The cart ride's states on a rider record of form 5 (the cart table).
#include <gtest/gtest.h>

#include "game/objects/gmDraw.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

class PlyCartStatesTest : public PlyTest {};

struct Rider {
  PlyRecord r{0, kGmPlyFormCart};
  GM_PLY_WORK* p = r.p;
  Rider() { p->status |= kGmPlyStCart; }
};

// The stand and ride motions by the in-cart flag and the facing flag.
TEST_F(PlyCartStatesTest, StandAndRideMotions) {
  struct Case {
    int state;
    bool inCart, backward;
    float gs;
    int stateAfter, motion;
  };
  const Case cases[] = {
      {0, true, false, 0.0f, 0, 135},  {0, true, true, 0.0f, 0, 136},   {0, false, true, 0.0f, 0, 139},
      {0, true, false, 2.0f, 1, 137},  {1, true, true, 2.0f, 1, 138},   {1, false, false, 2.0f, 1, 139},
  };
  for (const Case& c : cases) {
    Rider rider;
    GM_PLY_WORK* p = rider.p;
    if (c.inCart) p->obj.moveFlags |= kGmMoveWasGround;
    if (c.backward) p->action |= kGmPlyAcCartBackward;
    p->obj.groundSpeed = c.gs;
    gmPlyChangeState(p, c.state);
    EXPECT_EQ(p->state, c.stateAfter) << c.state << c.inCart << c.backward;
    EXPECT_EQ(p->motion, c.motion) << c.state << c.inCart << c.backward;
  }
}

// The idle: eight stand loops, motion 2, then 3 ten times, then 4.
TEST_F(PlyCartStatesTest, IdleCycleCounts) {
  Rider rider;
  GM_PLY_WORK* p = rider.p;
  p->obj.moveFlags |= kGmMoveWasGround;
  gmPlyChangeState(p, 0);
  std::vector<int> motions{p->motion};
  for (int f = 0; f < 40; ++f) {
    p->obj.dispFlags |= kGmDispEnded;
    p->stateFunc(p);
    p->obj.dispFlags &= ~kGmDispEnded;
    if (p->motion != motions.back()) motions.push_back(p->motion);
    if (motions.size() == 5) break;
  }
  EXPECT_EQ(motions, (std::vector<int>{135, 2, 3, 4, 5}));
}

// Riding backward flips the rider only after 60 frames; forward again flips back.
TEST_F(PlyCartStatesTest, BackwardFlipAfterSixtyFrames) {
  Rider rider;
  GM_PLY_WORK* p = rider.p;
  p->obj.moveFlags |= kGmMoveWasGround;
  p->obj.groundSpeed = -1.0f;
  gmPlyChangeState(p, 1);
  ASSERT_EQ(p->motion, 137);
  int flipped = -1;
  for (int f = 1; f <= 100 && flipped < 0; ++f) {
    p->stateFunc(p);
    if (p->action & kGmPlyAcCartBackward) flipped = f;
  }
  EXPECT_EQ(flipped, 60);
  EXPECT_EQ(p->motion, 138);
  p->obj.groundSpeed = 1.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->action & kGmPlyAcCartBackward, 0u);
  EXPECT_EQ(p->motion, 137);
  EXPECT_EQ(p->cartTurnTimer, kGmPlyCartTurnFrames);
}

TEST_F(PlyCartStatesTest, LeanStepsAndRailLoss) {
  for (int state : {13, 14}) {
    Rider rider;
    GM_PLY_WORK* p = rider.p;
    p->action |= 0x40000;
    gmPlyChangeState(p, state);
    EXPECT_EQ(p->motion, state == 13 ? 33 : 34);
    p->stateFunc(p);
    EXPECT_EQ(gmPlyTimer(p).i, state == 13 ? 0x400 : -0x400);
    for (int f = 0; f < 20; ++f) p->stateFunc(p);
    EXPECT_EQ(gmPlyTimer(p).i, state == 13 ? 0x2000 : -0x2000);
    p->action &= ~0x40000u;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 0);
  }
}

// The jump: "Lorry3" even with the jump cue off, launched along the cart's
// turn; the landing: "Lorry4" and state 0.
TEST_F(PlyCartStatesTest, JumpAndLandingCues) {
  uitest::recordingAudioStart();
  Rider rider;
  GM_PLY_WORK* p = rider.p;
  gmPlyJumpCueOn[0] = 0;
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.moveAngle = 0x4000;  // gravity turned a quarter: the launch turns with it
  gmPlyChangeState(p, 17);
  gmPlyJumpCueOn[0] = 1;
  EXPECT_EQ(p->motion, 40);
  EXPECT_EQ(p->stateFunc, &gmPlyFallMainLorry);
  EXPECT_NEAR(p->obj.speed.x, p->jumpSpeed, 1e-4f);
  EXPECT_NEAR(p->obj.speed.y, 0.0f, 1e-4f);
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.speed = GM_VEC3{0.0f, 0.0f, 0.0f};  // landing at rest: the stand stays
  p->stateFunc(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(uitest::cuesStarted(), (std::vector<std::string>{"Lorry3", "Lorry4"}));
  uitest::recordingAudioStop();
  // The fall launches along gravity - heading + ground angle.
  Rider faller;
  GM_PLY_WORK* q = faller.p;
  q->obj.groundSpeed = 2.0f;
  q->obj.moveAngle = 0x4000;
  q->cartHeading = 0x4000;
  q->obj.angle[2] = 0x8000;
  gmPlyChangeState(q, 16);
  EXPECT_NEAR(q->obj.speed.x, -2.0f, 1e-4f);
  EXPECT_NEAR(q->obj.speed.y, 0.0f, 1e-4f);
  EXPECT_EQ(q->motion, 40);
}

// From stage 28 a held item swaps motion 139's clip; the ride still sees 139
// end by its clip, and a record that says 139 over another clip does not.
class PlyCartRemapTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
  }
};

TEST_F(PlyCartRemapTest, RideSeesMotion139ByItsClip) {
  GM_OBJ_WORK* item = gmObjCreate(0x1000, 1, 2, sizeof(GM_OBJ_WORK));
  ASSERT_NE(item, nullptr);
  item->flags |= kGmObjNoCull;
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(0, kGmPlyFormCart);
  ASSERT_NE(t, nullptr);
  const uint32_t clip = t->idRight[139];
  ASSERT_LT(clip, uint32_t(kGmPlyHeldRemapIds));
  const uint16_t kept = gmPlyHeldMotionRemap[clip];
  gmPlyHeldMotionRemap[clip] = 400;
  struct Case {
    int16_t stage;
    uint32_t status;
    bool otherClip;  // the model plays 137's clip under motion 139
    uint32_t clipSet;
    int32_t motionAfter;
  };
  const Case cases[] = {
      {28, 0, false, 400, 137},
      {28, kGmPlyStSpecialOff, false, clip, 137},
      {4, 0, false, clip, 137},
      {28, 0, true, 400, 139},
      {4, 0, true, clip, 139},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    Rider rider;
    GM_PLY_WORK* p = rider.p;
    p->heldItem = item->handle;
    p->status |= c.status;
    p->obj.groundSpeed = 1.0f;
    gmPlyChangeState(p, 1);  // out of the cart's stand: motion 139
    ASSERT_EQ(p->motion, 139);
    EXPECT_EQ(p->obj.model->motionId[0], c.clipSet) << c.stage << " " << c.status;
    if (c.otherClip) p->obj.model->motionId[0] = t->idRight[137];
    p->obj.dispFlags |= kGmDispEnded;
    p->stateFunc(p);
    EXPECT_EQ(p->motion, c.motionAfter) << c.stage << " " << c.status << " " << c.otherClip;
  }
  gmPlyHeldMotionRemap[clip] = kept;
  gmStageNo = 0;
}

}  // namespace
