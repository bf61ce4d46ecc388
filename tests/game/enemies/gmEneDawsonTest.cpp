// The Dawson: the stand-alone one's arming, riders and shot; the
// satellite's orbit, rejoin, throw and release through its entry points.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneDawson.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "graphics/qxMath.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Covers two variants told apart by the spawn flags: 0x2 gives the one that stands alone, 0 the
// satellite tied to a carrier by its parent handle. The first goes from armed (1) through its shot
// (4, 5) and back, or through 2 and 3 while a player rides it. The satellite comes in by a rejoin
// (8) and orbits (6); a throw (7) leads back to the rejoin, and a release (9) cuts it loose.
// satellite() fills the orbit fields and the start timer after the spawn, and this must happen
// before the first frame(), which uses them.
class EneDawsonTest : public EneRunTest {
 protected:
  static GM_ENE_DAWSON* dw(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_DAWSON*>(o); }
  GM_OBJ_WORK* alone() { return gmEvtSpawnObj(kGmEneDawsonType, 1000, 500, 0x2, evtRec(0).param, 0); }
  // A satellite of a stand-in carrier, as the escort spawn sets it up.
  GM_OBJ_WORK* satellite(GM_OBJ_WORK** carrierOut) {
    GM_OBJ_WORK* carrier = gmObjCreate(0x1400, 4, 0, sizeof(GM_OBJ_WORK));
    carrier->pos = GM_VEC3{500, 300, 0};
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneDawsonType, 500, 300, 0, evtRec(0).param, 0);
    o->parent = gmObjHandle(carrier);
    GM_ENE_DAWSON* d = dw(o);
    d->orbitOffset[0] = 40;
    d->orbitOffset[1] = -10;
    d->orbitRadius = 32;
    d->slideStep = 1;
    d->rejoinShift = 200;
    // Ten steps of 256 short of 0x4000, the angle at which the rejoin is timed to end.
    d->orbitAngle = 0x4000 - 256 * 10;
    o->word[2].f = 0;  // start timer
    *carrierOut = carrier;
    return o;
  }
};

TEST_F(EneDawsonTest, StandAloneArmsAfterItsFirstFrameAndRidersHoldIt) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneDawsonMotionSlot));  // clip ends come from the test
  GM_OBJ_WORK* o = alone();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(dw(o)->variant, 0);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  EXPECT_EQ(gmStageObj(o)->solid.width, 68);
  EXPECT_EQ(gmStageObj(o)->solid.boxTop, -21);
  frame();
  EXPECT_EQ(dw(o)->stateNo, 1);
  EXPECT_FALSE(o->flags & kGmObjDefeated);
  const GM_HIT_BOX& s = gmStageObj(o)->box[kGmEneBoxSearch];
  EXPECT_TRUE(s.flags & kGmHitActive);
  EXPECT_EQ(s.xMin, 46);
  EXPECT_EQ(s.xMax, 142);
  // A player stands on it: 2, then 3 while it stays; the search waits.
  ply[0]->obj.rideOn = gmObjHandle(o);
  // Player and Dawson point at each other, so both links are set here and both are cleared below.
  gmStageObj(o)->solid.rider = gmObjHandle(&ply[0]->obj);
  frame();
  EXPECT_EQ(dw(o)->stateNo, 2);
  GM_HIT_BOX* sb = &gmStageObj(o)->box[kGmEneBoxSearch];
  // A sighting while it carries a rider must not start the shot.
  sb->onDefence(sb, &plyBox[0]);
  EXPECT_EQ(dw(o)->stateNo, 2);
  o->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(dw(o)->stateNo, 3);
  frame();
  EXPECT_EQ(dw(o)->stateNo, 3);
  gmStageObj(o)->solid.rider = GM_OBJ_HANDLE{};
  ply[0]->obj.rideOn = GM_OBJ_HANDLE{};
  frame();
  EXPECT_EQ(dw(o)->stateNo, 1);
}

