// Unpaced runs of the built program repeat frame for frame: two runs on the
// same data, each in a folder of its own (each makes its own save), reach
// the same scenes and stage events at the same frame numbers, while other
// threads keep cores busy. A save's worker, a render pass or a sound then
// takes longer in wall time, never in frames.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "ui/dmMenuCommon.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// Threads that spin until the object goes.
class CpuLoad {
 public:
  explicit CpuLoad(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~CpuLoad() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST(UnpacedRun, TwoRunsReachTheSameScenesAtTheSameFrames) {
  const struct {
    const char* args;
    const char* reaches;  // an event both runs must show
  } cases[] = {
      // System initialisation (its shader archive through the render
      // thread, the save made by the storage's worker), then the stage's
      // load and start.
      {"--stage=0 --frames=1200", "stage 0 start"},
      // The boot path: the logos, the title's backdrop and sounds.
      {"--frames=1500", "scene 3 dmTitle (from 9, exit code 0)"},
  };
  CpuLoad load(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::vector<std::string> trace[2];
    for (std::vector<std::string>& lines : trace) {
      ScopedTempCwd cwd;
      playWriteStage(cwd.path(), 0);
      playWriteTitle(cwd.path());
      GameOutput r = runGame(cwd.path(),
                             std::string("--headless --trace --no-pacing --instance-lock=unpaced_run_test ") +
                                 c.args + " /window",
                             "", placeProgram(cwd.path()));
      ASSERT_EQ(r.exitCode, 0) << r.output;
      lines = traceLines(r.output);
      bool reached = false;
      for (const std::string& l : lines) reached = reached || l.find(c.reaches) != std::string::npos;
      EXPECT_TRUE(reached) << r.output;
    }
    EXPECT_EQ(trace[0], trace[1]);
  }
}

// The title's sounds: its effects and music as short tones, the music's
// stream package empty.
void writeTitleSound(const std::string& dir) {
  const auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  put(kDmTitleEffectSheet, csbToneSheet({"Ok", "Cursor", "Cancel"}, false, 2400));
  put(kDmTitleMusicSheet, csbToneSheet({"TITLE"}, true, 48000));
  put(kDmTitleMusicPackage, cpkWrite({}));
  const ClipArchiveDesc kit{.objects = kDmMenuKitClips, .length = 10};
  put(kDmMenuKitArchive, clipArchiveWrite(kit));
  put(dmMenuKitTextArchive(1), clipArchiveWrite(kit));
  put(kDmTitleCommonArchive, clipArchiveWrite({.objects = kDmTitleCommonClips, .length = 40, .name = "D_TITLE_CMN"}));
  put(dmTitleLanguageArchive(1),
      clipArchiveWrite({.objects = kDmTitleLanguageClips, .length = 40, .name = "D_TITLE_US"}));
}

// From the title into the main menu by a pad's Start, which sets the player
// up (his save read or made by the storage's worker) on the title, with its
// layouts and sounds: every run takes the step on the same frame. Several
// runs, since a frame that depends on a thread's timing shows only in some.
TEST(UnpacedRun, RunsFromTheTitleIntoTheMenuRepeat) {
  CpuLoad load(3);
  std::vector<std::string> first;
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ScopedTempCwd cwd;
    playWriteTitle(cwd.path());
    writeTitleSound(cwd.path());
    GameOutput r = runScript(cwd.path(), "scene 3\n0-3000 0 start pulse\non main menu takes input\n30 quit\n", "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines = traceLines(r.output);
    if (run == 0) {
      first = lines;
      EXPECT_EQ(traceMissing(traceEvents(r.output), {"scene 4 dmMainMenu (from 3, exit code 0)", "main menu takes input"}),
                "")
          << r.output;
    } else {
      EXPECT_EQ(lines, first);
    }
  }
}

}  // namespace
