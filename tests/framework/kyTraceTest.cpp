#include <gtest/gtest.h>

#include <string>

#include "framework/kyDebugRepeat.h"
#include "framework/kyFrame.h"
#include "framework/kyTrace.h"
#include "platform/plDebug.h"

namespace {

class KyTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    kyTraceSet(kKyTraceEvents);
    kyTraceStatesReset();
  }
  void TearDown() override {
    kyTraceStatesReset();
    kyTraceSet(0);
  }
};

// A state line is written only when its topic's text changes: the world map
// entering its input again and again on the same screen gives one line, a
// change gives the next, and a scene change starts every topic afresh.
TEST_F(KyTrace, AStateLineIsWrittenOncePerChange) {
  plDebugCaptureBegin();
  for (int i = 0; i < 5; ++i) kyTraceState("input", "world map takes input: the %s", "stage window");
  kyTraceState("other", "the other topic");
  kyTraceState("input", "world map takes input: the map");
  kyTraceState("input", "world map takes input: the map");
  kyTraceState("input", "world map takes input: the stage window");
  kyTraceStatesReset();
  kyTraceState("input", "world map takes input: the stage window");
  const std::string out = plDebugCaptureEnd();
  const std::string at = "trace: frame " + std::to_string(kyFrameCount()) + " ";
  EXPECT_EQ(out, at + "world map takes input: the stage window\n" + at + "the other topic\n" + at +
                     "world map takes input: the map\n" + at + "world map takes input: the stage window\n" + at +
                     "world map takes input: the stage window\n");
}

// One line per cause, then a count: the first line of a cause is written,
// the cause again is counted (lines of one named cause may differ), and the
// flush writes each count once and forgets the causes.
TEST(KyDebugRepeat, OneLinePerCauseThenACount) {
  kyDebugRepeatFlush();
  plDebugCaptureBegin();
  for (int i = 0; i < 4; ++i) kyDebugRepeat(nullptr, "heap: no block of %d bytes\n", 64);
  kyDebugRepeat(nullptr, "heap: no block of %d bytes\n", 128);
  for (int t = 1; t <= 3; ++t) kyDebugRepeat("thread fault", "thread %d ended: undefined opcode\n", t);
  EXPECT_EQ(kyDebugRepeatCount("thread fault"), 3u);
  EXPECT_EQ(kyDebugRepeatCount("heap: no block of 64 bytes"), 4u);
  kyDebugRepeatFlush();
  kyDebugRepeat(nullptr, "heap: no block of %d bytes\n", 64);
  kyDebugRepeatFlush();
  const std::string out = plDebugCaptureEnd();
  EXPECT_EQ(out,
            "heap: no block of 64 bytes\n"
            "heap: no block of 128 bytes\n"
            "thread 1 ended: undefined opcode\n"
            "heap: no block of 64 bytes (3 more times)\n"
            "thread 1 ended: undefined opcode (2 more times)\n"
            "heap: no block of 64 bytes\n");
}

// A full table of causes is summed up before a new cause is taken.
TEST(KyDebugRepeat, AFullTableSumsUpBeforeTakingANewCause) {
  kyDebugRepeatFlush();
  plDebugCaptureBegin();
  for (int c = 0; c < kKyDebugRepeatCauses; ++c)
    for (int i = 0; i < 2; ++i) kyDebugRepeat(nullptr, "cause %d\n", c);
  kyDebugRepeat(nullptr, "one more cause\n");
  const std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("cause 0 (1 more time)\ncause 1 (1 more time)\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 15), "one more cause\n");
  kyDebugRepeatFlush();
}

}  // namespace
