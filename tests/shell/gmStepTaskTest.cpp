/*
 * Drives a step task through a real task manager and checks on which frame each step, and finally
 * the destructor, runs. Every step appends its name and frame counter to a shared log, and a bar
 * closes each pass, so comparing the whole log pins down the order of events as well as their
 * frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "shell/gmStepTask.h"

namespace {

std::vector<std::string> gStepLog;

// A bound step task as the program's task objects are written: first step
// and binding in the constructor, a global instance pointer cleared by the
// destructor.
class Stepper;
Stepper* gStepper = nullptr;

class Stepper : public gm::CStepTaskOwner {
 public:
  enum class Finish { CallStepEnd, InstallStepEnd };

  explicit Stepper(Finish finish) : finish_(finish) {
    gStepper = this;
    SetStep(&Stepper::Open);
    Bind("STEPPER", 0x2000);
  }
  ~Stepper() override {
    gStepLog.push_back("dtor");
    gStepper = nullptr;
  }

  void Open() {
    gStepLog.push_back("open " + std::to_string(FramesBefore()));
    // The counter starts at 0 for a new step, so this is the second pass over Open. A frozen
    // counter never equals 1, which keeps the task in Open.
    if (FramesBefore() == 1) {
      aoStateSet(this, &Stepper::Work);
      gStepLog.push_back("open done");  // the running step finishes its own code
    }
  }
  void Work() {
    gStepLog.push_back("work " + std::to_string(FramesBefore()));
    if (finish_ == Finish::CallStepEnd) {
      StepEnd();
    } else {
      // The next pass runs StepEnd as the step and logs nothing but its bar; the destructor
      // follows one pass later.
      SetStep(&CStepTask::StepEnd);
    }
  }

 private:
  Finish finish_;
};

class StepTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gStepLog.clear();
    ASSERT_EQ(kyDefaultTaskManager, nullptr);
    ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  }
  void TearDown() override {
    // Null when the task has already deleted itself, which delete accepts. A surviving task must
    // go while its manager still exists.
    delete gStepper;
    kyTaskManagerDestroy(kyDefaultTaskManager);
  }
  static void pass() {
    kyTaskManagerRun(kyDefaultTaskManager);
    gStepLog.push_back("|");
  }
  static int liveTasks() {
    int n = 0;
    KY_TASK_MANAGER* m = kyDefaultTaskManager;
    // Head and tail are sentinels, so an empty list counts 0.
    for (KY_TCB* t = m->head.next; t != &m->tail; t = t->next) ++n;
    return n;
  }
};

TEST_F(StepTaskTest, StepsSwitchOnTheNextFrameAndStepEndDeletesOnTheFollowingUpdate) {
  new Stepper(Stepper::Finish::CallStepEnd);
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_EQ(gStepLog, (std::vector<std::string>{"open 0", "|", "open 1", "open done", "|", "work 0", "|", "dtor", "|"}));
  EXPECT_EQ(gStepper, nullptr);
  EXPECT_EQ(liveTasks(), 0);  // the destructor ended the task and the pass retired it
}

TEST_F(StepTaskTest, StepEndInstalledAsAStepEndsOneFrameLater) {
  new Stepper(Stepper::Finish::InstallStepEnd);
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(gStepLog, (std::vector<std::string>{"open 0", "|", "open 1", "open done", "|", "work 0", "|", "|", "dtor",
                                            "|"}));
  EXPECT_EQ(gStepper, nullptr);
}

TEST_F(StepTaskTest, FrozenCounterStaysAndDeletingFromOutsideEndsTheTask) {
  auto* s = new Stepper(Stepper::Finish::CallStepEnd);
  s->SetFrameCounter(kAoFramesFrozen);
  pass();
  pass();
  EXPECT_EQ(s->FrameCounter(), kAoFramesFrozen);
  EXPECT_EQ(gStepLog, (std::vector<std::string>{"open " + std::to_string(kAoFramesFrozen), "|",
                                            "open " + std::to_string(kAoFramesFrozen), "|"}));
  // Read before the delete, since s is gone afterwards. No pass runs in between, so the ended task
  // has not been retired yet.
  KY_TCB* task = s->Task();
  delete s;  // as the holder of the global pointer would
  EXPECT_EQ(gStepper, nullptr);
  EXPECT_EQ(task->main, kyTaskEndedMain());
}

}  // namespace
