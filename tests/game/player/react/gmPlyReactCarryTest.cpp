// Pushing and surfing the rolling rock, the pulley, the still hold, the gear,
// boarding the cart and riding a card, on player records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "platform/plCallLog.h"
#include "tests/game/player/react/gmPlyReactGmkFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

using PlyCarryTest = PlyReactGmkTest;

// Steps the carrying reactions on bare player records: pushing and riding a rock, hanging from a
// pulley, standing still in a hold, running on a gear, boarding a cart and riding a card. Each
// test creates a holder object, enters the reaction, and calls step to run frames while buttons,
// speeds and contact flags are set by hand. The holder drives the player through its position,
// speed, carry data and work words, and losing it ends the reactions that check for it. Calls to
// rock and card objects go through logged hooks with scripted answers. Some rides also move camera
// 0, so their tests create one for the length of a scope.
bool carryLooping(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispLoop) != 0; }

// Camera 0 for the rides that move it, ended with the scope; rest() reads
// its dead-zone rest margins, which the rides set and put back.
struct CarryCamera {
  // Creation can fail, and a constructor cannot use a fatal assertion, so the result is kept in
  // made for the test to assert on.
  CarryCamera() {
    const GM_VEC3 at{0.0f, 0.0f, 0.0f};
    made = gmCameraCreate(0, &at, 0, 0x1000) == 0;
  }
  ~CarryCamera() { gmCameraTaskEnd(); }
  static GM_VEC3 rest() {
    const GM_CAMERA* c = gmCameraGet(0);
    // With no camera the margins read -1, which none of the expected values match, so a missing
    // camera shows up as a failure.
    return c ? c->deadZoneRest : GM_VEC3{-1.0f, -1.0f, -1.0f};
  }
  static void expectRest(float x, float y, float z) {
    const GM_VEC3 r = rest();
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.z, z);
    // The live dead zone must be 0 as well: the rides change the rest margins and also close the
    // zone at once.
    if (const GM_CAMERA* c = gmCameraGet(0)) {
      EXPECT_EQ(c->deadZone.x, 0.0f);
      EXPECT_EQ(c->deadZone.y, 0.0f);
    }
  }
  bool made = false;
};

// The rock keeps a pointer to this record, so it has to outlive the rock. Its type is what makes a
// push reach the big rock's hooks.
GM_EVT_REC gCarryRockRec{0, 0, kGmPlyBigRockType, 0, {0, 0, 0, 0}, 0};

