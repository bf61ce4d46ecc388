// The reactions' shared steps: the take-over guards, the launch, the holder
// (release, follow modes, a holder that dies under the player), the impulses
// by surface quarter, the keep-near and the rumbles.
#include <gtest/gtest.h>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/manager/play/gmPadVib.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/react/gmPlyReact.h"
#include "graphics/qxMath.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmtest {
namespace {

using PlyReactTest = PlyReactCueTest;

// Compares component by component within 1e-4, because the followed positions come out of sums and
// rotations that may round. The label names the table row that failed.
void expectVec(const GM_VEC3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST_F(PlyReactTest, TakeOverGuards) {
  GM_STAGE_OBJ_WORK* h = testHolderCreate(0.0f, 0.0f);
  // A second holder, so that a record not held by h still has a holder. The row expected to pass
  // therefore shows that being held by another object is no reason to refuse.
  GM_STAGE_OBJ_WORK* other = testHolderCreate(0.0f, 0.0f);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* what;
    bool holdByH;
    uint32_t status;
    int32_t state, asked;
    bool refused;
  };
  // States 31 and 33 refuse although 101 is asked, so they block by themselves and not by
  // matching. Asking with -1 switches the match off: state 101 is refused for 101 but let through
  // for -1.
  const Case cases[] = {
      {"free", false, 0, 0, 101, false},
      {"held by this holder", true, 0, 0, 101, true},
      {"carried by the other player", false, kGmPlyStCarried, 0, 101, true},
      {"state 31", false, 0, 31, 101, true},
      {"state 33", false, 0, 33, 101, true},
      {"already in the state", false, 0, 101, 101, true},
      {"no state test", false, 0, 101, -1, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->holder = c.holdByH ? gmObjHandle(&h->obj) : gmObjHandle(&other->obj);
    r.p->status = c.status;
    r.p->state = c.state;
    EXPECT_EQ(gmPlyReactRefused(r.p, &h->obj, c.asked), c.refused) << c.what;
  }
}

TEST_F(PlyReactTest, LaunchSpeedsFacingAndMotion) {
  struct Case {
    const char* what;
    float gs, vx, vy;
    uint16_t gravity;
    bool setMotion;
    float speedX, speedY, gsAfter;
    bool left;
    int motion;
    bool loops;
    float lock;
  };
  // The launch x is judged against the ground speed: -6 against 4 opposes it, so the ground speed
  // drops to 0 and the player turns left. An x of 0 takes over the ground speed of 5 instead. The
  // angle 0x8000 is half of a 16-bit turn, so (3, -10) comes out as (-3, 10), and the facing stays
  // right.
  const Case cases[] = {
      {"forward keeps the ground speed", 4.0f, 6.0f, -10.0f, 0, true, 6.0f, -10.0f, 4.0f, false, 47, false, 64.0f},
      {"backward stops and turns", 4.0f, -6.0f, -10.0f, 0, true, -6.0f, -10.0f, 0.0f, true, 47, false, 64.0f},
      {"zero keeps the ground's speed", 5.0f, 0.0f, 0.0f, 0, true, 5.0f, 0.0f, 5.0f, false, 44, true, 0.0f},
      {"upside down turns the launch", 0.0f, 3.0f, -10.0f, 0x8000, false, -3.0f, 10.0f, 0.0f, false, -1, false,
       64.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags = kGmMoveGround;
    p->obj.groundSpeed = c.gs;
    p->obj.moveAngle = c.gravity;
    p->obj.pos.y = 300.0f;
    // Bits 0x4 and 0x8 start set so that the status check below can see the launch clear them.
    p->status = 0x4u | 0x8u | kGmPlyStCatchKeep;
    gmPlyLaunch(p, c.vx, c.vy, c.setMotion);
    // The speeds get a tolerance because the launch is turned by the move angle; the ground speed
    // below is kept or zeroed, so it is compared exactly.
    EXPECT_NEAR(p->obj.speed.x, c.speedX, 1e-4f) << c.what;
    EXPECT_NEAR(p->obj.speed.y, c.speedY, 1e-4f) << c.what;
    EXPECT_EQ(p->obj.groundSpeed, c.gsAfter) << c.what;
    EXPECT_EQ(gmPlyFacingLeft(p), c.left) << c.what;
    EXPECT_EQ(p->motion, c.motion) << c.what;
    EXPECT_EQ((p->obj.dispFlags & kGmDispLoop) != 0, c.loops) << c.what;
    EXPECT_EQ(p->controlLock, c.lock) << c.what;
    EXPECT_EQ(p->takeOffHeight, 300.0f) << c.what;
    // One masked compare checks three bits: the ground bit must be gone, while 0x10 and
    // kGmMoveNoGroundXY must both be set.
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | 0x10u | kGmMoveNoGroundXY), 0x10u | kGmMoveNoGroundXY) << c.what;
    // The mask 0xAF picks bits 0x1, 0x2, 0x4, 0x8, 0x20 and 0x80. The result 0x3 means that the
    // first two are set and the other four are clear.
    EXPECT_EQ(p->status & 0xAFu, 0x3u) << c.what;
    EXPECT_EQ(p->stateFunc, gmPlyFallMain) << c.what;
  }
}

TEST_F(PlyReactTest, LaunchCarriedAirborneWaterAndCallbacks) {
  PlyRecord carried;
  carried.p->status = kGmPlyStCarried;
  carried.p->obj.speed.x = 2.0f;
  // The motion is asked for here, so the -1 found afterwards shows that the launch did nothing at
  // all for a carried player, not just that it kept the speed.
  gmPlyLaunch(carried.p, 8.0f, -8.0f, 1);
  EXPECT_EQ(carried.p->obj.speed.x, 2.0f);
  EXPECT_EQ(carried.p->motion, -1);

  PlyRecord air;
  air.p->obj.moveFlags = 0x10u;
  air.p->obj.pos.y = 50.0f;
  air.p->takeOffHeight = 400.0f;
  air.p->status = kGmPlyStUnderWater;
  gmPlyLaunch(air.p, 8.0f, -12.0f, 0);
  EXPECT_EQ(air.p->takeOffHeight, 50.0f);  // the landing step makes a launch in the air a new take-off
  // Under water the launch is scaled to three quarters: 8 becomes 6 and -12 becomes -9.
  EXPECT_EQ(air.p->obj.speed.x, 6.0f);
  EXPECT_EQ(air.p->obj.speed.y, -9.0f);

  struct Case {
    uint32_t mode, status;
    GM_PLY_STATE_FUNC func;
  };
  // The first row sets both the co-op mode and the cart status and expects the co-op fall, so the
  // mode is decided before the cart.
  const Case cases[] = {{kGmPlyMdCoopHold, kGmPlyStCart, gmPlyFallMainCoop},
                        {0, kGmPlyStCart, gmPlyFallMainLorry},
                        {0, 0, gmPlyFallMain}};
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->mode = c.mode;
    r.p->status = c.status;
    gmPlyLaunch(r.p, 0.0f, -4.0f, 0);
    EXPECT_EQ(r.p->stateFunc, c.func);
  }
}

