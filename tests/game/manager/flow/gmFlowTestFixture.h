// The stage flow's test frame: heap, task pool, draw lists and a data folder
// with the file loader, the sequencer standing in sequence entry 6, recording
// stage hooks and game hooks (players are plain objects whose state words
// the test sets), one frame = file step, task pass, list swap. TearDown ends
// whatever the test left and checks that nothing stays on the heap.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyFile.h"
#include "framework/kyPad.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/flow/gmLoadWait.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/effects/gmStageTargets.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plCallLog.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"

namespace gmtest {

struct FlowWorld {
  uint32_t plyState[2] = {};
  uint32_t plyState2[2] = {};
  uint32_t plyScore[2] = {};
  int32_t nextSpecial = 21;
  bool online = false;  // gives a lockstep link
  GM_NET_LINK link{};
  std::vector<std::string> log;
};
inline FlowWorld gFlow;

inline int flowSlotOf(GM_OBJ_WORK* p) {
  return gmMainState.players[1] == p ? 1 : 0;
}

inline void flowLog(const std::string& s) {
  plCallLog(s);
}

inline GM_GAME_HOOKS flowGameHooks() {
  GM_GAME_HOOKS h{};
  h.plyCreate = [](int32_t kind, int32_t, int32_t slot) {
    flowLog("plyCreate " + std::to_string(kind) + " " + std::to_string(slot));
    GM_OBJ_WORK* o = gmObjCreate(static_cast<uint16_t>(0x1100 + slot), 4, 0, sizeof(GM_OBJ_WORK));
    if (o) o->flags |= kGmObjNoCull;
    return o;
  };
  h.plyState = [](GM_OBJ_WORK* p) { return gFlow.plyState[flowSlotOf(p)]; };
  h.plyState2 = [](GM_OBJ_WORK* p) { return gFlow.plyState2[flowSlotOf(p)]; };
  h.plyStateSet = [](GM_OBJ_WORK* p, uint32_t bits) { gFlow.plyState[flowSlotOf(p)] |= bits; };
  h.plyScore = [](GM_OBJ_WORK* p) { return gFlow.plyScore[flowSlotOf(p)]; };
  h.partnerCtrlReset = [] { flowLog("partnerCtrlReset"); };
  h.netNextSpecialStage = [] { return gFlow.nextSpecial; };
  h.netEnsure = [] { return gFlow.online ? &gFlow.link : nullptr; };
  h.netLink = [] { return gFlow.online ? &gFlow.link : nullptr; };
  h.netBeginValueSync = [](const uint8_t block[16]) { std::memcpy(gFlow.link.sent, block, 16); };
  h.netExchangeReset = [] { flowLog("netExchangeReset"); };
  h.netRestartInput = [] { flowLog("netRestartInput"); };
  h.gmkCardReset = [] { flowLog("gmkCardReset"); };
  h.gmkTablesClear = [] { flowLog("gmkTablesClear"); };
  return h;
}

class FlowTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    // The game start makes the object system and its resource table itself.
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) flowFrame();
    ASSERT_EQ(gmObjSysTask(), nullptr);
    dmLayoutPoolsCreate(512, 768, 256, 32);
    kyPadInit(kyPads, kKyPadCount);
    gFlow = FlowWorld{};
    gmGameHooksSet(flowGameHooks());
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 4;
    gmPlayMode = 0;
    gmOnlinePlay = 0;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = -1;
    gmGameFlags = 0;
    gmGameFlagsReset();
    gmStartLives = 3;
    gmPauseMenuObjChoice = kGmPauseContinue;
    // Pads in place: a missing pad would open the pause.
    for (KY_PAD& pad : kyPads) pad.flags |= kKyPadConnected;
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    gmCutsceneReturnStage = 0xFFFF;
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.current = &gsSeqTable[6];
    gsSeqState.currentNo = 6;
    gsSeqState.pendingNo = -1;
  }
  void TearDown() override {
    plCallLogEnd();
    gmBbmTasksStop();
    stageAbandon();
    // A rebuild reads the placement layers itself; without the program's
    // layer client nothing else lets them go.
    gmEvtFreeLayers();
    EXPECT_EQ(gmObjSysTask(), nullptr);
    targetsRelease();
    if (GS_TASK_HEAD* fade = dmFadeTask()) kyTaskEnd(fade->task);
    frames(2);
    // The pause menu object outlives the test; its box's tasks belong to
    // this test's pool, so it goes with the pool.
    gmPauseMenuObjDestroy();
    gmGameHooksSet({});
    gmGameFlags = 0;
    gsMainPadIndex = gsSubPadIndex = -1;
    dmLayoutPoolsFree();
    StageDeviceTest::TearDown();
  }
  static bool startDemosReleased() {
    return gmStartDemoKv1Get()->IsReleased() && gmStartDemoNormalGet()->IsReleased() &&
           gmStartDemoVersatileGet()->IsReleased();
  }
  static void flowFrame() { fullFrame(); }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) flowFrame();
  }
  // Frames until the stage runs (GM_MAIN_POST exists); false when it has
  // not within the wall-time bound, or within `frames` frames where the test
  // counts them.
  static bool runUntilStarted() {
    return testwait::stepUntil([] { return gmMainState.mainPost != nullptr; }, flowFrame);
  }
  static bool runUntilStarted(int frames) {
    for (int i = 0; i < frames && !gmMainState.mainPost; ++i) flowFrame();
    return gmMainState.mainPost != nullptr;
  }
  // Frames until the scene asks for a switch; bounded as runUntilStarted.
  static bool runUntilSwitched() {
    return testwait::stepUntil([] { return gsSeqState.armed != 0; }, flowFrame);
  }
  static bool runUntilSwitched(int frames) {
    for (int i = 0; i < frames && !gsSeqState.armed; ++i) flowFrame();
    return gsSeqState.armed != 0;
  }
  void writeStage(int32_t stage, uint16_t lead, uint16_t partner) {
    stageFixtureWrite(data.root, stageLoadPaths(stage, lead, partner));
  }
  // Drops a started or starting stage: teardown, the waits ended, the
  // objects and the object system gone.
  // A loaded stage goes through the unload wait, so its built models and
  // banks are released as the game releases them.
  // The render-target singletons a game start made and no unload released.
  static void targetsRelease() {
    gmPfxTasksEnd();
    gmPfxTargetsReleaseStart();
    for (int i = 0; i < 20 && !gmPfxTargetsReleased(); ++i) flowFrame();
    EXPECT_EQ(gmPfxTargetsReleased(), 1);
  }
  static void stageAbandon() {
    if (gmMainState.mainPost || gmObjSysTask()) gmGameTeardown();
    gmLoadWaitStop();
    gmLoadEnd();
    gmObjSys.sysFlags &= ~(kGmSysStop | kGmSysKeepResTable | kGmSysPaused);
    for (int pass = 0; pass < 2; ++pass) {
      // A retry's object wait leaves the files loaded: the full unload follows.
      if ((gmGameFlags & kGmGfLoaded) && !gmUnloadWaitTask) gmUnloadWaitCreate();
      for (int i = 0; i < 400 && gmUnloadWaitTask; ++i) flowFrame();
      if (gmUnloadWaitTask) kyTaskEnd(gmUnloadWaitTask->task);
    }
    gmGameFlags &= ~kGmGfLoaded;
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) flowFrame();
    gsSeqState.armed = 0;
  }
  // The stage's files for the stage number set.
  void writeStageFiles() { writeStage(gmStageNo, 0, kGmLoadNone); }
  static bool hasTask(const char* name) { return uitest::findTask(name) != nullptr; }
};

// True when want's lines appear in got in this order (others between).
inline bool inOrder(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  size_t i = 0;
  for (const std::string& line : got)
    if (i < want.size() && line == want[i]) ++i;
  return i == want.size();
}

}  // namespace gmtest