TEST_F(PlyCarryTest, RockPushSwaysRollsWaitsAndHopsOff) {
  struct Case {
    bool bigRock;
    float rockX;
    int endMotionAt;  // timer value in whose frame motion 17 ends (0: never)
    std::vector<std::string> log;
    float hopVx;
  };
  // The sway comes in the frame that leaves the timer at 15. Ending motion 17 in that frame uses
  // it up for the motion change, so the sway is missing from the third log; ending it at 30 costs
  // nothing. A rock without the record gets no calls.
  const Case cases[] = {
      {true, 120.0f, 0, {"gmGmkBigRockSway", "gmGmkBigRockRoll"}, 3.125f},  // the player left of the rock
      {true, 80.0f, 30, {"gmGmkBigRockSway", "gmGmkBigRockRoll"}, -3.125f},
      {true, 120.0f, 15, {"gmGmkBigRockRoll"}, 3.125f},  // that frame sets motion 18 and nothing else
      {false, 120.0f, 0, {}, 3.125f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.pos = GM_VEC3{100.0f, 200.0f, 0.0f};
    p->obj.moveFlags |= kGmMoveGround;
    p->obj.groundSpeed = 3.0f;
    GM_STAGE_OBJ_WORK* rock = testPlacedCreate(c.rockX, 200.0f, 0x1200, sizeof(GM_STAGE_OBJ_WORK));
    ASSERT_NE(rock, nullptr);
    if (c.bigRock) rock->rec = &gCarryRockRec;
    gmPlyRockPush(p, &rock->obj);
    EXPECT_EQ(p->state, 102);
    EXPECT_EQ(p->motion, 17);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_EQ(gmPlyFacingLeft(p), c.rockX < 100.0f) << c.rockX;
    EXPECT_EQ(gmPlyTimer(p).i, 45);
    plCallLogBegin();
    for (int f = 0; f < 45; ++f) {
      // The step takes one off the timer first, so the flag is raised one frame ahead to be seen
      // at the wanted value.
      if (gmPlyTimer(p).i - 1 == c.endMotionAt && c.endMotionAt) p->obj.dispFlags |= kGmDispEnded;
      step(p);
      if (c.endMotionAt && gmPlyTimer(p).i == c.endMotionAt) {
        EXPECT_EQ(p->motion, 18);
      }
    }
    EXPECT_EQ(plCallLogEnd(), c.log) << c.bigRock << " " << c.endMotionAt;
    // The wait: 30 frames beside the rock, then the hop.
    for (int f = 0; f < 29; ++f) step(p);
    // After 29 frames the player still waits, and the 30th starts the hop toward the rock's side
    // with an upward speed of 6.
    EXPECT_EQ(p->obj.speed.y, 0.0f);
    step(p);
    EXPECT_EQ(p->state, 102);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.hopVx);
    EXPECT_FLOAT_EQ(p->obj.speed.y, -6.0f);
    step(p);
    EXPECT_EQ(p->state, 102);  // in the air: the landing wait
    // Landing is signalled by hand; only then does the push end, in state 0 or 1.
    p->obj.moveFlags |= kGmMoveGround;
    step(p);
    EXPECT_NE(p->state, 102);
    EXPECT_LE(p->state, 1);
    rock->obj.flags |= kGmObjKill;
  }

  // Pushing the rock that already holds the player changes nothing; a rock
  // that goes ends the push.
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* rock = testHolderCreate(120.0f, 200.0f);
  gmPlyRockPush(p, &rock->obj);
  gmPlyTimer(p).i = 7;
  gmPlyRockPush(p, &rock->obj);
  // A restart would have put the timer back to 45.
  EXPECT_EQ(gmPlyTimer(p).i, 7);
  p->holder = GM_OBJ_HANDLE{};
  step(p);
  EXPECT_LE(p->state, 1);
  rock->obj.flags |= kGmObjKill;
}

TEST_F(PlyCarryTest, RockRideTakesTheRockAndItsCamera) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{100.0f, 140.0f, 0.0f};
  GM_STAGE_OBJ_WORK* rock = testHolderCreate(128.0f, 200.0f);
  rock->obj.groundSpeed = -2.0f;
  CarryCamera cam;
  ASSERT_TRUE(cam.made);
  // Non-zero values make it visible that the ride closes the dead zone.
  gmCameraGet(0)->deadZone = GM_VEC3{7.0f, 7.0f, 0.0f};
  gmPlyRockRide(p, &rock->obj);
  // The take-over's state exit resets the camera offset before the ride sets its own.
  CarryCamera::expectRest(10.0f, 30.0f, 0.0f);
  EXPECT_EQ(p->state, 103);
  EXPECT_EQ(rock->carry.radius, 56.0f);
  EXPECT_EQ(p->status & kGmPlyStFollow, kGmPlyStFollowRadius | kGmPlyStFollowAngles);
  EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
  EXPECT_EQ(p->cameraShift[0], 0);
  EXPECT_EQ(p->cameraShift[1], -48);
  EXPECT_EQ(p->motion, 125);
  EXPECT_TRUE(carryLooping(p));
  EXPECT_NE(p->action & kGmPlyAcCarried, 0u);
  // The rock's centre is 28 to the right, half the radius of 56, which gives 1.5; adding the
  // rock's -2 leaves -0.5. The negative result also turns the player left.
  EXPECT_FLOAT_EQ(p->obj.groundSpeed, 28.0f / 56.0f * 3.0f - 2.0f);
  EXPECT_TRUE(gmPlyFacingLeft(p));
  EXPECT_EQ(p->stateFunc, gmPlyRockBalance);

  // A rock above the player: a fall that releases.
  PlyRecord b;
  // Here the player is 40 below the rock's centre, so there is no top to stand on and the entry
  // goes straight to the release.
  b.p->obj.pos = GM_VEC3{100.0f, 240.0f, 0.0f};
  gmPlyRockRide(b.p, &rock->obj);
  EXPECT_EQ(b.p->state, 16);
  EXPECT_EQ(b.p->stateFunc, gmPlyRockRelease);
  rock->obj.flags |= kGmObjKill;
}

