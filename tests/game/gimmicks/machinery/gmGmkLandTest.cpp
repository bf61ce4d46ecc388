// Moving platforms in the gimmick test world: the back-and-forth start
// phase and its frame-locked phase, standing still, waiting for a rider,
// falling, one-way solids, the rectangle lap, routes, stretching, the
// pieces of the LAND set and the set's build and release.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/machinery/gmGmkLand.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kLandX = 1000.0f;
constexpr float kLandY = 1100.0f;

class GmkLandTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
    modelSet(gmGmkLandModelSlot(1), 7);
  }
  GM_GMK_LAND* land(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_LAND>(o); }
  GM_OBJ_WORK* place(uint16_t type, uint16_t flags, int8_t p6, int8_t p7, uint8_t p8, uint8_t p9, float x = kLandX,
                     float y = kLandY) {
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.p[0] = uint8_t(p6);
    r.p[1] = uint8_t(p7);
    r.p[2] = p8;
    r.p[3] = p9;
    return spawn(r);
  }
  // A player stands on the platform for the object layer: its ride link
  // names the platform and the solid names it as rider.
  void stand(GM_OBJ_WORK* o, int slot = 0) {
    ply[slot]->obj.rideOn = o->handle;
    gmStageObj(o)->solid.rider = ply[slot]->obj.handle;
  }
  static float swingX(const GM_GMK_LAND* w, uint32_t phase) {
    return w->centre[0] + float(w->travel[0] >> 1) * qxSinAngle(QX_ANGLE(phase * 64u));
  }
};

TEST_F(GmkLandTest, SwingStartsAtItsPlaceAndMovesInStepWithTheFrameCounter) {
  GM_OBJ_WORK* a = place(81, 0, 0, 0, 64, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(land(a)->startPhase, 0x2fcu);
  EXPECT_EQ(land(a)->pathKind, kGmGmkLandSwing);
  steps(37);
  // A second platform of the same record, placed later, moves in step.
  GM_OBJ_WORK* b = place(81, 0, 0, 0, 64, 0);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 20; ++i) {
    // The platform moves before the frame counter counts this frame.
    const uint32_t phase = (uint32_t(gmStageFrame) * 4u + 0x2fcu) & 0x3ffu;
    const float before = a->pos.x;
    step();
    EXPECT_FLOAT_EQ(a->pos.x, swingX(land(a), phase));
    EXPECT_FLOAT_EQ(b->pos.x, a->pos.x);
    // The move is handed to the ride step as the displacement.
    EXPECT_FLOAT_EQ(a->moveDisp.x, a->pos.x - before);
    EXPECT_TRUE(a->moveFlags & kGmMoveNoMap);
  }
  // The phase offset and the speed index move the start and the step.
  GM_OBJ_WORK* c = place(81, 0x10 | 0x1, 0, 0, 64, 0);
  EXPECT_EQ(land(c)->startPhase, (0x2fcu - 0x100u) & 0x3fffu);
  EXPECT_EQ(land(c)->speed, 2);
}

TEST_F(GmkLandTest, StandsStillWithoutTravelAndWaitsForItsFirstRider) {
  GM_OBJ_WORK* still = place(82, 0, 10, 4, 0, 0);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(land(still)->startPhase, 0u);
  steps(30);
  EXPECT_FLOAT_EQ(still->pos.x, kLandX);
  EXPECT_FLOAT_EQ(still->pos.y, kLandY);

  GM_OBJ_WORK* wait = place(81, 0x4, 0, 0, 64, 0);
  ASSERT_NE(wait, nullptr);
  steps(2);
  const float rest = wait->pos.x;
  steps(20);
  EXPECT_FLOAT_EQ(wait->pos.x, rest);
  EXPECT_EQ(wait->word[1].u, 0u);
  stand(wait);
  steps(1);  // the touch is seen after this frame's move
  EXPECT_TRUE(wait->word[0].u & kGmGmkLandTouched);
  EXPECT_FLOAT_EQ(wait->drawOffsetPrev.y, 1.0f);  // drawn one lower while ridden
  steps(5);
  // Its own counter from 0, whatever the frame counter says.
  EXPECT_EQ(wait->word[1].u, 5u);
  EXPECT_FLOAT_EQ(wait->pos.x, swingX(land(wait), (4u * 4u + land(wait)->startPhase) & 0x3ff));
}