TEST_F(PlyReactTest, HolderReleaseHandsOverTheFirstVelocity) {
  struct Case {
    uint32_t release;
    float vx, vy;
  };
  // Player (1, 2) with a last displacement (3, 4); holder (5, 6), ground speed 7.
  const Case cases[] = {{0x1, 1, 2}, {0x2, 5, 6}, {0x4, 7, 2}, {0x8, 3, 4}, {0x6, 5, 6}, {0xC, 7, 2}};
  // The combined rows fix the precedence. 0x6 holds 0x2 and 0x4 and gives (5, 6), so 0x2 goes
  // first; 0xC holds 0x4 and 0x8 and gives (7, 2), so 0x4 beats 0x8. Bit 0x4 replaces x alone and
  // leaves the player's own y of 2.
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    GM_STAGE_OBJ_WORK* h = testHolderCreate(10.0f, 20.0f);
    ASSERT_NE(h, nullptr);
    gmPlyAttachToHolder(p, &h->obj, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(p->stateFunc, gmPlyFollowHolder);
    // Each velocity source gets its own numbers, so the result tells which one was used. They are
    // set after the attach, which may itself change the player's speed.
    p->obj.speed = GM_VEC3{1.0f, 2.0f, 0.0f};
    p->obj.moveDisp = GM_VEC3{3.0f, 4.0f, 0.0f};
    h->obj.speed = GM_VEC3{5.0f, 6.0f, 0.0f};
    h->obj.groundSpeed = 7.0f;
    h->carry.release = c.release;
    p->stateFunc(p);
    EXPECT_FALSE(p->holder) << c.release;
    EXPECT_EQ(p->obj.speed.x, c.vx) << c.release;
    EXPECT_EQ(p->obj.speed.y, c.vy) << c.release;
    h->obj.flags |= kGmObjKill;
  }
}