TEST_F(PlyCarryTest, RockBalanceLeansMotionsAndThrows) {
  CarryCamera cam;
  ASSERT_TRUE(cam.made);
  struct Case {
    float rock, lean;  // lean before the frame's step toward the target (-8 x sign)
    int motion;
    float speed;
    bool thrown;
    float vx;
  };
  // One frame's change of the player's speed. The rows add or take it off so that the value after
  // the step is the round number being tested.
  const float s = 0.09375f;
  // The rock's speed less the player's decides the outcome. In the first row the player steps to
  // -1 against the rock's 2, a difference of 3, and is thrown at twice the rock's speed; at 2.99
  // the player stays on. Smaller differences pick the motion: 1 ahead gives 127, 0.5 gives 125 and
  // -1.5 gives 126.
  const Case cases[] = {
      {2.0f, -1.0f + s, 0, 0.0f, true, 4.0f},       // a difference of exactly 3
      {2.0f, -0.99f + s, 127, 1.5f, false, 0.0f},   // 2.99 stays on
      {-2.0f, 1.0f - s, 0, 0.0f, true, -4.0f},
      {2.0f, 1.0f + s, 127, 1.5f, false, 0.0f},     // 1.0 ahead: rolling forward
      {2.0f, 1.5f + s, 125, 1.0f, false, 0.0f},     // 0.5: upright
      {2.0f, 3.5f + s, 126, 1.5f, false, 0.0f},     // -1.5: leaning back
      {-2.0f, -3.5f - s, 126, 1.5f, false, 0.0f},
      {-2.0f, -1.0f - s, 127, 1.5f, false, 0.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.pos = GM_VEC3{100.0f, 140.0f, 0.0f};
    GM_STAGE_OBJ_WORK* rock = testHolderCreate(100.0f, 200.0f);
    rock->obj.groundSpeed = c.rock;
    gmPlyRockRide(p, &rock->obj);
    // The ride works out its own starting speed, so the row's value has to be written after it.
    p->obj.groundSpeed = c.lean;
    step(p);
    if (c.thrown) {
      EXPECT_EQ(p->state, 16) << c.rock << " " << c.lean;
      EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx);
      EXPECT_FLOAT_EQ(p->obj.speed.y, 3.0f);
      EXPECT_EQ(p->cameraShift[1], 0);
      // Being thrown has to put back the camera shift and the rest margins of 15 and 50.
      CarryCamera::expectRest(15.0f, 50.0f, 0.0f);
    } else {
      const float diff = c.rock - p->obj.groundSpeed;
      EXPECT_EQ(p->state, 103) << c.rock << " " << c.lean;
      EXPECT_EQ(p->motion, c.motion) << c.rock << " " << c.lean;
      EXPECT_EQ(p->obj.model->motionSpeed[0], c.speed) << c.rock << " " << c.lean;
      // The carry angle follows the difference after the step: 1.0 gives 3276, and -1.5 gives
      // -4915, which wraps to 60621. The cast goes through a signed integer because converting a
      // negative float straight to unsigned is undefined.
      EXPECT_EQ(rock->carry.angle[2], static_cast<uint16_t>(static_cast<int32_t>(diff * 4096.0f * 0.8f)));
      // Carried on the radius above the rock.
      EXPECT_NEAR(std::hypot(p->obj.pos.x - 100.0f, p->obj.pos.y - 200.0f), 56.0f, 1e-3f);
    }
    rock->obj.flags |= kGmObjKill;
  }

  // The stick leans: full right against a rock rolling right aims at -23.
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* rock = testHolderCreate(100.0f, 200.0f);
  rock->obj.groundSpeed = 1.0f;
  gmPlyRockRide(p, &rock->obj);
  p->obj.groundSpeed = 1.0f;
  p->held = kGmPlyRight;
  p->stickStrength = 0x7FFF;
  step(p);
  // The stick moves the target and not the pace: heading for -23, the speed still changes by a
  // single step.
  EXPECT_FLOAT_EQ(p->obj.groundSpeed, 1.0f - 0.09375f);
  EXPECT_EQ(rock->carry.angle[2], static_cast<uint16_t>(static_cast<int32_t>(0.09375f * 4096.0f * 0.8f)));

  // The rock stops: the release with the current speed and the camera back.
  rock->obj.groundSpeed = 0.0f;
  CarryCamera::expectRest(10.0f, 30.0f, 0.0f);
  step(p);
  CarryCamera::expectRest(15.0f, 50.0f, 0.0f);
  EXPECT_EQ(p->stateFunc, gmPlyRockRelease);
  EXPECT_EQ(p->cameraShift[1], 0);
  // Written between the stop and the release frame to show that the release keeps whatever speed
  // the player has and then lets go of the holder.
  p->obj.speed.x = 2.5f;
  p->obj.speed.y = -1.0f;
  step(p);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 2.5f);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -1.0f);
  EXPECT_EQ(gmObjGet(p->holder), nullptr);
  rock->obj.flags |= kGmObjKill;
}

