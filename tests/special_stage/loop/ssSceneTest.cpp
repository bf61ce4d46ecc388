// The special stage reached the way the program reaches it: the sequence's
// special-stage entry (7) starts the fixed loading screen, which starts the
// build list and waits for it; entry 15 then runs the entry object, the
// loop, the release list and the exit to the save event (entry 5).
#include <gtest/gtest.h>

#include <vector>

#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/flow/gmHooksFill.h"
#include "shell/gsSysHooks.h"
#include "tests/special_stage/ssTestFixture.h"
#include "ui/dmFade.h"
#include "ui/dmFixLoad.h"

namespace {

struct SceneSeen {
  int from, to, exit;
  int ready;            // the build reported ready when the scene began
  int courseLoaded;     // slot 7 held the course
  int16_t stage;
  uint32_t flags;
};
std::vector<SceneSeen> gSeen;

class SsScene : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gSeen.clear();
    GS_SYS_HOOKS sys{};
    gmSysHooksFill(&sys);
    gsSysSetHooks(sys);
    DM_KIT_HOOKS kit{};
    gmKitHooksFill(&kit);
    ssKitHooksFill(&kit);
    dmKitSetHooks(kit);
    gmScenesInstall();
    ssScenesInstall();
    gsSeqSetObserver([](int from, int to, int exit) {
      gSeen.push_back({from, to, exit, ssReadyIsReady(), ssFileSlot[kSsFileCourse] != nullptr, gmStageNo,
                       gmGameFlags});
    });
  }
  void TearDown() override {
    gsSeqSetObserver(nullptr);
    gsSysSetHooks(GS_SYS_HOOKS{});
    dmFadeEnd();
    SsFrame::TearDown();
  }
};

TEST_F(SsScene, FromTheSpecialStageEntryThroughTheBuildTheRunAndTheReleaseToTheSaveEvent) {
  const uint32_t baseline = kyHeapBlocksInUse();
  ssKitWrite(cwd.path(), 4, gsLanguage);
  gmStageNo = 22;
  // The main menu chose the special stage.
  ASSERT_NE(gsSeqTaskCreate(), nullptr);
  gsSeqState.current = &gsSeqTable[4];
  gsSeqState.currentNo = 4;
  gsSeqState.pending = &gsSeqTable[7];
  gsSeqState.pendingNo = 7;
  ASSERT_TRUE(frameUntilThread([] { return !gSeen.empty() && gSeen.back().to == 5; }));
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].to, 7);
  // The fixed loading screen ends into the special stage once built.
  EXPECT_EQ(gSeen[1].from, 7);
  EXPECT_EQ(gSeen[1].to, 15);
  EXPECT_EQ(gSeen[1].ready, 1);
  EXPECT_EQ(gSeen[1].courseLoaded, 1);
  EXPECT_EQ(gSeen[1].stage, 22);
  EXPECT_EQ(gSeen[1].flags & kGmGfSpecial, kGmGfSpecial);
  EXPECT_EQ(ssStageIndex, 4);
  // The run ends offline with exit 2: the save event; everything is down.
  EXPECT_EQ(gSeen[2].from, 15);
  EXPECT_EQ(gSeen[2].exit, 2);
  EXPECT_EQ(ssReadyIsReady(), 0);
  EXPECT_EQ(ssEvMainExists(), 0);
  EXPECT_EQ(ssFileSlot[kSsFileCourse], nullptr);
  EXPECT_EQ(ssFenceExists(), 0);
  EXPECT_EQ(ssMsgBoxGet(), nullptr);
  EXPECT_EQ(ssResult.recorded, 1);
  // The fixed loading screen's last fade holds the screen white until the
  // next scene fades; it is the only block left (the save event is not
  // started here).
  gsSeqClose();
  dmFadeEnd();
  frame();
  EXPECT_EQ(kyHeapBlocksInUse(), baseline);
}

}  // namespace
