// The lorry in the gimmick test world: boarding through the space above it,
// the ride (following, wheels, body motions, the rolling sound), the rider
// leaving, the drop, and the crash on the track ends.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/machinery/gmGmkLorry.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkLorryTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // The cart parked at x 1000 with the lead far away.
  GM_GMK_LORRY* park() {
    begin();
    put(0, 600.0f);
    put(1, 560.0f);
    GmkRec r;
    r.type = kGmGmkLorryType;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    return o ? gmGmkWork<GM_GMK_LORRY>(o) : nullptr;
  }
  // The lead boarded (by hand, as the box would) and seated: the cart rides.
  GM_GMK_LORRY* ride() {
    GM_GMK_LORRY* w = park();
    if (!w) return nullptr;
    GM_PLY_WORK* p = ply[0];
    GM_HIT_BOX* own = &w->so.box[2];
    gmGmkLorryBoardHit(own, &p->box[0]);
    p->status |= kGmPlyStCart;
    p->motion = 143;
    gmGmkLorryBoardMain(w);
    gmGmkLorryBoardMain(w);
    EXPECT_EQ(w->state, gmGmkLorryRideMain);
    return w;
  }
};

TEST_F(GmkLorryTest, BoardsOnlyThroughTheSpaceAbove) {
  GM_GMK_LORRY* w = park();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(w->so.solid.owner, o);  // a parked cart is ground
  // Beside the cart: nothing.
  put(0, o->pos.x + 40.0f, o->pos.y - 60.0f);
  steps(3);
  EXPECT_TRUE(lines("ply cartBoard").empty());
  EXPECT_EQ(w->state, nullptr);
  // Over it, within the 128 above: boarding.
  put(0, o->pos.x, o->pos.y - 100.0f);
  for (int i = 0; i < 4 && !w->state; ++i) step();
  EXPECT_EQ(lines("ply cartBoard").size(), 1u);
  EXPECT_EQ(w->state, gmGmkLorryBoardMain);
  EXPECT_EQ(gmObjGet(w->rider), &ply[0]->obj);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u);
  EXPECT_NE(w->cue, nullptr);
  // The body waits for the rider's seated motion, then its own boarding
  // motion; its end starts the rolling sound.
  gmGmkLorryBoardMain(w);
  EXPECT_EQ(w->bodyMotion, 0);
  ply[0]->motion = 143;
  gmGmkLorryBoardMain(w);
  EXPECT_EQ(w->bodyMotion, 4);
  EXPECT_TRUE(cues().empty());
  gmGmkLorryBoardMain(w);
  EXPECT_EQ(w->state, gmGmkLorryRideMain);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Lorry"}));
}

TEST_F(GmkLorryTest, RideFollowsTheRiderAndSpinsTheWheels) {
  GM_GMK_LORRY* w = ride();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p = ply[0];
  p->obj.pos = GM_VEC3{1234.0f, 700.0f, p->obj.pos.z};
  p->obj.angle[2] = 0x1000;
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 2.5f;
  p->motion = 137;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(o->pos.x, 1234.0f);
  EXPECT_EQ(o->pos.y, 700.0f);
  EXPECT_EQ(o->angle[2], 0x1000);
  EXPECT_EQ(w->wheelSpeed, 10240);
  EXPECT_EQ(w->wheelAngle, 2560);
  // In the air the wheels slow by 128 a frame toward 0.
  p->obj.moveFlags &= ~kGmMoveGround;
  p->motion = 20;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->wheelSpeed, 10240 - 128);
  EXPECT_EQ(w->bodyMotion, 1);
  // A negative speed turns the angle back (division toward zero).
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = -0.001f;
  const uint16_t before = w->wheelAngle;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->wheelSpeed, -4);
  EXPECT_EQ(w->wheelAngle, uint16_t(before - 1));
}

TEST_F(GmkLorryTest, BodyMotionFromTheRidersMotion) {
  GM_GMK_LORRY* w = ride();
  ASSERT_NE(w, nullptr);
  GM_PLY_WORK* p = ply[0];
  struct Case {
    int32_t riderMotion;
    uint32_t moveFlags;  // ground 0x1, landed 0x400000
    int32_t before;
    int32_t want;
  };
  const Case cases[] = {
      {0, 0, 1, 3},        {7, 0, 1, 3},          {135, 0, 1, 3},       {142, 0, 0, 3},
      {137, 0, 3, 0},      {138, 0x1, 3, 0},      {20, 0, 3, 1},        {20, 0x1, 1, 2},
      {20, 0x400001, 1, 1}, {12, 0x400001, 1, 3}, {20, 0x400001, 2, 0},  // landing ended, moving
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.riderMotion << " " << c.moveFlags << " " << c.before);
    w->bodyMotion = c.before;
    p->motion = c.riderMotion;
    p->obj.moveFlags = (p->obj.moveFlags & ~0x400001u) | c.moveFlags;
    p->obj.groundSpeed = 1.0f;
    gmGmkLorryRideMain(w);
    EXPECT_EQ(w->bodyMotion, c.want);
    EXPECT_EQ(w->state, gmGmkLorryRideMain);
  }
  // A finished landing with the rider at rest stands.
  w->bodyMotion = 2;
  p->motion = 20;
  p->obj.groundSpeed = 0.0f;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->bodyMotion, 3);
}

