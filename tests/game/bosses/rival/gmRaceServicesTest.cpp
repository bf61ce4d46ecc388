// The final-zone controller's services as tables: the hit count, charge and
// rest times, the machine's move and wait rolls, the weighted picks at their
// top, the two-half ease, the screen-place steering, the landing speed, the
// leading player, the braking test, the ball's curves and its contact rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/bosses/rival/gmRaceBezier.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalEnergyBall.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

// A seed whose next steps give percents that `want` accepts.
uint32_t svSeedWhere(const std::function<bool(const int32_t*)>& want, int draws) {
  // The search starts at 1 and gives up after 2^24 candidates. The unused entries of p stay 0, and
  // draws must not exceed 4, the size of p.
  for (uint32_t s = 1; s < 1u << 24; ++s) {
    // A copy is stepped, so the s that is returned is the state before the draws. Put into
    // gmRandSeed, it makes the code under test draw these same percents from its first step on.
    uint32_t n = s;
    int32_t p[4] = {};
    for (int i = 0; i < draws; ++i) {
      gmRandStep(n);
      p[i] = gmRandPercent(n);
    }
    if (want(p)) return s;
  }
  // This failure does not stop the test: the caller goes on with seed 0, so further mismatches
  // after "no seed" may just follow from it.
  ADD_FAILURE() << "no seed";
  return 0;
}
uint32_t svSeedFor(int32_t r) {
  return svSeedWhere([r](const int32_t* p) { return p[0] == r; }, 1);
}

class RaceServices : public ::testing::Test {
 protected:
  void SetUp() override {
    gmRaceParam = gmRaceParamTable(1);
    gmRaceCtrl = &ctrl;
    // The step is saved before it is overwritten, because gmObjSys outlives the fixture and
    // TearDown has to put the old value back.
    savedStep = gmObjSys.timeStep;
    gmObjSys.timeStep = 1.0f;
  }
  void TearDown() override {
    // The pointer must go before the fixture does: ctrl is a member of it and would leave
    // gmRaceCtrl dangling for the next test.
    gmRaceCtrl = nullptr;
    gmGmkScroll = GM_GMK_SCROLL{};
    gmScrollOriginX() = gmScrollOriginY() = 0.0f;
    gmObjSys.timeStep = savedStep;
  }
  // Each test gets a new fixture, so the controller starts zeroed; a test sets just the fields its
  // routine reads.
  GM_RACE_CTRL_WORK ctrl{};
  float savedStep = 0.0f;
};

TEST_F(RaceServices, HitCountsOncePerFrameTwiceWhenStrongNeverBelowZero) {
  struct Case {
    int32_t hp;
    int strong;
    int32_t after;
  };
  // A plain hit takes 1 and a strong one 2, stopping at zero: with one point left a strong hit
  // gives 0, not -1.
  for (const Case k : {Case{3, 0, 2}, Case{3, 1, 1}, Case{1, 1, 0}, Case{0, 0, 0}}) {
    ctrl.hitPoints = k.hp;
    // The latch set by the previous row would refuse both hits of this one, so the flags are
    // cleared first.
    gmRaceCtrlFlags(&ctrl) = 0;
    gmRaceHitRival(k.strong);
    gmRaceHitRival(k.strong);  // the same frame: the latch holds it off
    EXPECT_EQ(ctrl.hitPoints, k.after) << k.hp << " " << k.strong;
    EXPECT_TRUE(gmRaceCtrlFlags(&ctrl) & kGmRaceCtrlHitLatch);
  }
}

