/*
 * Checks how an object gets its displacement and how that is carried out against the map.
 * gmObjMove saves the position in prevPos, builds moveDisp from speed, ride, wind and gravity, and
 * adds it to the position; gmObjMapMoveStepped then walks from prevPos to the new position and
 * calls the collision service on the way. gmObjRide feeds the first stage by adding a carrier's
 * movement to rideDisp, so a carrier has to move before its rider. The collision is replaced by
 * small recorders, and the last test covers the angle and approach helpers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmSolid.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

class ObjMoveTest : public ObjSysTest {
 protected:
  GM_OBJ_WORK* make() {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    o->flags |= kGmObjNoCull;
    return o;
  }
};

// Gravity raises speed.y from 2 to 3 and the cap cuts it to 2.5 before the time step doubles it to
// 5. Acceleration comes after the displacement, so this move still uses speed 1 and only the next
// sees 1.5. The ride displacement is used up by the move, or it would be applied again.
TEST_F(ObjMoveTest, MoveAddsSpeedGravityWindAndRideThenAccelerates) {
  GM_OBJ_WORK* o = make();
  o->pos = {10.0f, 20.0f, 0.0f};
  o->speed = {1.0f, 2.0f, 3.0f};
  o->accel = {0.5f, 0.0f, 0.0f};
  o->rideDisp = {4.0f, 0.0f, 0.0f};
  o->moveFlags = kGmMoveGravity;
  o->gravity = 1.0f;
  o->fallSpeedMax = 2.5f;
  gmObjSys.wind[0] = 0.25f;
  gmObjSys.timeStep = 2.0f;
  gmObjMove(o);
  EXPECT_EQ(o->prevPos.x, 10.0f);
  EXPECT_EQ(o->moveDisp.x, (1.0f + 4.0f + 0.25f) * 2.0f);
  EXPECT_EQ(o->moveDisp.y, 2.5f * 2.0f);  // capped
  EXPECT_EQ(o->moveDisp.z, 6.0f);
  EXPECT_EQ(o->pos.x, 20.5f);
  EXPECT_EQ(o->speed.x, 1.5f);
  EXPECT_EQ(o->rideDisp.x, 0.0f);
  // On the ground no gravity; without wind the system wind is not added.
  o->moveFlags = kGmMoveGravity | kGmMoveGround | kGmMoveNoWind;
  // The time step of 2 still holds, so speed 1 moves the object by 2.
  o->speed = {1.0f, 0.0f, 0.0f};
  o->accel = {};
  gmObjMove(o);
  EXPECT_EQ(o->moveDisp.x, 2.0f);
  EXPECT_EQ(o->speed.y, 0.0f);
}

TEST_F(ObjMoveTest, MoveAngleTurnsTheDisplacement) {
  GM_OBJ_WORK* o = make();
  o->speed = {2.0f, 0.0f, 0.0f};
  // A full turn is 0x10000, so this is a quarter and turns (2, 0) into (0, 2).
  o->moveAngle = 0x4000;
  gmObjMove(o);
  EXPECT_NEAR(o->moveDisp.x, 0.0f, 1e-6f);
  EXPECT_NEAR(o->moveDisp.y, 2.0f, 1e-6f);
}

TEST_F(ObjMoveTest, AFrozenObjectStillRides) {
  GM_OBJ_WORK* carrier = make();
  GM_OBJ_WORK* rider = make();
  // While the timer runs the rider's own speed of 5 is not applied; it ends at (3, 1), exactly the
  // carrier's step.
  rider->freezeTimer = 10.0f;
  rider->move = gmObjMove;
  rider->speed = {5.0f, 0.0f, 0.0f};
  rider->rideOn = carrier->handle;
  carrier->move = gmObjMove;
  carrier->speed = {3.0f, 1.0f, 0.0f};
  frame();  // the carrier moves first (created first), the rider takes it over
  EXPECT_EQ(rider->pos.x, 3.0f);
  EXPECT_EQ(rider->pos.y, 1.0f);
}

// The angle counts as signed, and the zone runs from -0x800 (0xF800) up to 0x7FF. It is lopsided
// by one: 0x0800 already accelerates, while 0xF800 does not.
TEST_F(ObjMoveTest, SlopeDeadZone) {
  struct Case {
    uint16_t angle;
    bool accelerates;
  } cases[] = {{0x07FF, false}, {0x0800, true}, {0xF800, false}, {0xF7FF, true}};
  GM_OBJ_WORK* o = make();
  for (const Case& c : cases) {
    o->moveFlags = kGmMoveGroundSpeed | kGmMoveSlopeAccel | kGmMoveNoGroundXY;
    o->slopeDeadZone = 0x800;
    o->angle[2] = c.angle;
    o->groundSpeed = 1.0f;
    o->groundSpeedMax = 8.0f;
    o->slopeAccelWith = o->slopeAccelAgainst = 1.0f;
    gmObjMove(o);
    EXPECT_EQ(o->groundSpeed != 1.0f, c.accelerates) << std::hex << c.angle;
  }
  // A zero force clamps the ground speed to its limit.
  o->angle[2] = 0;
  // The limit of 8 is left over from the last case of the loop.
  o->groundSpeed = -9.0f;
  gmObjMove(o);
  EXPECT_EQ(o->groundSpeed, -8.0f);
}

TEST_F(ObjMoveTest, GroundSpeedFollowsTheSlope) {
  GM_OBJ_WORK* o = make();
  o->moveFlags = kGmMoveGroundSpeed;
  o->groundSpeed = 2.0f;
  o->angle[2] = 0x4000;
  gmObjMove(o);
  EXPECT_NEAR(o->moveDisp.x, 0.0f, 1e-6f);
  EXPECT_NEAR(o->moveDisp.y, 2.0f, 1e-6f);
}

TEST_F(ObjMoveTest, RideTakesCarriersAndPushers) {
  GM_OBJ_WORK* carrier = make();
  GM_OBJ_WORK* o = make();
  // The position change is (2, 3, 4) and the displacement (7, 8, 9), so each expected value shows
  // which source was read. gmObjRide adds to rideDisp, hence the resets between the steps.
  carrier->prevPos = {1.0f, 1.0f, 1.0f};
  carrier->pos = {3.0f, 4.0f, 5.0f};
  carrier->moveDisp = {7.0f, 8.0f, 9.0f};
  o->rideOn = carrier->handle;
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.x, 2.0f);
  EXPECT_EQ(o->rideDisp.z, 4.0f);
  o->rideDisp = {};
  carrier->moveFlags = kGmMoveNoMap;  // then its own move displacement
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.y, 8.0f);
  // rideX: only x, only when both push flags pair up.
  o->rideDisp = {};
  o->rideOn = {};
  o->rideX = carrier->handle;
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.x, 0.0f);
  // This assignment also drops kGmMoveNoMap, so the position change of 2 is taken again and not
  // the displacement of 7.
  carrier->moveFlags = kGmMovePushGiver;
  o->moveFlags = kGmMovePushTaker;
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.x, 2.0f);
  EXPECT_EQ(o->rideDisp.y, 0.0f);
  // A killed carrier's last movement is still taken, then the link drops.
  carrier->flags |= kGmObjKill;
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.x, 4.0f);
  EXPECT_FALSE(o->rideX);
}

// The push of -9 is cut to the smaller of the two ride limits, 5 and 3, and keeps its sign.
TEST_F(ObjMoveTest, ASolidsPusherIsClampedAndDroppedWhenGone) {
  GM_OBJ_WORK* o = make();
  GM_OBJ_WORK* pusher = make();
  GM_SOLID solid{};
  solid.owner = o;
  o->mapColl = &solid;
  solid.pusher = pusher->handle;
  pusher->moveFlags = kGmMovePushTaker;
  pusher->moveDisp.x = -9.0f;
  pusher->rideLimit = 5.0f;
  o->moveFlags = kGmMovePushGiver;
  o->rideLimit = 3.0f;
  gmObjRide(o);
  EXPECT_EQ(o->rideDisp.x, -3.0f);
  EXPECT_TRUE(solid.pusher);
  // The handle is copied first because the pointer must not be used once the object has ended. A
  // stale handle can still be tested, and gmObjRide clears it from both links.
  const GM_OBJ_HANDLE gone = pusher->handle;
  pusher->flags |= kGmObjKill;
  o->mapColl = nullptr;
  frame();  // the pusher ends
  o->mapColl = &solid;
  solid.rider = gone;
  gmObjRide(o);
  EXPECT_FALSE(solid.pusher);
  EXPECT_FALSE(solid.rider);
  // The solid is a local, so the object must not keep its address after the test.
  o->mapColl = nullptr;
}

// The recorders capture nothing and need a variable at file scope. It outlives a test, so each
// user clears it first.
std::vector<float> gCollidedAtX;

// A move of 10 along x is cut into steps of 4, 4 and 2. The old hits go to mapHitsPrev and the
// contacts start afresh, so afterwards only what the recorder set remains, with the earlier ground
// contact kept as kGmMoveWasGround.
TEST_F(ObjMoveTest, SteppedMoveStepsByFourWithACollisionAfterEachStep) {
  GM_OBJ_SERVICES s = gmObjServices();
  s.mapCollide = [](GM_OBJ_WORK* o) {
    gCollidedAtX.push_back(o->pos.x);
    o->moveFlags |= 0x2;
    o->mapHits |= 0x10;
  };
  gmObjServicesSet(s);
  gCollidedAtX.clear();
  GM_OBJ_WORK* o = make();
  o->moveFlags = kGmMoveGround | kGmMoveWallFlag;
  o->prevPos = {0.0f, 0.0f, 0.0f};
  o->pos = {10.0f, 1.0f, 0.0f};
  o->mapHits = 0x8;
  const uint32_t flags = gmObjMapMoveStepped(o);
  EXPECT_EQ(gCollidedAtX, (std::vector<float>{4.0f, 8.0f, 10.0f}));
  EXPECT_EQ(o->pos.x, 10.0f);
  EXPECT_EQ(o->pos.y, 1.0f);
  EXPECT_EQ(o->mapHitsPrev, 0x8u);
  EXPECT_EQ(o->mapHits, 0x10u);
  EXPECT_EQ(flags & kGmMoveContacts, 0x2u);
  EXPECT_TRUE(flags & kGmMoveWasGround);
  EXPECT_FALSE(flags & kGmMoveWallFlag);  // no hit bit 0x2
  EXPECT_EQ(o->prevPos.x, 0.0f);
  // A short move collides once; no map collision does nothing.
  gCollidedAtX.clear();
  o->prevPos = o->pos;
  o->pos.x += 3.0f;
  gmObjMapMoveStepped(o);
  EXPECT_EQ(gCollidedAtX.size(), 1u);
  o->moveFlags |= kGmMoveNoMap;
  gmObjMapMoveStepped(o);
  EXPECT_EQ(gCollidedAtX.size(), 1u);
}

// The second step reaches 8 and is pushed back to 5. The rest of the way to 12 is given up, and
// one last collision runs at 5.
TEST_F(ObjMoveTest, ACollisionThatStopsTheStepShortensTheMove) {
  GM_OBJ_SERVICES s = gmObjServices();
  s.mapCollide = [](GM_OBJ_WORK* o) {
    gCollidedAtX.push_back(o->pos.x);
    if (o->pos.x > 5.0f) o->pos.x = 5.0f;  // a wall at x = 5
  };
  gmObjServicesSet(s);
  gCollidedAtX.clear();
  GM_OBJ_WORK* o = make();
  o->prevPos = {0.0f, 0.0f, 0.0f};
  o->pos = {12.0f, 0.0f, 0.0f};
  gmObjMapMoveStepped(o);
  EXPECT_EQ(o->pos.x, 5.0f);
  EXPECT_EQ(gCollidedAtX, (std::vector<float>{4.0f, 8.0f, 5.0f}));
}

TEST_F(ObjMoveTest, NumericHelpers) {
  // From 0xFF00 to 0x0100 the short way crosses zero, so the angle steps up to 0xFF80. A target
  // nearer than one step is reached exactly, as with 0x1040.
  EXPECT_EQ(gmAngleApproach(0xFF00, 0x0100, 0x80), 0xFF80);
  EXPECT_EQ(gmAngleApproach(0x0100, 0xFF00, 0x80), 0x0080);
  EXPECT_EQ(gmAngleApproach(0x1000, 0x1040, 0x80), 0x1040);
  EXPECT_EQ(gmAngleApproach(0x0000, 0x8000, 0x100), 0x0100);  // half a turn: the direct way
  EXPECT_EQ(gmAngleApproach(0x8000, 0x0000, 0x100), 0x7F00);
  // The first argument is a power of two to divide by: 2 takes a quarter of the distance, 1 takes
  // half. A last argument of 0 means a minimum step of 1.0, and a negative one means none.
  EXPECT_EQ(gmApproachDiv(2, 0.0f, 2.0f, 0.0f, 0.0f), 1.0f);      // a quarter is 0.5: at least 1.0
  EXPECT_EQ(gmApproachDiv(2, 0.0f, 0.5f, 0.0f, 0.0f), 0.5f);      // never past the target
  EXPECT_EQ(gmApproachDiv(1, 0.0f, 100.0f, 10.0f, 0.0f), 10.0f);  // limited
  EXPECT_EQ(gmApproachDiv(2, 0.0f, 2.0f, 0.0f, -1.0f), 0.5f);     // no minimum
  EXPECT_EQ(gmApproachDiv(2, 3.0f, 3.0f, 0.0f, 0.0f), 3.0f);
  // The step is measured from the fourth argument and not from the target: (4 - 2) / 2 = 1 gives
  // 5. From 1 the step would be -0.5, away from 10, so nothing moves.
  EXPECT_EQ(gmApproachFrom(1, 4.0f, 10.0f, 2.0f, 0.0f, -1.0f), 5.0f);
  EXPECT_EQ(gmApproachFrom(1, 1.0f, 10.0f, 2.0f, 0.0f, -1.0f), 1.0f);  // pointing away: no step
  EXPECT_EQ(gmAccelLimit(5.0f, 10.0f, 0.0f), 15.0f);  // limit 0 does not limit
  EXPECT_EQ(gmAccelLimit(5.0f, 10.0f, 8.0f), 8.0f);
  EXPECT_EQ(gmAccelLimit(-5.0f, -10.0f, 8.0f), -8.0f);
  // Stops at zero when the step is larger than the value, so a deceleration cannot reverse the
  // direction.
  EXPECT_EQ(gmDecelZero(1.0f, 3.0f), 0.0f);
  EXPECT_EQ(gmDecelZero(-4.0f, 3.0f), -1.0f);
  EXPECT_EQ(gmDecelZeroInt(-2, 3), 0);
  EXPECT_EQ(gmDecelZeroInt(9, 3), 6);
  float x = 1.0f;
  // A null y counts as 0 and is not written.
  gmRotate2D(&x, nullptr, 0x4000);
  EXPECT_NEAR(x, 0.0f, 1e-6f);
  float ox, oy;
  gmRotate2DTo(0x4000, 1.0f, 0.0f, &ox, &oy);
  EXPECT_NEAR(oy, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace gmtest
