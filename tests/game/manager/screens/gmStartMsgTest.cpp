// The stage start message in the message box frame: the first visit of
// stage 12 (kind 29, or 30 online), the freeze until the box is closed and
// released, a cleared stage, the cut-scene entry, a quit before the message,
// and a heap that refuses the object.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyMalloc.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "tests/ui/dmMsgBoxTestSupport.h"

namespace {

class StartMsgTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    for (const char* kind : {"DESIGN01", "DESIGN02"})
      msgFixtureStore(data.root.string(), {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 300, .height = 40})});
    gmMainState = GM_MAIN_STATE{};
    gmObjSys.pauseDepth = 0;
    gmStageNo = 12;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gsSeqState = GS_SEQ_STATE{};
    gsSysRecordReset(&gsSysRecord);  // stage 12 not cleared yet
    GM_GAME_HOOKS h{};
    h.plyLand = [](GM_OBJ_WORK*) { ++landed; };
    h.plySwitchState = [](GM_OBJ_WORK*, int32_t) {};
    gmGameHooksSet(h);
    landed = 0;
    gmMainState.players[0] = &lead;
  }
  void TearDown() override {
    if (gmStartMsgFind()) {
      gmStartMsgFinish();
      stepUntil([] { return gmStartMsgFind() == nullptr; });
    }
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    gmObjSys.pauseDepth = 0;
    gmObjSys.sysFlags = 0;
    gmStageNo = 0;
    MsgBoxFrame::TearDown();
  }
  static inline int landed = 0;
  GM_OBJ_WORK lead{};
};

TEST_F(StartMsgTest, FirstVisitOfStageTwelveHoldsTheStageUntilTheBoxIsClosed) {
  for (int online : {0, 1}) {
    gmOnlinePlay = online;
    ASSERT_TRUE(gmStartMsgApplies());
    gmStartMsgObject* msg = gmStartMsgGet();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(gmMainStatus & (kGmStStartMsg | kGmStActTimer | kGmStPlayFrames), kGmStStartMsg);
    ASSERT_TRUE(stepUntil([msg] { return msg->built != 0; }));
    gmMainStatus |= kGmStStartDemo;
    gmStartDemoDone();  // the demo's end enables the message instead of letting player 1 go
    EXPECT_EQ(msg->enabled, 1);
    EXPECT_EQ(landed, 0);
    ASSERT_TRUE(stepUntil([msg] { return msg->box.IsShowing(); }));
    EXPECT_EQ(msg->kind, online ? 30 : 29);
    EXPECT_EQ(msg->frozen, 1);
    EXPECT_EQ(gmObjSys.pauseLevels[gmObjSys.pauseDepth - 1], kGmStartMsgPauseLevel);
    EXPECT_EQ(gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1], kGmStartMsgPauseOwner);
    EXPECT_EQ(gmMainStatus & (kGmStActTimer | kGmStPlayFrames), 0u);
    step(kPlPadA);
    ASSERT_TRUE(stepUntil([] { return gmStartMsgFind() == nullptr; }));
    EXPECT_EQ(gmObjSys.pauseDepth, 0);
    EXPECT_EQ(gmMainStatus & (kGmStStartMsg | kGmStActTimer | kGmStPlayFrames), kGmStActTimer | kGmStPlayFrames);
    gmMainStatus = 0;
  }
}

TEST_F(StartMsgTest, ElsewhereOrFromTheCutSceneModeTheDemoLetsThePlayerGo) {
  struct Case {
    int stage;
    int16_t previous;
  };
  for (const Case& c : {Case{4, 6}, Case{12, 13}}) {
    gmStageNo = static_cast<int16_t>(c.stage);
    gsSeqState.previousNo = c.previous;
    landed = 0;
    gmStartMsgObject* msg = gmStartMsgGet();
    ASSERT_TRUE(stepUntil([msg] { return msg->built != 0; }));
    gmStartDemoDone();
    EXPECT_EQ(msg->enabled, 0) << c.stage;
    EXPECT_EQ(landed, 1) << c.stage;
    step();
    if (c.stage != 12) {
      EXPECT_EQ(gmMainStatus & kGmStStartMsg, 0u);  // the message does not apply
    }
    // A quit before the message releases the box unshown; the deletion sets the clocks.
    gmStartMsgFinish();
    ASSERT_TRUE(stepUntil([] { return gmStartMsgFind() == nullptr; }));
    EXPECT_EQ(gmMainStatus & (kGmStActTimer | kGmStPlayFrames), kGmStActTimer | kGmStPlayFrames);
    gmMainStatus = 0;
  }
}

TEST_F(StartMsgTest, ARefusedObjectLetsTheLoaderGoOn) {
  std::vector<void*> held;
  for (uint32_t size = 1u << 20; size >= 16; size /= 2) {
    while (void* p = kyHeapAlloc(size, 0)) held.push_back(p);
  }
  EXPECT_EQ(gmStartMsgGet(), nullptr);
  EXPECT_EQ(gmStartMsgStageClient().ready(), 1);
  EXPECT_EQ(gmStartMsgStageClient().released(), 1);
  for (void* p : held) kyHeapFree(p);
  EXPECT_EQ(gmStartDemoLoopFrames(), -1);  // no demo held
}

}  // namespace