TEST_F(RaceServices, ChargeAndRestTimesByHitPoints) {
  struct Case {
    int32_t hp;
    float charge, rest, restAfterHit;
  };
  // Charge goes by pairs of hit points: 60 at 0 and 1, 90 at 2 and 3, 120 at 4 and 5. Rest has its
  // own steps, from 240 up to 420 at four points, and drops to 0 at five.
  const Case cases[] = {
      {0, 60, 240, 0}, {1, 60, 240, 0}, {2, 90, 240, 0}, {3, 90, 300, 0}, {4, 120, 420, 0}, {5, 120, 0, 0},
  };
  for (const Case& k : cases) {
    ctrl.hitPoints = k.hp;
    ctrl.firstPrev = 4;
    EXPECT_EQ(gmRaceChargeTime(), k.charge) << k.hp;
    EXPECT_EQ(gmRaceRestTime(), k.rest) << k.hp;
    // With firstPrev at 7 the rest is 0 whatever the hit points, so the same row is read twice
    // with this field alone changed.
    ctrl.firstPrev = 7;
    EXPECT_EQ(gmRaceRestTime(), k.restAfterHit) << k.hp;
  }
  // Without a controller both times fall back to 120 instead of reading hit points.
  gmRaceCtrl = nullptr;
  EXPECT_EQ(gmRaceChargeTime(), 120.0f);
  EXPECT_EQ(gmRaceRestTime(), 120.0f);
}

TEST_F(RaceServices, MoveRollAndItsCounter) {
  struct Case {
    const char* what;
    int32_t counter;
    std::function<bool(const int32_t*)> draws;
    int32_t move, counterAfter;
  };
  // The first percent picks the branch and the second the move. Up to 70, a second draw up to 50
  // gives 2 and a higher one 0; above 70, up to 80 gives 1 and the remainder -1. A -1 raises the
  // counter, a move resets it, and with the counter already at 2 the same draws give 1.
  const Case cases[] = {
      {"leap", 1, [](const int32_t* p) { return p[0] <= 70 && p[1] <= 50; }, 2, 0},
      {"hop", 1, [](const int32_t* p) { return p[0] <= 70 && p[1] > 50; }, 0, 0},
      {"swoop", 1, [](const int32_t* p) { return p[0] > 70 && p[1] <= 80; }, 1, 0},
      {"none", 1, [](const int32_t* p) { return p[0] > 70 && p[1] > 80; }, -1, 2},
      {"two nones force a swoop", 2, [](const int32_t* p) { return p[0] > 70 && p[1] > 80; }, 1, 0},
  };
  for (const Case& k : cases) {
    ctrl.moveCounter = k.counter;
    // Both draws must fit the row, so the seed is searched over two consecutive steps.
    gmRandSeed = svSeedWhere(k.draws, 2);
    EXPECT_EQ(gmRaceRollMove(), k.move) << k.what;
    EXPECT_EQ(ctrl.moveCounter, k.counterAfter) << k.what;
  }
  gmRaceCtrl = nullptr;
  // The fallback 0 is also the hop's value, so a caller cannot tell a missing controller from a
  // rolled hop.
  EXPECT_EQ(gmRaceRollMove(), 0);
}

TEST_F(RaceServices, MachineWaitAndEveryListsTopPair) {
  // The rows sit on both sides of each limit: 60 is the last percent for 180, 61 to 90 give no
  // wait, and 91 starts the 60 band.
  for (const auto& [r, wait] : {std::pair{0, 180}, {60, 180}, {61, 0}, {90, 0}, {91, 60}, {100, 60}}) {
    gmRandSeed = svSeedFor(r);
    EXPECT_EQ(gmRaceRollWait(), wait) << r;
  }
  // A draw of 100 must still find an entry. Each list is read as two pairs, so list[3] is the
  // second word of the last one.
  for (const int32_t* list : {gmRaceMoveLists[0], gmRaceMoveLists[1], gmRaceMoveLists[2]}) {
    gmRandSeed = svSeedFor(100);
    EXPECT_EQ(gmRandPick(list, 2), list[3]);
  }
  gmRaceCtrl = nullptr;
  EXPECT_EQ(gmRaceRollWait(), 120);
}

