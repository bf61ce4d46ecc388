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
#include "tests/support/userConfigWriter.h"

namespace {

void pacedStillScene(void*) {}

// The time this process's threads have spent ready to run but waiting for a
// core, in nanoseconds (the kernel's per-thread scheduler statistics).
int64_t processRunDelayNs() {
  int64_t total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    int64_t onCpu = 0, waited = 0;
    if (in >> onCpu >> waited) total += waited;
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
  // A window in which this thread was held off its core for more than one
  // and a half frame periods, or in which the program's threads together
  // waited for a core for more than two (a busy test machine), says nothing
  // of the pacing: such a window is tried again. A pacer that runs too fast
  // or too slow misses in every window that was not held off; when every
  // window was, the machine was too busy to tell.
  const int64_t period = plClockFrequency() / (GetParam().fiftyFps ? 50 : 60);
  const int64_t periodNs = 1'000'000'000 / (GetParam().fiftyFps ? 50 : 60);
  int frames = 0;
  int heldFrames = -1;  // frames of the last window not held off
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int64_t delayBefore = processRunDelayNs();
    const int64_t start = plClockCounter();
    const int64_t end = start + 2 * plClockFrequency();
    int64_t last = start, longest = 0;
    frames = 0;
    for (;;) {
      kyFrameStep();
      const int64_t now = plClockCounter();
      longest = std::max(longest, now - last);
      last = now;
      if (now >= end) break;
      ++frames;
    }
    const bool heldOff = longest * 2 > period * 3 || processRunDelayNs() - delayBefore > 2 * periodNs;
    if (heldOff) continue;
    heldFrames = frames;
    if (std::abs(frames - GetParam().frames) <= 3) break;
  }
  if (heldFrames < 0) GTEST_SKIP() << "every window of two seconds was held off the cores; the pacing cannot be told";
  EXPECT_NEAR(heldFrames, GetParam().frames, 3);
}

INSTANTIATE_TEST_SUITE_P(Displays, Pacing,
                         ::testing::Values(PacingCase{"NoRetrace", 0, false, 120},
                                           PacingCase{"At144Hz", 144, false, 120},
                                           PacingCase{"At50HzWith50Fps", 50, true, 100}),
                         [](const ::testing::TestParamInfo<PacingCase>& i) { return std::string(i.param.name); });

}  // namespace
