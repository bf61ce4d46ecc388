// The in-game special stage reached the way the program reaches it: the game
// start with the special-stage flag loads the synthetic stage, and the
// special-stage start builds the course, puts the players on its first node
// and makes the controller last; a player runs along the straight piece and
// the camera's special follow reads its course.
#include <gtest/gtest.h>

#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"
#include "game/player/gmPlyHooks.h"
#include "game/objects/gmObjSys.h"
#include "special_stage/ssCourseCtrl.h"
#include "special_stage/ssGameHooks.h"
#include "special_stage/ssNet.h"
#include "special_stage/ssPlayer.h"
#include "tests/game/player/gmPlyStageFixture.h"

namespace {

class SsInGameStartTest : public gmtest::PlyStageTest {
 protected:
  void SetUp() override {
    PlyStageTest::SetUp();
    GM_GAME_HOOKS h = gmGameHooks();
    ssGameHooksFill(&h);
    gmGameHooksSet(h);
  }
  void TearDown() override {
    PlyStageTest::TearDown();
    ssCourseRelease();
    ssCourseCtrl = SS_COURSE_CTRL{};
  }
};

TEST_F(SsInGameStartTest, TheStartBuildsTheCourseAndTheLeadRunsIt) {
  // The next-stage scene's flags: special stage, and the pad steers (0x1).
  gmGameFlags |= kGmGfSpecial | 0x1u;
  // The fixture's stage start, with pad 0 plugged in throughout: the
  // special stage allows the pause at once, and a missing pad opens it.
  kyPadInit(kyPads, kKyPadCount);
  const PlPadState rest{};
  plInputHeadlessSetPad(0, &rest);
  kyPadUpdate(kyPads, kKyPadCount);
  kySrand(1);
  gmRand2Seed = 0;
  std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
  gmStageNo = 4;
  gmCampaignValue[0] = 0;
  gmCampaignValue[1] = 1;
  gmStartValue[0] = 0;
  gmStartValue[1] = 1;
  writeStage(4, 0, 1);
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  ASSERT_EQ(gmObjSys.pauseDepth, 0);
  ASSERT_TRUE(gmGameFlags & kGmGfSpecial);
  const SS_COURSE_PATH* node = ssCourseFirstNode();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(ssCourseTask(), nullptr);
  // The controller task was made after both players.
  GM_OBJ_WORK* lead = gmPlayerObjects[0];
  GM_OBJ_WORK* partner = gmPlayerObjects[1];
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(ssPlayerPath(lead), node);
  EXPECT_EQ(ssPlayerPath(partner), node);
  EXPECT_EQ(ssCourseNodeObjectCount(node), 1);
  // Up held: the lead runs along +x on the floor of the pipe.
  PlPadState pad{};
  pad.buttons = kKyPadUp;
  const float startX = lead->pos.x;
  for (int f = 0; f < 60; ++f) padFrame(pad);
  EXPECT_GT(lead->pos.x, startX + 50.0f);
  EXPECT_NEAR(lead->pos.y, -197.0f, 1.0f);
  EXPECT_EQ(ssPlayerPath(lead), node);
  // The camera's special follow gets the lead's course.
  GM_VEC3 forward{}, normal{};
  ASSERT_NE(gmGameHooks().ssPlayerCourse, nullptr);
  EXPECT_EQ(gmGameHooks().ssPlayerCourse(lead, &forward, &normal), node);
  EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
  stageEnd();
  // The teardown released the course and ended the controller.
  EXPECT_EQ(ssCourseFirstNode(), nullptr);
  EXPECT_EQ(ssCourseTask(), nullptr);
  EXPECT_EQ(ssCourseStatus() & kSsCourseEnded, kSsCourseEnded);
}

}  // namespace
