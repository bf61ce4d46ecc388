// Closing the program at any point of a stage's life: the close step runs the
// stage's teardown and unload until nothing of the stage is left, and the
// device's counts are back.
#include <gtest/gtest.h>

#include "game/manager/flow/gmGameClose.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/effects/gmSnap.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"

namespace gmtest {
namespace {

using Frame = void (*)();

// One point in a stage's life at which the close is tried; the label goes into the failure trace.
struct CloseCase {
  const char* when;
  void (*reach)(Frame frame);  // from the game start to the point of the close
};

// The frame step comes in as a pointer because flowFrame is a protected member of the fixture, out
// of reach of these free functions and the table's lambdas.
void framesOf(Frame frame, int n) {
  for (int i = 0; i < n; ++i) frame();
}

// Gives up after 4000 frames, so a load that never ends fails the case instead of hanging the run.
bool startStage(Frame frame) {
  for (int i = 0; i < 4000 && !gmMainState.mainPost; ++i) frame();
  return gmMainState.mainPost != nullptr;
}

const CloseCase kCloseCases[] = {
    {"the load's first frame", [](Frame frame) { framesOf(frame, 1); }},
    {"mid-load", [](Frame frame) { framesOf(frame, 6); }},
    {"the stage running", [](Frame frame) { ASSERT_TRUE(startStage(frame)); }},
    {"the pause open",
     [](Frame frame) {
       ASSERT_TRUE(startStage(frame));
       gmPauseCreate();
       framesOf(frame, 30);
       ASSERT_NE(gmPauseTask(), nullptr);
     }},
    {"the stage's own unload under way",
     [](Frame frame) {
       // The end takes two frames: the first sees the cleared bit and starts the result, the
       // second sees the result done and makes the unload wait.
       ASSERT_TRUE(startStage(frame));
       gmMainStatus |= kGmStCleared;
       frame();
       gmMainStatus |= kGmStResultDone;
       frame();
       ASSERT_NE(gmUnloadWaitTask, nullptr);
     }},
    {"a retry's object wait",
     [](Frame frame) {
       ASSERT_TRUE(startStage(frame));
       gmGameAbortStage();
       frame();
     }},
};

TEST_F(FlowTest, ClosingUnloadsTheStageFromAnyPointOfItsLife) {
  writeStageFiles();
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.when);
    // SetUp runs once for the whole table, so each case clears what the one before left in the
    // flags and main state.
    gmGameFlagsReset();
    gmMainState = GM_MAIN_STATE{};
    gmMainStatus = 0;
    gmGameStart();
    c.reach(flowFrame);
    // An ASSERT inside a case's lambda returns from that lambda only; this stops the test as well.
    if (HasFatalFailure()) return;
    int frames = 0;
    // A zero return means something is still left, and a frame must pass for the ending tasks to
    // run. The 600th such frame fails the case.
    while (!gmGameCloseStep()) {
      flowFrame();
      ASSERT_LT(++frames, 600);
    }
    EXPECT_EQ(gmObjSysTask(), nullptr);
    EXPECT_EQ(gmObjList(), nullptr);
    EXPECT_EQ(gmGameFlags & kGmGfLoaded, 0u);
    EXPECT_EQ(gmLoadTask, nullptr);
    EXPECT_EQ(gmLoadWaitTask, nullptr);
    EXPECT_EQ(gmUnloadWaitTask, nullptr);
    EXPECT_EQ(gmMainState.mainPost, nullptr);
    EXPECT_EQ(gmEffServerTask(), nullptr);
    EXPECT_EQ(gmPauseTask(), nullptr);
    EXPECT_EQ(gsPauseLevelRequest, -1);
    EXPECT_EQ(gmPfxManager(), nullptr);
    EXPECT_EQ(gmShadowTarget(), nullptr);
    EXPECT_EQ(gmSnapTarget(), nullptr);
    // Searched by name too, since a null pointer alone does not prove that the task has ended.
    for (const char* name : {"GM_MAIN_PRE", "GM_MAIN_POST", "GM_PAD_VIB", "ES_EFFECT_SERVER", "object", "GM_PAUSE"})
      EXPECT_FALSE(hasTask(name)) << name;
    expectNothingLeft();
    // A step once all is gone does nothing more.
    plCallLogBegin();
    EXPECT_EQ(gmGameCloseStep(), 1);
    EXPECT_TRUE(plCallLogEnd().empty());
    // A scene switch asked for during the unload must not carry over into the next case.
    gsSeqState.armed = 0;
  }
}

}  // namespace
}  // namespace gmtest
