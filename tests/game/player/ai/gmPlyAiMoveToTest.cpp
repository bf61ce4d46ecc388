// Walking to a commanded point: the speed limit, arrival and facing, the
// time-out, jumping when stuck, and suspension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/plyAiHarness.h"

namespace gmtest {
namespace {

class PlyAiMoveToTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStageNo = 4;
    ASSERT_NO_FATAL_FAILURE(w.start());
    w.place(w.partner, 100.0f, 100.0f);
    w.place(w.lead, 400.0f, 100.0f);
    w.frame();  // the tree is built
  }
  void TearDown() override {
    w.stop();
    gmStageNo = 0;
  }
  void command(float x, uint8_t flag) {
    w.script.push_back({w.frameNo, 3, 0, kGmMsgMoveTo, aiMoveToData(x, 5.0f, 6.0f, flag)});
    w.frame();
  }
  // The partner accelerates by 0.25 a frame toward what it presses and
  // slows by 0.25 when it presses nothing; standing, it first turns.
  void walk() {
    GM_PLY_WORK* p = w.partner;
    float s = p->obj.groundSpeed;
    const uint16_t b = w.ai->pad.buttons;
    const bool turn = s == 0.0f && (((b & kGmAiRight) && gmPlyFacingLeft(p)) || ((b & kGmAiLeft) && !gmPlyFacingLeft(p)));
    if (turn) {
      w.face(p, (b & kGmAiLeft) != 0);
      p->obj.prevPos = p->obj.pos;
      return;
    }
    if (b & kGmAiRight) s += 0.25f;
    else if (b & kGmAiLeft) s -= 0.25f;
    else s = s > 0.25f ? s - 0.25f : s < -0.25f ? s + 0.25f : 0.0f;
    p->obj.groundSpeed = s;
    p->obj.prevPos = p->obj.pos;
    p->obj.pos.x += s;
    if (b & kGmAiRight) w.face(p, false);
    if (b & kGmAiLeft) w.face(p, true);
  }
  AiWorld w;
};

TEST_F(PlyAiMoveToTest, WalksUnderAFallingLimitEndsNearTheTargetAndFaces) {
  command(260.0f, 1);
  EXPECT_EQ(w.stack(), "AiRoot AiMoveTo AiMoveWalk");
  EXPECT_FLOAT_EQ(w.ai->target[1], 5.0f);
  EXPECT_TRUE(gmPlyAiIsMovingTo(w.partner));
  float topSpeed = 0.0f;
  int frames = 0;
  while (gmPlyAiIsMovingTo(w.partner) && frames < 590) {
    walk();
    w.frame();
    topSpeed = std::max(topSpeed, w.partner->obj.groundSpeed);
    const float limit = std::max(std::fabs(260.0f - w.partner->obj.pos.x) / 16.0f, 0.2f);
    // Right is pressed only below the limit.
    if (w.ai->pad.buttons & kGmAiRight) {
      EXPECT_LT(w.partner->obj.groundSpeed, limit + 1e-4f);
    }
    ++frames;
  }
  EXPECT_FALSE(gmPlyAiIsMovingTo(w.partner));
  EXPECT_EQ(w.stack(), "AiRoot AiMoveDone");
  EXPECT_NEAR(w.partner->obj.pos.x, 260.0f, 0.5f);
  EXPECT_TRUE(gmPlyFacingLeft(w.partner));  // flag 1: face left
  EXPECT_GT(topSpeed, 5.0f);
  // Done: nothing is pressed until the root hears 5, 6 or 7.
  w.frames(3);
  EXPECT_EQ(w.ai->pad.buttons, 0);
  w.script.push_back({w.frameNo, 3, 0, kGmMsgResume, {}});
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
}

TEST_F(PlyAiMoveToTest, TimesOutAfter600Frames) {
  command(1000.0f, 0);
  w.frames(599);
  EXPECT_TRUE(gmPlyAiIsMovingTo(w.partner));  // the partner never moves
  EXPECT_EQ(w.ai->moveToTimer, 1);
  w.frames(2);
  EXPECT_EQ(w.stack(), "AiRoot AiMoveDone");
}

TEST_F(PlyAiMoveToTest, StuckAtAWallItJumpsAndWalksOnAfterLanding) {
  command(300.0f, 0);
  w.partner->state = 18;  // pushing, not moving
  w.frame();
  EXPECT_EQ(w.top(), "AiMoveJump");
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight | kGmAiA);
  w.partner->state = 17;
  w.air(w.partner, 1.0f, -4.0f);
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight | kGmAiA);  // still rising: A held
  w.air(w.partner, 1.0f, 0.5f);
  w.frame();
  EXPECT_EQ(w.top(), "AiMoveAir");
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);
  w.ground(w.partner);
  w.partner->state = 0;
  w.frames(2);
  EXPECT_EQ(w.top(), "AiMoveWalk");
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);
  // An obstacle far from the target makes it jump; near it, nothing.
  w.script.push_back({w.frameNo, 2, 0, kGmMsgObstacle, {}});
  w.frame();
  EXPECT_EQ(w.top(), "AiMoveJump");
  w.ai->states.states[w.ai->states.depth] = gm::ai_player::AiMoveWalk();
  w.place(w.partner, 280.0f, 100.0f);
  w.script.push_back({w.frameNo, 2, 0, kGmMsgObstacle, {}});
  w.frame();
  EXPECT_EQ(w.top(), "AiMoveWalk");
}

TEST_F(PlyAiMoveToTest, SuspensionRestartsWithAFreshTimer) {
  command(1000.0f, 0);
  w.frames(50);
  EXPECT_EQ(w.ai->moveToTimer, 550);
  w.script.push_back({w.frameNo, 2, 0, kGmMsgSteerAgain, {}});  // while running: nothing
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiMoveTo AiMoveWalk");
  w.script.push_back({w.frameNo, 2, 0, kGmMsgOutsideControl, {}});
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiMoveToSuspended");
  EXPECT_FALSE(gmPlyAiIsMovingTo(w.partner));
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, 0);
  w.script.push_back({w.frameNo, 2, 0, kGmMsgSteerAgain, {}});
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiMoveTo AiMoveWalk");
  EXPECT_EQ(w.ai->moveToTimer, 600);
  EXPECT_TRUE(gmPlyAiIsMovingTo(w.partner));
}

}  // namespace
}  // namespace gmtest