TEST_F(GmkLorryTest, LeanTiltsTheBody) {
  GM_GMK_LORRY* w = ride();
  ASSERT_NE(w, nullptr);
  GM_PLY_WORK* p = ply[0];
  p->action |= 0x40000;
  p->obj.word[2].i = -0x1000;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->tilt[0], uint16_t(-0x1000));
  EXPECT_EQ(w->tilt[1], uint16_t(-0x400));
  EXPECT_EQ(w->tilt[2], 0x400);
  p->action &= ~0x40000u;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->tilt[0], 0);
}

TEST(GmkLorrySound, SpeedControlAndVolume) {
  struct Speed {
    float v;
    bool air;
    float want;
  };
  for (const Speed& c : {Speed{0.0f, false, 0.0f}, Speed{0.03f, false, 0.0f}, Speed{-0.03125f, false, 0.0f},
                         Speed{4.515625f, false, 0.5f}, Speed{-9.0f, false, 1.0f}, Speed{20.0f, false, 1.0f},
                         Speed{5.0f, true, 0.0f}}) {
    EXPECT_FLOAT_EQ(gmGmkLorrySpeedControl(c.v, c.air), c.want) << c.v;
  }
  struct Vol {
    float dx, dy, want;
  };
  for (const Vol& c : {Vol{0, 0, 1.0f}, Vol{300, 0, 1.0f}, Vol{0, -300, 1.0f}, Vol{900, 0, 1.0f},
                       Vol{1200, 0, (2250000.0f - 1440000.0f) / 1440000.0f}, Vol{1500, 0, 0.0f},
                       Vol{0, 1500, 0.0f}, Vol{-1400, -1400, 0.0f}, Vol{-1499, 0, (2250000.0f - 1499.0f * 1499.0f) / 1440000.0f}}) {
    EXPECT_FLOAT_EQ(gmGmkLorryVolume(c.dx, c.dy), c.want) << c.dx << " " << c.dy;
  }
}

TEST_F(GmkLorryTest, RiderLeavingLetsTheCartRollOnAndSpeedUp) {
  GM_GMK_LORRY* w = ride();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p = ply[0];
  p->obj.speed = GM_VEC3{3.0f, 0.0f, 0.0f};
  p->obj.groundSpeed = 2.0f;
  p->obj.moveFlags &= ~0x10u;
  p->status &= ~kGmPlyStCart;
  o->moveFlags &= ~kGmMoveGround;
  gmGmkLorryRideMain(w);
  EXPECT_EQ(w->state, gmGmkLorryFreeMain);
  EXPECT_EQ(gmObjGet(w->rider), nullptr);
  EXPECT_EQ(o->flags & kGmObjNoCull, 0u);
  EXPECT_NE(o->flags & kGmObjDefeated, 0u);
  // The larger of x and ground speed becomes the ground speed; the free
  // step ran at once, speeding up the x speed in the air.
  EXPECT_EQ(o->groundSpeed, 3.0f);
  EXPECT_EQ(o->speed.x, 0.03125f);
  EXPECT_EQ(w->bodyMotion, 0);
  EXPECT_TRUE((o->moveFlags & (kGmMoveNoMoveCb | kGmMoveNoMap)) == 0);
  o->moveFlags |= kGmMoveGround;
  o->groundSpeed = 9.99f;
  gmGmkLorryFreeMain(w);
  EXPECT_FLOAT_EQ(o->groundSpeed, 10.0f);
  gmGmkLorryFreeMain(w);
  EXPECT_FLOAT_EQ(o->groundSpeed, 10.0f);
  o->groundSpeed = 1.0f;
  gmGmkLorryFreeMain(w);
  EXPECT_FLOAT_EQ(o->groundSpeed, 1.03125f);
  // Landing from a launch: "Lorry4".
  o->moveFlags |= 0x10u;
  o->speed.x = 4.0f;
  gmGmkLorryFreeMain(w);
  EXPECT_EQ(o->moveFlags & 0x10u, 0u);
  EXPECT_FLOAT_EQ(o->groundSpeed, 4.03125f);
  EXPECT_EQ(cues().back(), "Lorry4");
}

