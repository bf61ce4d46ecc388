// The belt conveyor in the gimmick test world: the belt speed of the record,
// the lead carried at it, a jump off against the belt that keeps its speed,
// the solid's extent and the rollers' steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/gimmicks/machinery/gmGmkConveyor.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kBeltX = 1000.0f;

GmkRec beltRec(uint16_t flags, int8_t dir, uint8_t half) {
  GmkRec r;
  r.type = kGmGmkConveyorType;
  r.x = kBeltX;
  r.y = kGmkStandY - 100.0f;
  r.flags = flags | 0x800;  // never culled: the players stand elsewhere
  r.p[0] = uint8_t(dir);
  r.p[2] = half;
  return r;
}

class GmkConveyorTest : public GmkWorld {};

TEST_F(GmkConveyorTest, RecordGivesSpeedDirectionAndSolid) {
  struct Case {
    uint16_t flags;
    int8_t dir;
    float speed;
    int16_t left;
    uint16_t width;
  };
  const Case cases[] = {
      {0, 0, 2.0f, 0, 128},
      {14, 0, 9.0f, 0, 128},
      {15 | 0x10, 0, 1.5f, -16, 144},
      {1 | 0x20, -1, -2.5f, -128, 144},
      {0x10 | 0x20, -5, -2.0f, -144, 160},
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_FLOAT_EQ(gmGmkConveyorSpeed(c.flags), std::fabs(c.speed));
    GM_OBJ_WORK* o = spawn(beltRec(c.flags, c.dir, 64));
    ASSERT_NE(o, nullptr);
    const GM_GMK_CONVEYOR* w = gmGmkWork<GM_GMK_CONVEYOR>(o);
    EXPECT_FLOAT_EQ(w->speed, c.speed);
    EXPECT_EQ(w->length, 128);
    EXPECT_EQ(gmStageObj(o)->solid.boxLeft, c.left);
    EXPECT_EQ(gmStageObj(o)->solid.width, c.width);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkConveyorTest, CarriesTheLeadAndAJumpOffKeepsTheBeltSpeed) {
  begin(31);
  GM_OBJ_WORK* o = spawn(beltRec(4, 0, 64));  // 4.0 to the right
  ASSERT_NE(o, nullptr);
  GM_GMK_CONVEYOR* w = gmGmkWork<GM_GMK_CONVEYOR>(o);
  GM_OBJ_WORK& po = ply[0]->obj;
  // The belt's step, with the lead's ride link as the ride step leaves it.
  po.rideOn = gmObjHandle(o);
  gmGmkConveyorMain(o);
  EXPECT_FLOAT_EQ(po.rideDisp.x, 4.0f);
  EXPECT_EQ(w->rider, 1);
  po.rideDisp.x = 0.0f;
  // Jumping off while running left, right of the belt's start.
  po.rideOn = {};
  po.pos.x = kBeltX + 50.0f;
  po.moveFlags &= ~kGmMoveGround;
  ply[0]->state = 1;
  po.groundSpeed = -3.0f;
  gmGmkConveyorMain(o);
  EXPECT_FLOAT_EQ(po.groundSpeed, 4.0f);
  EXPECT_EQ(w->rider, 0);
  // Only the frame after riding.
  po.groundSpeed = -3.0f;
  gmGmkConveyorMain(o);
  EXPECT_FLOAT_EQ(po.groundSpeed, -3.0f);
  // The belt phase stays within -1..1.
  for (int i = 0; i < 40; ++i) gmGmkConveyorMain(o);
  EXPECT_GT(w->phase, -1.0f);
  EXPECT_LT(w->phase, 1.0f);
  ply[0]->state = 0;
  po.groundSpeed = 0.0f;
  settlePlayers();
}

TEST_F(GmkConveyorTest, RollersAreDrawnEveryWholeStep) {
  struct Case {
    int8_t dir;
    uint8_t half;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {0, 64, {kBeltX, kBeltX + 64}},
      {-1, 64, {kBeltX - 64, kBeltX - 128}},
      {0, 80, {kBeltX, kBeltX + 64}},  // 160: the last half step is not drawn
      {0, 20, {}},
  };
  begin(31);
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = spawn(beltRec(0, c.dir, c.half));
    ASSERT_NE(o, nullptr);
    float xs[8];
    const int32_t n = gmGmkConveyorRollerSteps(gmGmkWork<GM_GMK_CONVEYOR>(o), xs, 8);
    EXPECT_EQ(std::vector<float>(xs, xs + n), c.xs) << int(c.dir) << " " << int(c.half);
    kill(gmObjHandle(o));
  }
}

}  // namespace
}  // namespace gmktest