TEST_F(GmkLandTest, FallsThirtyFramesAfterTheFirstTouch) {
  GM_OBJ_WORK* o = place(81, 0x40, 0, 0, 64, 0);
  ASSERT_NE(o, nullptr);
  stand(o);
  steps(1);
  for (int f = 1; f < 30; ++f) {
    EXPECT_TRUE(o->moveFlags & kGmMoveNoMoveCb) << f;
    step();
  }
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMoveCb);
  EXPECT_TRUE(o->moveFlags & kGmMoveGravity);
  EXPECT_EQ(o->main2, nullptr);
  ply[0]->obj.rideOn = {};
  float last = o->pos.y;
  for (int f = 0; f < 40; ++f) {
    step();
    EXPECT_LE(o->pos.y - last, kGmGmkLandFallCap + 1e-4f);
    last = o->pos.y;
  }
  EXPECT_GT(o->pos.y, kLandY + 100.0f);

  // A block (variant 2) stops on the floor, with its map box its own edges.
  GM_OBJ_WORK* block = place(83, 0x40, 0, 0, 0, 0, kLandX + 300.0f, kGmkFloorY - 200.0f);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mapBox[0], -32);
  EXPECT_EQ(block->mapBox[1], -31);
  EXPECT_EQ(block->mapBox[2], 32);
  EXPECT_EQ(block->mapBox[3], 33);
  stand(block);
  steps(30);
  ply[0]->obj.rideOn = {};
  steps(80);
  EXPECT_TRUE(block->moveFlags & kGmMoveNoMap);
  EXPECT_EQ(block->main2, nullptr);
  EXPECT_LT(block->pos.y, kGmkFloorY);
  EXPECT_GT(block->pos.y, kGmkFloorY - 200.0f + 100.0f);
}

TEST_F(GmkLandTest, SolidsAreOneWayUnlessBlockOrAllSides) {
  struct Case {
    uint16_t type, flags;
    uint16_t attribute, width, height;
    int16_t top;
  };
  const Case cases[] = {
      {81, 0, 1, 56, 8, -20},      // zone stages: one-way, 8 high, one lower
      {82, 0, 1, 88, 8, -20},
      {81, 0x80, 0, 56, 24, -21},  // solid on all sides
      {83, 0, 0, 64, 64, -31},     // a block is always solid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 1000 + c.flags);
    GM_OBJ_WORK* o = place(c.type, c.flags, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    const GM_SOLID& s = gmStageObj(o)->solid;
    EXPECT_EQ(s.attribute, c.attribute);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.boxTop, c.top);
    EXPECT_EQ(s.boxLeft, c.type == 83 ? -32 : -(c.width / 2));
    EXPECT_NE(s.heights, nullptr);
    kill(o->handle);
  }
}

TEST_F(GmkLandTest, RectangleLapRunsClockwiseAndMirrored) {
  // Corner offset 0: the lap starts at its top-left corner.
  GM_OBJ_WORK* o = place(98, 0, 0, 0, 32, 16);  // 64 wide, 32 high
  GM_OBJ_WORK* m = place(98, 0x8, 0, 0, 32, 16);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(land(o)->startPhase, 0u);
  bool sawRight = false, sawBottom = false;
  for (int32_t frame = 0; frame < 1024; frame += 37) {
    gmStageFrame = frame;
    const uint32_t phase = (uint32_t(frame) * 4u) & 0xfffu;
    step();
    const int32_t d = int32_t(phase * 192u / 4096u);
    const float dx = o->pos.x - kLandX, dy = o->pos.y - kLandY;
    if (d <= 64) {
      EXPECT_FLOAT_EQ(dx, float(d));
      EXPECT_FLOAT_EQ(dy, 0.0f);
    } else if (d <= 96) {
      sawRight = true;
      EXPECT_FLOAT_EQ(dx, 64.0f);
      EXPECT_FLOAT_EQ(dy, float(d - 64));
    } else if (d <= 160) {
      sawBottom = true;
      EXPECT_FLOAT_EQ(dx, float(160 - d));
      EXPECT_FLOAT_EQ(dy, 32.0f);
    }
    // Mirrored: the same lap run from the other side.
    EXPECT_FLOAT_EQ(m->pos.y, o->pos.y);
    EXPECT_FLOAT_EQ(m->pos.x - kLandX, 64.0f - dx);
  }
  EXPECT_TRUE(sawRight && sawBottom);
  // A placement on the left edge starts where the path passes it.
  GM_OBJ_WORK* left = place(537, 0, 0, -8, 32, 16);  // offset (0, -16): 16 up the left side
  EXPECT_EQ(land(left)->startPhase, uint32_t((192 - 16) * 4096 / 192));
}

