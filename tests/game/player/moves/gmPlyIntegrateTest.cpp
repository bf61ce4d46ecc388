// The player's integration variants (cart and special-stage slope pulls,
// the gravity-turned extra displacement) and the return to the play plane.
#include <gtest/gtest.h>

#include <vector>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "graphics/qxMath.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyIntegrateTest : public PlyTest {
 protected:
  void TearDown() override {
    gmStageNo = 0;
    gmPlyCartGravity = 0;
  }
};

TEST_F(PlyIntegrateTest, PlaneReturnTiltAndDepth) {
  struct Case {
    void (*step)(GM_PLY_WORK*);
    int16_t stage;
    std::vector<float> depths;  // after each call, from 10
  };
  const Case cases[] = {
      {gmPlyPlaneReturn, 28, {6.0f, 2.0f, 0.0f}},
      {gmPlyPlaneReturn, 4, {10.0f, 10.0f, 10.0f}},  // below 28 the depth stays
      {gmPlyPlaneReturnFull, 4, {6.0f, 2.0f, 0.0f}},
      {gmPlyPlaneReturnCart, 4, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    PlyRecord r;
    r.p->obj.pos.z = 10.0f;
    r.p->obj.speed.z = 0.2f;
    r.p->obj.angle[2] = 0x0300;
    r.p->obj.angle[0] = 0x0900;
    std::vector<float> depths;
    std::vector<uint16_t> tilts, xs;
    for (int i = 0; i < 3; ++i) {
      c.step(r.p);
      depths.push_back(r.p->obj.pos.z);
      tilts.push_back(r.p->obj.angle[2]);
      xs.push_back(r.p->obj.angle[0]);
    }
    EXPECT_EQ(depths, c.depths) << c.stage;
    EXPECT_EQ(tilts, (std::vector<uint16_t>{0x100, 0, 0}));
    EXPECT_EQ(xs, (std::vector<uint16_t>{0x500, 0x100, 0}));
    EXPECT_EQ(r.p->obj.speed.z, c.depths[0] == 10.0f ? 0.2f : 0.0f) << c.stage;
  }
  // Any one of action flags 0x100, 0x1000 and 0x20000000 keeps depth and x
  // angle; the surface angle still returns.
  gmStageNo = 28;
  for (uint32_t flag : {0x100u, 0x1000u, 0x20000000u}) {
    PlyRecord kept;
    kept.p->action = flag;
    kept.p->obj.pos.z = 10.0f;
    kept.p->obj.angle[0] = 0x900;
    kept.p->obj.angle[2] = 0x300;
    gmPlyPlaneReturn(kept.p);
    EXPECT_EQ(kept.p->obj.pos.z, 10.0f) << flag;
    EXPECT_EQ(kept.p->obj.angle[0], 0x900) << flag;
    EXPECT_EQ(kept.p->obj.angle[2], 0x100) << flag;
  }
}

// A cart on the ground with the slope pull on, a slope of angle a.
struct CartCase {
  const char* what;
  uint16_t angle;
  float gs, factor;
  float want;
};

TEST_F(PlyIntegrateTest, CartSlopePull) {
  const float s3 = qxSinAngle(0x3000);
  const CartCase cases[] = {
      {"inside the threshold band: none", 0x1000, 5.0f, 0.1f, 5.0f},
      {"downhill, fast: doubled", 0x3000, 5.0f, 0.1f, 5.0f + s3 * 0.2f},
      {"downhill, slow", 0x3000, 2.0f, 0.1f, 2.0f + s3 * 0.1f},
      {"at least 0.0625", 0x3000, 2.0f, 0.01f, 2.0f + 0.0625f},
      {"uphill, fast: doubled twice, stopped at 10", 0xd000, 10.1f, 0.1f, 10.0f},
      {"uphill above the floor of 10", 0xd000, 12.0f, 0.1f, 12.0f - s3 * 0.4f},
      {"at most -0.0625 uphill", 0xd000, 12.0f, 0.001f, 12.0f - 0.0625f},
  };
  for (const CartCase& c : cases) {
    PlyRecord r;
    GM_OBJ_WORK& o = r.p->obj;
    r.p->status = kGmPlyStCart;
    o.moveFlags = kGmMoveGround | kGmMoveGroundSpeed | kGmMoveSlopeAccel | kGmMoveNoGroundXY;
    o.slopeDeadZone = 0x2000;
    o.slopeAccelWith = c.factor;
    o.groundSpeedMax = 15.0f;
    o.angle[2] = c.angle;
    o.groundSpeed = c.gs;
    gmPlyCartMove(r.p);
    EXPECT_FLOAT_EQ(o.groundSpeed, c.want) << c.what;
  }
}

TEST_F(PlyIntegrateTest, CartSlopeIsMeasuredAgainstTheReferenceGravity) {
  PlyRecord r;
  GM_OBJ_WORK& o = r.p->obj;
  o.moveFlags = kGmMoveGround | kGmMoveGroundSpeed | kGmMoveSlopeAccel;
  o.slopeDeadZone = 0x2000;
  o.slopeAccelWith = 0.1f;
  o.groundSpeedMax = 15.0f;
  o.angle[2] = 0x3000;
  o.moveAngle = 0x1000;
  gmPlyCartGravity = 0x2800;  // a = 0x1000 + 0x3000 - 0x2800: inside the band
  o.groundSpeed = 5.0f;
  gmPlyCartMove(r.p);
  EXPECT_EQ(o.groundSpeed, 5.0f);
  // The ground part still follows the plain surface angle, turned by the gravity.
  float gx = qxCosAngle(0x3000) * 5.0f, gy = qxSinAngle(0x3000) * 5.0f;
  gmRotate2D(&gx, &gy, 0x1000);
  EXPECT_FLOAT_EQ(o.moveDisp.x, gx);
  EXPECT_FLOAT_EQ(o.moveDisp.y, gy);
  // Movement flag 0x40000: no pull while standing.
  o.moveFlags |= kGmMoveSlopeWhileMoving;
  o.groundSpeed = 0.0f;
  gmPlyCartGravity = 0;
  gmPlyCartMove(r.p);
  EXPECT_EQ(o.groundSpeed, 0.0f);
}

TEST_F(PlyIntegrateTest, GravityMovePullOnlyOnTheFloor) {
  PlyRecord r;
  GM_OBJ_WORK& o = r.p->obj;
  o.moveFlags = kGmMoveGround | kGmMoveGroundSpeed | kGmMoveSlopeAccel;
  o.slopeDeadZone = 0x1000;
  o.slopeAccelWith = 0.2f;
  o.groundSpeedMax = 15.0f;
  o.angle[2] = 0x2000;
  o.groundSpeed = 3.0f;
  gmPlyGravityMove(r.p);
  EXPECT_FLOAT_EQ(o.groundSpeed, 3.0f + qxSinAngle(0x2000) * 0.1f);  // half the factor at ordinary speeds
  o.angle[2] = 0x0800;  // inside the band: stopped
  gmPlyGravityMove(r.p);
  EXPECT_EQ(o.groundSpeed, 0.0f);
  o.angle[2] = 0x2000;
  o.groundSpeed = 3.0f;
  o.moveFlags &= ~kGmMoveGround;  // off the floor: stopped
  gmPlyGravityMove(r.p);
  EXPECT_EQ(o.groundSpeed, 0.0f);
}

TEST_F(PlyIntegrateTest, ExtraDisplacementIsTurnedByTheGravity) {
  PlyRecord r;
  GM_OBJ_WORK& o = r.p->obj;
  o.moveAngle = 0x4000;
  o.rideDisp = GM_VEC3{2.0f, 0.0f, 1.0f};
  o.freezeTimer = 1.0f;  // the displacement is the extra one alone
  gmPlyGravityMove(r.p);
  EXPECT_NEAR(o.moveDisp.x, 0.0f, 1e-6f);
  EXPECT_NEAR(o.moveDisp.y, 2.0f, 1e-6f);
  EXPECT_EQ(o.moveDisp.z, 1.0f);
  EXPECT_EQ(o.rideDisp.x, 0.0f);  // cleared after the move
  // The object layer's own move leaves it unturned.
  o.rideDisp = GM_VEC3{2.0f, 0.0f, 1.0f};
  gmObjMove(&o);
  EXPECT_EQ(o.moveDisp.x, 2.0f);
}

}  // namespace
