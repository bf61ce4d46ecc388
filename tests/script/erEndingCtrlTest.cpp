// The in-stage ending control as the stage's objects reach it through the
// gimmicks' hooks: its step word and second word while the task runs, none
// once it has ended.
#include <gtest/gtest.h>

#include "framework/kyTask.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmMain.h"
#include "script/erEndingCtrl.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

// Exercises the control through the gimmicks' hook functions, with direct writes to its fields in
// between. The fixture starts a small heap and task system, installs the hooks that erGmkHooksFill
// supplies and zeroes gmMainStatus, then clears both again so that nothing carries over to another
// test.
class EndingCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
    GM_GMK_HOOKS hooks{};
    erGmkHooksFill(&hooks);
    gmGmkHooksSet(hooks);
    gmMainStatus = 0;
  }
  void TearDown() override {
    // Called even when the test has ended the control already; the frame after it gives the task
    // system a pass before it is stopped.
    gmEndingCtrlEnd();
    uitest::gameFrame();
    gmGmkHooksSet(GM_GMK_HOOKS{});
    gmMainStatus = 0;
    uitest::heapAndTasksStop();
  }
};

TEST_F(EndingCtrlTest, StepAndSecondWordReachTheGimmicksWhileItRuns) {
  EXPECT_EQ(gmGmkHookEndingStep(), -1) << "no control yet";
  EXPECT_EQ(gmGmkHookEndingWord2(), 0);
  EXPECT_EQ(gmGmkHookEndingAdvance(0, 1), 0);
  GS_TASK_HEAD* head = gmEndingCtrlCreate();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(gmEndingCtrlCreate(), head) << "one control at a time";
  EXPECT_TRUE(gmMainStatus & kGmStEndingCtrl);
  ASSERT_NE(gmEndingCtrl(), nullptr);
  EXPECT_EQ(gmGmkHookEndingStep(), 0);
  // The step is 0, so advancing from 1 to 2 answers 0 and changes nothing; advancing from 0 to 1
  // then answers 1.
  EXPECT_EQ(gmGmkHookEndingAdvance(1, 2), 0) << "only from the step it is at";
  EXPECT_EQ(gmGmkHookEndingAdvance(0, 1), 1);
  EXPECT_EQ(gmGmkHookEndingStep(), 1);
  // Written straight to the fields, to show that the hooks read the live control.
  gmEndingCtrl()->state = 7;
  gmEndingCtrl()->result = 3;
  EXPECT_EQ(gmGmkHookEndingStep(), 7);
  EXPECT_EQ(gmGmkHookEndingWord2(), 3);
  gmEndingCtrlEnd();
  uitest::gameFrame();
  EXPECT_EQ(gmEndingCtrl(), nullptr);
  EXPECT_EQ(gmGmkHookEndingStep(), -1);
  EXPECT_EQ(gmGmkHookEndingWord2(), 0);
}

}  // namespace