TEST_F(PlyCarryTest, PulleyHangsFortyBelowAndHoldStillStops) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{95.0f, 150.0f, 0.0f};
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 3.0f;
  GM_STAGE_OBJ_WORK* pulley = testHolderCreate(100.0f, 100.0f);
  // Set beforehand so that its clearing shows: the pulley takes over the player's speed directly
  // in x and must not derive it from a ground speed.
  pulley->obj.moveFlags |= kGmMoveGroundSpeed;
  gmPlyPulleyHang(p, &pulley->obj);
  EXPECT_EQ(p->state, 104);
  EXPECT_FLOAT_EQ(pulley->obj.speed.x, 3.0f);  // on the ground: cos(0) x ground speed
  EXPECT_EQ(pulley->obj.moveFlags & kGmMoveGroundSpeed, 0u);
  EXPECT_EQ(pulley->carry.offset[1], 40.0f);
  // The offset of 40 and the radius of -40 both place the player under the pulley, at y 100 + 40.
  // The x position snaps from 95 to the pulley's 100.
  EXPECT_EQ(pulley->carry.radius, -40.0f);
  EXPECT_EQ(p->obj.pos.x, 100.0f);
  EXPECT_EQ(p->obj.pos.y, 140.0f);
  EXPECT_EQ(p->motion, 132);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | 0x10u), 0u);
  // The follow keeps the player 40 below as the pulley moves.
  pulley->obj.pos.x = 130.0f;
  step(p);
  EXPECT_NEAR(p->obj.pos.x, 130.0f, 1e-4f);
  EXPECT_NEAR(p->obj.pos.y, 140.0f, 1e-4f);
  pulley->obj.flags |= kGmObjKill;

  PlyRecord s;
  GM_STAGE_OBJ_WORK* holder = testHolderCreate(0.0f, 0.0f);
  // The flags are raised first to prove that the hold drops ground contact, ground speed and
  // gravity together.
  s.p->obj.moveFlags |= kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity;
  gmPlyHoldStill(s.p, &holder->obj);
  EXPECT_EQ(s.p->state, 107);
  EXPECT_EQ(s.p->obj.moveFlags & 0xC1u, 0u);
  EXPECT_EQ(s.p->stateFunc, nullptr);
  EXPECT_EQ(s.p->motion, 129);
  EXPECT_NE(s.p->action & kGmPlyAcCarried, 0u);
  holder->obj.flags |= kGmObjKill;
}

