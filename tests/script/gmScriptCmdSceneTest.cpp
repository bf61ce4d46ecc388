// A cut-scene script reaches the game-main commands the way the program
// runs it: the scene's file loaded by the script manager, its start event
// calling the commands through NATIVE and keeping their answers.
#include <gtest/gtest.h>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "script/gmScriptManager.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmLayout.h"

namespace {

using namespace ayk;

class ScriptCmdSceneTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    gmScriptEventNo = gm::script::kScriptEventNone;
    gmPlayFlags = 0;
    gmGameHooksSet(GM_GAME_HOOKS{});
  }
  void TearDown() override {
    gmScriptManagerDelete();
    gmPlayFlags = 0;
    dmLayoutPoolsFree();
    ResourceHarness::TearDown();
  }
};

TEST_F(ScriptCmdSceneTest, TheStartEventCallsGameMainCommandsAndKeepsTheirAnswers) {
  // Global 1 tells the manager the script runs. Global 3: command 0x009's 6; global 4: object number 1's type; global 5:
  // the play-flag bit 0x1000 the script set, read back.
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1));
  a.PUSH(I(0)).NATIVE(I(0xEF000009)).POP(M(3));
  a.PUSH2(I(1), I(0)).NATIVE(I(0xEF00000B)).POP2(M(4), R(1));
  a.PUSH2(I(0), I(1)).NATIVE(I(0xEF000001)).POP2(R(0), R(1));
  a.PUSH2(I(0), I(0)).NATIVE(I(0xEF000000)).POP2(M(5), R(1));
  a.WAIT(I(30)).END();
  a.L("stop").SOLO().MOV(M(2), I(1)).END();  // global 2: stopped
  write("CUTSCENE/SCENE01/SCRIPT.AYK", a.image({.entry = "main"}));
  ASSERT_TRUE(gmScriptLoadScene(0));
  ASSERT_GT(framesUntil([] { return gmScriptManager->flags & gm::script::kManagerRunning; }, 80), 0);
  const uint32_t* g = gmScriptManager->player.Machine().globals;
  ASSERT_GT(framesUntil([&] { return g[3] != 0; }, 20), -1);
  EXPECT_EQ(g[3], 6u);
  EXPECT_EQ(g[4], 96u);
  EXPECT_EQ(g[5], 1u);
  EXPECT_NE(gmPlayFlags & 0x1000, 0u);
  gmScriptStop();
  EXPECT_GT(framesUntil([] { return gmScriptManager->flags == 0; }, 20), 0);
}

TEST_F(ScriptCmdSceneTest, TheLaterGroupsAnswerAScriptToo) {
  // Global 3: the scroll-stop query (1: the bounds are still); global 4: the
  // message box built (0: none yet); global 5: the objects paused (0).
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop").MOV(M(1), I(1));
  a.PUSH(I(0)).NATIVE(I(0xEF0000DA)).POP(M(3));
  a.PUSH(I(7)).NATIVE(I(0xEF000121)).POP(M(4));
  a.PUSH(I(7)).NATIVE(I(0xEF0000F2)).POP(M(5));
  a.MOV(M(6), I(1));
  a.WAIT(I(30)).END();
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  write("CUTSCENE/SCENE01/SCRIPT.AYK", a.image({.entry = "main"}));
  ASSERT_TRUE(gmScriptLoadScene(0));
  ASSERT_GT(framesUntil([] { return gmScriptManager->flags & gm::script::kManagerRunning; }, 80), 0);
  const uint32_t* g = gmScriptManager->player.Machine().globals;
  ASSERT_GT(framesUntil([&] { return g[6] != 0; }, 20), -1);
  EXPECT_EQ(g[3], 1u);
  EXPECT_EQ(g[4], 0u);
  EXPECT_EQ(g[5], 0u);
  gmScriptStop();
  EXPECT_GT(framesUntil([] { return gmScriptManager->flags == 0; }, 20), 0);
}

}  // namespace
