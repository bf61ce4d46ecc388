// Paced frames on the real clock: the game plays its frame rate of wall time
// whatever the display's presents do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/kyFrame.h"
#include "framework/kyWindow.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "shell/gsFocus.h"
#include "shell/gsSeq.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

void pacedStillScene(void*) {}

// The kernel's scheduler statistics of this process's threads together
// (/proc/self/task/*/schedstat), in nanoseconds: the time they ran, and the
// time they were ready to run but waited for a core.
struct SchedTimes {
  int64_t ran = 0, waited = 0;
};
SchedTimes processSchedTimes() {
  SchedTimes total;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    int64_t ran = 0, waited = 0;
    if (in >> ran >> waited) {
      total.ran += ran;
      total.waited += waited;
    }
  }
  return total;
}

struct PacingCase {
  const char* name;
  uint32_t refreshHz;  // the headless display's retrace; 0: presents return at once
  bool fiftyFps;
  int frames;  // in 2 s of wall time
};

class Pacing : public ::testing::TestWithParam<PacingCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_FALSE(plClockIsManual());
    ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
    plHeadlessConfigReset();
    plHeadlessConfig().refreshHz = GetParam().refreshHz;
    plHeadlessConfig().recording = false;
    kyWindowStateReset();
    gsFocusReset();
    for (int n = 1; n < kGsSeqEntryCount; ++n) gsSeqSetCreate(n, pacedStillScene);
    gsAppSettingsSet(GS_APP_SETTINGS{});
    plDebugCaptureBegin();
  }
  void TearDown() override {
    gsAppTerm();
    plDebugCaptureEnd();
    gsSeqResetCreates();
    plWindowSystemTerm();
    plHeadlessConfigReset();
    kyWindowStateReset();
  }
  ScopedTempCwd cwd;
};

TEST_P(Pacing, TwoSecondsOfWallTimePlayTheFrameRate) {
  std::vector<const char*> args = {"OrvelQX Application"};
  if (GetParam().fiftyFps) args.push_back("/50fps");
  ASSERT_EQ(gsAppInit(args.data(), static_cast<int>(args.size()), nullptr), 0);
  // Past the first frames, while the render thread's presents are measured.
  for (int i = 0; i < 15; ++i) kyFrameStep();
  // Two seconds of wall time are counted in frames. A busy machine can only
  // take frames away (a frame held off its core misses its tick, which is not
  // made up), never add them: more frames than the rate is a pacer running
  // fast, whatever the load. Fewer frames count against the pacer unless the
  // machine took them: a window in which a frame came late (more than one
  // and a half periods after the one before) while the program's threads
  // waited for a core (a quarter period or more, by the kernel's count) is
  // tried again. A pacer that runs slow or skips ticks misses with frames
  // that came late on their own; when every window was held off, the machine
  // was too busy to tell.
  const int want = GetParam().frames;
  const int64_t period = plClockFrequency() / (GetParam().fiftyFps ? 50 : 60);
  const int64_t periodNs = 1'000'000'000 / (GetParam().fiftyFps ? 50 : 60);
  int frames = 0;
  bool counted = false;
  SchedTimes heldTimes;  // of the last window held off
  for (int attempt = 0; attempt < 10 && !counted; ++attempt) {
    const SchedTimes before = processSchedTimes();
    const int64_t start = plClockCounter();
    const int64_t end = start + 2 * plClockFrequency();
    int64_t last = start;
    int64_t waitedBefore = before.waited;
    bool heldOff = false;
    frames = 0;
    for (;;) {
      kyFrameStep();
      const int64_t now = plClockCounter();
      const int64_t waited = processSchedTimes().waited;
      if ((now - last) * 2 > period * 3 && (waited - waitedBefore) * 4 >= periodNs) heldOff = true;
      last = now;
      waitedBefore = waited;
      if (now >= end) break;
      ++frames;
    }
    EXPECT_LE(frames, want + 3) << "more frames than the rate in two seconds (attempt " << attempt << ")";
    counted = frames >= want - 3 || !heldOff;
    if (!counted) {
      const SchedTimes after = processSchedTimes();
      heldTimes = {after.ran - before.ran, after.waited - before.waited};
    }
  }
  if (!counted) {
    const int64_t ready = heldTimes.ran + heldTimes.waited;
    GTEST_SKIP() << "the machine gave this process " << (ready > 0 ? 100 * heldTimes.ran / ready : 0)
                 << "% of the time its threads were ready to run; the frame rate cannot be checked";
  }
  EXPECT_NEAR(frames, want, 3);
}

INSTANTIATE_TEST_SUITE_P(Displays, Pacing,
                         ::testing::Values(PacingCase{"NoRetrace", 0, false, 120},
                                           PacingCase{"At144Hz", 144, false, 120},
                                           PacingCase{"At50HzWith50Fps", 50, true, 100}),
                         [](const ::testing::TestParamInfo<PacingCase>& i) { return std::string(i.param.name); });

}  // namespace