TEST_F(EneDawsonTest, FiresFromArmedThenWaits90) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneDawsonMotionSlot));  // clip ends come from the test
  GM_OBJ_WORK* o = alone();
  ASSERT_NE(o, nullptr);
  frame();
  GM_HIT_BOX* sb = &gmStageObj(o)->box[kGmEneBoxSearch];
  sb->onDefence(sb, &plyBox[0]);
  EXPECT_EQ(dw(o)->stateNo, 4);
  EXPECT_FALSE(sb->flags & kGmHitActive);
  o->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(dw(o)->stateNo, 5);
  o->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(dw(o)->stateNo, 1);
  EXPECT_FLOAT_EQ(dw(o)->timer, 90.0f);
  sb->onDefence(sb, &plyBox[0]);
  EXPECT_EQ(dw(o)->stateNo, 1);  // not before the 90 frames
  for (int i = 0; i < 90; ++i) frame();
  sb->onDefence(sb, &plyBox[0]);
  EXPECT_EQ(dw(o)->stateNo, 4);
}

TEST_F(EneDawsonTest, SatelliteRejoinsEasedAndOrbits) {
  GM_OBJ_WORK* carrier = nullptr;
  GM_OBJ_WORK* o = satellite(&carrier);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(dw(o)->variant, 1);
  EXPECT_FLOAT_EQ(o->scale.x, 0.575f);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  frame();  // the start timer runs out: rejoin from the shifted point
  // A rejoin that would be too short gets 256 more frames. That is one whole turn, 256 * 256 =
  // 65536, so the angle on arrival stays the same.
  ASSERT_EQ(dw(o)->stateNo, 8);
  // (0x4000 - angle) / 256 = 10 (+1 for this frame's step), below 120: + 256.
  EXPECT_FLOAT_EQ(dw(o)->timer, 266.0f);
  // The rejoin begins at the carrier's 500 plus the offset of 40 less the shift of 200, which is
  // 340.
  EXPECT_FLOAT_EQ(o->pos.x, 500 + 40 - 200);
  while (dw(o)->timer > 90.0f) frame();
  frame();
  // e = r + (shift - r) f^3, r = -radius.
  const float f = dw(o)->timer / 90.0f;
  // The easing is cubic. f = 1 gives 540 - 200 = 340, the starting point, and f = 0 gives 540 + 32
  // = 572, the right edge of the orbit, so the two motions join without a jump.
  EXPECT_NEAR(o->pos.x, 540.0f - (-32.0f + 232.0f * f * f * f), 1e-3f);
  EXPECT_FLOAT_EQ(o->pos.y, 290.0f);
  while (dw(o)->stateNo == 8) frame();
  ASSERT_EQ(dw(o)->stateNo, 6);
  frame();
  const uint16_t a = dw(o)->orbitAngle;
  frame();
  EXPECT_EQ(uint16_t(dw(o)->orbitAngle - a), 256);
  // The place comes from the angle before this frame's step, hence a and not the new orbitAngle.
  EXPECT_NEAR(o->pos.x, 540.0f + qxSinAngle(a) * 32.0f, 1e-3f);
  // Twice the angle at an eighth of the radius makes a flat figure of eight, at most 4 units above
  // or below the centre.
  EXPECT_NEAR(o->pos.y, 290.0f + qxSinAngle(2 * int32_t(a)) * 32.0f * 0.125f, 1e-3f);
  EXPECT_TRUE(o->flags & kGmObjDefeated);  // a satellite is never hit
}