TEST_F(PlyReactTest, FollowModes) {
  const float radius = 10.0f;
  const GM_VEC3 at{100.0f, 200.0f, 10.0f};
  // The radius mode's expectation: the up axis turned about x by minus the
  // carry angle (about z by the angle itself), scaled by the radius.
  const auto turned = [&](bool aboutX, uint16_t a) {
    QX_MATRIX m;
    qxMatrixIdentity(&m);
    if (aboutX) {
      // The cast wraps the negated angle into 16 bits: minus 0x2000 becomes 0xE000, the same turn
      // the other way.
      qxMatrixRotateX(&m, &m, static_cast<uint16_t>(-a));
    } else {
      qxMatrixRotateZ(&m, &m, a);
    }
    // Up is minus y, since y grows downward: with no angle and a radius of 10 the player sits at
    // 200 - 10 = 190. At 0x2000, an eighth of a turn, the rise is only about 7.07.
    const QX_VECTOR up{0.0f, -1.0f, 0.0f};
    QX_VECTOR v;
    qxVecTransformNormal(&v, &m, &up);
    return GM_VEC3{at.x + v.x * radius, at.y + v.y * radius, at.z + v.z * radius};
  };
  struct Case {
    const char* what;
    uint32_t mode;
    uint16_t angle[3];
    GM_VEC3 pos;
  };
  // Rows with two mode bits show the order. 0x1 with 0x2 lands on the holder itself although an
  // offset is set, and 0x2 with 0x4 uses the offset and not the radius, so the radius applies when
  // 0x4 stands alone.
  const Case cases[] = {
      {"position", 0x1 | 0x2, {0, 0, 0}, at},
      {"offset", 0x2 | 0x4, {0, 0, 0}, GM_VEC3{101.0f, 202.0f, 13.0f}},
      {"radius straight up", 0x4, {0, 0, 0}, GM_VEC3{100.0f, 190.0f, 10.0f}},
      {"radius about x", 0x4, {0x2000, 0, 0}, turned(true, 0x2000)},
      {"radius about z", 0x4, {0, 0, 0x2000}, turned(false, 0x2000)},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    // A start away from the holder makes the displacement checkable: it must be the new position
    // minus this one, (10, 20, 10) for the first row.
    p->obj.pos = GM_VEC3{90.0f, 180.0f, 0.0f};
    GM_STAGE_OBJ_WORK* h = testHolderCreate(at.x, at.y);
    ASSERT_NE(h, nullptr);
    h->obj.pos.z = at.z;
    h->carry.offset[0] = 1.0f;
    h->carry.offset[1] = 2.0f;
    h->carry.offset[2] = 3.0f;
    h->carry.radius = radius;
    for (int i = 0; i < 3; ++i) h->carry.angle[i] = c.angle[i];
    gmPlyAttachToHolder(p, &h->obj, 0.0f, 0.0f, 0.0f);
    // The mode bits are added after the attach and before the first follow step, which reads them.
    p->status |= c.mode;
    p->stateFunc(p);
    expectVec(p->obj.pos, c.pos.x, c.pos.y, c.pos.z, c.what);
    expectVec(p->obj.moveDisp, c.pos.x - 90.0f, c.pos.y - 180.0f, c.pos.z, c.what);
    EXPECT_TRUE(p->holder) << c.what;
    h->obj.flags |= kGmObjKill;
  }
}

