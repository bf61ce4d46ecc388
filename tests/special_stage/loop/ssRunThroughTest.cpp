// A whole special-stage run the way the program reaches it (the frame is
// ssRunThroughFixture.h's): five rings clear the stage; a gate that needs ten
// fails it. Two runs give the same trace, and the release leaves no
// special-stage object behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/plDebug.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "tests/special_stage/loop/ssRunThroughFixture.h"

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

// A run whose players never touch the emerald gate (it hangs at the top of
// the pipe above them, or the course has none) fails at the course's end
// instead of waiting there for ever: the emerald-fail sequence, the result
// not cleared with the rings collected, and the loop ends.
TEST_F(SsRunThrough, PassingTheEmeraldGateUntouchedFailsAtTheCoursesEnd) {
  const auto gateAt = [](int16_t angle) {
    return [angle](SsCourseDesc& course, SsKitOptions&) {
      auto& objects = course.paths[0].entries[20].objects;
      for (auto& o : objects) {
        if (o.type == sstest::kRunTypeGate) o.angle = angle;
      }
    };
  };
  const struct {
    const char* what;
    std::function<void(SsCourseDesc&, SsKitOptions&)> change;
  } cases[] = {
      {"the gate at the pipe's top", gateAt(32767)},
      {"no gate", [](SsCourseDesc& course, SsKitOptions&) {
         auto& objects = course.paths[0].entries[20].objects;
         std::erase_if(objects, [](const auto& o) { return o.type == sstest::kRunTypeGate; });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeKit(0, c.change);
    gmStageStatus = 0;
    const RunSeen r = runOnce();
    EXPECT_TRUE(r.play);
    EXPECT_TRUE(r.emeraldFail);
    EXPECT_FALSE(r.emeraldClear);
    EXPECT_EQ(ssResult.recorded, 1);
    EXPECT_EQ(ssResult.cleared, 0);
    EXPECT_EQ(ssResult.rings[0], 5);
    EXPECT_EQ(gsSeqState.lastExit, 2);
    EXPECT_EQ(std::count(r.cues.begin(), r.cues.end(), "SpStage06"), 0);
  }
}

// A run stopped on the wall-time limit while its loop still runs (here a
// result screen that never closes) is taken down by the frame's teardown
// with every pass's target given back once. The limit is the stop under
// test, not a wait, so it does not stretch with the machine's load: given
// ten seconds or more, a quiet machine sees the run end of itself.
TEST_F(SsRunThrough, ARunStoppedOnItsTimeLimitIsTakenDownCleanly) {
  writeKit(5);
  runLimit = std::chrono::seconds(3);
  runLimitScales = false;
  runMustEnd = false;
  const RunSeen r = runOnce(0, {}, [] { return false; });
  EXPECT_FALSE(r.ended);
  EXPECT_NE(ssReflectInst, nullptr);
}

// Damaged files reached in play are each said in one line that names the
// file, and the run goes on to its end: a spring whose path is past the
// course's paths and a path-switch trigger to a path of two entries are
// refused (the players run on over the rings to the emerald), and an
// emerald file without the entries the emerald needs.
TEST_F(SsRunThrough, DamagedCourseTargetsAndEmeraldFileAreSaidAndTheRunEnds) {
  writeKit(0, [](SsCourseDesc& course, SsKitOptions& options) {
    course.paths.push_back(ssCourseFromKinds({{0, 0}}).paths[0]);
    course.paths[0].entries[10].objects.push_back({.type = 8, .distance = 250, .param1 = 5});
    course.paths[0].entries[18].objects.push_back({.type = 9, .distance = 250, .param1 = 1});
    options.members[kSsFileEmerald] = {{.name = "EM0", .data = {1, 2, 3, 4}},
                                       {.name = "EM1", .data = {1, 2, 3, 4}},
                                       {.name = "EM2", .data = {1, 2, 3, 4}}};
  });
  plDebugCaptureBegin();
  const RunSeen r = runOnce();
  const std::string out = plDebugCaptureEnd();
  EXPECT_TRUE(r.play);
  EXPECT_TRUE(r.emeraldClear);
  EXPECT_EQ(ssResult.rings[0], 5);
  EXPECT_EQ(gsSeqState.lastExit, 2);
  const std::string course = ssFilePath(kSsFileCourse, 0, 1);
  const std::string emerald = ssFilePath(kSsFileEmerald, 0, 1);
  for (const std::string& want :
       {"ssMapBuild: refused the course in " + course + " member 0: path 5 is past its 2 paths; the run stays on path 0",
        "ssMapBuild: refused the course in " + course + " member 0: path 1 has 2 entries, fewer than three",
        "ssEmerald: refused " + emerald + ": 3 entries, fewer than the 10 the emerald needs"}) {
    const size_t at = out.find(want);
    ASSERT_NE(at, std::string::npos) << want << "\n" << out;
    EXPECT_EQ(out.find(want, at + 1), std::string::npos) << "said twice: " << want;
  }
}

}  // namespace
