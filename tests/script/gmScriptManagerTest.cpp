// The script manager from the stage's side: a scene's script loaded from the
// data folder, started, run to its end or stopped, and given back; the
// failure paths; the pause; the cut-scene mode.
#include <gtest/gtest.h>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmObjSys.h"
#include "platform/plDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/gmScriptManager.h"
#include "shell/gsSeq.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmLayout.h"

namespace {

using namespace gm::script;

// The loading tests write a script under the scene's path, ask for it by event number and run
// frames until the manager's flag word reaches the expected state: loaded, then loaded and
// running, then 0 once everything is given back. A stop from outside passes through loaded and
// stopping on the way. The manager, the pending event number and the play flags are globals, so
// the fixture resets them around each test. Achievements reach gTrophies through the hook set in
// SetUp.
std::vector<int32_t> gTrophies;

class ScriptManagerTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    gmScriptEventNo = kScriptEventNone;
    gmPlayFlags = 0;
    gmObjSys.sysFlags = 0;
    gTrophies.clear();
    GM_GAME_HOOKS hooks{};
    hooks.trophyEvent = [](int32_t event) { gTrophies.push_back(event); };
    gmGameHooksSet(hooks);
  }
  // The manager is deleted first, while the hooks and layout pools still exist. The first test
  // ends with a scene freshly loaded again, so there can be a live script to take down here.
  void TearDown() override {
    gmScriptManagerDelete();
    gmGameHooksSet(GM_GAME_HOOKS{});
    gmObjSys.sysFlags = 0;
    gmPlayFlags = 0;
    dmLayoutPoolsFree();
    ResourceHarness::TearDown();
  }
  uint32_t flags() const { return gmScriptManager ? gmScriptManager->flags : 0; }
  // Compares the whole flag word, so one extra bit keeps it from matching. Running out of frames
  // gives -1, which the callers' check for more than 0 turns into a failure.
  int framesUntilFlags(uint32_t want, int limit = 80) {
    return framesUntil([&] { return flags() == want; }, limit);
  }
};

TEST_F(ScriptManagerTest, ASceneRunsThroughEveryStepAndIsGivenBack) {
  write("CUTSCENE/SCENE01/SCRIPT.AYK", ayk::handshakeScript());
  // The pending number decides what gmScriptSceneOf answers: with 0 pending it gives 0, and after
  // the start has reset the number the same call gives 8, an event that loads nothing.
  gmScriptEventNo = 0;
  ASSERT_EQ(gmScriptSceneOf(0), 0);
  ASSERT_TRUE(gmScriptLoadScene(0));
  EXPECT_EQ(flags(), kManagerLoaded);
  EXPECT_EQ(gmScriptIsReady(), 0) << "stage loading waits for the script to start";
  ASSERT_NE(gmScriptManager->Task(), nullptr);
  EXPECT_FALSE(gmScriptLoadScene(1)) << "a second scene while one is loaded";
  EXPECT_EQ(gmScriptManager->eventNo, 0);

  ASSERT_GT(framesUntilFlags(kManagerLoaded | kManagerRunning), 0);
  EXPECT_EQ(gmScriptIsReady(), 1);
  EXPECT_NE(gmPlayFlags & kPlayFlagScript, 0u);
  EXPECT_EQ(gmScriptEventNo, kScriptEventNone);
  EXPECT_EQ(gmScriptSceneOf(0), 8) << "a stage restart does not replay it";
  for (er::script::CService* s : gmScriptManager->services) EXPECT_TRUE(s->IsReady());

  // The handshake waits 30 frames, then its handler ends and the stop runs.
  ASSERT_GT(framesUntilFlags(0, 60), 0);
  EXPECT_EQ(gmPlayFlags & kPlayFlagScript, 0u);
  // The manager object outlives its task, so its player, file and services can still be asked, and
  // they must all report released before another scene is taken.
  EXPECT_EQ(gmScriptManager->Task(), nullptr);
  EXPECT_TRUE(gmScriptManager->player.IsReleased());
  EXPECT_TRUE(gmScriptManager->file.IsReleased());
  for (er::script::CService* s : gmScriptManager->services) EXPECT_TRUE(s->IsReleased());
  EXPECT_TRUE(gTrophies.empty());
  EXPECT_TRUE(gmScriptLoadScene(0)) << "idle again";
}

TEST_F(ScriptManagerTest, TheNinthSceneStoppedByTheStageReportsItsAchievement) {
  // Event 7 opens SCENE09, although events 0 and 1 open SCENE01 and SCENE02, so the folder cannot
  // be worked out as the event number plus one.
  write("CUTSCENE/SCENE09/SCRIPT.AYK", ayk::handshakeScript());
  ASSERT_TRUE(gmScriptLoadScene(7));
  ASSERT_GT(framesUntilFlags(kManagerLoaded | kManagerRunning), 0);
  gmScriptStop();
  EXPECT_EQ(flags(), kManagerLoaded | kManagerStopping);
  // Five frames are fewer than the 30 the handshake waits, so it is the stop that ends this script
  // and not its own last step.
  ASSERT_GT(framesUntilFlags(0, 5), 0);
  EXPECT_EQ(gTrophies, std::vector<int32_t>{4});
  gmScriptStop();  // nothing runs: nothing happens
  EXPECT_EQ(flags(), 0u);
}