TEST_F(EneDawsonTest, ThrowOnlyFromOrbitOrRejoinAlongItsPath) {
  GM_OBJ_WORK* solo = alone();
  // The stand-alone one is neither in orbit nor rejoining, so the throw leaves its state alone.
  gmEneDawsonThrow(solo, 60, 100, 50, 0);
  EXPECT_NE(dw(solo)->stateNo, 7);
  gmEneDawsonThrow(nullptr, 60, 100, 50, 0);  // no Dawson: nothing
  GM_OBJ_WORK* carrier = nullptr;
  GM_OBJ_WORK* o = satellite(&carrier);
  frame();
  ASSERT_EQ(dw(o)->stateNo, 8);
  o->pos.z = 40.0f;
  gmEneDawsonThrow(o, 64, 100, 50, 4);
  ASSERT_EQ(dw(o)->stateNo, 7);
  // The last argument, 4, is a delay taken off the 64: the flight lasts 60 frames and the timer
  // counts up from -4. The accelerations are twice the 100 and 50 passed in, over those 60 frames.
  EXPECT_FLOAT_EQ(dw(o)->flightT, 60.0f);
  EXPECT_FLOAT_EQ(o->accel.x, 200.0f / 60.0f);
  EXPECT_FLOAT_EQ(o->accel.y, 100.0f / 60.0f);
  EXPECT_FLOAT_EQ(dw(o)->timer, -4.0f);
  for (int i = 0; i < 34; ++i) frame();  // timer 30: half way
  EXPECT_FLOAT_EQ(dw(o)->timer, 30.0f);
  // At timer 30 the angle is 30 * 49152 / 60 = 24576, three eighths of a turn, with a sine of
  // about 0.707.
  EXPECT_NEAR(o->pos.z, 40.0f - qxSinAngle(QX_ANGLE(30.0f * 49152.0f / 60.0f)) * (gmDepthStandard() - 40.0f),
              1e-3f);
  while (dw(o)->stateNo == 7) frame();
  EXPECT_EQ(dw(o)->stateNo, 8);
  // A path of no length takes one frame.
  GM_OBJ_WORK* carrier2 = nullptr;
  GM_OBJ_WORK* o2 = satellite(&carrier2);
  frame();
  gmEneDawsonThrow(o2, 4, 10, 10, 4);
  // 4 - 4 would leave a flight of 0 frames to divide by, so the time is held at 1 and the
  // accelerations stay finite.
  EXPECT_FLOAT_EQ(dw(o2)->flightT, 1.0f);
  EXPECT_TRUE(std::isfinite(o2->accel.x));
}

TEST_F(EneDawsonTest, ReleaseDriftsAwayFromItsGimmick) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneDawsonMotionSlot));  // clip ends come from the test
  GM_OBJ_WORK* carrier = nullptr;
  GM_OBJ_WORK* o = satellite(&carrier);
  frame();
  gmEneSetState9(o);
  EXPECT_EQ(gmObjGet(o->parent), nullptr);
  EXPECT_EQ(dw(o)->stateNo, 9);
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMoveCb);
  EXPECT_FLOAT_EQ(o->accel.x, -0.1f);
  const bool left = gmEneFacesLeft(o);
  o->dispFlags |= kGmDispEnded;
  frame();
  // Once the clip ends no state function is left: the facing has flipped, and the acceleration set
  // at the release carries it on to the left.
  EXPECT_EQ(dw(o)->state, nullptr);
  EXPECT_NE(gmEneFacesLeft(o), left);
  const float x = o->pos.x;
  frame();
  EXPECT_LT(o->pos.x, x);
}

TEST_F(EneDawsonTest, PartFollowsItsDawson) {
  GM_OBJ_WORK* o = alone();
  ASSERT_NE(o, nullptr);
  GM_OBJ_WORK* part = nullptr;
  // The spawn returns the Dawson alone, so its part is looked up in the object list by its parent
  // handle.
  for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) {
    if (gmObjGet(i->parent) == o) part = i;
  }
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(gmStageObj(part)->rec->type, kGmEneDawsonPartType);
  EXPECT_TRUE(gmStageObj(part)->box[kGmEneBoxBody].flags & kGmHitActive);
  // Hiding the Dawson has to reach the part within one frame.
  o->dispFlags |= kGmDispHidden;
  frame();
  EXPECT_TRUE(part->dispFlags & kGmDispHidden);
}

}  // namespace
}  // namespace enetest
