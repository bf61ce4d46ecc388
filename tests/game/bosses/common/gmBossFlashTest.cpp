// The fade object and the defeat whiteout.
#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmFadeObject.h"
#include "tests/game/bosses/common/gmBossTestFixture.h"

namespace bosstest {
namespace {

class BossFade : public BossTest {
 protected:
  // One frame of a boss that steps its whiteout in its main.
  static int whiteoutFrame(GM_BOSS_WHITEOUT* rec) {
    const int r = gmBossWhiteoutStep(rec);
    frame();
    return r;
  }
};

TEST_F(BossFade, FadeObjectStepsAndDrawsItsRecord) {
  GM_FADE_OBJ_WORK* w = gmFadeObjectCreate(sizeof(GM_FADE_OBJ_WORK) + 32, 6);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->obj.kind, kGmFadeObjKind);
  EXPECT_EQ(w->obj.workSize, sizeof(GM_FADE_OBJ_WORK) + 32);
  EXPECT_EQ(w->obj.flags & 0x12u, 0x12u);
  EXPECT_EQ(w->obj.dispFlags & 0x2100u, 0x2100u);
  EXPECT_EQ(w->fade.key, 6u);
  EXPECT_EQ(w->fade.priority, 0xEFFFu);
  EXPECT_EQ(w->fade.step, 1.0f);
  const uint8_t from[4] = {0, 0, 0, 0}, to[4] = {200, 100, 50, 255};
  gmBossFadeRestart(&w->obj, from, to, 4.0f, 0);
  frame();
  frame();
  EXPECT_EQ(w->fade.elapsed, 2.0f);
  EXPECT_FLOAT_EQ(w->fade.current[0], 100.0f);
  w->obj.dispFlags |= kGmDispHeld;  // held: no step
  frame();
  EXPECT_EQ(w->fade.elapsed, 2.0f);
  w->obj.dispFlags &= ~kGmDispHeld;
  // A restart with keep continues from the colour shown.
  gmBossFadeRestart(&w->obj, from, to, 2.0f, 1);
  EXPECT_EQ(w->fade.elapsed, 0.0f);
  EXPECT_FLOAT_EQ(w->fade.start[0], 0.0f);
  EXPECT_EQ(w->fade.key, 6u);
}

TEST_F(BossFade, WhiteoutWhiteInFourHeldFiveClearInThirty) {
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  EXPECT_EQ(rec.flags, 3);
  GM_OBJ_WORK* first = gmObjGet(rec.fade);
  ASSERT_NE(first, nullptr);
  const DM_FADE* fade = gmFadeObjectFade(first);
  EXPECT_EQ(fade->length, 4.0f);
  int call = 0;
  for (; call < 4; ++call) EXPECT_EQ(whiteoutFrame(&rec), 0);
  EXPECT_EQ(fade->current[3], 255.0f);  // white after 4 frames
  EXPECT_EQ(fade->current[0], 255.0f);
  for (; call < 9; ++call) {
    EXPECT_EQ(whiteoutFrame(&rec), 0);
    EXPECT_EQ(gmObjGet(rec.fade), first);  // held
  }
  // The tenth call finds the hold over: the first fade goes, the second comes.
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);
  EXPECT_EQ(rec.flags, kGmBossWhiteKill);
  EXPECT_NE(first->flags & kGmObjKillNext, 0u);
  GM_OBJ_WORK* second = gmObjGet(rec.fade);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(gmFadeObjectFade(second)->start[0], 255.0f);
  EXPECT_EQ(gmFadeObjectFade(second)->end[3], 0.0f);
  EXPECT_EQ(gmFadeObjectFade(second)->length, 30.0f);
  frame();
  ++call;
  for (; call < 39; ++call) ASSERT_EQ(whiteoutFrame(&rec), 0) << call;
  EXPECT_FALSE(rec.fade == GM_OBJ_HANDLE{});
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);  // the 40th: the second fade is done
  EXPECT_EQ(rec.flags, 0);
  EXPECT_NE(second->flags & kGmObjKillNext, 0u);
  frame();
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 1);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmObjList(), nullptr);  // both fade objects are released
}

TEST_F(BossFade, WhiteoutWithoutDelayStartsTheSecondFadeAtOnce) {
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  rec.delay = 0.0f;
  for (int i = 0; i < 4; ++i) whiteoutFrame(&rec);
  GM_OBJ_WORK* first = gmObjGet(rec.fade);
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);
  EXPECT_NE(gmObjGet(rec.fade), first);
  EXPECT_EQ(rec.flags, kGmBossWhiteKill);
}

TEST_F(BossFade, AMissingFadeObjectCountsAsFinished) {
  // Fill the task pool so that no fade object can be made.
  std::vector<GM_OBJ_WORK*> fillers;
  while (GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK))) fillers.push_back(o);
  ASSERT_FALSE(fillers.empty());
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  EXPECT_FALSE(bool(rec.fade));
  int calls = 1;
  while (gmBossWhiteoutStep(&rec) == 0 && calls < 20) ++calls;
  EXPECT_EQ(calls, 8);  // hold 5, second fade (none), kill (none), done
  for (GM_OBJ_WORK* o : fillers) o->flags |= kGmObjKill;
  frame();
}

}  // namespace
}  // namespace bosstest