TEST_F(RaceServices, EaseRunsInTwoHalves) {
  EXPECT_EQ(gmRaceEase(1, 10.0f, 50.0f, 40.0f, 0.0f), 10.0f);
  EXPECT_EQ(gmRaceEase(1, 10.0f, 50.0f, 40.0f, 40.0f), 50.0f);
  EXPECT_EQ(gmRaceEase(1, 10.0f, 50.0f, 40.0f, 20.0f), 30.0f);
  // A quarter of the way through, half of the first half has passed: 20 * 0.5^2 = 5, giving 15.
  // The second half mirrors it, 50 - 5 = 45.
  EXPECT_FLOAT_EQ(gmRaceEase(1, 10.0f, 50.0f, 40.0f, 10.0f), 10.0f + 20.0f * 0.25f);
  EXPECT_FLOAT_EQ(gmRaceEase(1, 10.0f, 50.0f, 40.0f, 30.0f), 50.0f - 20.0f * 0.25f);
  // The exponent is one more than the first argument: 2 gives a cube, 8 * 0.5^3 = 1.
  EXPECT_FLOAT_EQ(gmRaceEase(2, 0.0f, 16.0f, 4.0f, 1.0f), 1.0f);
}

TEST_F(RaceServices, KeepScreenXSteersTheRightSpeed) {
  gmGmkScroll.speed = 4.0f;
  // With the origin at 1000 and a target of 100 the place is x 1100. At 1101.5 a speed of 2 would
  // fall to 1, but the floor 4 - (1.5 - 1) = 3.5 holds it; at 1098.5 the mirrored limit gives 4.5
  // instead of 5.
  gmScrollOriginX() = 1000.0f;
  struct Case {
    const char* what;
    float x, speed;
    bool air;
    float after;
    int result;
  };
  const Case cases[] = {
      // Beyond the place: slowed by the step, not below scroll - (x - target - step).
      {"ahead", 1120.0f, 4.0f, false, 3.0f, 1},
      {"just ahead", 1102.0f, 4.0f, false, 3.0f, 1},
      {"just ahead, not below", 1101.5f, 2.0f, false, 3.5f, 1},
      // Short: sped up to scroll + extra, not past the place.
      {"behind", 900.0f, 4.0f, true, 5.0f, 1},
      {"just behind", 1098.5f, 4.0f, true, 4.5f, 1},
      // At the place: toward the scroll speed by the step.
      {"at, fast", 1100.0f, 6.0f, false, 5.0f, 0},
      {"at, slow", 1100.0f, 3.5f, true, 4.0f, 0},
  };
  for (const Case& k : cases) {
    GM_OBJ_WORK o{};
    o.pos.x = k.x;
    // The free-move flag decides which speed is steered, so a row fills and checks that one field.
    if (k.air) {
      o.moveFlags = kGmMoveFree;
      o.speed.x = k.speed;
    } else {
      o.groundSpeed = k.speed;
    }
    EXPECT_EQ(gmRaceKeepScreenX(&o, 100.0f, 1.0f, 3.0f), k.result) << k.what;
    EXPECT_FLOAT_EQ(k.air ? o.speed.x : o.groundSpeed, k.after) << k.what;
  }
  GM_OBJ_WORK g{};
  g.pos.x = 1100.0f;
  g.groundSpeed = 4.0f;
  // The table's rows leave this bit clear, which is why they return 0 at the place; away from it
  // the result is 1 even without the bit.
  g.moveFlags = kGmMoveGround;
  EXPECT_EQ(gmRaceKeepScreenX(&g, 100.0f, 1.0f, 3.0f), 1) << "at the place the on-ground bit";
}

TEST_F(RaceServices, LandSpeedCarriesTheAirSpeed) {
  GM_OBJ_WORK o{};
  o.moveFlags = 0x8000 | kGmMoveFree;
  o.speed.x = -6.0f;
  o.groundSpeed = 2.0f;
  gmRaceLandSpeed(&o);
  EXPECT_EQ(o.moveFlags & (0x8000 | kGmMoveFree), 0u);
  EXPECT_TRUE(o.moveFlags & kGmMoveGravity);
  EXPECT_EQ(o.groundSpeed, -6.0f);
  EXPECT_EQ(o.speed.x, 0.0f);
  o.angle[2] = 0x4000;  // a wall-steep slope adds all of it
  // The first landing zeroed speed.x, so both speeds are set anew. Here the air speed is added, 3
  // + 1 = 4, while the first landing replaced 2 by -6.
  o.speed.x = 1.0f;
  o.groundSpeed = 3.0f;
  gmRaceLandSpeed(&o);
  EXPECT_FLOAT_EQ(o.groundSpeed, 4.0f);
}

