// The final boss's intro, attack cycle and ring pass.
#include <gtest/gtest.h>

#include "framework/kyTrace.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "platform/plDebug.h"
#include "tests/support/worlds/gmBossFinalFixture.h"

namespace {

using namespace bosstest;
using gm::boss::CFinalBoss;
using gm::boss::CFinalRing;
using gm::boss::CFinalSegment;

struct RowStart {
  int frame, row, timer;
};

TEST_F(FinalWorld, IntroRunsItsStepsFromTheTriggerToTheFirstCycle) {
  startStage();
  seed(5, 1);
  CFinalBoss* b = spawn();
  ASSERT_NE(b, nullptr);
  ringsAway(b);
  // Both players ride ring 5 once the ring pass runs.
  ringSees(b->Ring(5), 0, 100.0f);
  ringSees(b->Ring(5), 1, 100.0f);
  // The camera's top edge comes with the boss.
  EXPECT_EQ(eventCount("limit 771 0x2"), 1);
  deliver(b);
  EXPECT_TRUE(posted(1, 1) && posted(3, 2) && posted(4, 5) && posted(6, 5));
  EXPECT_TRUE(b->PartObject(1)->dispFlags & kGmDispHidden);

  // Nothing starts while player 1 is in no start state, nor for player 2
  // offline.
  form(1, {.state = 101});
  ticks(10);
  EXPECT_EQ(b->row, 0);
  form(0, {.state = 54});
  std::vector<RowStart> starts;
  GM_OBJ_WORK* body = b->PartObject(3);
  bool framed = false;
  for (int i = 0; i < 3000 && b->phase == gm::boss::kFinalPhaseIntro; ++i) {
    const int row = b->row;
    tick();
    if (b->phase != gm::boss::kFinalPhaseIntro) {
      starts.push_back({frameCount(), 21, 0});
      break;
    }
    if (b->row != row) {
      starts.push_back({frameCount(), b->row, b->timer});
      // The framing arrives exactly when its timer runs out.
      if (row == 2) {
        const GM_CAMERA* c = gmCameraGet(0);
        EXPECT_FLOAT_EQ(c->base.x, body->pos.x);
        EXPECT_FLOAT_EQ(-c->base.y, body->pos.y + 320.0f);
        framed = true;
      }
      if (row == 1) {
        // The trigger's end: both players held at the body, in the scene.
        for (int s = 0; s < 2; ++s) {
          EXPECT_EQ(ply[s]->state, 200) << s;
          EXPECT_EQ(ply[s]->status & 0x401000u, 0x401000u) << s;
          EXPECT_TRUE(ply[s]->extra & 0x800u) << s;
        }
        EXPECT_FLOAT_EQ(body->pos.z, -120.0f);
      }
      if (row == 2) { EXPECT_NE(gmGmkGravityLive(), nullptr); }
      if (row == 10) {
        // Ring 4's intro pattern: every segment, then a rest row.
        const CFinalRing* r4 = b->Ring(4);
        EXPECT_EQ(r4->pattern.rowCount, 2);
        EXPECT_EQ(r4->pattern.rows[0][11], 1);
        EXPECT_EQ(r4->pattern.rows[1][0], 0);
        EXPECT_EQ(r4->activeTime, 60);
        EXPECT_EQ(r4->warningTime, 5);
      }
      if (row == 16) {
        // Dropped above ring 5.
        const GM_OBJ_WORK* r5 = b->PartObject(5);
        for (int s = 0; s < 2; ++s) {
          // (the launch lifts the player's centre off its feet)
          EXPECT_FLOAT_EQ(ply[s]->obj.pos.x, r5->pos.x) << s;
          EXPECT_NEAR(ply[s]->obj.pos.y, r5->pos.y + 399.0f, 24.0f) << s;
          EXPECT_FALSE(ply[s]->obj.flags & kGmObjLayer1) << s;
        }
      }
    }
  }
  EXPECT_TRUE(framed);
  ASSERT_EQ(b->phase, gm::boss::kFinalPhaseAttack);
  const int lengths[] = {120, 60, 60, 260, 260, 100, 0, 300, 60, 20, 83, 20, 13, 20, 13, 20, 20, 30, 60};
  ASSERT_EQ(starts.size(), 21u);
  for (size_t i = 0; i < 19; ++i) {
    const RowStart& s = starts[i + 1];
    EXPECT_EQ(s.row, int(i) + 2);
    EXPECT_EQ(s.timer, lengths[i]) << "step " << i + 3;
    // A step lasts its timer's frames (one frame when it starts at 0).
    EXPECT_EQ(starts[i + 2].frame - s.frame, std::max(lengths[i], 1)) << "step " << i + 3;
  }
  // The trigger's frame and the gate's.
  EXPECT_EQ(starts[0].row, 1);
  EXPECT_EQ(starts[1].frame - starts[0].frame, 1);

  EXPECT_EQ(eventCount("zoom 1.5 1.5"), 1);
  EXPECT_EQ(events("limit"), (std::vector<std::string>{"limit 771 0x2 0 0 0 0", "limit 763 0x2 0 0 0 0",
                                                       "limit 771 0x8 0 0 0 0"}));
  EXPECT_EQ(eventCount("track 2"), 1);
  EXPECT_EQ(logCount("gmBossFinalStreak"), 2);
  EXPECT_FALSE(b->PartObject(1)->dispFlags & kGmDispHidden);
  EXPECT_FALSE(b->PartObject(6)->dispFlags & kGmDispHidden);
  EXPECT_EQ(b->Ring(4)->flyInSpeed, 25);
  EXPECT_EQ(b->Ring(6)->flyInSpeed, 65535);
  EXPECT_FLOAT_EQ(b->Body()->moveTarget.z, -120.0f);
  EXPECT_EQ(b->Body()->moveTime, 80);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(ply[s]->status & 0x400000u, 0u);
    EXPECT_EQ(ply[s]->extra & 0x800u, 0u);
  }
  EXPECT_FALSE(gmCameraGet(0)->flags & 0x40u);
  EXPECT_EQ(gmRingWork->flags & 0x1u, 0u);
}

