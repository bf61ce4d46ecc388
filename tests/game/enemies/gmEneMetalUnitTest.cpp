// The MetalUnit: the hold with and without its carrier (and after the
// carrier has ended), the pop, the rise toward the lead player, when it
// becomes hittable, and the fall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/gmEneMetalUnit.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Fixture for a unit spawned straight from an event record, with no stage data behind it. The
// tests step it frame by frame and read its state by name, so each one follows the order
// MetalUnitHold, MetalUnitPop, MetalUnitRise, MetalUnitFly, MetalUnitFall.
class EneMetalUnitTest : public EneRunTest {
 protected:
  void SetUp() override {
    EneRunTest::SetUp();
    gmCameraMgr.zoom = 1.0f;
  }
  // The hold time travels as param 2, the last argument of evtRec.
  GM_OBJ_WORK* spawnUnit(uint8_t hold, float x = 1000, float y = 500) {
    return gmEvtSpawnObj(kGmEneMetalUnitType, x, y, 0, evtRec(0, 0, 0, 0, hold).param, 0);
  }
  static GM_ENE_METAL_UNIT* mu(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_METAL_UNIT*>(o); }
  // Runs frames until the unit leaves the state; the frames it took.
  int framesIn(GM_OBJ_WORK* o, const char* state, int limit = 400) {
    // The state is read before each frame, so a unit already elsewhere gives 0. A unit that never
    // leaves gives the limit, which is why callers assert the next state afterwards.
    int n = 0;
    while (std::string(gmEneStateName(o)) == state && n < limit) {
      frame();
      ++n;
    }
    return n;
  }
};