// Puts a player on a gear for one scope. The ride reads the flags, mode and surface speed from the
// gear's words, so these are filled before it starts, and the destructor marks the gear for
// removal so that loops can build one rig after another.
struct GearRig {
  PlyRecord r;
  GM_STAGE_OBJ_WORK* gear;
  GearRig(uint32_t flags, int32_t mode, int32_t surface) {
    gear = testHolderCreate(100.0f, 100.0f);
    gear->obj.word[0].u = flags;
    gear->obj.word[1].i = mode;
    gear->obj.word[2].i = surface;
    gmPlyGearRide(r.p, &gear->obj, 0);
  }
  ~GearRig() { gear->obj.flags |= kGmObjKill; }
};

TEST_F(PlyCarryTest, GearRideEntryAndJump) {
  GearRig g(0, 3, 0);
  GM_PLY_WORK* p = g.r.p;
  EXPECT_EQ(p->state, 126);
  EXPECT_EQ(p->status & kGmPlyStFollow, kGmPlyStFollowOffset);
  EXPECT_NE(p->status & 0x200u, 0u);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveNoMap), kGmMoveGround | kGmMoveNoMap);
  EXPECT_EQ(p->obj.word[0].u, 1u);
  EXPECT_EQ(p->motion, 0);

  // The camera flag moves the camera up.
  PlyRecord c;
  // The camera argument is tried on a separate gear, with the camera's scope closed before the
  // gear is removed.
  GM_STAGE_OBJ_WORK* gear = testHolderCreate(0.0f, 0.0f);
  {
    CarryCamera cam;
    ASSERT_TRUE(cam.made);
    gmPlyGearRide(c.p, &gear->obj, 1);
    CarryCamera::expectRest(0.0f, 0.0f, 0.0f);
  }
  EXPECT_EQ(c.p->cameraShift[1], -48);
  gear->obj.flags |= kGmObjKill;

  // A newly pressed jump ends the ride unless the gear is automatic.
  for (const uint32_t flags : {0u, kGmGearAuto}) {
    GearRig j(flags, 3, 0);
    j.r.p->pressed = 0x1000;
    step(j.r.p);
    EXPECT_EQ(j.r.p->state, flags ? 126 : 17) << flags;
  }
  // Without a holder, state 0.
  p->holder = GM_OBJ_HANDLE{};
  step(p);
  EXPECT_EQ(p->state, 0);
}

TEST_F(PlyCarryTest, GearMotionAgainstTheSurface) {
  struct Case {
    int16_t rings;
    int32_t mode, surface;
    int motion;
    float speed;
  };
  // In the motions that follow the surface the play speed is 1.125 per unit: 1 gives 1.125, 4
  // gives 4.5, and 20 would give 22.5 but stops at 8. Motion 33 plays at a fixed 0.5; in mode 0 it
  // needs an empty ring count, as 5 rings give motion 20 instead.
  const Case cases[] = {
      {0, 0, 4, 33, 0.5f},  {0, 4, -4, 33, 0.5f}, {5, 0, 4, 20, 4.5f},
      {0, 1, 4, 125, 4.5f}, {0, 3, 1, 20, 1.125f}, {0, 2, 20, 125, 8.0f},
      {0, 3, -0, 0, 1.0f},  // no surface speed: standing
  };
  for (const Case& c : cases) {
    // The ring count is a global read by the ride, so it is set before the rig is built and put
    // back to 0 after the loop.
    gmRingCount = c.rings;
    GearRig g(0, c.mode, c.surface);
    step(g.r.p);
    EXPECT_EQ(g.r.p->motion, c.motion) << c.rings << " " << c.mode << " " << c.surface;
    EXPECT_EQ(g.r.p->obj.model->motionSpeed[0], c.speed) << c.rings << " " << c.mode << " " << c.surface;
  }
  gmRingCount = 0;
}