TEST_F(FinalWorld, IntroTriggerHoldsPlayersButSkipsSomeAndStopsAtAPair) {
  struct Case {
    bool online;
    int p1State, p2State;
    bool paired;
    bool starts;
    int p1After, p2After;
  };
  const Case cases[] = {
      {false, 101, 57, false, true, 200, 57},   // state 57 is not held
      {false, 54, 32, false, true, 200, 32},    // nor 32
      {false, 101, 73, false, true, 200, 73},   // nor 73
      {false, 101, 0, true, true, 101, 0},      // a paired lead: nobody held
      {false, 0, 101, false, false, 0, 101},    // offline only player 1 starts it
      {true, 0, 101, false, true, 200, 200},    // online co-op: either
  };
  for (const Case& c : cases) {
    startStage(c.online);
    CFinalBoss* b = spawn();
    ASSERT_NE(b, nullptr);
    form(0, {.state = c.p1State, .coop = c.paired});
    form(1, {.state = c.p2State});
    ticks(2);
    EXPECT_EQ(b->row >= 1, c.starts) << c.p1State << " " << c.p2State;
    EXPECT_EQ(ply[0]->state, c.p1After);
    EXPECT_EQ(ply[1]->state, c.p2After);
    if (c.paired) { EXPECT_EQ(ply[1]->status & 0x401000u, 0u); }
    if (c.starts && !c.paired) { EXPECT_EQ(ply[1]->status & 0x401000u, 0x401000u); }
    settlePlayers();
  }
}

