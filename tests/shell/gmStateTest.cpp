#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gmState.h"

namespace {

struct StateOwner {
  std::vector<std::string> log;
};

class Named : public gm::CState {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  void Enter(void* owner, int depth) override { log(owner, "enter " + name_ + " " + std::to_string(depth)); }
  void Leave(void* owner) override { log(owner, "leave " + name_); }

 private:
  static void log(void* owner, std::string line) { static_cast<StateOwner*>(owner)->log.push_back(std::move(line)); }
  std::string name_;
};

class StateStack : public ::testing::Test {
 protected:
  void SetUp() override {
    gmStateStackInit(&stack, &owner);
    stack.states[0] = &root;
  }
  StateOwner owner;
  GM_STATE_STACK stack;
  Named root{"root"}, a{"a"}, b{"b"}, c{"c"};
};

TEST_F(StateStack, PushStopsAtThirtyTwoStates) {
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
  root.PopSelf(&stack, 0);  // the bottom leaves; the depth stays 0
  EXPECT_EQ(owner.log, (std::vector<std::string>{"leave c", "leave root"}));
  EXPECT_EQ(stack.depth, 0);
  EXPECT_EQ(stack.states[0], nullptr);
}

TEST_F(StateStack, ChangeReplacesTheTopWhicheverStateCallsIt) {
  gmStateStackPush(&stack, &a);
  owner.log.clear();
  root.Change(&stack, &b);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"leave a", "enter b 1"}));
  EXPECT_EQ(stack.states[0], &root);
  EXPECT_EQ(stack.states[1], &b);
}

}  // namespace