TEST_F(EneMetalUnitTest, WithoutACarrierItWaitsItsHoldTimeInPlace) {
  for (uint8_t hold : {uint8_t(0), uint8_t(1), uint8_t(20)}) {
    SCOPED_TRACE(int(hold));
    GM_OBJ_WORK* o = spawnUnit(hold);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(mu(o)->followMatrix, nullptr);
    EXPECT_TRUE(o->flags & kGmObjDefeated);
    EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x8000);
    // One frame more than the param: 0 leaves after 1 frame, 20 after 21.
    EXPECT_EQ(framesIn(o, "MetalUnitHold"), hold + 1);
    EXPECT_STREQ(gmEneStateName(o), "MetalUnitPop");
    EXPECT_EQ(o->pos.x, 1000.0f);
    EXPECT_EQ(o->pos.y, 500.0f);
    EXPECT_EQ(o->speed.z, 4.0f);
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneMetalUnitTest, FollowsItsCarrierAndHoldsWhereItIsOnceTheCarrierHasEnded) {
  GM_OBJ_WORK* carrier = gmObjCreate(0x1400, 4, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(carrier, nullptr);
  auto* m = static_cast<KY_MATRIX*>(std::malloc(sizeof(KY_MATRIX)));
  qxMatrixRotationZ(m, 0x4000);
  // Elements 12 to 14 are the translation. The matrix has y pointing up and the object has y
  // pointing down, so -200 here becomes pos.y 200.
  m->m[12] = 300.0f;
  m->m[13] = -200.0f;
  m->m[14] = 7.0f;
  GM_OBJ_WORK* o = spawnUnit(30);
  ASSERT_NE(o, nullptr);
  gmEneMetalUnitSetFollow(o, carrier, m);
  EXPECT_EQ(o->pos.x, 300.0f);
  EXPECT_EQ(o->pos.y, 200.0f);
  EXPECT_EQ(o->pos.z, 7.0f);
  // The rotation part, turned about y by 0xC000 first.
  KY_MATRIX want, ry;
  qxMatrixRotationZ(&want, 0x4000);
  qxMatrixRotateY(&ry, &want, 0xC000);
  // Stops before element 12 because only the rotation is compared; the carrier's translation goes
  // to pos.
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(mu(o)->extraRot.m[i], ry.m[i], 1e-5f) << i;
  // Written after the follow call: the unit reads the matrix through its pointer every frame, so
  // it moves with no second call.
  m->m[12] = 320.0f;
  frame();
  EXPECT_EQ(o->pos.x, 320.0f);
  // The carrier ends and its matrix goes with it.
  carrier->flags |= kGmObjKill;
  frame();
  frame();
  // Freed only after two frames with the kill flag set, so the unit has let go of the pointer. The
  // next frame must then run without the matrix, and the hold of 30 is long enough to keep the
  // state unchanged.
  std::free(m);
  frame();
  EXPECT_EQ(mu(o)->followMatrix, nullptr);
  EXPECT_EQ(o->pos.x, 320.0f);
  EXPECT_STREQ(gmEneStateName(o), "MetalUnitHold");
}

TEST_F(EneMetalUnitTest, PopRiseAndFlyThenHittableOnTheWayDown) {
  kindClips(kGmEneMetalUnitMotionSlot, {16, 20, 40, 10});
  apply({0, 0, 5000, 500});  // far to the right
  GM_OBJ_WORK* o = spawnUnit(0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  frame();
  ASSERT_STREQ(gmEneStateName(o), "MetalUnitPop");
  for (int i = 0; i < 8; ++i) frame();
  // From 1 to 0: the z speed dies out over motion 0.
  EXPECT_FLOAT_EQ(o->accel.z, -4.0f / 16.0f);
  framesIn(o, "MetalUnitPop");
  ASSERT_STREQ(gmEneStateName(o), "MetalUnitRise");
  EXPECT_EQ(o->angle[0], 0);  // the node never posed: a level unit
  float top = 0.0f;
  const float y0 = o->pos.y;
  // Pitch steps of at most 128, yaw steps of at most 256 while rising.
  auto step = [](uint16_t a, uint16_t b) { return std::abs(int32_t(int16_t(uint16_t(b - a)))); };
  // Counts the frames that turn by the full 128. Without it the upper bounds below would also pass
  // for a unit that never pitches.
  int pitched = 0;
  while (std::string(gmEneStateName(o)) == "MetalUnitRise") {
    EXPECT_TRUE(o->flags & kGmObjDefeated);
    EXPECT_LE(o->speed.x, 9.0f);
    top = std::max(top, o->speed.x);
    const uint16_t pitch = o->angle[0], yaw = o->angle[1];
    frame();
    EXPECT_LE(step(pitch, o->angle[0]), 128);
    EXPECT_LE(step(yaw, o->angle[1]), 256);
    if (step(pitch, o->angle[0]) == 128) ++pitched;
  }
  EXPECT_GT(pitched, 0);
  EXPECT_FLOAT_EQ(top, 7.5f);  // 60 frames of 0.125
  EXPECT_LT(o->pos.y, y0);     // it has risen
  ASSERT_STREQ(gmEneStateName(o), "MetalUnitFly");
  const float vx = o->speed.x;
  frame();
  // The factor is 31/32, so 7.5 would become 7.265625.
  EXPECT_FLOAT_EQ(o->speed.x, vx * 0.96875f);
  bool wasHittableWhileRising = false;
  while (std::string(gmEneStateName(o)) == "MetalUnitFly") {
    // Up is negative y, so this latches a unit that can be hit while still climbing with armed at
    // 0.
    if (!(o->flags & kGmObjDefeated) && o->speed.y < 0.0f && mu(o)->armed == 0) wasHittableWhileRising = true;
    const uint16_t pitch = o->angle[0];
    frame();
    if (o->speed.y < 0.0f) {
      EXPECT_LE(step(pitch, o->angle[0]), 512);
    }
    // The state is read again because the frame just run may already have moved the unit on to its
    // fall.
    if (o->speed.y >= 0.0f && std::string(gmEneStateName(o)) == "MetalUnitFly") {
      EXPECT_FALSE(o->flags & kGmObjDefeated);
      EXPECT_FALSE(gmStageObj(o)->stageFlags & 0x8000);
    }
    if (o->dispFlags & kGmDispEnded) break;
  }
  EXPECT_FALSE(wasHittableWhileRising);
  // Set by hand so that the flight ends whichever way the loop was left.
  o->dispFlags |= kGmDispEnded;
  framesIn(o, "MetalUnitFly");
  ASSERT_STREQ(gmEneStateName(o), "MetalUnitFall");
  EXPECT_EQ(o->fallSpeedMax, 8.0f);
  EXPECT_TRUE(o->moveFlags & kGmMoveGravity);
  const uint16_t yaw = o->angle[1];
  frame();
  // The cast keeps the difference within 16 bits, so a yaw that wraps past 0xFFFF still gives
  // 2048.
  EXPECT_EQ(uint16_t(o->angle[1] - yaw), 2048);
}

TEST_F(EneMetalUnitTest, ClipsOfNoLengthCountAsOneFrame) {
  kindClips(kGmEneMetalUnitMotionSlot, {0, 0, 0, 0});
  GM_OBJ_WORK* o = spawnUnit(0);
  ASSERT_NE(o, nullptr);
  for (int i = 0; i < 9; ++i) frame();
  EXPECT_TRUE(std::isfinite(o->accel.z));
  // The pop divides its z speed of 4 by the clip length: a length of 0 taken as 1 gives -4, where
  // a plain division would give an infinity.
  EXPECT_FLOAT_EQ(o->accel.z, -4.0f);
  o->dispFlags |= kGmDispEnded;
  framesIn(o, "MetalUnitPop", 40);
  framesIn(o, "MetalUnitRise", 80);
  ASSERT_STREQ(gmEneStateName(o), "MetalUnitFly");
  EXPECT_EQ(mu(o)->flyLength, 1.0f);
  EXPECT_TRUE(std::isfinite(o->speed.z));
  frame();
  EXPECT_TRUE(std::isfinite(o->speed.y));
}

}  // namespace
}  // namespace enetest