TEST_F(RaceServices, BaseHeightAndNeutralValues) {
  ctrl.baseY = 300.0f;
  ctrl.group.so.obj.pos.x = 77.0f;
  EXPECT_EQ(gmRaceToBaseY(320.0f), 20.0f);
  EXPECT_EQ(gmRaceFromBaseY(20.0f), 320.0f);
  EXPECT_EQ(gmRaceCtrlX(), 77.0f);
  // Without a controller heights are measured from the scroll origin instead of baseY: 70 - 50 =
  // 20.
  gmRaceCtrl = nullptr;
  gmScrollOriginY() = 50.0f;
  EXPECT_EQ(gmRaceToBaseY(70.0f), 20.0f);
  EXPECT_EQ(gmRaceCtrlX(), 0.0f);
  EXPECT_EQ(gmRaceCue2(), nullptr);
  EXPECT_EQ(gmRaceEscapeReady(), 0);
  EXPECT_EQ(gmReturnMinusOne(), -1);
}

TEST(RaceCurves, BezierAndTheRouteSegmentJump) {
  EXPECT_EQ(gmFactorial(0), 1.0f);
  EXPECT_EQ(gmFactorial(1), 1.0f);
  EXPECT_EQ(gmFactorial(5), 120.0f);
  // Three ways to choose, times 0.5, times 0.5^2: 3 * 0.5 * 0.25 = 0.375.
  EXPECT_FLOAT_EQ(gmBernstein(1, 3, 0.5f), 0.375f);
  const GM_RACE_PARAM p = gmRaceParamTable(1);
  auto segment = [&](int r, int s, float t) {
    // A segment is a point count followed by x, y pairs, at a fixed stride within its route. The
    // count may be at most 6 to fit pts, and must not be 0, since the degree passed on is the
    // count less one.
    const GM_OBJ_WORD* g = &p.w[kGmRaceBallRoutes + kGmRaceBallRouteWords * r + kGmRaceBallSegmentWords * s];
    float pts[12];
    for (int i = 0; i < 2 * g[0].i; ++i) pts[i] = g[1 + i].f;
    float out[2];
    gmBezierPoint(out, g[0].i - 1, t, pts);
    return std::pair{out[0], out[1]};
  };
  EXPECT_EQ(segment(0, 0, 0.0f), (std::pair{0.0f, 0.0f}));
  const auto [ex, ey] = segment(0, 0, 1.0f);
  const auto [sx, sy] = segment(0, 1, 0.0f);
  // Segments do not join up: the second starts 90 less in x and 40 more in y than the first ends.
  EXPECT_FLOAT_EQ(sx - ex, -90.0f);
  EXPECT_FLOAT_EQ(sy - ey, 40.0f);
  const auto [mx, my] = segment(1, 0, 0.5f);
  // At t = 0.5 the four points weigh 1, 3, 3 and 1 eighths, giving x = -890 / 8 = -111.25 and y =
  // -240 / 8 = -30.
  EXPECT_FLOAT_EQ(mx, (0.0f + 0.0f * 3 - 250.0f * 3 - 140.0f) / 8.0f);
  EXPECT_FLOAT_EQ(my, (0.0f - 80.0f * 3 + 0.0f * 3 + 0.0f) / 8.0f);
  // Unlisted segments and the 4:3 table's routes are the same.
  EXPECT_EQ(p.w[kGmRaceBallRoutes + 3 * kGmRaceBallSegmentWords].i, 0);
  EXPECT_EQ(gmRaceParamTable(0).w[kGmRaceBallRoutes + kGmRaceBallRouteWords + 13].f, 120.0f);
}