TEST_F(PlyReactTest, FollowAnglesShakeAndExtraDisplacement) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* h = testHolderCreate(0.0f, 0.0f);
  ASSERT_NE(h, nullptr);
  h->carry.angle[0] = 0x100;
  h->carry.angle[1] = 0x200;
  h->carry.angle[2] = 0x300;
  h->obj.shakeTimer = 5.0f;
  gmPlyAttachToHolder(p, &h->obj, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(p->reaction[0], 4.0f);
  EXPECT_EQ(p->reaction[2], 6.0f);
  p->status |= kGmPlyStFollowAngles;
  // Starts nonzero so that the clearing by the follow step shows.
  p->obj.disp = GM_VEC3{1.0f, 1.0f, 1.0f};
  p->stateFunc(p);
  EXPECT_EQ(p->obj.angle[0], 0x100);
  EXPECT_EQ(p->obj.angle[1], 0x200);
  EXPECT_EQ(p->obj.angle[2], 0x300);
  EXPECT_EQ(p->obj.shakeTimer, 0.0f);  // kind flags bit 0x1 not set
  expectVec(p->obj.disp, 0.0f, 0.0f, 0.0f, "movement step skipped clears it");
  p->obj.word[0].i = 1;
  p->stateFunc(p);
  // With the bit set, the player's timer reads 6 while the holder's is 5; without it the timer
  // stayed 0.
  EXPECT_EQ(p->obj.shakeTimer, 6.0f);
  // Attaching again to the same holder changes nothing.
  p->obj.speed.x = 3.0f;
  gmPlyAttachToHolder(p, &h->obj, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(p->obj.speed.x, 3.0f);
  // The second attach passed 0 for this value, so a 4 proves that the call returned before storing
  // its arguments.
  EXPECT_EQ(p->reaction[0], 4.0f);
}

// A holder killed by its flag 8 is freed while it holds the player: the
// player's holder reads none and the next frame ends the hold.
TEST_F(PlyReactTest, DyingHolderReadsNone) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* h = testHolderCreate(40.0f, 50.0f);
  ASSERT_NE(h, nullptr);
  gmPlyAttachToHolder(p, &h->obj, 0.0f, 0.0f, 0.0f);
  p->status |= kGmPlyStFollowPos;
  h->obj.flags |= kGmObjKillNext;
  // The kill is deferred, so some frames must run before the object is gone and its handle
  // resolves to null.
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(gmObjGet(p->holder), nullptr);
  // Placed after the frames, away from the holder's (40, 50), so a follow step that still used the
  // old holder would show as a jump.
  p->obj.pos = GM_VEC3{1.0f, 2.0f, 0.0f};
  p->stateFunc(p);
  EXPECT_FALSE(p->holder);
  expectVec(p->obj.pos, 1.0f, 2.0f, 0.0f, "not moved to a freed holder");
  EXPECT_EQ(p->status & kGmPlyStFollow, 0u);
}

TEST_F(PlyReactTest, ImpulseByQuarter) {
  // Picks which of the three impulse functions a row calls, so that one table can set their
  // results side by side.
  enum Form { kGround, kAir, kCart };
  struct Case {
    const char* what;
    Form form;
    uint16_t angleZ;
    bool airborne;
    float a, b, gs, vx, vy;
    float gsAfter, vxAfter, vyAfter;
    bool left, airAfter;
  };
  // An impulse is a floor for the speed, not an addition: 8 against 2 gives 8, and against 10
  // leaves 10. The surface angle decides where a and b go. On the floor a feeds the ground speed
  // and b the vertical speed; at 0x4000 b feeds the ground speed and a the x speed, so (-5, -13.5)
  // gives ground speed -13.5 and x speed -5. At 0xC000 b changes sign.
  const Case cases[] = {
      {"floor raises", kGround, 0, false, 8, 0, 2, 0, 0, 8, 0, 0, false, false},
      {"floor keeps faster", kGround, 0, false, 8, 0, 10, 0, 0, 10, 0, 0, false, false},
      {"floor left", kGround, 0, false, -8, 0, -2, 0, 0, -8, 0, 0, true, false},
      {"floor up lifts off", kGround, 0, false, 0, -13.5f, 0, 0, -1, 0, 0, -13.5f, false, true},
      {"floor slower up stays", kGround, 0, false, 0, -3, 0, 0, -5, 0, 0, -5, false, false},
      {"ceiling as floor", kGround, 0x8000, false, 8, 0, 2, 0, 0, 8, 0, 0, false, false},
      {"right wall b", kGround, 0x4000, false, 0, 6, 2, 1, 0, 6, 1, 0, false, false},
      {"right wall slower", kGround, 0x4000, false, 0, 6, 9, 1, 0, 9, 1, 0, false, false},
      {"right wall a wins x", kGround, 0x4000, false, -5, -13.5f, 2, 1, 0, -13.5f, -5, 0, true, false},
      {"left wall -b", kGround, 0xC000, false, 0, 6, 2, 0, 0, -6, 0, 0, true, false},
      {"air form in the air", kAir, 0x4000, true, 8, -3, 1, 4, -2, 1, 8, -3, false, true},
      {"air form slower", kAir, 0, true, 2, -1, 1, 4, -2, 1, 4, -2, false, true},
      {"air form on the floor", kAir, 0, false, 8, 0, 2, 0, 0, 8, 0, 0, false, false},
      {"cart in the air", kCart, 0, true, -8, 0, 0, -2, 0, 0, -8, 0, false, true},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.angle[2] = c.angleZ;
    p->obj.moveFlags = c.airborne ? 0x10u : kGmMoveGround;
    p->obj.groundSpeed = c.gs;
    p->obj.speed = GM_VEC3{c.vx, c.vy, 0.0f};
    if (c.form == kGround) gmPlyImpulse(p, c.a, c.b);
    if (c.form == kAir) gmPlyImpulseAir(p, c.a, c.b);
    if (c.form == kCart) gmPlyImpulseLorry(p, c.a, c.b);
    // Exact compares work here because each result is one of the inputs or its negation, never a
    // computed sum.
    EXPECT_EQ(p->obj.groundSpeed, c.gsAfter) << c.what;
    EXPECT_EQ(p->obj.speed.x, c.vxAfter) << c.what;
    EXPECT_EQ(p->obj.speed.y, c.vyAfter) << c.what;
    EXPECT_EQ(gmPlyFacingLeft(p), c.left) << c.what;
    EXPECT_EQ((p->obj.moveFlags & 0x10u) != 0, c.airAfter) << c.what;
    // A leftward push on the cart sets the backward action bit, while the facing checked above
    // stays right.
    if (c.form == kCart) {
      EXPECT_NE(p->action & kGmPlyAcCartBackward, 0u) << c.what;
    }
  }
}

