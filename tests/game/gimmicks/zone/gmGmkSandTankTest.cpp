// The sand tank in the gimmick test world: the block that places the body
// and drops shut behind the lead, the stream, the 29-frame ramp and the
// rise, the stop at the level with its fades, the speed and level areas,
// the block that only ties the body, the view-top rule and the block that
// comes back shut.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkSandTank.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPlugX = 1000.0f;
constexpr float kPlugY = kGmkStandY;

GmkRec plugRec(uint16_t flags, uint8_t speed, uint8_t level, uint8_t byte11 = 0) {
  GmkRec r;
  r.type = kGmGmkSandTankPlugType;
  r.x = kPlugX;
  r.y = kPlugY;
  r.flags = flags;
  r.p[2] = speed;
  r.p[3] = level;
  r.byte11 = byte11;
  return r;
}

class GmkSandTankTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  static void until(GM_GMK_SAND_TANK* w, void (*state)(GM_GMK_SAND_TANK*), int most = 300) {
    for (int i = 0; i < most && w->state != state; ++i) step();
  }
};

TEST_F(GmkSandTankTest, ABlockPassedDropsShutAndTheSandPoursRampsAndRises) {
  begin();
  put(0, 600.0f);
  GM_OBJ_WORK* plug = spawn(plugRec(0, 16, 40));
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(plug->pos.y, kPlugY - 80.0f);
  GM_GMK_SAND_TANK* w = gmGmkSandTank();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* b = gmGmkObj(w);
  EXPECT_FLOAT_EQ(b->speed.y, -1.6f);
  EXPECT_FLOAT_EQ(w->surfaceSpeed, 1.6f / kGmGmkSandTankAnimRatio);
  EXPECT_NEAR(w->surfaceSpeed, 1.5f, 1e-5f);
  EXPECT_EQ(b->pos.x, kPlugX + 256.0f);
  EXPECT_EQ(gmObjGet(b->parent), plug);
  steps(3);
  EXPECT_EQ(w->state, nullptr);
  // The lead passes 40 beyond the block.
  put(0, kPlugX + 40.0f);
  step();
  EXPECT_EQ(byte11(), 1);
  EXPECT_EQ(cues(), (std::vector<std::string>{"SandTrank02", "SandTrank01"}));  // the pour, then the block
  EXPECT_EQ(w->state, gmGmkSandTankPourStep);
  EXPECT_EQ(gmObjGet(b->parent), nullptr);
  EXPECT_EQ(gmStageObj(plug)->solid.owner, plug);
  for (int i = 0; i < 30 && plug->main2; ++i) step();
  EXPECT_EQ(plug->pos.y, kPlugY);
  // The stream lands: the ramp starts 11 frames later.
  until(w, gmGmkSandTankRiseRamp);
  ASSERT_EQ(w->state, gmGmkSandTankRiseRamp);
  EXPECT_EQ(b->word[2].i, 11);
  const float y0 = b->pos.y;
  steps(11);
  EXPECT_EQ(b->pos.y, y0);
  step();
  EXPECT_LT(b->pos.y, y0);
  // The rise runs by itself once the surface reaches frame 60 (40 frames).
  steps(27);
  EXPECT_EQ(w->state, gmGmkSandTankRiseRamp);
  steps(2);
  EXPECT_EQ(w->state, gmGmkSandTankRising);
  const float y1 = b->pos.y;
  step();
  EXPECT_NEAR(b->pos.y, y1 - 1.6f, 1e-3f);
}

TEST_F(GmkSandTankTest, TheRiseStopsAtItsLevelAndFades) {
  begin();
  GM_OBJ_WORK* plug = spawn(plugRec(0, 16, 40));
  ASSERT_NE(plug, nullptr);
  GM_GMK_SAND_TANK* w = gmGmkSandTank();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* b = gmGmkObj(w);
  put(0, kPlugX + 50.0f);
  until(w, gmGmkSandTankRising);
  ASSERT_EQ(w->state, gmGmkSandTankRising);
  const int busy = cuePlayersInUse();
  w->level = b->pos.y - 5.0f;
  steps(5);
  EXPECT_EQ(w->state, gmGmkSandTankFade);
  EXPECT_EQ(b->pos.y, w->level);
  EXPECT_EQ(cuePlayersInUse(), busy - 1);
  steps(32);
  EXPECT_EQ(w->streamAlpha, 0.0f);
  EXPECT_GT(w->surfaceSpeed, 0.0f);
  steps(30);
  EXPECT_EQ(w->state, nullptr);
  EXPECT_EQ(w->surfaceSpeed, 0.0f);
  EXPECT_NE(b->dispFlags & 0x1000u, 0u);
  EXPECT_NE(w->streamFlags & 0x20u, 0u);
}