// The contact rule: the distance from the ball's centre to the rectangle, 0
// inside, at most 64. A corner beyond 64 is refused even where the ball lies
// within 64 of an edge's line past the edge's end.
TEST(RaceCurves, BallReachesARectangleWithinSixtyFour) {
  struct Case {
    const char* what;
    float x, y;
    bool accept;
  };
  // Rectangle (0, 0)-(20, 40).
  const Case cases[] = {
      {"inside", 10.0f, 20.0f, true},
      {"left, 64 away", -64.0f, 20.0f, true},
      {"left, 65 away", -65.0f, 20.0f, false},
      {"above, 60 away", 10.0f, -60.0f, true},
      {"corner 45/45 (63.6)", -45.0f, -45.0f, true},
      {"corner 50/50 (70.7)", -50.0f, -50.0f, false},
      {"30 above the top edge's line, 60 past its end (67)", 80.0f, -30.0f, false},
  };
  // The comparison includes equality, so exactly 64 is accepted. The function returns a distance,
  // leaving the limit to its caller.
  for (const Case& k : cases)
    EXPECT_EQ(gmRivalBallRectDistance(k.x, k.y, 0.0f, 0.0f, 20.0f, 40.0f) <= kGmRivalBallReach, k.accept) << k.what;
}

class RaceLeader : public bosstest::BossWorld {};

TEST_F(RaceLeader, LeaderIsTheFreePlayerAheadAndBrakingDistance) {
  bossStage(16);
  GM_PLY_WORK* p1 = ply[0];
  GM_PLY_WORK* p2 = ply[1];
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  struct Case {
    const char* what;
    float x2;
    bool carried1;
    int32_t state2;
    GM_PLY_WORK* want;
  };
  // A tie goes to player 1. A carried player is passed over even when ahead, and so is one in
  // state 31.
  const Case cases[] = {
      {"player 2 behind", 900.0f, false, 1, p1},
      {"level", 1000.0f, false, 1, p1},
      {"player 2 ahead", 1100.0f, false, 1, p2},
      {"player 1 carried", 900.0f, true, 1, p2},
      {"player 2 ahead but rejoining", 1100.0f, false, 31, p1},
  };
  for (const Case& k : cases) {
    p1->obj.pos.x = 1000.0f;
    p2->obj.pos.x = k.x2;
    // The carried bit is written both ways, so one row's setting cannot leak into the next.
    p1->status = k.carried1 ? (p1->status | kGmPlyStCarried) : (p1->status & ~kGmPlyStCarried);
    p2->state = k.state2;
    EXPECT_EQ(gmRaceLeader(), k.want) << k.what;
  }
  p1->status |= kGmPlyStCarried;
  p2->state = 33;
  // With both players ruled out there is no leader, and callers have to expect a null pointer.
  EXPECT_EQ(gmRaceLeader(), nullptr);
  p1->status &= ~kGmPlyStCarried;
  p2->state = 1;
  // v (v / (1.3 dec + acc)) / 2: 6 * 6 / (1.3 * 1 + 0.7) / 2 = 9.
  p1->obj.moveFlags = (p1->obj.moveFlags & ~kGmMoveFree) | kGmMoveGround;
  p1->obj.groundSpeed = 6.0f;
  p1->runDecel = 1.0f;
  p1->runAccel = 0.7f;
  // From x 1000 the player comes to rest at 1009. The result is 1 for an x short of that point and
  // 0 for one beyond it.
  EXPECT_EQ(gmRaceCanStopBy(p1, 1008.9f), 1);
  EXPECT_EQ(gmRaceCanStopBy(p1, 1009.5f), 0);
  p1->obj.moveFlags &= ~kGmMoveGround;
  // On the ground 1001 would give 1, being well inside the 9 units, so the 0 comes from the
  // cleared ground bit alone.
  EXPECT_EQ(gmRaceCanStopBy(p1, 1001.0f), 0) << "only on the ground";
}

}  // namespace
