/*
 * Runs the scene sequencer in a real task manager, with recorders in place of scenes, so a test
 * sees which entry was started and whether it got arguments. A scene change takes three steps:
 * gsSeqExit or gsSeqSetNext picks the pending entry, gsSeqSwitch arms the change, and the next
 * frame carries it out. The sequencer's state and table are global, so the fixture puts the create
 * functions back after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "platform/plDebug.h"
#include "shell/gsSeq.h"

namespace {

std::vector<int> gCreated;
std::vector<bool> gHadArgs;

// Reads currentNo while being called, so the log is right only if the sequencer makes the new
// entry current before it calls the create function.
void recordCreate(void* args) {
  gCreated.push_back(gsSeqState.currentNo);
  gHadArgs.push_back(args != nullptr);
}

class SceneSequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = kyTaskManagerCreate(64, 64);
    gsSeqResetCreates();
    for (int n = 1; n < kGsSeqEntryCount; ++n) gsSeqSetCreate(n, recordCreate);
    gCreated.clear();
    gHadArgs.clear();
    ASSERT_NE(gsSeqTaskCreate(), nullptr);
  }
  void TearDown() override {
    gsSeqResetCreates();
    kyTaskManagerDestroy(manager);
  }
  void frame() { kyTaskManagerRun(manager); }
  // Makes entry n current without running its scene.
  void goTo(int n) {
    gsSeqState.currentNo = static_cast<int16_t>(n);
    gsSeqState.current = &gsSeqTable[n];
    // Drops any earlier choice, so a pending number read later comes from the test's own call.
    gsSeqState.pendingNo = -1;
  }
  KY_TASK_MANAGER* manager = nullptr;
};

TEST_F(SceneSequencer, FirstFrameCreatesSystemInitialisationWithoutArguments) {
  frame();
  ASSERT_EQ(gCreated.size(), 1u);
  EXPECT_EQ(gCreated[0], 1);
  EXPECT_FALSE(gHadArgs[0]);
  EXPECT_EQ(gsSeqState.previousNo, 0);
  frame();  // not armed: nothing more
  EXPECT_EQ(gCreated.size(), 1u);
}

TEST_F(SceneSequencer, ExitCodesPickSuccessors) {
  frame();
  struct Case {
    int from, code, to, lastExit;
  } cases[] = {
      {3, 3, 6, 3},   {3, 4, 6, 4}, {3, 5, 6, 5},
      {3, 6, 4, 0},   // empty slot: next[0]
      {4, 7, 6, 7},   {4, 8, 7, 8}, {8, 7, 6, 7}, {8, 8, 7, 8},
      {4, 6, 3, 0},   // the main menu's slot 6 is empty
      {4, 12, 3, 0},  // outside 0-11 is taken as 0
      {4, -1, 3, 0},
  };
  for (const Case& c : cases) {
    goTo(c.from);
    gsSeqExit(c.code);
    EXPECT_EQ(gsSeqState.pendingNo, c.to) << c.from << " exit " << c.code;
    EXPECT_EQ(gsSeqState.lastExit, c.lastExit) << c.from << " exit " << c.code;
  }
}

TEST_F(SceneSequencer, SetNextSearchesListedSuccessorsUpToTheFirstEmptySlot) {
  frame();
  goTo(4);
  gsSeqSetNext(13);
  EXPECT_EQ(gsSeqState.pendingNo, 13);
  gsSeqSetNext(12);  // not a successor: next[0]
  EXPECT_EQ(gsSeqState.pendingNo, 3);
  gsSeqSetNext(18);  // slot 5
  EXPECT_EQ(gsSeqState.pendingNo, 18);
  // gsSeqExit(8) does reach entry 7 from here, since it indexes the slot directly; this search
  // stops at slot 6 and falls back to entry 3.
  gsSeqSetNext(7);   // slot 8 lies behind the empty slot 6
  EXPECT_EQ(gsSeqState.pendingNo, 3);
}

TEST_F(SceneSequencer, SingleSuccessorIsPendingAtOnceAndSwitchesFollowTheChain) {
  frame();  // system initialisation
  gsSeqExit(0);
  gsSeqSwitch();
  frame();  // maker logo, whose one successor is the product logo
  EXPECT_EQ(gsSeqState.currentNo, 2);
  EXPECT_EQ(gsSeqState.previousNo, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 9);
  gsSeqSwitch();
  frame();
  gsSeqSwitch();
  frame();
  EXPECT_EQ(gCreated, (std::vector<int>{1, 2, 9, 3}));
}

TEST_F(SceneSequencer, TwoSwitchesInOneFrameSwitchOnceToTheLastChoice) {
  frame();
  goTo(4);
  gsSeqSetNext(13);
  gsSeqSwitch();
  // Replaces the pending 13 even though a switch is already armed: the entry is read when the
  // frame runs, not when the switch is asked for.
  gsSeqSetNext(5);
  gsSeqSwitch();
  frame();
  EXPECT_EQ(gCreated, (std::vector<int>{1, 5}));
  frame();
  EXPECT_EQ(gCreated.size(), 2u);
}

TEST_F(SceneSequencer, ArgumentsReachTheNextCreateFunctionOnlyWhenFlagged) {
  frame();
  gsSeqExit(0);
  gsSeqSwitch();
  gsSeqState.argFlag = 1;
  gsSeqState.args[0] = 7;
  frame();
  EXPECT_TRUE(gHadArgs.back());
}

TEST_F(SceneSequencer, PlaceholderSaysOnceThatTheSceneIsNotBuiltAndEndsWithZero) {
  // Takes the recorders out so the placeholders run. Each exits and switches by itself, so two
  // frames advance two scenes and leave the change to entry 9 armed.
  gsSeqResetCreates();
  plDebugCaptureBegin();
  frame();  // system initialisation placeholder: exits 0 -> maker logo
  frame();  // maker logo placeholder -> product logo
  std::string said = plDebugCaptureEnd();
  EXPECT_NE(said.find("gsSysInitScene"), std::string::npos);
  EXPECT_NE(said.find("dmMakerLogo"), std::string::npos);
  EXPECT_EQ(gsSeqState.currentNo, 2);
  EXPECT_EQ(gsSeqState.pendingNo, 9);
  EXPECT_EQ(gsSeqState.armed, 1);
}

}  // namespace