TEST_F(PlyReactTest, KeepNearHolder) {
  GM_OBJ_WORK holder{};
  holder.pos.x = 100.0f;
  struct Case {
    float x, xAfter, vx;
  };
  // With the holder at 100 the player is kept within 58 on either side: 170 is pulled back to 158
  // and 20 to 42. At a distance of 32 the speed of 9 is replaced by 0.5 pointing away from the
  // holder, and at the limit it becomes 0.
  const Case cases[] = {{132, 132, 0.5f}, {68, 68, -0.5f}, {158, 158, 0}, {170, 158, 0}, {20, 42, 0}};
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->obj.pos.x = c.x;
    r.p->obj.speed.x = 9.0f;
    gmPlyKeepNearHolder(r.p, &holder);
    EXPECT_EQ(r.p->obj.pos.x, c.xAfter) << c.x;
    EXPECT_EQ(r.p->obj.speed.x, c.vx) << c.x;
  }
}

TEST_F(PlyReactTest, Rumbles) {
  const int32_t pads[2] = {0, -1};
  // Must succeed before going on, as the lines below read the records through gmPadVibWork. The
  // fixture's TearDown ends the task.
  ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
  gmGameFlags |= kGmGfVibration;
  const GM_PAD_VIB& rec = gmPadVibWork->rec[0];
  gmPlyReactRumble(0);
  EXPECT_EQ(rec.kind, kGmPadVibConstant);
  EXPECT_EQ(rec.duration, 30.0f);
  EXPECT_EQ(rec.strength[0], 8192);
  EXPECT_EQ(rec.priority, 8192);
  // One above the 8192 that the rumble uses, the smallest priority that must hold it off. The
  // duration of 5 is a marker: a restart would put 30 back.
  gmPadVibWork->rec[0].priority = 8193;
  gmPadVibWork->rec[0].duration = 5.0f;
  gmPlyReactRumble(0);
  EXPECT_EQ(rec.duration, 5.0f);  // a stronger rumble stays
  gmPlyReactRumble(1);            // no pad in slot 1
  EXPECT_EQ(gmPadVibWork->rec[1].priority, 0);
  gmPlyReactRumble(2);  // no record
  // The stop does not compare priorities: it clears the record although 8193 outranks a normal
  // rumble.
  gmPlyReactRumbleStop(0);
  EXPECT_EQ(rec.kind, kGmPadVibOff);
  EXPECT_EQ(rec.priority, 0);
  gmPlyReactRumblePulse(0);
  EXPECT_EQ(rec.kind, kGmPadVibPulse);
  EXPECT_EQ(rec.onTime, 30.0f);
  EXPECT_EQ(rec.offTime, 30.0f);
  EXPECT_LE(rec.duration, 0.0f);  // until stopped
  // The flags are global and PlyReactCueTest's TearDown does not reset them itself, so the test
  // turns vibration off again.
  gmGameFlags = 0;
}

}  // namespace
}  // namespace gmtest
