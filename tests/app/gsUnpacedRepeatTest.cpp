// Unpaced runs of the built program repeat frame for frame: two runs on the
// same data, each in a folder of its own (each makes its own save), reach
// the same scenes and stage events at the same frame numbers, while other
// threads keep cores busy. A save's worker, a render pass or a sound then
// takes longer in wall time, never in frames.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/userConfigWriter.h"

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

}  // namespace
