#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "shell/aoTaskOwner.h"

namespace {

std::vector<std::string> gLog;

// Names of the tasks that have not been ended.
std::vector<std::string> liveTasks() {
  std::vector<std::string> names;
  KY_TASK_MANAGER* m = kyDefaultTaskManager;
  for (KY_TCB* t = m->head.next; t != &m->tail; t = t->next)
    if (t->main != kyTaskEndedMain()) names.push_back(t->name);
  return names;
}

class TaskOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    ASSERT_EQ(kyDefaultTaskManager, nullptr);
    ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  }
  void TearDown() override { kyTaskManagerDestroy(kyDefaultTaskManager); }

  static void pass() { kyTaskManagerRun(kyDefaultTaskManager); }
};

// Logs its updates and unbinds; deletes itself on the update numbered
// `deleteOn`.
class Owner : public aoTaskOwner {
 public:
  explicit Owner(int deleteOn = -1) : deleteOn_(deleteOn) {}
  ~Owner() override {
    gLog.push_back("dtor");
    Unbind();  // so that our own OnUnbind runs at destruction
  }
  int Update(int index) override {
    gLog.push_back("update " + std::to_string(index) + " " + Task()->name);
    if (++updates_ == deleteOn_) {
      delete this;
      return 1;
    }
    return 0;
  }
  void OnUnbind(int index) override {
    gLog.push_back("unbind " + std::to_string(index) + " tasks " + std::to_string(liveTasks().size()));
  }

 private:
  int deleteOn_;
  int updates_ = 0;
};

TEST_F(TaskOwnerTest, BindingTwiceEndsTheFirstTaskBeforeTheSecondExists) {
  Owner owner;
  ASSERT_TRUE(owner.Bind("FIRST", 0x100));
  KY_TCB* first = owner.Task();
  ASSERT_TRUE(owner.Bind("SECOND", 0x100));
  // At OnUnbind the first task was ended and the second not yet made.
  EXPECT_EQ(gLog, (std::vector<std::string>{"unbind 0 tasks 0"}));
  EXPECT_EQ(first->main, kyTaskEndedMain());
  EXPECT_EQ(liveTasks(), (std::vector<std::string>{"SECOND"}));

  gLog.clear();
  pass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"update 0 SECOND"}));
}

TEST_F(TaskOwnerTest, EndingTheTaskFromOutsideUnbindsExactlyOnce) {
  Owner owner;
  ASSERT_TRUE(owner.Bind("OWNER", 0x100));
  kyTaskEnd(owner.Task());
  EXPECT_EQ(owner.Task(), nullptr);
  owner.Unbind();  // nothing left to unbind
  pass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"unbind 0 tasks 0"}));
}

TEST_F(TaskOwnerTest, UpdateThatDeletesItsObjectEndsTheTaskAndNothingTouchesItAfterwards) {
  auto* owner = new Owner(2);
  ASSERT_TRUE(owner->Bind("SELF", 0x100));
  ASSERT_TRUE(kyTaskCreate(kyDefaultTaskManager, [](KY_TCB*) { gLog.push_back("next"); return 0; }, nullptr,
                           0x200, 0, 0, "NEXT"));
  pass();
  pass();  // the object deletes itself here; the sanitizer build checks no later access
  pass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"update 0 SELF", "next", "update 0 SELF", "dtor", "unbind 0 tasks 1",
                                            "next", "next"}));
  EXPECT_EQ(liveTasks(), (std::vector<std::string>{"NEXT"}));
}

// Slot s's update runs the slots listed in nested[s] from inside its run and
// records what CurrentTask answers before and after.
class OwnerSet : public aoTaskOwnerSet {
 public:
  std::vector<std::vector<int>> nested;
  int deleteSlot = -1;
  bool deleted = false;
  ~OwnerSet() override {
    for (int i = 0; i < SlotCount(); ++i) Unbind(i);
  }
  int Update(int slot) override {
    gLog.push_back("update " + std::to_string(slot) + " current " + current());
    if (slot == deleteSlot) {
      delete this;
      return 1;
    }
    if (slot < static_cast<int>(nested.size()))
      for (int inner : nested[slot]) {
        if (Run(inner) != 0) return 1;
        gLog.push_back("back in " + std::to_string(slot) + " current " + current());
      }
    return 0;
  }
  void OnUnbind(int slot) override { gLog.push_back("unbind " + std::to_string(slot)); }

