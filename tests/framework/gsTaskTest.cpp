/*
 * Runs the task layer on a real heap and task manager that the fixture builds anew for each test,
 * with the system task made last and ended first. Tasks append their names to one shared trace,
 * and frame() clears it, steps the manager once and returns it, so run order and pausing are
 * checked by comparing name lists. Pause levels travel through the globals gsPauseLevelRequest and
 * gsPauseLevel, which the system task's making and ending reset. The failure tests count heap
 * blocks and pool tasks and compare captured debug text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyDebugRepeat.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plDebug.h"

namespace {

std::vector<std::string> gsTrace;

// Stores a copy of the name as a std::string, so the trace stays readable after the task has
// ended.
void recordRun(GS_TASK_HEAD* h) {
  gsTrace.push_back(h->task->name);
}

class GsTask : public ::testing::Test {
 protected:
  void SetUp() override {
    gsTrace.clear();
    ASSERT_EQ(kyHeapInit(1 << 24), 1);
    m = kyTaskManagerCreate(512, 64);  // the frame step's default pool
    ASSERT_EQ(kyDefaultTaskManager, m);
    sys = gsTaskSysCreate();
    ASSERT_NE(sys, nullptr);
  }
  void TearDown() override {
    // sys is null when an assertion stopped SetUp early or when a test failed to make the system
    // task again.
    if (sys) kyTaskEnd(sys->task);
    kyTaskManagerDestroy(m);
    kyHeapTerm();
  }
  std::vector<std::string> frame() {
    gsTrace.clear();
    kyTaskManagerStep(m);
    return gsTrace;
  }

  KY_TASK_MANAGER* m = nullptr;
  GS_TASK_HEAD* sys = nullptr;
};

using TaskNames = std::vector<std::string>;

TEST_F(GsTask, SystemTaskIsMadeOnceAndResetsTheLevels) {
  EXPECT_EQ(gsTaskSysCreate(), sys);
  EXPECT_STREQ(sys->task->name, "GS_TASKMT_SYS");
  EXPECT_EQ(sys->task->priority, 0);
  EXPECT_EQ(sys->task->userA, 0x8000u);
  EXPECT_EQ(sys->task->userB, 2u);
  EXPECT_EQ(sys->pauseLevel, 0xFFFF);
  EXPECT_EQ(sys->extra, nullptr);
  EXPECT_EQ(gsPauseLevel, -1);
  EXPECT_EQ(gsPauseLevelRequest, -1);
  kyTaskEnd(sys->task);
  EXPECT_EQ(gsPauseLevel, 0);
  EXPECT_EQ(gsPauseLevelRequest, 0);
  // One manager pass lies between the end and the next make; only after it does the test count the
  // old task as gone. The new task goes into sys so that TearDown ends that one.
  kyTaskManagerRun(m);
  sys = gsTaskSysCreate();
  ASSERT_NE(sys, nullptr) << "a new system task once the old one is gone";
  EXPECT_EQ(gsPauseLevel, -1);
}

TEST_F(GsTask, GroupBitsOptionsAndLevels) {
  struct Case {
    int group, options;
    uint16_t level;
    uint32_t wantA;
    uint16_t wantLevel;
  };
  // userA is 1 shifted by the group: group 3 gives 0x8. With options 0, groups above 14 fall back
  // to 14, so 20 gives 0x4000, while the rows with negative options reach 0x8000. The odd options,
  // 1 and -1, replace the asked level with 0xFFFF; -2 is even and keeps level 3.
  const Case cases[] = {
      {0, 0, 3, 0x1, 3},          {14, 0, 3, 0x4000, 3},       {15, 0, 3, 0x4000, 3},
      {20, 0, 3, 0x4000, 3},      {15, -2, 3, 0x8000, 3},      {3, 1, 3, 0x8, 0xFFFF},
      {15, -1, 3, 0x8000, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " options " << c.options);
    GS_TASK_HEAD* h = gsTaskCreate("G", c.group, recordRun, nullptr, c.options, c.level, 100, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gsTaskHead(h->task), h);
    EXPECT_EQ(h->task->userA, c.wantA);
    EXPECT_EQ(h->task->userB, 2u);
    EXPECT_EQ(h->pauseLevel, c.wantLevel);
    EXPECT_EQ(h->task->priority, 100);
    EXPECT_EQ(h->task->main, gsTaskRunMain);
    EXPECT_EQ(h->task->end, gsTaskRunDestroy);
    kyTaskEnd(h->task);
  }
}

bool pauseAsked = false;

// A task runs while its own level is above gsPauseLevel. At level 3, LEVEL3 stops (3 is not above
// 3) and LEVEL4 goes on; at 4 both stop. REQUEST is made with options 1, so its level is 0xFFFF,
// not the 0 passed in.
TEST_F(GsTask, PauseRequestedMidFrameAppliesFromTheNextFrame) {
  pauseAsked = false;
  gsTaskCreate("REQUEST", 0, [](GS_TASK_HEAD* h) {
    recordRun(h);
    if (!pauseAsked) gsPauseLevelRequest = kGsPauseMenuLevel;  // the pause menu opens in frame 1
    pauseAsked = true;
  }, nullptr, 1, 0, 10, 0);
  gsTaskCreate("LEVEL3", 0, recordRun, nullptr, 0, 3, 20, 0);
  gsTaskCreate("LEVEL4", 0, recordRun, nullptr, 0, 4, 20, 0);
  gsTaskCreate("NEVER", 0, recordRun, nullptr, 0, 0xFFFF, 30, 0);
  gsPauseLevelRequest = -1;
  EXPECT_EQ(frame(), (TaskNames{"REQUEST", "LEVEL3", "LEVEL4", "NEVER"})) << "requested this frame: all still run";
  EXPECT_EQ(gsPauseLevel, -1);
  EXPECT_EQ(frame(), (TaskNames{"REQUEST", "LEVEL4", "NEVER"}));
  EXPECT_EQ(gsPauseLevel, 3);
  gsPauseLevelRequest = 4;
  EXPECT_EQ(frame(), (TaskNames{"REQUEST", "NEVER"}));
  gsPauseLevelRequest = 65534;
  EXPECT_EQ(frame(), (TaskNames{"REQUEST", "NEVER"})) << "0xFFFF runs while the level stays below 65535";
  gsPauseLevelRequest = -1;
  EXPECT_EQ(frame(), (TaskNames{"REQUEST", "LEVEL3", "LEVEL4", "NEVER"}));
}

// Globals, because the destroy callback is a lambda without captures and has no other way to
// report to the test.
void* seenExtra = nullptr;
int32_t blocksDuringDestroy = 0;

TEST_F(GsTask, ExtraBlockIsZeroedFromTheTopAndFreedAfterDestroy) {
  const int32_t before = kyHeapBlocksInUse();
  void* dirty = kyHeapAlloc(256, 1);  // leave non-zero bytes where the extra block will go
  std::memset(dirty, 0x5A, 256);
  kyHeapFree(dirty);
  GS_TASK_HEAD* h = gsTaskCreate("EXTRA", 2, recordRun, [](GS_TASK_HEAD* self) {
    seenExtra = self->extra;
    blocksDuringDestroy = kyHeapBlocksInUse();
  }, 0, 3, 50, 200);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->extra, nullptr);
  // Landing on the 0x5A bytes gives the zero check below its worth: the zeros must have been
  // written during creation.
  EXPECT_EQ(h->extra, dirty) << "mode 1: the heap's high end";
  for (int i = 0; i < 200; ++i) ASSERT_EQ(static_cast<uint8_t*>(h->extra)[i], 0) << i;
  void* extra = h->extra;
  EXPECT_EQ(kyHeapBlocksInUse(), before + 1);
  // No manager step follows, so the checks below show that the callback and the freeing both
  // happen inside kyTaskEnd, in that order.
  kyTaskEnd(h->task);
  EXPECT_EQ(seenExtra, extra);
  EXPECT_EQ(blocksDuringDestroy, before + 1) << "still held while the destroy callback runs";
  EXPECT_EQ(kyHeapBlocksInUse(), before);
}

int destroyCalls = 0;

TEST_F(GsTask, CreationFailureLeavesNothingBehind) {
  destroyCalls = 0;
  const int32_t tasks = m->inUse;
  plDebugCaptureBegin();
  // 1u << 30 is 64 times the fixture's whole heap of 1 << 24, so the extra block cannot be had.
  GS_TASK_HEAD* h = gsTaskCreate("BIG", 0, recordRun, [](GS_TASK_HEAD*) { ++destroyCalls; }, 0, 3, 50, 1u << 30);
  std::string out = plDebugCaptureEnd();
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(out.find("\"BIG\""), std::string::npos) << out;
  EXPECT_EQ(destroyCalls, 0) << "no destroy callback on a half-made task";
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(frame(), TaskNames{}) << "the half-made task never runs";
  EXPECT_EQ(m->inUse, tasks);

  while (m->inUse < static_cast<int32_t>(m->count)) ASSERT_NE(gsTaskCreate("F", 0, recordRun, nullptr, 0, 3, 1, 0), nullptr);
  // The loop has filled the pool, so a 64-byte extra that the heap could hold is refused for want
  // of a task.
  plDebugCaptureBegin();
  EXPECT_EQ(gsTaskCreate("FULL", 0, recordRun, nullptr, 0, 3, 1, 64), nullptr);
  plDebugCaptureEnd();
  EXPECT_EQ(kyHeapBlocksInUse(), 0) << "no extra block taken for a task that was not made";
}

// An owner that waits on its task asks again while the make fails: when the
// pool has room but the heap has none, the ask comes back every frame. The
// heap line is said once; the flush (a scene change) says how often it came.
int heapAsks = 0;
void askForBigTask(void*, int32_t) {
  ++heapAsks;
  if (!gsTaskCreate("HUGE", 0, recordRun, nullptr, 0, 3, 50, 1u << 30))
    kyTaskAskAgain(kyDefaultTaskManager, askForBigTask, nullptr, 0, "HUGE");
}

TEST_F(GsTask, AWaitThatFailsForWantOfHeapSaysSoOnceThenCounts) {
  heapAsks = 0;
  // Empties the repeat counts left by earlier tests before capturing, so they cannot show up in
  // the expected text.
  kyDebugRepeatFlush();
  plDebugCaptureBegin();
  askForBigTask(nullptr, 0);
  for (int f = 0; f < 10; ++f) frame();
  std::string out = plDebugCaptureEnd();
  // One direct ask plus one in each of 10 frames. The first failure is printed, which leaves the
  // 10 repeats that the flush reports.
  EXPECT_EQ(heapAsks, 11) << "the ask is tried at the end of every pass";
  EXPECT_EQ(out,
            "gsTaskCreate: no heap block of 1073741824 bytes for \"HUGE\"\n"
            "HUGE: no room for the task; it is made once a task block is free\n");
  plDebugCaptureBegin();
  kyDebugRepeatFlush();
  out = plDebugCaptureEnd();
  EXPECT_EQ(out, "gsTaskCreate: no heap block of 1073741824 bytes for \"HUGE\" (10 more times)\n");
  // The eleventh ask failed as well and queued itself again, so it is withdrawn with the same
  // function and arguments.
  kyTaskAskAgainCancel(kyDefaultTaskManager, askForBigTask, nullptr, 0);
}

}  // namespace