TEST_F(ScriptManagerTest, WhileTheGameIsPausedTheScriptWaitsUnlessItRunsPaused) {
  write("CUTSCENE/SCENE01/SCRIPT.AYK", ayk::handshakeScript());
  ASSERT_TRUE(gmScriptLoadScene(0));
  ASSERT_GT(framesUntilFlags(kManagerLoaded | kManagerRunning), 0);
  gmObjSys.sysFlags |= kGmSysPaused;
  // The first test sees the same script finish within 60 frames, so -1 here comes from the pause
  // and not from a limit set too low.
  EXPECT_EQ(framesUntilFlags(0, 60), -1) << "frozen";
  gmScriptManager->flags |= kManagerRunsPaused;
  // The word now also carries kManagerRunsPaused, so this looks at the loaded bit alone instead of
  // comparing the whole word with 0.
  EXPECT_GT(framesUntil([&] { return (flags() & kManagerLoaded) == 0; }, 60), 0);
}

TEST_F(ScriptManagerTest, AScriptThatCannotBeLoadedLetsTheStageRunWithoutIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file
    const char* line;
  };
  std::vector<uint8_t> damaged = ayk::handshakeScript();
  damaged[0] ^= 0xFF;
  const Case cases[] = {
      {"missing", {}, "the file could not be loaded"},
      {"damaged", damaged, "the script was refused"},
  };
  // The missing case has to run before the damaged one, because the file written for the second
  // stays on disk and would be found by the first.
  for (const Case& c : cases) {
    if (!c.bytes.empty()) write("CUTSCENE/SCENE02/SCRIPT.AYK", c.bytes);
    gmScriptEventNo = 1;
    plDebugCaptureBegin();
    // The load is accepted even when the file is absent or damaged. The failure turns up in the
    // frames that follow, which is why the debug capture stays open until the flags are back at 0.
    ASSERT_TRUE(gmScriptLoadScene(1)) << c.name;
    EXPECT_GT(framesUntilFlags(0, 12), 0) << c.name;
    const std::string debug = plDebugCaptureEnd();
    EXPECT_NE(debug.find(std::string("CUTSCENE/SCENE02/SCRIPT.AYK: ") + c.line), std::string::npos) << debug;
    EXPECT_EQ(gmScriptIsReady(), 1) << c.name;
    EXPECT_EQ(gmScriptEventNo, kScriptEventNone) << c.name;
    EXPECT_EQ(gmScriptManager->Task(), nullptr) << c.name;
  }
}

TEST_F(ScriptManagerTest, AnEventOutsideTheTableLoadsNothing) {
  // The values sit just outside the table: event 7 loads in an earlier test, 8 is the first one
  // refused.
  for (int32_t event : {-1, 8, 9}) {
    EXPECT_FALSE(gmScriptLoadScene(event)) << event;
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(gmScriptManager->Task(), nullptr);
  }
}

TEST_F(ScriptManagerTest, TheCutsceneModePreparesTheEventsStage) {
  struct Case {
    int32_t event;
    int16_t stage;
    int16_t v0, v1;
    bool copiesFlag;
  };
  const Case cases[] = {{0, 0, 0, 1, false}, {2, 26, 0, 1, true},  {3, 32, 2, -1, false},
                        {6, 35, 2, -1, true}, {7, 27, 0, 1, false}};
  const GS_SEQ_STATE saved = gsSeqState;
  for (const Case& c : cases) {
    gsSeqResetCreates();
    gsSeqState.current = &gsSeqTable[13];
    gsSeqState.currentNo = 13;
    // With no move pending, the 6 checked below can come only from the mode.
    gsSeqState.pendingNo = -1;
    gmScriptEventNo = c.event;
    // Each value starts different from the one expected, so a field left alone fails. Setting the
    // whole word again in each round also drops the 0x400 that event 2 leaves behind before event
    // 3 is checked.
    gmGameFlags = 0x80;
    gmPlayMode = 3;
    gmDemoPlay = 0;
    gmPlayFlags = 0x8000000;
    gmScriptModeStart(nullptr);
    fullFrame();
    EXPECT_EQ(gmStageNo, c.stage) << c.event;
    EXPECT_EQ(gmPlayMode, 0);
    EXPECT_EQ(gmCampaignValue[0], c.v0) << c.event;
    EXPECT_EQ(gmCampaignValue[1], c.v1) << c.event;
    EXPECT_EQ(gmDemoPlay, 1);
    EXPECT_EQ(gmGameFlags & 0x80u, 0u);
    EXPECT_EQ((gmGameFlags & 0x400u) != 0, c.copiesFlag) << c.event;
    EXPECT_EQ(gsSeqState.pendingNo, 6);
    EXPECT_EQ(gsSeqState.lastExit, 0);
    EXPECT_EQ(gsSeqState.armed, 1);
    EXPECT_EQ(gmScriptEventNo, c.event) << "the stage load starts the script";
  }
  gmDemoPlay = 0;
  gmPlayFlags = 0;
  gsSeqState = saved;
}

}  // namespace