 private:
  std::string current() {
    KY_TCB* t = CurrentTask();
    return t ? t->name : "none";
  }
};

TEST_F(TaskOwnerTest, NestedSlotRunRestoresTheOuterSlotsRunningMark) {
  OwnerSet set;
  set.Resize(3);
  ASSERT_TRUE(set.Bind(0, "S0", 0x100));
  ASSERT_TRUE(set.Bind(1, "S1", 0x100));
  ASSERT_TRUE(set.Bind(2, "S2", 0x100));
  set.nested = {{1, 2}, {}, {}};
  EXPECT_EQ(set.Run(0), 0);
  EXPECT_EQ(set.CurrentTask(), nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"update 0 current S0", "update 1 current S1", "back in 0 current S0",
                                            "update 2 current S2", "back in 0 current S0"}));
}

TEST_F(TaskOwnerTest, SlotRunThatDeletesTheObjectReturnsOneUpThroughNestedRuns) {
  auto* set = new OwnerSet;
  set->Resize(2);
  ASSERT_TRUE(set->Bind(0, "S0", 0x100));
  ASSERT_TRUE(set->Bind(1, "S1", 0x100));
  set->nested = {{1}, {}};
  set->deleteSlot = 1;
  pass();  // S0 runs S1, which deletes the object; S1's own task is ended with it
  EXPECT_EQ(gLog, (std::vector<std::string>{"update 0 current S0", "update 1 current S1", "unbind 0", "unbind 1"}));
  EXPECT_TRUE(liveTasks().empty());
}

TEST_F(TaskOwnerTest, ResizeUnbindsEveryBoundSlotAndOutOfRangeSlotsDoNothing) {
  OwnerSet set;
  set.Resize(3);
  ASSERT_TRUE(set.Bind(0, "S0", 0x100));
  ASSERT_TRUE(set.Bind(2, "S2", 0x100));
  set.Resize(1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"unbind 0", "unbind 2"}));
  EXPECT_TRUE(liveTasks().empty());
  EXPECT_EQ(set.SlotCount(), 1);
  EXPECT_EQ(set.Task(0), nullptr);

  gLog.clear();
  EXPECT_FALSE(set.Bind(1, "S1", 0x100));
  EXPECT_EQ(set.Run(5), 0);
  set.Unbind(-1);
  EXPECT_TRUE(gLog.empty());
}

// A bind that finds the task pool full is made once a block is free, for a
// single owner and a slot alike, so whatever waits on the object is not
// left waiting for ever; an owner deleted before that is forgotten.
TEST_F(TaskOwnerTest, ABindThatFindsThePoolFullIsMadeOnceABlockIsFree) {
  std::vector<KY_TCB*> fill;
  while (KY_TCB* t = kyTaskCreate(kyDefaultTaskManager, [](KY_TCB*) { return 0; }, nullptr, 1, 0, 0, "FILL"))
    fill.push_back(t);
  Owner owner;
  auto* gone = new Owner;
  OwnerSet set;
  set.Resize(2);
  EXPECT_FALSE(owner.Bind("LATE", 0x100));
  EXPECT_FALSE(gone->Bind("GONE", 0x100));
  EXPECT_FALSE(set.Bind(1, "SLOT", 0x100));
  delete gone;
  pass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"dtor"}));
  for (int i = 0; i < 3; ++i) kyTaskEnd(fill[i]);
  pass();  // the blocks come free at the end of this pass
  ASSERT_NE(owner.Task(), nullptr);
  ASSERT_NE(set.Task(1), nullptr);
  EXPECT_STREQ(owner.Task()->name, "LATE");
  gLog.clear();
  pass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"update 0 LATE", "update 1 current SLOT"}));
  EXPECT_EQ(kyDefaultTaskManager->inUse, int32_t(fill.size()) - 1);
}

}  // namespace
