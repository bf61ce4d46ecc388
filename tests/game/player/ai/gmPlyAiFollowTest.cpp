// The top of the controller's state tree and following the leader directly:
// the tree's build, suspension and hold, approaching, climbing, the guides
// and the slope recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/plyAiHarness.h"

namespace gmtest {
namespace {

class PlyAiFollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStageNo = 4;
    ASSERT_NO_FATAL_FAILURE(w.start());
    w.place(w.lead, 300.0f, 100.0f);
    w.place(w.partner, 200.0f, 100.0f);
  }
  void TearDown() override {
    w.stop();
    gmStageNo = 0;
  }
  AiWorld w;
};

TEST_F(PlyAiFollowTest, FirstUpdateBuildsTheTreeAndApproachPressesTowardTheLeader) {
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
  EXPECT_EQ(w.ai->pad.buttons, 0);  // approach runs from the next frame
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight);
  w.place(w.lead, 100.0f, 100.0f);
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);
}

TEST_F(PlyAiFollowTest, ApproachCases) {
  struct Case {
    const char* name;
    float leadDx, leadDy;
    float partnerSpeed, leadSpeed;
    uint16_t kept;  // the partner's present buttons
    uint16_t wantPad;
    const char* wantTop;
  };
  const Case cases[] = {
      {"leader 20 ahead, partner standing", 20.0f, 0.0f, 0.0f, 2.0f, 0, kGmAiRight, "AiApproach"},
      // Approach pops; the follow state sees a moving leader and replays.
      {"close, same speed, 4 higher: keep and pop", 20.0f, -4.0f, 0.5f, 0.5f, 0x1008, 0x1008, "AiReplay"},
      {"drifting slowly away from a still leader", 10.0f, 0.0f, -1.0f, 0.0f, 0, 0, "AiApproach"},
      {"drifting fast away", 10.0f, 0.0f, -3.0f, 0.0f, 0, kGmAiRight, "AiApproach"},
      {"close but 20 below: wait", 10.0f, 20.0f, 0.0f, 0.0f, 0, 0, "AiWaitLeaderMoves"},
      {"close and 20 above on the ground: climb", 10.0f, -20.0f, 0.0f, 0.0f, 0, 0, "AiClimbTry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.ai->states.depth = 0;  // a fresh tree
    w.frame();
    ASSERT_EQ(w.top(), "AiApproach");
    w.place(w.partner, 200.0f, 100.0f);
    w.place(w.lead, 200.0f + c.leadDx, 100.0f + c.leadDy);
    w.ground(w.partner, c.partnerSpeed);
    w.ground(w.lead, c.leadSpeed);
    w.partner->raw.buttons = c.kept;
    w.postLeader = false;
    gmPlyAiMain(nullptr);  // one step without the harness's pad hand-over
    EXPECT_EQ(w.ai->pad.buttons, c.wantPad);
    EXPECT_EQ(w.top(), c.wantTop);
    w.postLeader = true;
  }
}

TEST_F(PlyAiFollowTest, ClimbMakesAtMostThreeJumpsThenWaits) {
  w.place(w.lead, 210.0f, 60.0f);  // on a ledge 40 above
  int jumps = 0, airFrames = 0;
  std::string last;
  for (int f = 0; f < 120; ++f) {
    w.frame();
    // The partner jumps on a fresh A, stays up 6 frames and lands below the
    // ledge again.
    if (airFrames > 0 && --airFrames == 0) w.ground(w.partner);
    else if (airFrames == 0 && (w.ai->pad.buttons & kGmAiA) && (w.partner->obj.moveFlags & kGmMoveGround) &&
             last.find("AiClimbHold") == std::string::npos) {
      ++jumps;
      airFrames = 6;
      w.air(w.partner, 0.0f, -3.0f);
    }
    last = w.stack();
  }
  EXPECT_EQ(jumps, 3);
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiWaitLeaderMoves");
  // A record showing motion starts the approach again.
  w.ground(w.lead, 2.0f);
  w.frames(2);
  EXPECT_EQ(w.top(), "AiApproach");
}

TEST_F(PlyAiFollowTest, ClimbEndsWhenTheLeaderIsNoLongerAbove) {
  w.place(w.lead, 210.0f, 60.0f);
  w.frames(3);
  ASSERT_EQ(w.top(), "AiClimbHold");
  w.place(w.lead, 210.0f, 100.0f);  // the partner made it up
  w.frames(3);
  EXPECT_EQ(w.ai->counter, 0);
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
}

TEST_F(PlyAiFollowTest, SuspendResumeHoldAndRelease) {
  w.script = {
      {3, 2, 0, kGmMsgSteerAgain, {}},     // while active: nothing
      {4, 2, 0, kGmMsgOutsideControl, {}},  // suspends from any depth
      {6, 2, 0, kGmMsgOutsideControl, {}},  // again: nothing more
      {7, 2, 0, kGmMsgSteerAgain, {}},      // rebuilds from the chooser
      {9, 3, 0, kGmMsgHold, {}},
      {11, 2, 0, kGmMsgSteerAgain, {}},  // the hold ignores steering
      {12, 3, 0, kGmMsgResume, {}},
  };
  w.frames(14);
  const std::vector<std::string> want = {
      "AiRoot AiActive AiFollow AiApproach", "AiRoot AiActive AiFollow AiApproach",
      "AiRoot AiActive AiFollow AiApproach", "AiRoot AiActive AiFollow AiApproach",
      "AiRoot AiSuspended",                  "AiRoot AiSuspended",
      "AiRoot AiSuspended",                  "AiRoot AiActive AiFollow AiApproach",
      "AiRoot AiActive AiFollow AiApproach", "AiRoot AiIdle",
      "AiRoot AiIdle",                       "AiRoot AiIdle",
      "AiRoot AiActive AiFollow AiApproach", "AiRoot AiActive AiFollow AiApproach",
  };
  EXPECT_EQ(w.stackLog, want);
  EXPECT_EQ(w.padLog[5], 0);  // suspended: nothing pressed
  EXPECT_EQ(w.padLog[13], kGmAiRight);
}

TEST_F(PlyAiFollowTest, GuidesFollowThePartnersState) {
  w.frames(2);
  struct Case {
    int32_t state;
    const char* top;
  };
  const Case cases[] = {{149, "AiGuideA"}, {158, "AiGuideB"}, {22, "AiGuideC"}, {0, "AiAirToLeader"}};
  const std::vector<int32_t> special = {22, 73, 143, 145, 146, 147, 159, 161};
  for (int32_t s = 0; s < 202; ++s) {
    EXPECT_EQ(gmPlyAiSpecialState(s), std::find(special.begin(), special.end(), s) != special.end()) << s;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    w.partner->state = c.state;
    w.frame();
    EXPECT_EQ(w.top(), c.top);
  }
  // Guide A steers toward the leader while it is far, then lets go.
  w.ai->states.depth = 0;
  w.frames(2);
  w.partner->state = 148;
  w.place(w.lead, 300.0f, 40.0f);
  w.frames(2);
  EXPECT_EQ(w.ai->pad.buttons, kGmAiRight | kGmAiUp);
  w.place(w.lead, 230.0f, 100.0f);
  w.frame();
  EXPECT_NE(w.top(), "AiGuideA");
  // Guide B presses by the partner's motion.
  w.place(w.lead, 300.0f, 100.0f);
  w.ai->states.depth = 0;
  w.frames(2);
  w.partner->state = 158;
  w.partner->motion = 33;
  w.frames(2);
  EXPECT_EQ(w.top(), "AiGuideB");
  EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);
}