TEST_F(GmkLandTest, RoutesFollowTheirPoints) {
  // Route 2: three points along x; a fourth record out of range is ignored.
  const float xs[3] = {kLandX, kLandX + 40.0f, kLandX + 80.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(place(kGmGmkLandRoutePointType, 0, 2, int8_t(i), 0, 0, xs[i], kLandY), nullptr);
    EXPECT_EQ(lastRec().x, 255);  // the record stays taken
  }
  EXPECT_EQ(place(kGmGmkLandRoutePointType, 0, 8, 0, 0, 0), nullptr);
  ASSERT_NE(gmGmkLandRouteHolder(), nullptr);
  EXPECT_EQ(gmGmkLandRouteHolder()->route[2].count, 3u);
  EXPECT_EQ(gmGmkLandRoutePoint(2, 3), nullptr);
  EXPECT_EQ(gmGmkLandRouteCreate(nullptr, 0, 0, 0), nullptr);  // one holder only

  // Back and forth along the points at speed 8 (4 a frame).
  GM_OBJ_WORK* o = place(540, 0, 2, 8, 0, 0, kLandX, kLandY);
  ASSERT_NE(o, nullptr);
  steps(21);  // the first frame arrives at point 0, where it stands
  EXPECT_FLOAT_EQ(o->pos.x, kLandX + 80.0f);
  steps(10);
  EXPECT_FLOAT_EQ(o->pos.x, kLandX + 40.0f);
  EXPECT_TRUE(o->word[0].u & kGmGmkLandBackward);
  // Flag 0x1 stops at the end.
  GM_OBJ_WORK* stop = place(540, 0x1, 2, 8, 0, 0, kLandX, kLandY);
  steps(40);
  EXPECT_FLOAT_EQ(stop->pos.x, kLandX + 80.0f);
  EXPECT_EQ(land(stop)->arrived, 1u);
  // A route of one point leaves its platform still.
  place(kGmGmkLandRoutePointType, 0, 5, 0, 0, 0, kLandX + 50.0f, kLandY);
  GM_OBJ_WORK* lone = place(540, 0, 5, 8, 0, 0, kLandX, kLandY);
  steps(10);
  EXPECT_FLOAT_EQ(lone->pos.x, kLandX);
}

TEST_F(GmkLandTest, RouteRisingFastIsSolidFromBelowForThatFrame) {
  place(kGmGmkLandRoutePointType, 0, 1, 0, 0, 0, kLandX, kLandY);
  place(kGmGmkLandRoutePointType, 0, 1, 1, 0, 0, kLandX, kLandY - 200.0f);
  GM_OBJ_WORK* fast = place(540, 0, 1, 8, 0, 0, kLandX, kLandY);  // 4 a frame upward
  GM_OBJ_WORK* slow = place(540, 0, 1, 6, 0, 0, kLandX, kLandY);  // 3 a frame
  steps(5);
  EXPECT_EQ(gmStageObj(fast)->solid.attribute, 0);
  EXPECT_EQ(gmStageObj(slow)->solid.attribute, 1);
  steps(60);  // at the top and down again: one-way once more
  EXPECT_EQ(gmStageObj(fast)->solid.attribute, 1);
}

TEST_F(GmkLandTest, StretchingWidthFollowsItsScale) {
  GM_OBJ_WORK* o = place(538, 0, 0, 3, 0, 5);  // factor 3, speed 5, no travel
  ASSERT_NE(o, nullptr);
  const GM_GMK_LAND* w = land(o);
  EXPECT_EQ(w->variant, 3u);
  const float base = w->baseWidth;
  EXPECT_EQ(base, 64.0f);  // zone 1
  for (int i = 0; i < 30; ++i) {
    step();
    const GM_SOLID& s = gmStageObj(o)->solid;
    EXPECT_EQ(s.width, uint16_t(int32_t(base * o->scale.x + 16.0f)));
    EXPECT_EQ(s.boxLeft, -(s.width >> 1));
    EXPECT_EQ(w->endSolid.boxLeft, (s.width >> 1) - 8);
    EXPECT_GE(o->scale.x, 1.0f);
    EXPECT_LE(o->scale.x, 3.0f);
  }
  // Layout flag 0x8: scale 1 and the created width until touched.
  GM_OBJ_WORK* waits = place(539, 0x8, 3, 0, 5, 0);
  steps(10);
  EXPECT_FLOAT_EQ(waits->scale.x, 1.0f);
  EXPECT_EQ(land(waits)->stretchPhase, 0x300);
}

TEST_F(GmkLandTest, PiecesSpinAndTurn) {
  GM_OBJ_WORK* spin = place(kGmGmkLandSpinType, 0, 25, 0, 0, 0);  // (25 x 256) / 10 = 640
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(gmStageObj(spin)->solid.owner, nullptr);
  const uint16_t a0 = spin->angle[2];
  steps(3);
  EXPECT_EQ(uint16_t(spin->angle[2] - a0), 3 * 640);
  GM_OBJ_WORK* back = place(kGmGmkLandSpinType, 0, -7, 0, 0, 0);  // -179, toward zero
  EXPECT_EQ(back->word[0].i, -179);
  GM_OBJ_WORK* deco = place(kGmGmkLandDecoTurnedType, 0x1, 0, 0, 0, 0);
  ASSERT_NE(deco, nullptr);
  EXPECT_EQ(deco->angle[2], 0x4000);
  EXPECT_FLOAT_EQ(deco->pos.z, gmDepthEntry(2) - 16.0f);
}

TEST_F(GmkLandTest, BuildKeepsTheZonesSetAndReleaseQueuesIt) {
  const int32_t slot = gmGmkLandModelSlot(1);
  gmModelSetReleaseSlot(slot);
  EXPECT_EQ(gmModelSetKept(slot), nullptr);
  gmGmkLandBuild();  // the set's archives are still in their slots
  EXPECT_NE(gmModelSetKept(slot), nullptr);
  for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) step();
  gmGmkLandRelease();
  EXPECT_EQ(gmModelSetKept(slot), nullptr);
  gmGmkLandRelease();  // nothing more to release
}

}  // namespace
}  // namespace gmktest
