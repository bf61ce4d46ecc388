/*
 * Checks the stack of states: which pushes, pops and changes take effect, and in what order the
 * states hear of them. The test states write lines into the log of a shared owner, which the stack
 * passes to them as an untyped pointer, so one list shows who was called, when and at which depth.
 * Depth is the index of the top state, not a count: the bottom state is at 0 and the first push
 * lands at 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gmState.h"

namespace {

// Must be the object given to gmStateStackInit, since the states cast the owner pointer back to
// this type unchecked.
struct StateOwner {
  std::vector<std::string> log;
};

// Logs entering and leaving; Leave is given no depth, so its lines hold the name alone.
class Named : public gm::CState {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  void Enter(void* owner, int depth) override { log(owner, "enter " + name_ + " " + std::to_string(depth)); }
  void Leave(void* owner) override { log(owner, "leave " + name_); }

 private:
  static void log(void* owner, std::string line) { static_cast<StateOwner*>(owner)->log.push_back(std::move(line)); }
  std::string name_;
};

// Logs its steps and takes the events whose first int equals its key; a
// state may pop itself on its step.
class Stepping : public gm::CState {
 public:
  Stepping(std::string name, int key) : name_(std::move(name)), key_(key) {}
  void Update(void* owner, int depth) override {
    static_cast<StateOwner*>(owner)->log.push_back("step " + name_ + " " + std::to_string(depth));
    if (popOnStep) PopSelf(stack, depth);
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    static_cast<StateOwner*>(owner)->log.push_back("event " + name_ + " " + std::to_string(depth));
    // The event carries no type, so whatever is sent to these states must point to an int.
    return *static_cast<const int*>(event) == key_;
  }
  // Update receives no stack, so a test must set this before it turns popOnStep on.
  GM_STATE_STACK* stack = nullptr;
  bool popOnStep = false;

 private:
  std::string name_;
  int key_;
};

class StateStack : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStateStackInit(&stack, &owner);
    // Written straight into the slot instead of pushed, so root's Enter never runs and the log
    // starts empty.
    stack.states[0] = &root;
  }
  StateOwner owner;
  GM_STATE_STACK stack;
  Named root{"root"}, a{"a"}, b{"b"}, c{"c"};
};

TEST_F(StateStack, PushStopsAtThirtyTwoStates) {
  // Root fills slot 0 and the 31 pushes fill slots 1 to 31, all with the same object; the stack
  // does not mind duplicates.
  for (int i = 0; i < 31; ++i) gmStateStackPush(&stack, &a);
  ASSERT_EQ(stack.depth, 31);
  owner.log.clear();
  gmStateStackPush(&stack, &b);
  EXPECT_EQ(stack.depth, 31);
  EXPECT_EQ(stack.states[31], &a);
  EXPECT_TRUE(owner.log.empty());
}

TEST_F(StateStack, PushIfCurrentOnlyFromTheTopStateAtItsDepth) {
  root.PushIfCurrent(&stack, &a, 0);
  EXPECT_EQ(stack.previous, &root);  // pushed over without leaving
  root.PushIfCurrent(&stack, &b, 0);  // root is no longer the top
  a.PushIfCurrent(&stack, &b, 0);     // wrong depth
  EXPECT_EQ(owner.log, (std::vector<std::string>{"enter a 1"}));
  EXPECT_EQ(stack.depth, 1);
  EXPECT_TRUE(a.IsTop(&stack, 1));
  EXPECT_FALSE(root.IsTop(&stack, 0));
}

TEST_F(StateStack, PopToLeavesTopFirstAndPopAndChangeLeavesBeforeTheNewStateEnters) {
  gmStateStackPush(&stack, &a);
  gmStateStackPush(&stack, &b);
  gmStateStackPush(&stack, &c);
  owner.log.clear();
  // From depth 3 the states c and b above a leave first, then a itself, and c enters in a's slot
  // 1. The same object c thus leaves and enters within one call.
  a.PopAndChange(&stack, &c, 1);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"leave c", "leave b", "leave a", "enter c 1"}));
  EXPECT_EQ(stack.depth, 1);
  EXPECT_EQ(stack.states[1], &c);
  EXPECT_EQ(stack.states[2], nullptr);
  EXPECT_EQ(stack.states[3], nullptr);
  EXPECT_EQ(stack.previous, &a);

  owner.log.clear();
  c.PopTo(&stack, 1);  // nothing above depth 1
  c.PopSelf(&stack, 0);  // not the top at depth 0
  EXPECT_TRUE(owner.log.empty());
  c.PopSelf(&stack, 1);
  // Popping the bottom empties slot 0 without lowering the depth, so depth 0 can mean one state or
  // none.
  root.PopSelf(&stack, 0);  // the bottom leaves; the depth stays 0
  EXPECT_EQ(owner.log, (std::vector<std::string>{"leave c", "leave root"}));
  EXPECT_EQ(stack.depth, 0);
  EXPECT_EQ(stack.states[0], nullptr);
}

// Unlike PushIfCurrent, Change does not check its caller: root is at the bottom, yet a is the one
// replaced.
TEST_F(StateStack, ChangeReplacesTheTopWhicheverStateCallsIt) {
  gmStateStackPush(&stack, &a);
  owner.log.clear();
  root.Change(&stack, &b);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"leave a", "enter b 1"}));
  EXPECT_EQ(stack.states[0], &root);
  EXPECT_EQ(stack.states[1], &b);
}

TEST_F(StateStack, StepRunsTopDownAndEventsStopAtTheFirstTaker) {
  Stepping s0("s0", 1), s1("s1", 2), s2("s2", 2);
  stack.states[0] = &s0;
  gmStateStackPush(&stack, &s1);
  gmStateStackPush(&stack, &s2);
  s2.stack = &stack;
  s2.popOnStep = true;  // the states below still step this frame
  owner.log.clear();
  // The walk goes down by index from 2, so s2 removing itself does not make s1 or s0 miss their
  // step.
  gmStateStackStep(&stack);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"step s2 2", "step s1 1", "step s0 0"}));
  EXPECT_EQ(stack.depth, 1);
  owner.log.clear();
  const int one = 1, two = 2, three = 3;
  // With s2 gone, s1 is the top and its key is 2, so s0 is never asked.
  EXPECT_TRUE(gmStateStackSendEvent(&stack, &two));
  EXPECT_EQ(owner.log, (std::vector<std::string>{"event s1 1"}));
  owner.log.clear();
  EXPECT_TRUE(gmStateStackSendEvent(&stack, &one));
  // No key is 3, so the event passes both states and the call reports that nobody took it.
  EXPECT_FALSE(gmStateStackSendEvent(&stack, &three));
  EXPECT_EQ(owner.log, (std::vector<std::string>{"event s1 1", "event s0 0", "event s1 1", "event s0 0"}));
  // Empty slots are skipped.
  stack.states[0] = nullptr;
  owner.log.clear();
  gmStateStackStep(&stack);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"step s1 1"}));
}

}  // namespace
