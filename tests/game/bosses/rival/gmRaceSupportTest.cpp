// The race support routines: the attack and target rolls, the player mover,
// the spring launch and the table's index rule, the right camera limit, the
// contact-box set-ups and the post-race pad hook.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageObj.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

// A seed whose next step gives percent `want`.
uint32_t seedFor(int32_t want) {
  for (uint32_t s = 0; s < 1u << 22; ++s) {
    // The copy is stepped and s kept, so the returned seed still has the wanted draw ahead of it.
    uint32_t n = s;
    gmRandStep(n);
    if (gmRandPercent(n) == want) return s;
  }
  ADD_FAILURE() << "no seed for " << want;
  return 0;
}

TEST(RaceSupport, AttackRollKeepsTheRouteAboveThreeHitPoints) {
  GM_RACE_CTRL_WORK c{};
  struct Case {
    int32_t r, route;
  };
  // The rows sit at the edge between routes 0 and 1: 33 still gives 0 and 34 gives 1, while 100
  // gives 2.
  for (const Case k : {Case{33, 0}, Case{34, 1}, Case{100, 2}, Case{0, 0}}) {
    for (int32_t hp = 0; hp <= 3; ++hp) {
      c.hitPoints = hp;
      // No roll yields 7, so a route left unwritten would show.
      c.attackRoute = 7;
      gmRandSeed = seedFor(k.r);
      gmRaceRollAttack(&c);
      EXPECT_EQ(c.attackRoute, k.route) << "r " << k.r << " hp " << hp;
    }
  }
  c.hitPoints = 5;
  c.attackRoute = 7;
  // A known seed makes a hidden draw visible: keeping the route must also leave the random
  // sequence where it was.
  gmRandSeed = 1234;
  gmRaceRollAttack(&c);
  EXPECT_EQ(c.attackRoute, 7);
  EXPECT_EQ(gmRandSeed, 1234u) << "no draw";
  // A null controller has to be accepted; returning without a crash is the whole check.
  gmRaceRollAttack(nullptr);
}

TEST(RaceSupport, TargetRollStepsOnlyOnlineBelow28) {
  // The stage number is a global shared with other tests, so it is kept here and put back at the
  // end.
  const int16_t stage = gmStageNo;
  struct Case {
    int32_t online;
    int16_t stage;
    bool steps;
  };
  for (const Case k : {Case{1, 16, true}, Case{0, 16, false}, Case{1, 28, false}, Case{1, 30, false}}) {
    gmOnlinePlay = k.online;
    gmStageNo = k.stage;
    // The seed is reset for each row, since a change from 99 is the only sign of a draw. Stage 28
    // itself already counts as too high.
    gmRandSeed = 99;
    gmRaceRollTarget(nullptr);
    EXPECT_EQ(gmRandSeed != 99, k.steps) << k.online << " " << k.stage;
  }
  gmOnlinePlay = 0;
  gmStageNo = stage;
  gmRandSeed = 0;
}

TEST(RaceSupport, SecondSequenceFromZero) {
  gmRand2Seed = 0;
  // The result is the upper half of the new seed: 1013904223 / 65536 = 15470, remainder dropped.
  EXPECT_EQ(gmRand2(), 15470u);
  EXPECT_EQ(gmRand2Seed, 1013904223u);
  gmRand2Seed = 0;
}

TEST(RaceSupport, SpringIndexRuleAndMarkerBoxes) {
  struct Case {
    uint32_t type;
    int32_t index;
  };
  // Indices run on across the gaps in the type numbers: 491 gives 11 and 604 gives 12, 624 gives
  // 14 and 629 gives 15. Types in the gaps give -1, which must be caught before it is used as an
  // index.
  const Case cases[] = {{480, 0}, {482, 2}, {491, 11}, {604, 12}, {605, 13}, {624, 14}, {629, 15},
                        {630, 16}, {479, -1}, {492, -1}, {603, -1}, {606, -1}, {625, -1}, {631, -1}, {0, -1}};
  for (const Case& c : cases) EXPECT_EQ(gmRaceSpringIndex(c.type), c.index) << c.type;
  GM_EVT_REC rec{};
  int32_t box[4];
  rec.type = 483;
  gmRaceMarkerRect(&rec, box);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[3], 20);
  // The box still holds the values for type 483, so the zeros below prove that an unknown type
  // overwrites it.
  rec.type = 700;
  gmRaceMarkerRect(&rec, box);
  for (int32_t v : box) EXPECT_EQ(v, 0) << "unknown type: no box";
}