TEST_F(PlyCarryTest, GearAccelerationBands) {
  // Read from a fresh record, so the expected values follow the player's own tuning instead of a
  // copied number.
  const float acc = PlyRecord().p->runAccel;
  struct Case {
    uint32_t flags;
    uint16_t held;
    float gs, after;
  };
  // From rest the gain is an eighth of the run acceleration, or half of it on a gentle gear, each
  // times 5/8. A gear held still not only refuses to accelerate but also drops an existing speed
  // of 3 to 0.
  const Case cases[] = {
      {0, kGmPlyRight, 0.0f, acc / 8.0f * 5.0f / 8.0f},                  // normal band below 0.25, below t1
      {kGmGearGentle, kGmPlyRight, 0.0f, acc / 2.0f * 5.0f / 8.0f},     // gentle band below 0.75
      {0, kGmPlyRight | kGmPlyLeft, 0.0f, acc / 8.0f * 5.0f / 8.0f},    // both held: right wins
      {kGmGearStill, kGmPlyRight, 0.0f, 0.0f},                          // held still: no acceleration
      {kGmGearStill, kGmPlyRight, 3.0f, 0.0f},
  };
  for (const Case& c : cases) {
    GearRig g(c.flags, 3, 0);
    GM_PLY_WORK* p = g.r.p;
    p->held = c.held;
    p->stickStrength = 0x7FFF;
    p->obj.groundSpeed = c.gs;
    step(p);
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.after) << c.flags << " " << c.held;
  }
  // Over many frames both held gain exactly as right alone, through the bands.
  float speed[2] = {};
  for (int i = 0; i < 2; ++i) {
    GearRig g(0, 3, 0);
    g.r.p->held = i ? kGmPlyRight | kGmPlyLeft : kGmPlyRight;
    g.r.p->stickStrength = 0x7FFF;
    for (int f = 0; f < 120; ++f) step(g.r.p);
    EXPECT_EQ(g.r.p->state, 126);
    speed[i] = g.r.p->obj.groundSpeed;
  }
  // The first run must have left the lowest band, which ends at 0.25; otherwise the equality below
  // would compare only one band.
  EXPECT_GT(speed[0], 0.25f);
  EXPECT_EQ(speed[1], speed[0]);
}

TEST_F(PlyCarryTest, GearTurnsAgainstTheHeldDirection) {
  GearRig g(0, 3, 0);
  GM_PLY_WORK* p = g.r.p;
  p->held = kGmPlyLeft;
  // Holding against the facing starts the turning motion 8 first. The facing flips only when that
  // motion has ended, and motion 0 follows in the same frame.
  step(p);
  EXPECT_EQ(p->motion, 8);
  EXPECT_FALSE(gmPlyFacingLeft(p));
  p->obj.dispFlags |= kGmDispEnded;
  step(p);
  EXPECT_TRUE(gmPlyFacingLeft(p));
  EXPECT_EQ(p->motion, 0);
}

