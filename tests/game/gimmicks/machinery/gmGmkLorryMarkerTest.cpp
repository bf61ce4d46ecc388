// The lorry track markers: the two-frame handshake of direction markers,
// the curves and their quadrants, the air markers' lock, the plane filters
// and the signal bits.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkLorryMarker.h"
#include "game/objects/gmObjMath.h"
#include "game/player/moves/gmPlyCartMarks.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkLorryMarkerTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin();
    p = ply[0];
    p->cartHeading = 0;
    p->cartHeadingWide = 0;
    p->cartMarkAccepted = p->cartMarkApplied = p->cartMarkOffered = 0;
    p->cartMarkBits = 0;
    p->action &= ~kGmPlyAcCartAirLock;
    p->obj.flags &= ~kGmObjLayer1;
  }
  GM_STAGE_OBJ_WORK* make(uint16_t type, uint16_t flags = 0, float x = 1000.0f, float y = 500.0f) {
    GmkRec r;
    r.type = type;
    r.flags = flags;
    r.x = x;
    r.y = y;
    r.p[2] = 8;
    r.p[3] = 8;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    return o ? gmStageObj(o) : nullptr;
  }
  // One frame of contact, then the cart step's end of frame.
  void touch(GM_STAGE_OBJ_WORK* m) {
    m->box[2].onDefence(&m->box[2], &p->box[0]);
    gmPlyCartMarkStep(p);
  }
  GM_PLY_WORK* p = nullptr;
};

TEST_F(GmkLorryMarkerTest, DirectionAppliesFromTheSecondFrameAndTurnsTheSpeed) {
  GM_STAGE_OBJ_WORK* m = make(229);
  ASSERT_NE(m, nullptr);
  p->obj.speed = GM_VEC3{4.0f, 0.0f, 0.0f};
  touch(m);
  EXPECT_EQ(p->cartHeading, 0);
  EXPECT_EQ(p->cartMarkAccepted, 229);
  touch(m);
  EXPECT_EQ(p->cartHeading, 0x6D00);
  // The speed turned by (old - new), its length kept.
  float vx = 4.0f, vy = 0.0f;
  gmRotate2D(&vx, &vy, uint16_t(0 - 0x6D00));
  EXPECT_FLOAT_EQ(p->obj.speed.x, vx);
  EXPECT_FLOAT_EQ(p->obj.speed.y, vy);
  // Still applies while the contact lasts.
  p->cartHeading = 0;
  touch(m);
  EXPECT_EQ(p->cartHeading, 0x6D00);
}

TEST_F(GmkLorryMarkerTest, CurvesFollowTheRiderWithinTheirQuadrant) {
  uint16_t a = 0;
  // Type 244 at the point level with the centre, 128 to its left.
  ASSERT_TRUE(gmGmkLorryCurveDirection(244, 1000.0f, 500.0f, 1000.0f, 372.0f, &a));
  EXPECT_EQ(a, 0x4000);
  struct Case {
    uint16_t type;
    float px, py;
    bool taken;
  };
  for (const Case& c : {Case{240, 1000.0f, 500.0f, true}, Case{240, 800.0f, 500.0f, false},
                        Case{243, 1000.0f, 700.0f, false}, Case{247, 1000.0f, 500.0f, true},
                        Case{245, 1200.0f, 500.0f, false}, Case{241, 1000.0f, 500.0f, true}, Case{241, 1000.0f, 300.0f, false}}) {
    EXPECT_EQ(gmGmkLorryCurveDirection(c.type, 1000.0f, 500.0f, c.px, c.py, &a), c.taken) << c.type;
  }
  // 240 to 243 add the half turn: a rider on the marker of 240 is at
  // dx = -128, dy = 128 from the centre.
  ASSERT_TRUE(gmGmkLorryCurveDirection(240, 1000.0f, 500.0f, 1000.0f, 500.0f, &a));
  EXPECT_EQ(a, uint16_t(0x4000 + 0x8000 - int32_t(qxAtan2(-128.0f, -128.0f) * 10430.378f)));
}

TEST_F(GmkLorryMarkerTest, AirMarkerLocksDirectionMarkersUntilAnUnlockingOne) {
  GM_STAGE_OBJ_WORK* air = make(270);
  GM_STAGE_OBJ_WORK* plain = make(226);
  GM_STAGE_OBJ_WORK* unlock = make(227, kGmGmkLorryMarkUnlock);
  ASSERT_TRUE(air && plain && unlock);
  // On the ground the air marker does nothing.
  p->obj.moveFlags |= kGmMoveGround;
  touch(air);
  EXPECT_EQ(p->cartHeading, 0);
  p->obj.moveFlags &= ~kGmMoveGround;
  p->cartHeadingWide = 0xF000;  // unwrapped: the nearer turn of 0x4000
  touch(air);
  EXPECT_EQ(p->cartHeading, 0x4000);
  EXPECT_EQ(p->cartHeadingWide, 0x4000 + 0x10000);
  EXPECT_NE(p->action & kGmPlyAcCartAirLock, 0u);
  touch(plain);
  touch(plain);
  EXPECT_EQ(p->cartHeading, 0x4000);
  touch(unlock);
  touch(unlock);
  EXPECT_EQ(p->cartHeading, 0xC000);
  EXPECT_EQ(p->action & kGmPlyAcCartAirLock, 0u);
}

TEST_F(GmkLorryMarkerTest, PlaneFilters) {
  GM_STAGE_OBJ_WORK* skip0 = make(225, kGmGmkLorryMarkSkipPlane0);
  GM_STAGE_OBJ_WORK* skip1 = make(226, kGmGmkLorryMarkSkipPlane1);
  ASSERT_TRUE(skip0 && skip1);
  touch(skip0);
  touch(skip0);
  EXPECT_EQ(p->cartHeading, 0);
  touch(skip1);
  touch(skip1);
  EXPECT_EQ(p->cartHeading, 0x8000);
  p->obj.flags |= kGmObjLayer1;
  touch(skip0);
  touch(skip0);
  EXPECT_EQ(p->cartHeading, 0x4000);
}

TEST_F(GmkLorryMarkerTest, SignalBitLastsOneFrameAndLatches) {
  GM_STAGE_OBJ_WORK* m = make(267);
  ASSERT_NE(m, nullptr);
  m->box[2].onDefence(&m->box[2], &p->box[0]);
  EXPECT_EQ(p->cartMarkBits, 0x4u);
  gmPlyCartMarkStep(p);
  EXPECT_EQ(p->cartMarkBits, 0x40u);
  gmPlyCartMarkStep(p);
  EXPECT_EQ(p->cartMarkBits, 0x40u);
}

TEST_F(GmkLorryMarkerTest, BoxesFromTheRecordOrTheCurve) {
  GM_STAGE_OBJ_WORK* m = make(224);
  GM_STAGE_OBJ_WORK* c = make(246);
  ASSERT_TRUE(m && c);
  EXPECT_EQ(m->box[2].xMin, 0);
  EXPECT_EQ(m->box[2].xMax, 16);
  EXPECT_EQ(m->box[2].yMax, 16);
  EXPECT_EQ(c->box[2].xMin, -128);
  EXPECT_EQ(c->box[2].xMax, 0);
  EXPECT_EQ(c->box[2].yMin, 0);
  EXPECT_EQ(c->box[2].yMax, 128);
  EXPECT_EQ(m->box[2].hitGroups, 0x1);
}

}  // namespace
}  // namespace gmktest