TEST(RaceSupport, RightLimitSizeIsHalfTheWidth) {
  struct Case {
    float w;
    uint8_t size;
  };
  // Half the width is cut to a whole number and held within a byte: 101 gives 50, -8 gives 0, and
  // 4000 stops at 255 instead of wrapping.
  for (const Case c : {Case{101.0f, 50}, Case{0.0f, 0}, Case{-8.0f, 0}, Case{510.0f, 255}, Case{4000.0f, 255}}) {
    const GM_GMK_LIMITS l = gmRaceRightLimit(c.w);
    EXPECT_EQ(l.flags, 4);
    EXPECT_EQ(l.c, c.size) << c.w;
    EXPECT_EQ(l.a, 0);
    EXPECT_EQ(l.b, 0);
    EXPECT_EQ(l.d, 0);
  }
  int32_t t[4];
  gmGmkCameraLimitTargets(gmRaceRightLimit(101.0f), 1000.7f, 200.0f, t);
  // The stored half is doubled again, 2 * 50 = 100, so the odd unit of 101 is lost; added to
  // 1000.7 and cut, that makes 1100.
  EXPECT_EQ(t[2], 1100);
}

class RaceSupportWorld : public BossWorld {
 protected:
  void TearDown() override {
    // A test may have pointed gmRaceCtrl at a local controller that is gone by now, so it is
    // cleared before the base class tears the world down.
    gmRaceCtrl = nullptr;
    BossWorld::TearDown();
  }
};

TEST_F(RaceSupportWorld, MovePlayerNeverOvershootsByMoreThanTheStepAndArrivesOnlyGrounded) {
  bossStage(16);
  GM_PLY_WORK* p = ply[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gmRaceMovePlayer(nullptr, 3.0f, 64.0f, 2.0f), 1) << "a missing player counts as placed";
  const float origin = gmScrollOriginX();
  for (bool air : {false, true}) {
    gmScrollOriginX() = origin;
    p->obj.moveFlags = air ? (p->obj.moveFlags | kGmMoveFree) & ~kGmMoveGround
                           : (p->obj.moveFlags | kGmMoveGround) & ~kGmMoveFree;
    // The player starts 236 ahead of its place at 64 and has to fall back to it while the scroll
    // moves on.
    p->obj.pos.x = gmScrollOriginX() + 300.0f;
    p->obj.speed.x = p->obj.groundSpeed = 6.0f;
    int arrived = 0;
    for (int f = 0; f < 600 && !arrived; ++f) {
      arrived = gmRaceMovePlayer(p, 3.0f, 64.0f, 2.0f);
      const float v = air ? p->obj.speed.x : p->obj.groundSpeed;
      // The mover sets just the speed. The loop applies it and advances the scroll by hand, so the
      // gap to the place changes by v - 3 each frame.
      p->obj.pos.x += v;
      gmScrollOriginX() += 3.0f;
      ASSERT_GE(p->obj.pos.x - (gmScrollOriginX() + 64.0f), -2.0f - 2.0f - 1e-3f) << f;
    }
    // In the air the loop runs its full 600 frames without an arrival, although the speed is
    // steered there too.
    EXPECT_EQ(arrived, air ? 0 : 1) << air;
  }
  gmScrollOriginX() = origin;
}