TEST_F(PlyCarryTest, LorryBoardSeatsThenStartsTheRide) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{290.0f, 150.0f, 0.0f};
  GM_STAGE_OBJ_WORK* cart = testHolderCreate(300.0f, 200.0f);
  // The cart gets a box of its own because boarding copies it to the player, which is checked at
  // the end.
  cart->obj.mapBox[0] = -12;
  cart->obj.mapBox[1] = -32;
  cart->obj.mapBox[2] = 12;
  cart->obj.mapBox[3] = 0;
  gmPlyLorryBoard(p, &cart->obj);
  EXPECT_EQ(p->state, 142);
  EXPECT_EQ(p->motion, 40);
  // The jump covers the whole gap of 10 to the cart's x in one frame.
  EXPECT_FLOAT_EQ(p->obj.speed.x, 10.0f);
  p->obj.speed.y = 5.0f;
  step(p);
  EXPECT_EQ(p->motion, 40);  // 150 + 5 is short of the seat at 185
  // From 181 a fall of 5 would pass the seat at 185, so this frame seats the player exactly there,
  // centred on the cart with gravity off.
  p->obj.pos.y = 181.0f;
  step(p);
  EXPECT_EQ(p->motion, 143);
  EXPECT_EQ(p->obj.pos.x, 300.0f);
  EXPECT_EQ(p->obj.pos.y, 185.0f);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  step(p);
  EXPECT_EQ(p->status & kGmPlyStCart, 0u);  // waits for motion 143
  p->obj.dispFlags |= kGmDispEnded;
  step(p);
  EXPECT_NE(p->status & kGmPlyStCart, 0u);
  EXPECT_EQ(p->obj.mapBox[0], -12);
  EXPECT_EQ(p->obj.mapBox[1], -32);

  // Far off, the approach is 2 a frame.
  PlyRecord f;
  f.p->obj.pos.x = 300.0f + 9000.0f;
  gmPlyLorryBoard(f.p, &cart->obj);
  // The first speed is limited to 8192 even though the gap is 9000; the next frame switches to the
  // slow approach.
  EXPECT_FLOAT_EQ(f.p->obj.speed.x, -8192.0f);
  step(f.p);
  EXPECT_FLOAT_EQ(f.p->obj.speed.x, -2.0f);
  cart->obj.flags |= kGmObjKill;
}

TEST_F(PlyCarryTest, CardRideLeavesFifteenHigherWithTheLastStep) {
  // The current hooks are copied and a single one replaced, so the others keep their logging and
  // answers.
  GM_PLY_HOOKS h = gmPlyHooks();
  // The card carries the player 6 to the right a step.
  h.cardRideStep = [](GM_PLY_WORK* p) {
    const int32_t on = testGmkRideStep("gmGmkCardRideStep", p);
    if (on) p->obj.pos.x += 6.0f;
    return on;
  };
  gmPlyHooksSet(h);
  for (const bool super : {false, true}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (super) p->status |= kGmPlyStSuper;
    p->obj.pos = GM_VEC3{50.0f, 100.0f, 0.0f};
    // The mirror flag is raised first, since the ride has to clear it.
    p->obj.dispFlags |= kGmDispMirrorX;
    GM_STAGE_OBJ_WORK* card = testHolderCreate(50.0f, 100.0f);
    // Three steps answer 1 and the fourth answers 0, so the ride lasts three moving frames and
    // ends on the next.
    testAnswerRepeat("gmGmkCardRideStep", 1, 3, 0);
    gmPlyCardRide(p, &card->obj);
    EXPECT_EQ(p->state, 139);
    EXPECT_EQ(p->motion, 21);
    EXPECT_EQ(p->obj.angle[2], super ? 0xF400 : 0);
    EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_EQ(p->status & 0x2000200u, 0x2000200u);
    EXPECT_EQ(p->obj.dispFlags & (kGmDispMirrorX | kGmDispLoop), kGmDispLoop);
    EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
    for (int f = 0; f < 3; ++f) step(p);
    EXPECT_EQ(p->state, 139);
    // Three steps of 6 from x 50.
    EXPECT_EQ(p->obj.pos.x, 68.0f);
    step(p);
    EXPECT_LE(p->state, 1);
    // Leaving turns the last moving step of 6 into ground speed and lifts the player 15, from y
    // 100 to 85.
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, 6.0f);
    EXPECT_EQ(p->obj.pos.y, 85.0f);
    EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_EQ(p->status & 0x2000200u, 0u);
    EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
    // The 255 held during the ride gives way to the player's normal value, which is higher for a
    // super player.
    EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, super ? 4 : 1);
    EXPECT_EQ(p->obj.angle[2], 0);
    card->obj.flags |= kGmObjKill;
  }
}

}  // namespace
}  // namespace gmtest