TEST_F(FinalWorld, FromStage28TheLimitIsTheCampaignsAndNoBoundsAreSet) {
  bossStage(28);
  restartRecorders();
  CFinalBoss* b = spawn(kFinalX, gmktest::kGmkStandY - 600.0f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ply[1], nullptr);
  form(0, {.state = 101});
  ASSERT_TRUE(untilRow(b, 2, 10));
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 374 0x2 0 0 0 0"});
  ASSERT_TRUE(untilRow(b, 20, 2000));
  EXPECT_EQ(eventCount("limit 771"), 0);
  settlePlayers();
}

TEST_F(FinalWorld, EachCycleTakesItsTablesFromTheHitsLeft) {
  startStage();
  CFinalBoss* b = spawn();
  ASSERT_NE(b, nullptr);
  struct Row {
    int hits, cycle, active, shield;
  };
  const Row rows[] = {{8, 65535, 0, 0}, {7, 65535, 90, 0}, {6, 65535, 90, 0}, {5, 65535, 60, 0},
                      {4, 65535, 60, 0}, {3, 1800, 60, 1}, {2, 1800, 45, 1}, {1, 1800, 30, 1}};
  const int intervals[3] = {480, 3000, 1200};
  for (const Row& r : rows) {
    for (uint32_t start : {10u, 11u, 12u}) {
      seed(start, 1);
      uint32_t s = start;
      const int expectInterval = r.hits == 1 ? 1200 : intervals[gmRandStep(s) % 3u];
      if (r.hits == 1) gmRandStep(s);
      b->Core()->SetRequests(0x2, false);
      b->Core()->shieldAlpha = 0.0f;
      clearLog();
      b->hitsLeft = r.hits;
      b->StartFight();
      deliver(b);
      EXPECT_EQ(gmRandSeed, s) << "one draw per cycle";
      EXPECT_EQ(b->reverseInterval, expectInterval) << r.hits;
      EXPECT_EQ(b->cycleLength, r.cycle);
      EXPECT_EQ(b->shieldCycle, r.shield);
      EXPECT_EQ(b->phase, 0);
      EXPECT_EQ(b->timer, 0);
      EXPECT_EQ(b->Body()->attackTime, r.cycle - 300);
      EXPECT_EQ((b->Requests(3) & 0x200u) != 0, r.shield != 0);
      for (int k = 4; k <= 6; ++k) {
        EXPECT_EQ(b->Ring(k)->activeTime, r.active);
        EXPECT_EQ(b->Ring(k)->warningTime, 120);
        EXPECT_TRUE(posted(k, 8));
      }
      EXPECT_TRUE(posted(1, 1) && posted(2, 0) && posted(3, 7));
      EXPECT_EQ(shieldRaised(b), r.shield != 0);
      EXPECT_EQ((b->Requests(2) & 0x2u) != 0, r.shield != 0);
    }
  }
  // Patterns and break lists, spot-checked.
  auto rowOf = [&](int hits, int key, int row) {
    b->hitsLeft = hits;
    b->StartFight();
    std::vector<int> on;
    const CFinalRing* ring = b->Ring(key);
    for (int i = 0; i < 30; ++i)
      if (ring->pattern.rows[row][i]) on.push_back(i);
    return on;
  };
  auto breaks = [&](int hits) {
    b->hitsLeft = hits;
    b->StartFight();
    std::vector<int> on;
    for (int i = 0; i < 30; ++i)
      if (b->Ring(5)->breakList[i]) on.push_back(i);
    return on;
  };
  b->hitsLeft = 8;
  b->StartFight();
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(b->Ring(k)->pattern.rowCount, 0);
  b->hitsLeft = 6;
  b->StartFight();
  EXPECT_EQ(b->Ring(5)->pattern.rowCount, 4);
  EXPECT_EQ(rowOf(6, 5, 3), (std::vector<int>{3, 7, 11, 15, 19}));
  EXPECT_EQ(rowOf(6, 6, 2), (std::vector<int>{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}));
  EXPECT_EQ(rowOf(4, 4, 0), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(rowOf(2, 5, 1), (std::vector<int>{3, 4, 9, 10, 11, 16, 17}));
  EXPECT_EQ(breaks(4), std::vector<int>{});
  EXPECT_EQ(breaks(3), (std::vector<int>{2, 5, 8, 12, 15, 18}));
  EXPECT_EQ(breaks(2), (std::vector<int>{2, 5, 8, 12, 15, 18}));
  EXPECT_EQ(breaks(1), (std::vector<int>{2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 16, 17, 18}));
  for (int k : {4, 6}) {
    b->hitsLeft = 2;
    b->StartFight();
    for (int i = 0; i < 30; ++i) EXPECT_EQ(b->Ring(k)->breakList[i], 0);
  }
}

TEST_F(FinalWorld, FightStepHitBeatsTimeOutReversesAndRaisesTheShield) {
  startStage();
  CFinalBoss* b = spawn();
  ASSERT_NE(b, nullptr);
  ringsAway(b);
  kyTraceSet(kKyTraceEvents);
  plDebugCaptureBegin();
  b->hitsLeft = 3;
  b->StartFight();
  // A hit and the time-out in one frame: the hit.
  b->timer = b->cycleLength;
  b->Core()->SetRequests(0x1, true);
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_EQ(b->phase, gm::boss::kFinalPhaseCoreHit);
  EXPECT_EQ(b->Requests(2) & 0x11u, 0x10u);
  // The time-out alone.
  b->StartFight();
  b->timer = b->cycleLength;
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_EQ(b->phase, gm::boss::kFinalPhaseTimeout);
  // --trace shows each change of phase once: from the intro the spawn
  // started to the attack, the core hit, the attack, the time-out.
  const std::string traced = plDebugCaptureEnd();
  kyTraceSet(0);
  std::vector<std::string> phases;
  for (size_t at = traced.find("final boss state "); at != std::string::npos;
       at = traced.find("final boss state ", at + 1))
    phases.push_back(traced.substr(at + 17, traced.find('\n', at) - at - 17));
  EXPECT_EQ(phases, (std::vector<std::string>{"1 -> 0", "0 -> 2", "2 -> 0", "0 -> 3"})) << traced;

  // Event 9 to all rings at each multiple of the interval.
  b->hitsLeft = 7;
  b->StartFight();
  b->timer = b->reverseInterval - 2;
  clearLog();
  gm::boss::gmBossFinalFightStep(*b);
  deliver(b);
  EXPECT_FALSE(posted(4, 9));
  gm::boss::gmBossFinalFightStep(*b);
  deliver(b);
  EXPECT_TRUE(posted(4, 9) && posted(5, 9) && posted(6, 9));

  // The shield again after 300 quiet frames, only while it is not asked for.
  b->hitsLeft = 2;
  b->StartFight();
  b->Core()->shieldAlpha = 0.0f;
  b->Core()->frameCounter = 300;
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_FALSE(shieldRaised(b));
  b->Core()->frameCounter = 301;
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_FALSE(shieldRaised(b));  // still asked for
  b->Core()->SetRequests(0x2, false);
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_TRUE(shieldRaised(b));
  EXPECT_EQ(b->Core()->frameCounter, 0);
  EXPECT_TRUE(b->Requests(2) & 0x2u);
  // Without the shield cycle, never.
  b->hitsLeft = 5;
  b->StartFight();
  b->Core()->shieldAlpha = 0.0f;
  b->Core()->SetRequests(0x2, false);
  b->Core()->frameCounter = 999;
  gm::boss::gmBossFinalFightStep(*b);
  EXPECT_FALSE(shieldRaised(b));
}

// The ring pass with the rings' records set by hand.
class FinalRidePass : public FinalWorld {
 protected:
  CFinalBoss* b = nullptr;
  void start(bool online = false) {
    startStage(online);
    b = spawn();
    ASSERT_NE(b, nullptr);
    ringsAway(b);
    b->hitsLeft = 7;
    b->StartFight();
    // Ring 4 far from the players' place, ring 6 near it.
    place(4, 3000.0f, kFinalY);
    place(5, 2600.0f, kFinalY);
    place(6, 1500.0f, gmktest::kGmkStandY - 200.0f);
  }
  void place(int key, float x, float y) {
    GM_OBJ_WORK* o = b->PartObject(key);
    o->pos.x = x;
    o->pos.y = y;
    o->prevPos = o->pos;
  }
  void clearDisp() {
    for (int s = 0; s < 2; ++s) ply[s]->obj.rideDisp = GM_VEC3{};
  }
};

TEST_F(FinalRidePass, NearTheMiddleNobodyRides) {
  start();
  place(4, 1500.0f, gmktest::kGmkStandY - 100.0f);
  ringSees(b->Ring(4), 0, 10.0f);
  ringSees(b->Ring(5), 0, 10.0f);
  gmBossFinalRingPass(*b);
  EXPECT_EQ(b->Requests(4) & 0x2u, 0u);
  EXPECT_EQ(b->Requests(5) & 0x2u, 0u);
  EXPECT_EQ(b->Requests(3) & 0x80u, 0u);  // the body stops facing the camera
  // Everyone away from the middle and off ring 4: the body faces the camera.
  place(4, 3000.0f, kFinalY);
  ringSees(b->Ring(4), 0, 5000.0f);
  ringSees(b->Ring(5), 0, 5000.0f);
  gmBossFinalRingPass(*b);
  EXPECT_TRUE(b->Requests(3) & 0x80u);
}

TEST_F(FinalRidePass, ARiderIsCarriedAlongWithTheRing) {
  start();
  CFinalRing* r5 = b->Ring(5);
  GM_OBJ_WORK* o = r5->object;
  o->prevPos = GM_VEC3{o->pos.x - 3.0f, o->pos.y + 2.0f, o->pos.z};
  ringSees(r5, 0, r5->radius, 0x4000);
  GM_RING* live = liveRing(3500.0f, 300.0f);
  ASSERT_NE(live, nullptr);
  GM_PLY_WORK* p = ply[0];
  p->obj.angle[2] = 0;
  p->obj.pos.z = 10.0f;
  clearDisp();
  gmBossFinalRingPass(*b);
  EXPECT_TRUE(b->Requests(5) & 0x2u);  // phase 0: solid
  ASSERT_NE(gmGmkGravityLive(), nullptr);
  EXPECT_EQ(gmGmkGravityLive()->rec[0].count, 1u);
  EXPECT_EQ(gmGmkGravityLive()->rec[0].angle, 0x4000u);
  EXPECT_TRUE(p->obj.flags & kGmObjLayer1);  // ring 5's lane
  // Moved with the ring, pulled to its depth, carried by its spin.
  float wx = 0.0f, wy = r5->radius;
  gmRotate2D(&wx, &wy, uint16_t(-(r5->orbitStep / 2)));
  EXPECT_FLOAT_EQ(p->obj.rideDisp.x, 3.0f + wx);
  EXPECT_FLOAT_EQ(p->obj.rideDisp.y, -2.0f + wy - r5->radius);
  EXPECT_FLOAT_EQ(p->obj.rideDisp.z, o->pos.z - 10.0f);
  EXPECT_FLOAT_EQ(live->pos.x, 3503.0f);
  EXPECT_FLOAT_EQ(live->pos.y, 298.0f);
  // Upside down (its up turned half round by the ring's gravity) the ride
  // is taken in the rider's own frame, the live rings still move with the
  // ring in the world.
  p->obj.moveAngle = 0x8000;
  clearDisp();
  gmBossFinalRingRide(0, r5);
  EXPECT_FLOAT_EQ(p->obj.rideDisp.x, -3.0f + wx);
  EXPECT_FLOAT_EQ(p->obj.rideDisp.y, 2.0f + wy - r5->radius);
  EXPECT_FLOAT_EQ(live->pos.x, 3506.0f);
  EXPECT_FLOAT_EQ(live->pos.y, 296.0f);
  p->obj.moveAngle = 0;
  // In the air: no spin carry.
  form(0, {.airborne = true});
  clearDisp();
  gmBossFinalRingPass(*b);
  EXPECT_FLOAT_EQ(p->obj.rideDisp.x, 3.0f);
  // Outside the attack cycle the ring is not made solid.
  b->SetRequests(5, 0x2, false);
  b->phase = gm::boss::kFinalPhaseCoreHit;
  gmBossFinalRingPass(*b);
  EXPECT_EQ(b->Requests(5) & 0x2u, 0u);
}

// A rider standing still on a ring keeps its place on its segment through
// the ride and its own movement step: the ring's movement, its spin (the
// two rings turn opposite ways) and the segment it stands on (no second
// carry) add up to the segment's own movement. At the foot it stands
// upright; near the top upside down, its up turned by the ring's gravity,
// and its floor a little tilted against that up (off the segment's middle),
// which must not turn the carry.
TEST_F(FinalRidePass, AStandingRiderMovesWithItsSegmentAtTheFootAndTheTop) {
  start();
  const struct {
    const char* where;
    int key;
    bool top;
  } cases[] = {{"ring 5, foot", 5, false}, {"ring 6, foot", 6, false}, {"ring 5, top", 5, true}, {"ring 6, top", 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    CFinalRing* r = b->Ring(c.key);
    ASSERT_NE(r, nullptr);
    CFinalSegment* seg = r->Segment(c.top ? r->segmentCount / 2 : 0);
    ASSERT_NE(seg, nullptr);
    seg->distance = r->radius;
    r->Move(r->orbitDistance);  // onto its orbit; then one ordinary frame
    seg->Place();
    GM_PLY_WORK* p = ply[0];
    GM_OBJ_WORK& o = p->obj;
    const GM_VEC3 at = seg->object->pos;
    const GM_VEC3 centre = r->object->pos;
    o.pos = at;
    o.speed = o.accel = GM_VEC3{};
    o.groundSpeed = 0.0f;
    // Up points to the ring's centre, as the ring's gravity turns it.
    o.moveAngle = uint16_t(0xC000 - int32_t(std::atan2(at.y - centre.y, at.x - centre.x) * -10430.378f));
    o.angle[2] = c.top ? 0x200 : 0;
    if (c.top) {
        ASSERT_NEAR(double(int16_t(uint16_t(o.moveAngle - 0x8000))), 0.0, 2000.0) << "upside down";
    }
    o.moveFlags |= kGmMoveGround;
    o.rideOn = gmObjHandle(seg->object);
    r->Move(r->orbitDistance);
    seg->Place();
    ringSees(r, 0, r->radius, o.moveAngle);
    clearDisp();
    gmBossFinalRingRide(0, r);
    gmObjRide(&o);
    gmObjMove(&o);
    const GM_VEC3& now = seg->object->pos;
    EXPECT_GT(std::hypot(now.x - at.x, now.y - at.y), 0.3f);  // the segment did move
    EXPECT_NEAR(o.pos.x, now.x, 0.01f);
    EXPECT_NEAR(o.pos.y, now.y, 0.01f);
    o.rideOn = GM_OBJ_HANDLE{};
    o.moveAngle = 0;
    o.angle[2] = 0;
  }
}

TEST_F(FinalRidePass, RingBitNarrowsTheRingsToPlayerOnesDistance) {
  start();
  CFinalRing* r5 = b->Ring(5);
  ringSees(r5, 0, r5->radius - 4.0f);
  ringSees(r5, 1, 5000.0f);
  EXPECT_EQ(gmBossFinalRingInside(r5, 0), 1);
  EXPECT_EQ(gmBossFinalRingInside(r5, 1), 0);
  ply[0]->mode |= 0x4u;
  EXPECT_EQ(gmBossFinalRingInside(r5, 0), 0);  // radius - 8
  ringSees(r5, 0, r5->radius - 8.0f);
  EXPECT_EQ(gmBossFinalRingInside(r5, 0), 1);
  EXPECT_EQ(gmBossFinalRingInside(r5, 1), 1);  // player 1's distance for both
  ply[0]->mode |= 0x400u;                      // paired: the plain rule
  EXPECT_EQ(gmBossFinalRingInside(r5, 1), 0);
}

TEST_F(FinalRidePass, OutsideAllRingsPlayerOneFallsAwayPlayerTwoIsPulledIn) {
  for (bool online : {false, true}) {
    start(online);
    GM_OBJ_WORK* r6 = b->PartObject(6);
    // Within 800 of ring 6: lane flag and depth pull for both.
    clearDisp();
    gmBossFinalRingPass(*b);
    for (int s = 0; s < 2; ++s) {
      EXPECT_TRUE(ply[s]->obj.flags & kGmObjLayer1);
      EXPECT_FLOAT_EQ(ply[s]->obj.rideDisp.z, r6->pos.z - ply[s]->obj.pos.z);
    }
    // Beyond 800: player 1 dies; player 2 only in online co-op.
    put(0, r6->pos.x + 900.0f);
    put(1, r6->pos.x - 900.0f);
    clearDisp();
    gmBossFinalRingPass(*b);
    EXPECT_EQ(ply[0]->state, 23);
    EXPECT_EQ(ply[1]->state == 23, online) << online;
    if (!online) { EXPECT_FLOAT_EQ(ply[1]->obj.rideDisp.z, r6->pos.z - ply[1]->obj.pos.z); }
    // Carried, or in state 33 or 31: left alone.
    form(0, {.state = 31});
    put(0, r6->pos.x + 900.0f);
    gmBossFinalRingPass(*b);
    EXPECT_EQ(ply[0]->state, 31);
    settlePlayers();
  }
}

TEST_F(FinalRidePass, TheShieldedCorePushesPlayersAway) {
  start();
  const GM_VEC3 k = gmBossFinalCorePlace(*b);
  const GM_VEC3 m{b->PartObject(4)->pos.x, b->PartObject(4)->pos.y, 0.0f};
  put(0, k.x + 100.0f, k.y);
  ply[0]->obj.pos.y = k.y;
  ply[0]->obj.angle[2] = 0;
  ply[0]->obj.groundSpeed = 7.0f;
  clearDisp();
  // No shield: nothing.
  gmBossFinalCoreRepel(*b, m, 209.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.rideDisp.x, 0.0f);
  b->Core()->SetRequests(0x4, true);
  // A paired lead: nothing.
  ply[0]->mode |= 0x400u;
  gmBossFinalCoreRepel(*b, m, 209.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.rideDisp.x, 0.0f);
  ply[0]->mode &= ~0x400u;
  gmBossFinalCoreRepel(*b, m, 209.0f);
  EXPECT_EQ(ply[0]->obj.groundSpeed, 0.0f);
  EXPECT_TRUE(ply[0]->status & 0x20u);
  EXPECT_FLOAT_EQ(ply[0]->springTimer, 10.0f);
  // Q on the line from M to the core, radius + 32 from M; the player 190
  // beyond it, away from Q.
  float ox = k.x - m.x, oy = k.y - m.y;
  const float ol = std::hypot(ox, oy);
  const float qx = m.x + ox / ol * 241.0f, qy = m.y + oy / ol * 241.0f;
  float px = k.x + 100.0f - qx, py = k.y - qy;
  const float pl = std::hypot(px, py);
  EXPECT_NEAR(ply[0]->obj.rideDisp.x, qx + px / pl * 190.0f - (k.x + 100.0f), 1e-3);
  EXPECT_NEAR(ply[0]->obj.rideDisp.y, qy + py / pl * 190.0f - k.y, 1e-3);
  // Beyond 144: nothing.
  clearDisp();
  put(0, k.x + 150.0f, k.y);
  gmBossFinalCoreRepel(*b, m, 209.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.rideDisp.x, 0.0f);
  settlePlayers();
}

}  // namespace