// A place left of the scroll's left bound cannot be reached: a player held
// at the bound counts as placed (and runs with the scroll), one merely ahead
// of its place or held short of a place ahead of it does not.
TEST_F(RaceSupportWorld, MovePlayerHeldByTheLeftBoundShortOfItsPlaceCountsAsPlaced) {
  bossStage(16);
  GM_PLY_WORK* p = ply[0];
  ASSERT_NE(p, nullptr);
  const float origin = gmScrollOriginX();
  const int32_t savedLeft = gmCameraBounds().left;
  // The bound lies 96 into the screen, so places 64 and 32 are out of reach while 200 is not.
  gmCameraBounds().left = int32_t(origin) + 96;
  // pace: the speed after the step against the scroll's 3 (-1 slower,
  // 0 the same, 1 faster).
  struct Case {
    float at, place;
    int placed, pace;
  };
  // At 97 the player is one unit off the bound and already counts as held there. At 130 it still
  // has room to fall back, so it slows and is not placed.
  for (const Case& c : {Case{97.0f, 64.0f, 1, 0}, Case{96.0f, 32.0f, 1, 0}, Case{130.0f, 64.0f, 0, -1},
                        Case{97.0f, 200.0f, 0, 1}}) {
    p->obj.moveFlags = (p->obj.moveFlags | kGmMoveGround) & ~kGmMoveFree;
    p->obj.pos.x = origin + c.at;
    // Starting at the scroll's own speed makes a difference afterwards the mover's doing.
    p->obj.groundSpeed = 3.0f;
    EXPECT_EQ(gmRaceMovePlayer(p, 3.0f, c.place, 2.0f), c.placed) << c.at << " for " << c.place;
    const float v = p->obj.groundSpeed;
    EXPECT_EQ((v > 3.0f) - (v < 3.0f), c.pace) << c.at << " for " << c.place << ": speed " << v;
  }
  gmCameraBounds().left = savedLeft;
}

TEST_F(RaceSupportWorld, SpringLaunchAndContactBoxes) {
  bossStage(16);
  GM_PLY_WORK* r = gmRivalSpawnFinal();
  ASSERT_NE(r, nullptr);
  GM_EVT_REC rec{};
  rec.type = 482;
  rec.param[0] = 20;  // power 10, 5 at this angle
  // The speed is the fixed power plus the record's share, 10 + 5 = 15, and the launch also sets
  // the rival 9 to the right of the given x.
  gmRivalSpringLaunch(r, &rec, 1000.0f, 400.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.x, 1009.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.y, 400.0f);
  EXPECT_NEAR(r->obj.speed.x, 15.0f, 1e-3f);
  EXPECT_NEAR(r->obj.speed.y, 0.0f, 1e-3f);
  rec.type = 700;
  // A position far from the spring shows whether the refused launch still moved the rival.
  r->obj.pos.x = 5.0f;
  gmRivalSpringLaunch(r, &rec, 1000.0f, 400.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.x, 5.0f) << "unknown type: no launch";

  // The flag is set first so that its clearing by the plain set-up can be seen.
  r->obj.flags |= kGmObjDefeated;
  gmRivalContactBoxPlain(r);
  EXPECT_FALSE(r->obj.flags & kGmObjDefeated);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].group, 0);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].hitGroups, 0x44);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].onAttack, static_cast<GM_HIT_FUNC>(gmNop));
  // This runs on top of the plain set-up and has to replace its group, hit groups and callback.
  gmRivalContactBoxRace(r);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].group, 2);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].hitGroups, 3);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].onAttack, gmRivalShutterSpark);
  EXPECT_TRUE(r->box[kGmPlyBoxTouch].flags & kGmHitActive);

  GM_RACE_CTRL_WORK c{};
  // Only entry 1 is filled, so 0x40 in the result shows that the pad is taken by the slot of the
  // player passed in.
  c.playerPad[1].buttons = 0x40;
  GM_PLY_RAW_INPUT dest{};
  ASSERT_NE(ply[1], nullptr);
  gmRivalRacePlayerPad(&dest, ply[1], 0);
  EXPECT_EQ(dest.buttons, 0);
  gmRaceCtrl = &c;
  gmRivalRacePlayerPad(&dest, ply[1], 0);
  EXPECT_EQ(dest.buttons, 0x40);
}

}  // namespace
