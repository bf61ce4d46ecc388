// The ring gate: its pass with the rings shared, its time-outs and failures
// and the countdown the display shows.
#include <gtest/gtest.h>

#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/course/ssRingGate.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

class SsRingGate : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    ssRunCreate();
    ASSERT_NE(ssRunInst, nullptr);
  }
  // The sound object loaded (its sheets missing: its cues are recorded all
  // the same).
  void soundUp() {
    ssSoundBuild();
    ASSERT_TRUE(frameUntil([] { return ssSoundIsBuilt() != 0; }));
  }
};

TEST_F(SsRingGate, AGateReachedWithEnoughRingsSharesThemAndPlaysItsCues) {
  ASSERT_NO_FATAL_FAILURE(soundUp());
  ssRunInst->player[0].rings = 20;
  ssGateStart(300, 3);
  EXPECT_EQ(ssRunInst->gateState, kSsGateRunning);
  EXPECT_EQ(ssRunInst->gateFailFrames, 0);
  EXPECT_EQ(ssGateTimeShown(), 300);
  ssRunInst->gateCounted = 3;
  EXPECT_EQ(ssGateTimeShown(), -1);
  ssGateReach(7);
  EXPECT_EQ(ssRunInst->gateState, kSsGatePassed);
  EXPECT_EQ(ssRunInst->player[0].rings, 24u);
  EXPECT_EQ(ssRunInst->player[0].ringsPending, 4u);
  EXPECT_EQ(ssRunInst->player[1].rings, 3u);
  EXPECT_EQ(ssRunInst->player[1].ringsPending, 3u);
  EXPECT_EQ(ssRunInst->gateLeft, 0);
  EXPECT_EQ(ssGateTimeShown(), -1);
  EXPECT_EQ(cuesPlayed(), (std::vector<std::string>{"RingGate", "SpStage05"}));
  ssGateReach(7);  // only while running
  EXPECT_EQ(ssRunInst->player[0].rings, 24u);
}

TEST_F(SsRingGate, ATimeOutWithEnoughRingsKeepsTheGateRunning) {
  ssGateStart(2, 5);
  ssRunInst->gateCounted = 5;
  for (int i = 0; i < 4; ++i) ssGateStep();
  EXPECT_EQ(ssRunInst->gateState, kSsGateRunning);
  EXPECT_EQ(ssRunInst->gateLeft, 0);
  ssGateReach(0);
  EXPECT_EQ(ssRunInst->gateState, kSsGatePassed);
}

// The failures: reached short with time left, the countdown shown goes on to
// 0; run out, it shows 0 at once (the display then closes its panel).
TEST_F(SsRingGate, FailureFramesAndTheTimeShown) {
  ssGateStart(100, 5);
  for (int i = 0; i < 80; ++i) ssGateStep();
  EXPECT_EQ(ssGateTimeShown(), 20);
  ssGateReach(9);
  EXPECT_EQ(ssRunInst->gateState, kSsGateNone);
  EXPECT_EQ(ssRunInst->gateFailFrames, 40);
  EXPECT_EQ(ssGateTimeShown(), 20);
  for (int i = 0; i < 19; ++i) ssGateStep();
  EXPECT_EQ(ssGateTimeShown(), 1);
  ssGateStep();
  EXPECT_EQ(ssGateTimeShown(), 0);
  ssGateStep();
  EXPECT_EQ(ssGateTimeShown(), 0);

  ssGateStart(100, 5);
  for (int i = 0; i < 30; ++i) ssGateStep();
  ssGateReach(0);  // 70 left: no countdown to show
  EXPECT_EQ(ssRunInst->gateFailFrames, 0);
  EXPECT_EQ(ssGateTimeShown(), 60);

  ssGateStart(3, 5);
  for (int i = 0; i < 3; ++i) ssGateStep();
  EXPECT_EQ(ssRunInst->gateState, kSsGateNone);
  EXPECT_EQ(ssGateTimeShown(), 0);
  ssRunReset();
  EXPECT_EQ(ssGateTimeShown(), -1);  // no gate
}

}  // namespace