TEST_F(GmkSandTankTest, AreasSetTheSpeedEachTouchAndTheLevelOnce) {
  begin();
  GmkRec s;
  s.type = kGmGmkSandTankSpeedType;
  s.x = kPlugX;
  s.p[2] = 64;
  s.p[3] = 25;
  GM_OBJ_WORK* speed = spawn(s);
  ASSERT_NE(speed, nullptr);
  GmkRec l = s;
  l.type = kGmGmkSandTankLevelType;
  l.p[3] = 10;
  GM_OBJ_WORK* level = spawn(l);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(gmStageObj(level)->box[2].xMax, 256);
  GM_HIT_BOX& touch = ply[0]->box[kGmPlyBoxTouch];
  GM_HIT_BOX& sb = gmStageObj(speed)->box[2];
  gmGmkSandTankSpeedHit(&sb, &touch);
  GM_GMK_SAND_TANK* w = gmGmkSandTank();
  ASSERT_NE(w, nullptr);  // fetched or spawned
  EXPECT_FLOAT_EQ(gmGmkObj(w)->speed.y, -2.5f);
  gmGmkObj(w)->speed.y = 0.0f;
  gmGmkSandTankSpeedHit(&sb, &touch);
  EXPECT_FLOAT_EQ(gmGmkObj(w)->speed.y, -2.5f);
  GM_HIT_BOX& lb = gmStageObj(level)->box[2];
  gmGmkSandTankLevelHit(&lb, &touch);
  EXPECT_EQ(gmGmkObj(w)->pos.y, kGmkStandY + 40.0f);
  EXPECT_EQ(lb.flags & kGmHitActive, 0u);
}

TEST_F(GmkSandTankTest, AFlaggedBlockOnlyTiesTheBodyAndAShutBlockComesBackShut) {
  begin();
  put(0, 600.0f);
  GM_OBJ_WORK* plug = spawn(plugRec(0x1, 16, 40));
  ASSERT_NE(plug, nullptr);
  GM_GMK_SAND_TANK* w = gmGmkSandTank();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->level, kPlugY + 40.0f);
  put(0, kPlugX + 50.0f);
  steps(2);
  EXPECT_EQ(byte11(), 1);
  EXPECT_EQ(w->state, nullptr);
  EXPECT_EQ(gmObjGet(gmGmkObj(w)->parent), plug);
  // Back into view: shut at its place, no wait.
  kill(gmObjHandle(plug));
  GM_OBJ_WORK* again = respawn();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pos.y, kPlugY);
  EXPECT_EQ(again->main2, nullptr);
  EXPECT_EQ(gmStageObj(again)->solid.owner, again);
}

TEST_F(GmkSandTankTest, ASpeedOfZeroHasNoRampAndPlayersOutStopTheSandAtTheViewTop) {
  begin();
  GM_OBJ_WORK* plug = spawn(plugRec(0, 0, 40));
  ASSERT_NE(plug, nullptr);
  GM_GMK_SAND_TANK* w = gmGmkSandTank();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* b = gmGmkObj(w);
  put(0, kPlugX + 50.0f);
  until(w, gmGmkSandTankRiseRamp);
  ASSERT_EQ(w->state, gmGmkSandTankRiseRamp);
  const float y0 = b->pos.y;
  steps(60);
  EXPECT_EQ(b->pos.y, y0);
  EXPECT_EQ(w->state, gmGmkSandTankRiseRamp);
  // The lead out of play: nothing while the sand is below the view's top,
  // then the view's top becomes its level.
  ASSERT_GT(b->pos.y, gmScrollOriginY());
  ply[0]->status |= 0x1000000u;
  step();
  EXPECT_LT(w->level, gmScrollOriginY() - 1000.0f);
  b->pos.y = gmScrollOriginY() - 50.0f;
  step();
  EXPECT_EQ(w->level, gmScrollOriginY());
  ply[0]->status &= ~0x1000000u;
}

}  // namespace
}  // namespace gmktest
