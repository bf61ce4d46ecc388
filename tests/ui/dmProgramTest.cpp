#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "ui/dmProgram.h"
#include "ui/dmTaskBound.h"

namespace {

std::vector<std::string> gEvents;

// A program with a two-state machine: Start (set-up on frame 0, then Run),
// Run (counts, ends itself after `life` frames when life > 0).
class Counter : public dmStateProgram<Counter> {
 public:
  explicit Counter(int lifeFrames) : life(lifeFrames) { state.Set(&Counter::Start); }
  ~Counter() override { gEvents.push_back("~Counter"); }

  void Start() {
    gEvents.push_back("Start " + std::to_string(state.frame));
    state.Set(&Counter::Run);
  }
  void Run() {
    runs.push_back(state.frame);
    if (life > 0 && state.frame + 1 >= life) delete this;
  }

  std::vector<int32_t> runs;
  int life;
};

class Program : public uitest::TaskPoolTest {
 protected:
  void SetUp() override {
    TaskPoolTest::SetUp();
    gEvents.clear();
  }
  void TearDown() override {
    pass();  // ended tasks go back to the pool
    EXPECT_EQ(kyDefaultTaskManager->inUse, 0);
    TaskPoolTest::TearDown();
  }
};

TEST_F(Program, LivesBehindA16ByteHeaderWithItsOwnTask) {
  auto* p = new (0x1234) Counter(0);
  ASSERT_NE(p, nullptr);
  auto* block = reinterpret_cast<uint8_t*>(p) - 16;
  KY_TCB* task = p->Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(*reinterpret_cast<KY_TCB**>(block), task);                   // block word 0: the task
  EXPECT_EQ(*static_cast<uint8_t**>(kyTaskWork(task)), block);           // task work word 0: the block
  EXPECT_EQ(task->priority, 0x1234);
  EXPECT_EQ(task->userA, 0u);
  EXPECT_EQ(task->userB, 2u);
  EXPECT_STREQ(task->name, "");
  EXPECT_EQ(kyHeapBlocksInUse(), 1);

  // The state sees frame 0 on its first run, and again after a change.
  pass();
  pass();
  pass();
  EXPECT_EQ(gEvents, std::vector<std::string>{"Start 0"});
  EXPECT_EQ(p->runs, (std::vector<int32_t>{0, 1}));
  delete p;
  EXPECT_EQ(gEvents.back(), "~Counter");
}

TEST_F(Program, EndingItselfFreesTheBlockAndEndsTheTaskQuietly) {
  auto* p = new (100) Counter(2);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 3; ++i) pass();  // Start, Run 0, Run 1 -> deleted
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Start 0", "~Counter"}));
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  pass();
  EXPECT_EQ(gEvents.size(), 2u);  // nothing ran again
}

TEST_F(Program, EndingItsTaskFromOutsideDestroysTheProgramAndFreesItsBlock) {
  auto* p = new (100) Counter(0);
  ASSERT_NE(p, nullptr);
  pass();
  KY_TCB* task = p->Task();
  kyTaskEnd(task);
  EXPECT_EQ(gEvents.back(), "~Counter");
  EXPECT_EQ(kyHeapBlocksInUse(), 0);  // the block went with it
}

// What Task() answers while the program's destructor runs after an outside end.
class Watcher : public dmProgram {
 public:
  ~Watcher() override { taskAtDestruction = Task(); }
  void Update(KY_TCB*) override {}
  static inline KY_TCB* taskAtDestruction = reinterpret_cast<KY_TCB*>(1);
};

TEST_F(Program, TaskIsNullAfterAnOutsideEnd) {
  auto* w = new (5) Watcher;
  ASSERT_NE(w, nullptr);
  kyTaskEnd(w->Task());
  EXPECT_EQ(Watcher::taskAtDestruction, nullptr);
}

TEST_F(Program, NoTaskNoProgram) {
  std::vector<Watcher*> all;
  for (uint32_t i = 0; i < kyDefaultTaskManager->count; ++i) all.push_back(new (5) Watcher);
  EXPECT_EQ(dmProgramNew(5, 64), nullptr);  // pool full: no block either
  EXPECT_EQ(kyHeapBlocksInUse(), static_cast<int32_t>(all.size()));
  for (Watcher* w : all) delete w;
}

TEST_F(Program, DispatchWithoutAStateOnlyCounts) {
  DM_STATE<Counter> s;
  dmStateDispatch(&s);
  dmStateDispatch(&s);
  EXPECT_EQ(s.frame, 1);
}

// --- task-bound step objects ---

class Step : public dmStepObject<Step> {
 public:
  ~Step() override { gEvents.push_back("~Step"); }
  void OnUnbind(int fromOutside) override { gEvents.push_back("OnUnbind " + std::to_string(fromOutside)); }
  void Tick() { gEvents.push_back("Tick " + std::to_string(state.frame)); }
};

TEST_F(Program, RebindingCallsOnUnbindZeroOnceBeforeTheNewTaskExists) {
  Step s;
  s.state.Set(&Step::Tick);
  EXPECT_EQ(s.Task(), nullptr);
  KY_TCB* first = dmProgramRebind(&s, 4096);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->priority, 4096);
  EXPECT_EQ(first->userB, 2u);
  EXPECT_EQ(gEvents, std::vector<std::string>{});  // nothing was bound before
  pass();

  KY_TCB* second = dmProgramRebind(&s, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(s.Task(), second);
  EXPECT_EQ(first->main, kyTaskEndedMain());
  pass();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Tick 0", "OnUnbind 0", "Tick 1"}));

  gEvents.clear();
  dmProgramUnbind(&s);
  dmProgramUnbind(&s);  // unbound: nothing
  EXPECT_EQ(s.Task(), nullptr);
  EXPECT_EQ(gEvents, std::vector<std::string>{"OnUnbind 0"});
}

TEST_F(Program, AnOutsideEndOfTheTaskCallsOnUnbindOne) {
  Step s;
  ASSERT_NE(dmProgramRebind(&s, 10), nullptr);
  kyTaskEnd(s.Task());
  EXPECT_EQ(s.Task(), nullptr);
  EXPECT_EQ(gEvents, std::vector<std::string>{"OnUnbind 1"});
}

TEST_F(Program, DestroyingABoundObjectEndsItsTask) {
  KY_TCB* task = nullptr;
  {
    Step s;
    task = dmProgramRebind(&s, 10);
    ASSERT_NE(task, nullptr);
  }
  // The derived OnUnbind is gone by then: only the destructor shows.
  EXPECT_EQ(gEvents, std::vector<std::string>{"~Step"});
  EXPECT_EQ(task->main, kyTaskEndedMain());
}

}  // namespace