TEST_F(PlyAiFollowTest, SlopeStallFacesTheLeaderAndDashes) {
  w.frames(2);
  // Standing on a steep slope facing away from the leader, right of it.
  w.place(w.lead, 100.0f, 100.0f);
  w.partner->obj.angle[2] = 0xE000;
  w.partner->obj.slopeDeadZone = 0x1000;
  w.partner->obj.slopeAccelWith = 0.1f;
  w.frame();
  ASSERT_EQ(w.stack(), "AiRoot AiActive AiSlope AiSlopeFace");
  EXPECT_EQ(w.ai->pad.buttons, kGmAiLeft);
  w.face(w.partner, true);
  w.frame();
  EXPECT_EQ(w.top(), "AiSlopeDash");
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiDown);
  w.partner->state = 7;
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, kGmAiDown | kGmAiA);
  w.partner->state = 11;  // the dash has started
  w.partner->obj.angle[2] = 0;
  w.frame();
  EXPECT_EQ(w.ai->pad.buttons, 0);
  w.frame();
  EXPECT_EQ(w.stack(), "AiRoot AiActive AiFollow AiApproach");
}

TEST_F(PlyAiFollowTest, InPositionUsesTheTwoSettings) {
  struct Case {
    float dx;
    bool partnerLeft, leadLeft, a, b;
    bool want;
  };
  const Case cases[] = {
      {24.0f, false, false, false, false, true},  {27.9f, false, false, false, false, true},
      {28.0f, false, false, false, false, false}, {23.9f, false, false, false, false, false},
      {10.0f, false, false, true, false, true},   {-26.0f, true, true, false, false, true},
      {-26.0f, false, false, false, false, false}, {-26.0f, false, false, false, true, true},
      {26.0f, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    w.place(w.lead, 200.0f + c.dx, 100.0f);
    w.face(w.partner, c.partnerLeft);
    w.face(w.lead, c.leadLeft);
    EXPECT_EQ(gmPlyAiInPosition(w.ai, c.a, c.b), c.want);
  }
  gmPlyAiNearDistance = 30.0f;  // the settings are read each time
  w.place(w.lead, 226.0f, 100.0f);
  w.face(w.partner, false);
  w.face(w.lead, false);
  EXPECT_FALSE(gmPlyAiInPosition(w.ai, false, false));
  gmPlyAiNearDistance = 24.0f;
}

}  // namespace
}  // namespace gmtest