TEST_F(GmkLorryTest, DropTurnsAndScalesTheSpeedsAndSpins) {
  GM_GMK_LORRY* w = ride();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p = ply[0];
  const uint16_t saved = gmWorldAngle;
  gmWorldAngle = 0;
  p->obj.speed = GM_VEC3{4.0f, -2.0f, 0.0f};
  p->extra |= 0x40;
  const uint16_t z = o->angle[2];
  gmGmkLorryRideMain(w);
  gmWorldAngle = saved;
  p->extra &= ~0x40u;
  EXPECT_EQ(w->state, gmGmkLorrySpinMain);
  EXPECT_FLOAT_EQ(o->speed.x, 4.5f);
  EXPECT_FLOAT_EQ(o->speed.y, -2.25f);
  EXPECT_EQ(o->angle[2], uint16_t(z + 1024));
  EXPECT_NE(o->moveFlags & kGmMoveNoMap, 0u);
  EXPECT_EQ(o->moveFlags & kGmMoveGravity, 0u);
}

TEST_F(GmkLorryTest, TrackEndsCrashTheCartAndThrowTheRider) {
  struct Case {
    uint16_t type;
    float riderVy;
    const char* thrown;
  };
  for (const Case& c : {Case{kGmGmkLorryStopType, -3.0f, "8 -8 8"}, Case{kGmGmkLorryDropType, 2.0f, "8 -6 8"},
                        Case{kGmGmkLorryDropType, -10.0f, "8 -15 8"}}) {
    SCOPED_TRACE(c.type);
    GM_GMK_LORRY* w = ride();
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    GM_PLY_WORK* p = ply[0];
    p->obj.speed = GM_VEC3{3.0f, c.riderVy, 0.0f};
    p->obj.groundSpeed = 3.0f;
    GM_EVT_REC& rec = keptRec();
    rec.type = c.type;
    GM_STAGE_OBJ_WORK* trackEnd = gmStageObjCreate(&rec, o->pos.x + 40.0f, o->pos.y, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    ASSERT_NE(trackEnd, nullptr);
    restart();
    gmGmkLorryStopHit(&w->so.box[0], &trackEnd->box[0]);
    EXPECT_EQ(lines("ply cartExit").size(), 1u);
    const auto thrown = lines("ply cartThrow");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_NE(thrown[0].find(c.thrown), std::string::npos) << thrown[0];
    EXPECT_EQ(cues().back(), "Lorry6");
    EXPECT_EQ(w->cue, nullptr);
    EXPECT_EQ(w->state, gmGmkLorryCrashMain);
    EXPECT_EQ(gmObjGet(w->rider), nullptr);
    if (c.type == kGmGmkLorryDropType) {
      EXPECT_NE(o->moveFlags & kGmMoveNoMap, 0u);
      EXPECT_FLOAT_EQ(o->speed.y, c.riderVy < 0 ? c.riderVy / 2 : c.riderVy);
    } else {
      // The wreck slides to a halt at 0.0625 a frame, rocks over 16 frames
      // and is ground 8 frames after the crash.
      EXPECT_EQ(o->moveFlags & kGmMoveNoMap, 0u);
      o->moveFlags &= ~kGmMoveNoMoveCb;
      o->speed.x = 0.0f;
      o->groundSpeed = 0.125f;
      gmGmkLorryCrashMain(w);
      EXPECT_FLOAT_EQ(o->groundSpeed, 0.0625f);
      EXPECT_EQ(w->so.solid.owner, nullptr);
      gmGmkLorryCrashMain(w);
      EXPECT_EQ(w->state, gmGmkLorryTipMain);
      int peak = 0;
      for (int i = 0; i < 16; ++i) {
        gmGmkLorryTipMain(w);
        peak = std::max(peak, int(w->tilt[0]));
        if (i == 5) {
          EXPECT_EQ(w->so.solid.owner, o) << "ground after 8 frames";
        }
      }
      EXPECT_EQ(peak, 6144);
      EXPECT_EQ(w->tilt[0], 0);
      gmGmkLorryTipMain(w);
      EXPECT_EQ(w->state, nullptr);
    }
    // A second hit (no rider) does nothing.
    restart();
    gmGmkLorryStopHit(&w->so.box[0], &trackEnd->box[0]);
    EXPECT_TRUE(lines("ply cartThrow").empty());
    settlePlayers();
    end();
  }
}

}  // namespace
}  // namespace gmktest
