// A whole special-stage run the way the program reaches it (the frame is
// ssRunThroughFixture.h's): five rings clear the stage; a gate that needs ten
// fails it. Two runs give the same trace, and the release leaves no
// special-stage object behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "special_stage/ssSeqCurves.h"
#include "tests/special_stage/ssRunThroughFixture.h"

namespace {

using SsRunThrough = sstest::SsRunThroughFrame;
using sstest::RunSeen;

TEST_F(SsRunThrough, FiveRingsClearTheStageAndTheReleaseLeavesNothing) {
  writeKit(5);
  const RunSeen first = runOnce();
  EXPECT_TRUE(first.play);
  EXPECT_TRUE(first.emeraldClear);
  EXPECT_TRUE(first.resultClear);
  EXPECT_FALSE(first.emeraldFail);
  EXPECT_EQ(ssResult.recorded, 1);
  EXPECT_EQ(ssResult.cleared, 1);
  EXPECT_EQ(ssResult.rings[0], 5);
  EXPECT_GT(ssResult.time, 0);
  EXPECT_EQ(ssResult.bonus, 0);
  EXPECT_EQ(gsSeqState.lastExit, 2);
  // The music, the start's cue, five rings alternating sides, the gate, the
  // emerald's jingle.
  EXPECT_EQ(first.cues, (std::vector<std::string>{"vi2_sng_special", "SpStage01", "Ring1R", "Ring1L", "Ring1R", "Ring1L", "Ring1R",
                                                   "SpStage06", "vi2_jin_emerald"}));
  // Everything of the run is gone.
  EXPECT_EQ(ssMainInst, nullptr);
  EXPECT_EQ(ssGfxExists(), 0);
  EXPECT_EQ(ssReflectInst, nullptr);
  EXPECT_EQ(ssSnapCapBusy(), 0);
  EXPECT_EQ(ssMapStateInst, nullptr);
  EXPECT_EQ(ssCameraInst, nullptr);
  EXPECT_EQ(ssRunInst, nullptr);
  EXPECT_EQ(ssEmeraldClearCurve, nullptr);
  EXPECT_EQ(ssSpeedEffectInst, nullptr);
  for (const char* task : {"SsMain", "EvSsMain", "ss::gr::CPostEf", "ss::gr::CShado", "ss::gr::CRefle"}) {
    EXPECT_EQ(uitest::findTask(task), nullptr) << task;
  }

  // The same input gives the same run.
  gmStageStatus = 0;
  const RunSeen second = runOnce();
  EXPECT_EQ(first.trace, second.trace);
}

TEST_F(SsRunThrough, TooFewRingsFailAtTheEmerald) {
  writeKit(10);
  const RunSeen r = runOnce();
  EXPECT_TRUE(r.emeraldFail);
  EXPECT_FALSE(r.emeraldClear);
  EXPECT_EQ(ssResult.cleared, 0);
  EXPECT_EQ(gsSeqState.lastExit, 2);
}

}  // namespace
