// Air control and landing: the drag by body angle, braking and the fade,
// the push and cart air steps, and what gmPlyLand makes of the air motion.
#include <gtest/gtest.h>

#include <cmath>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

// Runs the airborne steps and the landing conversion one call at a time on a bare player record
// and checks the speeds, angles and flags they leave. The table tests build a new record for each
// row, so nothing carries over; the cart tests and the state-clearing test call repeatedly on one
// record, so the order of their steps matters. The two constants restate values the record loads
// from the player tables, and must follow them if those change.
constexpr float kAirA = 0.0625f;     // the lead's air acceleration
// 1/16 like the acceleration, and exact in binary. Expected values keep the two names apart to
// show which term each part comes from.
constexpr float kDrag = 0.0625f;     // and air drag

using PlyAirTest = PlyTest;

TEST_F(PlyAirTest, DragByBodyAngle) {
  struct Case {
    uint16_t angle;
    float drag;
  };
  // Angles are 16-bit with 0x10000 as a full turn, so 0xe001 is -0x1fff. Inside the range 1.0
  // drops to 0.9375; from 0x2000 on a quarter of the drag leaves 0.984375.
  const Case cases[] = {
      {0, kDrag},           {0x1fff, kDrag},        {0xe001, kDrag},  // within -0x1fff..0x1fff
      {0x2000, kDrag / 4},  {0xe000, kDrag / 4},                      // turned 45 degrees or more
      {0x8000, kDrag / 4},  {0x4000, kDrag / 4},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->obj.angle[2] = c.angle;
    r.p->obj.speed.x = 1.0f;
    r.p->obj.groundSpeed = 1.0f;
    gmPlyAirStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.speed.x, 1.0f - c.drag) << std::hex << c.angle;
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, 1.0f - kDrag) << "the ground-speed drag is never changed";
  }
}

TEST_F(PlyAirTest, SteeringBrakingAndFade) {
  struct Case {
    const char* what;
    uint16_t pad;
    uint32_t status;
    float lock;
    float vx, gs;
    float wantVx, wantGs;
  };
  // At half way through the fade 0.0625 shrinks to about 0.0322, so 5.85 becomes about 5.8822. No
  // drag is in the sum, because the pad points along the motion.
  const float fade = kAirA - 0.5f * 0.96875f * kAirA;  // |vx| = 5.85: r = 0.5
  // Against the motion, -1.0 gains 0.125 of doubled drag and then 0.0625, giving -0.8125. Ground
  // speed reaches the same number, but its last term is drag, as the pad does not accelerate it.
  // The idle row shows the order: 12 is clamped to 9 first and then dragged to 8.9375.
  const Case cases[] = {
      {"right against the motion: 2 x drag", 0x8, 0, 0.0f, -1.0f, -1.0f, (-1.0f + 2 * kDrag) + kAirA,
       (-1.0f + 2 * kDrag) + kDrag},
      {"left against the motion", 0x4, 0, 0.0f, 1.0f, 1.0f, (1.0f - 2 * kDrag) - kAirA, (1.0f - 2 * kDrag) - kDrag},
      {"right wins over left", 0xc, 0, 0.0f, 0.0f, 0.0f, kAirA, 0.0f},
      {"fade past the threshold", 0x8, 0, 0.0f, 5.85f, 0.0f, 5.85f + fade, 0.0f},
      {"at the top speed", 0x8, 0, 0.0f, 9.0f, 0.0f, 9.0f, 0.0f},
      {"control lock: a quartered, no drag", 0x8, 0, 2.0f, -1.0f, 0.0f, -1.0f + kAirA / 4, 0.0f},
      {"under water: halved", 0x8, kGmPlyStUnderWater, 0.0f, -1.0f, 0.0f, (-1.0f + kDrag) + kAirA / 2, 0.0f},
      {"idle: clamped to the top speed", 0, 0, 0.0f, 12.0f, -12.0f, 9.0f - kDrag, -9.0f + kDrag},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->held = c.pad;
    r.p->status = c.status;
    r.p->controlLock = c.lock;
    r.p->obj.speed.x = c.vx;
    r.p->obj.groundSpeed = c.gs;
    // Starts nonzero so the check below proves that an air step drops the cap a landing had
    // stored.
    r.p->keptSpeedCap = 5.0f;
    gmPlyAirStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.speed.x, c.wantVx) << c.what;
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.wantGs) << c.what;
    EXPECT_EQ(r.p->keptSpeedCap, 0.0f) << c.what;
  }
}

