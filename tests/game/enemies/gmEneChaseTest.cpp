// The Halogen's chase and the Hopper's hops and drop.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneHalogen.h"
#include "game/enemies/gmEneHopper.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmRand.h"
#include "graphics/qxMath.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

using EneChaseTest = EneRunTest;

// Exercises two enemies that react to where the players are. Several tests fill an EneRow: its
// script moves the player at given frames, its checks name the expected state and run a lambda at
// a frame, and run() plays it through. Others spawn by hand and step frame(), or call
// gmEneHalogenSteer and gmEneHopperSees directly. The Hopper shows the same state name throughout
// these checks, so its phase is read from hop(o)->state. The water level and the player pointers
// are globals, and the tests that change them put them back.
GM_ENE_HALOGEN* halo(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_HALOGEN*>(o); }
GM_ENE_HOPPER* hop(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_HOPPER*>(o); }

// The player starts 101 units away and at frame 5 moves to (60, 80), a distance of exactly 100, so
// the limit itself already wakes the Halogen.
TEST_F(EneChaseTest, HalogenWakesAtOneHundredUnits) {
  EneRow row{"halogen", kGmEneHalogenType, evtRec(kGmEneHalogenType)};
  row.script = {{0, 0, 101, 0, 0, 0, 0, 0, 0, true}, {5, 0, 60, 80, 0, 0, 0, 0, 0, true}};
  row.checks = {
      {4, "HalogenWait", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->speed.x, 0.0f); }},
      {5, "HalogenChase",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(halo(o)->reaim, 120);
         EXPECT_TRUE(halo(o)->effectDone);
       }},
  };
  run(row);
}

// The rate changes by 5 toward the player's side and is then added to the angle: 20 and 30 become
// 25 and 55 on the right, 15 and 45 on the left. Capping the rate comes first: 60 + 5 is cut to
// 63, and 200 + 63 is then cut to 236.
TEST_F(EneChaseTest, HalogenSteering) {
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneHalogenType, 0, 0, 0, evtRec(0).param, 0);
  ASSERT_NE(o, nullptr);
  GM_ENE_HALOGEN* h = halo(o);
  struct Case {
    const char* name;
    float px, py;  // the player; the Halogen at (0, 0) heading (0, 1)
    bool carried;
    int32_t rate0, steer0;
    int32_t rate, steer;
  } cases[] = {
      {"straight ahead: unchanged", 0.1f, 100, false, 20, 30, 20, 30},
      {"to the right: rate up", 100, 0, false, 20, 30, 25, 55},
      {"to the left: rate down", -100, 0, false, 20, 30, 15, 45},
      {"carried: rate down", 100, 0, true, 0, 0, -5, -5},
      {"carried, ahead: rate down too", 0.1f, 100, true, 0, 0, -5, -5},
      {"rate capped at 63", 100, 0, false, 61, 0, 63, 63},
      {"angle capped at 236", 100, 0, false, 60, 200, 63, 236},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->pos = GM_VEC3{0, 0, 0};
    // Steering changes the heading, drift, rate and angle, so they are set afresh or one case
    // would feed the next.
    h->dx = 0;
    h->dy = 1;
    h->vx = h->vy = 0;
    h->rate = c.rate0;
    h->steer = c.steer0;
    gmEneHalogenSteer(h, c.px, c.py, c.carried);
    EXPECT_EQ(h->rate, c.rate);
    EXPECT_EQ(h->steer, c.steer);
    // The turn uses the new x in the y line.
    const float s = qxSinAngle(c.steer), co = qxCosAngle(c.steer);
    // From the heading (0, 1) the x line leaves just the sine. The y line then gives co - s * s,
    // where the old x of 0 would have left co.
    const float nx = 1.0f * s;
    EXPECT_FLOAT_EQ(h->dx, nx);
    EXPECT_FLOAT_EQ(h->dy, co - nx * s);
    // Speed is 1.5 times the heading plus 0.025 times the drift. The drift began at 0, so after
    // one call it equals the new heading.
    EXPECT_FLOAT_EQ(o->speed.x, nx * 1.5f + nx * 0.025f);
  }
  // Drift decays by 0.96 before the new direction is added.
  h->vx = 10;
  h->vy = 0;
  h->dx = 0;
  h->dy = 1;
  // With no rate and the player straight ahead the heading stays (0, 1), so the drift becomes 10 *
  // 0.96 + 0 = 9.6 in x and 0 + 1 = 1 in y.
  h->rate = h->steer = 0;
  gmEneHalogenSteer(h, 0, 100, false);
  EXPECT_FLOAT_EQ(h->vx, 9.6f);
  EXPECT_FLOAT_EQ(h->vy, 1.0f);
}