TEST_F(PlyAirTest, PushAirStepNeverAddsForRight) {
  struct Case {
    uint16_t pad;
    float push, vx;
    float want;
  };
  // The push value widens the limit only on its own side: with 2 the range is -9 to 11, with -2 it
  // is -11 to 9. Idle, 12 is therefore clamped to 11 and dragged to 10.9375. Steering left against
  // the motion takes the drag once, not doubled as in gmPlyAirStep: 1.0 becomes 0.875.
  const Case cases[] = {
      {0x8, 2.0f, 3.0f, 3.0f},     // right adds nothing
      {0x8, 2.0f, 12.0f, 11.0f},   // but limits to top + push value
      {0x8, 2.0f, -1.0f, -1.0f + kDrag},  // a negative speed brakes by the drag alone
      {0x4, 2.0f, 1.0f, (1.0f - kDrag) - kAirA},
      {0, 2.0f, 12.0f, 11.0f - kDrag},   // idle: -top .. top + push
      {0, -2.0f, -12.0f, -11.0f + kDrag},  // a negative push: push - top .. top
      {0, -2.0f, 12.0f, 9.0f - kDrag},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->status = kGmPlyStPush;
    r.p->pushValue = c.push;
    r.p->held = c.pad;
    r.p->obj.speed.x = c.vx;
    gmPlyPushAirStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.speed.x, c.want) << c.pad << " " << c.push << " " << c.vx;
  }
}

TEST_F(PlyAirTest, CartDriftsDownToSixAndIsHeldThere) {
  PlyRecord r;
  r.p->status = kGmPlyStCart;
  r.p->held = 0x4;  // no pad input is read
  r.p->obj.speed.x = 6.1f;
  gmPlyCartAirStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.speed.x, 6.1f - kDrag);
  gmPlyCartAirStep(r.p);
  // 6.0375 less the drag would be 5.975, so the step sets exactly 6, which is why an exact
  // comparison holds.
  EXPECT_EQ(r.p->obj.speed.x, 6.0f);  // would cross below 6 this frame
  gmPlyCartAirStep(r.p);
  EXPECT_EQ(r.p->obj.speed.x, 6.0f);  // at 6: left alone
  r.p->obj.speed.x = 2.0f;
  gmPlyCartAirStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.speed.x, 2.0f + kAirA);  // below: accelerates
  // Extra flag 1: clamped to the top speed and drifting at 0.75 x drag.
  r.p->extra = 0x1;
  // Clamped to 9 first, then reduced by 0.046875 to 8.953125.
  r.p->obj.speed.x = 12.0f;
  r.p->obj.groundSpeed = 1.0f;
  gmPlyCartAirStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.speed.x, 9.0f - 0.75f * kDrag);
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, 1.0f - 0.75f * kDrag);
}