TEST_F(EneChaseTest, HalogenTurnsItsYawBySteps) {
  EneRow row{"yaw", kGmEneHalogenType, evtRec(kGmEneHalogenType)};
  row.script = {{0, 0, 50, 0, 0, 0, 0, 0, 0, true}};
  row.checks = {{1, "HalogenChase",
                 [](EneRunTest&, GM_OBJ_WORK* o) {
                   // Zeroed in the check of frame 1, so that frame 2 shows a single step from a
                   // known yaw.
                   o->angle[1] = 0;
                 }},
                {2, "HalogenChase", [](EneRunTest&, GM_OBJ_WORK* o) {
                   const uint16_t target = halo(o)->dx >= 0 ? 0xEAAA : 0xB1C7;
                   // Both targets lie beyond 0x38E, so the expected yaw is one step of 910 units
                   // whichever way the heading points.
                   EXPECT_EQ(o->angle[1], std::min<int>(0x38E, target));
                   EXPECT_FALSE(gmEneFacesLeft(o));
                 }}};
  run(row);
}

TEST_F(EneChaseTest, HopperWaitsThenHops) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHopperMotionSlot));  // clip ends come from the checks
  // Facing right (0x01); the player 40 units in front.
  EneRow row{"hopper", kGmEneHopperType, evtRec(kGmEneHopperType, 0x1), 500, 500};
  row.script = {{0, 0, 40, 0, 0, 0, 0, 0, 0, true}};
  row.checks = {
      {1, "Hopper", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(hop(o)->state, kGmHopperCrouch); }},
      {2, "Hopper", endClip},
      {3, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(hop(o)->state, kGmHopperJump);
         EXPECT_EQ(o->gravity, 0.0f);
       }},
      {4, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(o->mapBox[1], -30);
         // The take-off speed of -5.15 has taken one frame of gravity, 0.1640625; on the frame
         // before, gravity was still 0.
         EXPECT_FLOAT_EQ(o->speed.y, -5.15f + 0.1640625f);
       }},
  };
  run(row);
}

TEST_F(EneChaseTest, HopperWithNoModelSetHopsWhenItsCrouchEnds) {
  // The stage never registered the kind's model set: nothing draws the
  // Hopper, so its crouch ends as it is set and the hop follows a frame
  // later instead of the crouch lasting for ever.
  EneRow row{"no model", kGmEneHopperType, evtRec(kGmEneHopperType, 0x1), 500, 500};
  row.script = {{0, 0, 40, 0, 0, 0, 0, 0, 0, true}};
  // No check sets a clip end here, unlike in the test above, so the jump at frame 2 has to come
  // from the crouch ending by itself.
  row.checks = {
      {1, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(o->model, nullptr);
         EXPECT_EQ(hop(o)->state, kGmHopperCrouch);
       }},
      {2, "Hopper", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(hop(o)->state, kGmHopperJump); }},
  };
  run(row);
}