TEST_F(PlyAirTest, LandTurnsAirMotionIntoGroundSpeed) {
  struct Case {
    const char* what;
    uint16_t angle;       // the landing angle
    uint16_t surface;     // the surface angle before
    uint16_t gravity;     // the gravity angle
    float gs, vx;
    GM_VEC3 disp;
    float want;
  };
  // 0x1000 is a sixteenth of a turn, 22.5 degrees, with a sine of about 0.3827.
  const float s1 = qxSinAngle(0x1000);
  // With landing angle 0 the larger of ground speed and velocity x wins with its sign, and the
  // slope row adds to it: 4 + 0.3827 x 4 is about 5.53. With an angle given, velocity x is ignored
  // and the displacement is projected onto the surface and added to the ground speed: 1 + 2.77 +
  // 1.53 is about 5.30.
  const Case cases[] = {
      {"flat: velocity x larger", 0, 0, 0, 2.0f, 5.0f, {}, 5.0f},
      {"flat: ground speed larger, its sign", 0, 0, 0, -6.0f, 5.0f, {}, -6.0f},
      {"flat: velocity x larger, its sign", 0, 0, 0, 2.0f, -5.0f, {}, -5.0f},
      {"slope: the sine of |vx| added", 0, 0x1000, 0, 0.0f, 4.0f, {}, 4.0f + s1 * 4.0f},
      {"angle given: the displacement along it", 0x1000, 0, 0, 1.0f, 9.0f, {3.0f, 4.0f, 0.0f},
       1.0f + (qxCosAngle(0x1000) * 3.0f + s1 * 4.0f)},
      {"a wall: the vertical displacement", 0x4000, 0, 0, 0.0f, 0.0f, {3.0f, 4.0f, 0.0f},
       qxCosAngle(0x4000) * 3.0f + 4.0f},
      {"upside down: negated", 0x1000, 0, 0x8000, 1.0f, 0.0f, {3.0f, 4.0f, 0.0f},
       -(1.0f + (qxCosAngle(0x1000) * 3.0f + s1 * 4.0f))},
      {"20 a frame: 15", 0, 0, 0, 0.0f, 20.0f, {}, 15.0f},
      {"-20 a frame: -15", 0, 0, 0, 0.0f, -20.0f, {}, -15.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_OBJ_WORK& o = r.p->obj;
    o.angle[2] = c.surface;
    o.moveAngle = c.gravity;
    o.groundSpeed = c.gs;
    // The vertical speed of 7 appears in no expected value; landing discards it.
    o.speed = GM_VEC3{c.vx, 7.0f, 0.0f};
    o.moveDisp = c.disp;
    gmPlyLand(r.p, c.angle);
    EXPECT_NEAR(o.groundSpeed, c.want, 1e-5f) << c.what;
    // The kept cap is the size of the landing speed, limited by the ground maximum as it stands
    // after the call.
    const float kept = std::fabs(c.want) < o.groundSpeedMax ? std::fabs(c.want) : o.groundSpeedMax;
    EXPECT_NEAR(r.p->keptSpeedCap, kept, 1e-5f) << c.what;
    EXPECT_EQ(o.speed.x, 0.0f);
    EXPECT_EQ(o.speed.y, 0.0f);
    EXPECT_EQ(o.angle[2], c.angle ? c.angle : c.surface) << c.what;
  }
  EXPECT_EQ(gmPlyParam(0, 0).slopeSpeedCap, 13.0f);  // the kept cap of a 15 landing is 13
}

TEST_F(PlyAirTest, LandOnTheCartMeasuresAgainstItsGravity) {
  // Landing angles on the cart count from this reference: 0x3000 - 0x1000 is 0x2000, 45 degrees.
  // At half weight that gives 0.7071 x (2 + 1), about 2.12.
  gmPlyCartGravity = 0x1000;
  PlyRecord r;
  GM_OBJ_WORK& o = r.p->obj;
  r.p->status = kGmPlyStCart;
  r.p->extra = 0x1;  // half weight
  o.moveDisp = GM_VEC3{4.0f, 2.0f, 0.0f};
  o.moveFlags |= kGmMoveKeepSpeed;
  gmPlyLand(r.p, 0x3000);
  EXPECT_FLOAT_EQ(o.groundSpeed, qxCosAngle(0x2000) * 4.0f * 0.5f + qxSinAngle(0x2000) * 2.0f * 0.5f);
  EXPECT_EQ(r.p->extra & 0x1u, 0u);
  EXPECT_EQ(o.moveFlags & kGmMoveKeepSpeed, 0u);
  // Angle 0 on the cart: gravity + surface - the reference.
  o.moveAngle = 0x2000;
  o.angle[2] = 0x1000;
  // The first landing left about 2.12 here, which would beat the velocity of 2.0 when the larger
  // is taken.
  o.groundSpeed = 0.0f;
  o.speed.x = 2.0f;
  o.mapHits = 0;
  gmPlyLand(r.p, 0);
  // 0x2000 + 0x1000 - 0x1000 is 45 degrees again, now at full weight because the first landing
  // cleared the flag: about 3.41.
  EXPECT_FLOAT_EQ(o.groundSpeed, 2.0f + qxSinAngle(0x2000) * 2.0f);
  // The fixture does not reset this global, so a value left here would shift later cart landings
  // in the same process.
  gmPlyCartGravity = 0;
}

TEST_F(PlyAirTest, LandClearsTheAirState) {
  PlyRecord r(1, 0);
  GM_PLY_WORK* p = r.p;
  GM_OBJ_WORK& o = p->obj;
  // The slot picks which defeat chain the landing clears, hence index 1 below.
  p->slot = 1;
  p->springTimer = 5.0f;
  // Only the super bit may survive; the other two belong to the air state.
  p->status = 0x20 | 0x80 | kGmPlyStSuper;
  p->extra = 0x20 | 0x100 | 0x1;
  p->action = 0x1000000;
  p->mode = 0x1000000;
  p->airChain = 4;
  p->partnerFlightTimer = 3;
  gmMainState.defeatChain[1] = 7;
  o.dispFlags = kGmDispHidden;
  o.moveFlags = 0x10 | kGmMoveNoGroundXY;
  o.mapHits = 0x10;  // floor contact last frame: the surface angle goes
  o.angle[0] = 0x800;
  o.angle[2] = 0x1000;
  // A deliberately wrong value, so the match with the table for kind 1 proves the reload.
  r.p->runTop = 1.0f;  // reloaded from the table
  gmPlyLand(p, 0);
  EXPECT_EQ(p->springTimer, 0.0f);
  EXPECT_EQ(p->status, uint32_t(kGmPlyStSuper));
  EXPECT_EQ(p->extra, 0u);
  EXPECT_EQ(p->action, 0u);
  EXPECT_EQ(p->mode, 0u);
  EXPECT_EQ(p->airChain, 0);
  EXPECT_EQ(gmMainState.defeatChain[1], 0);
  // Refilled to 300 rather than zeroed like the other counters.
  EXPECT_EQ(p->partnerFlightTimer, 300);
  EXPECT_EQ(o.dispFlags, 0u);
  EXPECT_EQ(o.moveFlags, uint32_t(kGmMoveGravity));
  EXPECT_EQ(o.angle[2], 0);
  EXPECT_EQ(o.angle[0], 0);
  EXPECT_EQ(p->runTop, gmPlyParam(1, 0).runTop);
  // Action flags 0x1 and 0x1000 keep the surface and x angles.
  p->action = 0x1 | 0x1000;
  o.mapHits = 0x1;
  // Both angles are set again because the first landing zeroed them.
  o.angle[0] = 0x800;
  o.angle[2] = 0x1000;
  gmPlyLand(p, 0);
  EXPECT_EQ(o.angle[2], 0x1000);
  EXPECT_EQ(o.angle[0], 0x800);
  gmMainState = GM_MAIN_STATE{};
}

}  // namespace