// The player's box reaches 10 units to either side of its centre, and its near edge is what
// counts. At -107 that edge is 97 away, just past 96; at -117 it is 107 away, out of the normal
// reach but within the wide 128.
TEST_F(EneChaseTest, HopperDetectionArea) {
  struct Case {
    const char* name;
    uint16_t flags;
    float dx, dy;  // player centre from the Hopper (body box 20 x 40)
    bool sees;
  } cases[] = {
      {"left, in front", 0, -50, 0, true},
      {"left, behind", 0, 20, 0, false},
      {"left, past 96", 0, -107, 0, false},
      {"wide reaches 128", 0x8, -117, 0, true},
      {"too high", 0, -50, -130, false},
      {"wide is taller", 0x8, -50, -130, true},
      {"ceiling looks down", 0x2, -50, 100, true},
      {"ceiling does not look up", 0x2, -50, -50, false},
  };
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneHopperType, 500, 500, c.flags, evtRec(0).param, 0);
    apply({0, 0, 500 + c.dx, 500 + c.dy});
    EXPECT_EQ(gmEneHopperSees(o), c.sees ? 1 : 0) << c.name;
    // The same answer is expected with the second pointer null; it is put back before frame()
    // runs.
    gmPlayerObjects[1] = nullptr;  // a missing player counts as outside
    EXPECT_EQ(gmEneHopperSees(o), c.sees ? 1 : 0) << c.name;
    gmPlayerObjects[1] = &ply[1]->obj;
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneChaseTest, HopperAfterItsFirstHopWaitsAndNeverHopsWithFlag10) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHopperMotionSlot));  // clip ends come from the test
  // 0x10: never leaves its ground wait.
  EneRow never{"never", kGmEneHopperType, evtRec(kGmEneHopperType, 0x11), 500, 500};
  never.script = {{0, 0, 40, 0, 0, 0, 0, 0, 0, true}};
  never.checks = {{30, "Hopper", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(hop(o)->state, kGmHopperGroundWait); }}};
  run(never);
  // After a hop: 60 frames of waiting, or gmRand mod 100 with 0x04.
  for (uint16_t flags : {uint16_t(0x1), uint16_t(0x5)}) {
    SCOPED_TRACE(flags);
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneHopperType, 500, 500, flags, evtRec(0).param, 0);
    apply({0, 0, 540, 500});
    frame();
    ASSERT_EQ(hop(o)->state, kGmHopperCrouch);
    o->dispFlags |= kGmDispEnded;
    // The bound of 80 frames keeps a Hopper that never falls from hanging the test; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 80 && hop(o)->state != kGmHopperFall; ++i) frame();
    ASSERT_EQ(hop(o)->state, kGmHopperFall);
    // Ground contact is set by hand, so the landing does not wait for the fall to reach a floor.
    o->moveFlags |= kGmMoveGround;
    frame();
    ASSERT_EQ(hop(o)->state, kGmHopperLand);
    o->dispFlags |= kGmDispEnded;
    // A copy of the seed is stepped, leaving gmRandSeed as it is, to foretell the number the next
    // frame() will draw. This holds as long as nothing else draws before the Hopper in that frame.
    uint32_t seed = gmRandSeed;
    const uint32_t draw = gmRandStep(seed);
    frame();
    ASSERT_EQ(hop(o)->state, kGmHopperGroundWait);
    EXPECT_EQ(hop(o)->wait, (flags & 0x4) ? float(draw % 100) : 60.0f);
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneChaseTest, CeilingHopperDropsAndStaysOnTheGround) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneHopperMotionSlot));  // clip ends come from the test
  gmWaterLevel = 600;
  EneRow row{"ceiling", kGmEneHopperType, evtRec(kGmEneHopperType, 0x2), 500, 580};
  row.script = {{0, 0, -50, 80, 0, 0, 0, 0, 0, true}};
  row.checks = {
      {0, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(hop(o)->state, kGmHopperCeilingWait);
         // Hanging means a pitch of about half a turn with gravity off; the drop sets the angle
         // back to 0.
         EXPECT_EQ(o->angle[0], 0x7FFF);
         EXPECT_FALSE(o->moveFlags & kGmMoveGravity);
       }},
      {1, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(hop(o)->state, kGmHopperDrop);
         EXPECT_EQ(o->angle[0], 0);
         o->moveFlags |= kGmMoveGround;
       }},
      {2, "Hopper",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(hop(o)->state, kGmHopperDropLand);
         // Bit 0x2, the ceiling flag it was spawned with, is gone after the landing, and the wait
         // that follows is the one on the ground.
         EXPECT_FALSE(hop(o)->flags & 0x2);
         o->dispFlags |= kGmDispEnded;
       }},
      {3, "Hopper", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(hop(o)->state, kGmHopperGroundWait); }},
  };
  run(row);
  gmWaterLevel = kGmWaterNone;
}

}  // namespace
}  // namespace enetest
