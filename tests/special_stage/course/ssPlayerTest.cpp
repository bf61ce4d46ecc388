// The in-game special stage's player: creation on the course, pad reading,
// steering, the rim, gravity and the air caps, the air dash, the idle
// sequence and the location between two paths.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/base/gmPlyState.h"
#include "special_stage/course/ssCourseCtrl.h"
#include "special_stage/course/ssPlayer.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

class SsPlayerTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmObjSys.timeStep = 1.0f;
    gmMainState = GM_MAIN_STATE{};
    gmGameFlags = kGmGfSpecial | 0x1;
    gmStageNo = 0;
    for (KY_PAD& pad : kyPads) pad = KY_PAD{};
    ssCourseCtrl = SS_COURSE_CTRL{};
  }
  void TearDown() override {
    ssCourseRelease();
    for (KY_PAD& pad : kyPads) pad = KY_PAD{};
    gmGameFlags = 0;
    gmLeadPlayerFlags = 0;
    ObjSysTest::TearDown();
  }
  static SS_PLAYER* make(int kind = 0, int slot = 0, int pad = 0) {
    GM_OBJ_WORK* o = ssPlayerCreate(kind, pad, slot);
    return o ? ssPlayerOf(o) : nullptr;
  }
  // The game side of a frame for one player: input, control, move, location.
  static void step(SS_PLAYER* p) {
    ssPlayerMain(&p->ply.obj);
    ssPlayerControl(&p->ply.obj);
    ssPlayerMove(&p->ply.obj);
    ssPlayerLocate(&p->ply.obj);
  }
};

TEST_F(SsPlayerTest, CreationStandsOnTheFirstNode) {
  ssCourseBuild();
  SS_PLAYER* p = make(5, 0, 2);
  ASSERT_NE(p, nullptr);
  const GM_PLY_WORK& w = p->ply;
  EXPECT_EQ(w.kind, 0);  // kinds of 3 and more make the lead
  EXPECT_EQ(w.padIndex, 2);
  EXPECT_EQ(w.form, 2);
  EXPECT_EQ(w.state, 0);
  EXPECT_EQ(w.obj.task->task->priority, kSsPlayerPriority);
  EXPECT_EQ(w.obj.mapBox[0], -6);
  EXPECT_EQ(w.obj.mapBox[3], 13);
  const uint16_t remap[8] = {0x1, 0x2, 0x4, 0x8, 0x1000, 0x2000, 0x4000, 0x8000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w.remap[i], remap[i]);
  EXPECT_EQ(p->ss.path, ssCourseFirstNode());
  EXPECT_EQ(ssPlayerPath(&p->ply.obj), ssCourseFirstNode());
  EXPECT_FLOAT_EQ(w.obj.pos.x, 0.0f);
  EXPECT_FLOAT_EQ(p->ss.tangent.x, 1.0f);
  EXPECT_FLOAT_EQ(p->ss.forward.x, 1.0f);
  EXPECT_NEAR(p->ss.down.y, -1.0f, 1e-5f);
  EXPECT_NEAR(p->ss.normal.y, -1.0f, 1e-5f);
  // The partner's slot, with its own state table's entry 0 ours.
  SS_PLAYER* q = make(1, 1, 1);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->ply.stateTbl[0], ssPlayerStand);
  EXPECT_EQ(q->ply.stateTbl[21], ssPlayerAirDash);
}

TEST_F(SsPlayerTest, WithoutACourseTheLocationDoesNothing) {
  SS_PLAYER* p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ss.path, nullptr);
  p->ply.obj.pos = GM_VEC3{5, 6, 7};
  ssPlayerLocate(&p->ply.obj);
  EXPECT_FLOAT_EQ(p->ply.obj.pos.y, 6.0f);
}

TEST_F(SsPlayerTest, PadReading) {
  ssCourseBuild();
  SS_PLAYER* sp = make(0, 0, 6);  // pad 6 reads pad 0
  ASSERT_NE(sp, nullptr);
  GM_PLY_WORK& p = sp->ply;
  KY_PAD& pad = kyPads[0];
  // Triggers: nothing up to 7 on both.
  pad.leftTrigger = 7;
  pad.rightTrigger = 7;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.triggerBalance, 0);
  pad.rightTrigger = 255;
  pad.leftTrigger = 8;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.triggerBalance, int32_t(255 / 0.007782f) - int32_t(8 / 0.007782f));
  EXPECT_EQ(p.prevTriggerBalance, 0);
  pad.leftTrigger = pad.rightTrigger = 0;
  // The stick's bits win over the d-pad's.
  pad.dirHeld = kKyDirLeftLeft;
  pad.held = kKyPadRight | kKyPadA;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.held, 0x4 | 0x1000);
  EXPECT_EQ(p.pressed, 0x4 | 0x1000);
  EXPECT_EQ(p.stickStrength, -0x7FFF);
  pad.dirHeld = 0;
  pad.leftX = 4097;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.held, 0x8 | 0x1000);
  EXPECT_EQ(p.released, 0x4);
  EXPECT_EQ(p.stickStrength, 4097);
  pad.leftX = 4096;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.stickStrength, 0x7FFF);
  // Repeat: after 30 frames held, then every 5.
  pad = KY_PAD{};
  ssPlayerReadPad(sp);
  pad.held = kKyPadUp;
  std::vector<int> repeats;
  for (int f = 1; f <= 40; ++f) {
    ssPlayerReadPad(sp);
    if (p.repeated & 0x1) repeats.push_back(f);
  }
  EXPECT_EQ(repeats, (std::vector<int>{30, 35, 40}));
  // Before the stage starts the triggers steer.
  gmGameFlags &= ~0x1u;
  pad = KY_PAD{};
  pad.leftTrigger = 200;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.held & 0xC, 0x4);
  EXPECT_EQ(p.stickStrength, p.triggerBalance);
  // The input lock clears everything.
  p.inputLockTimer = 2.0f;
  ssPlayerReadPad(sp);
  EXPECT_EQ(p.held, 0);
  EXPECT_FLOAT_EQ(p.inputLockTimer, 1.0f);
}

TEST_F(SsPlayerTest, HeadingStaysWithinItsLimits) {
  ssCourseBuild();
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  kyPads[0].held = kKyPadRight;
  for (int f = 0; f < 30; ++f) {
    step(sp);
    EXPECT_LE(sp->ss.heading, kSsPlayerHeadingMax);
  }
  EXPECT_EQ(sp->ss.heading, kSsPlayerHeadingMax);
  kyPads[0].held = kKyPadLeft;
  step(sp);
  EXPECT_EQ(sp->ss.heading, kSsPlayerHeadingMax - 455);
  // A bend of the path turns the heading back, still clamped.
  sp->ss.heading = -8000;
  sp->ss.prevTangent = GM_VEC3{1, 0, 0};
  sp->ss.tangent = ssVecUnit(GM_VEC3{1, 0, 1});  // turning about -down... either way within range
  kyPads[0].held = 0;
  ssPlayerMove(&sp->ply.obj);
  EXPECT_GE(sp->ss.heading, -kSsPlayerHeadingMax);
  EXPECT_LE(sp->ss.heading, kSsPlayerHeadingMax);
}

TEST_F(SsPlayerTest, TheRimStopsOnlyTheOutwardComponent) {
  ssCourseBuild();
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  SS_PLAYER_WORK& s = sp->ss;
  GM_OBJ_WORK& o = sp->ply.obj;
  s.heading = 4000;
  s.sideAngle = kSsPlayerRimAngle;
  s.forward = ssVecUnit(GM_VEC3{1, 0, 1});  // along and outward (with down -y, positive side lies at +z)
  o.groundSpeed = 2.0f;
  o.pos = GM_VEC3{100, 0, 0};
  sp->ply.attrTbl = nullptr;  // no speed step: the ground speed stays
  ssPlayerMove(&o);
  EXPECT_NEAR(o.pos.x, 100.0f + std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(o.pos.z, 0.0f, 1e-3f);
  // Below the rim angle the whole step is taken.
  s.sideAngle = kSsPlayerRimAngle - 1;
  s.heading = 4000;
  s.forward = ssVecUnit(GM_VEC3{1, 0, 1});
  o.pos = GM_VEC3{100, 0, 0};
  s.prevTangent = s.tangent;
  ssPlayerMove(&o);
  EXPECT_NEAR(o.pos.z, std::sqrt(2.0f), 1e-3f);
  // At the other rim with a negative heading, an inward step is kept whole.
  s.sideAngle = -kSsPlayerRimAngle;
  s.heading = -4000;
  s.forward = ssVecUnit(GM_VEC3{1, 0, 1});
  o.pos = GM_VEC3{100, 0, 0};
  ssPlayerMove(&o);
  EXPECT_NEAR(o.pos.z, std::sqrt(2.0f), 1e-3f);
}

TEST_F(SsPlayerTest, GroundedSideAngleIsClamped) {
  ssCourseBuild();
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  GM_OBJ_WORK& o = sp->ply.obj;
  // 80 degrees up the wall on either side.
  for (const float sign : {1.0f, -1.0f}) {
    o.pos = GM_VEC3{300, -197.0f * std::cos(1.396f), sign * 197.0f * std::sin(1.396f)};
    ssPlayerLocate(&o);
    EXPECT_EQ(sp->ss.sideAngle, int32_t(sign) * kSsPlayerSideMax);
    EXPECT_NEAR(std::hypot(o.pos.y, o.pos.z), 197.0f, 0.05f);
    EXPECT_NEAR(std::atan2(sign * o.pos.z, -o.pos.y), 1.0472f, 2e-3f);  // snapped to 60 degrees
  }
}

TEST_F(SsPlayerTest, GravityAndAirCaps) {
  ssCourseBuild();
  SS_PLAYER* lead = make(0, 0, 0);
  SS_PLAYER* partner = make(1, 1, 1);
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(partner, nullptr);
  SS_PLAYER_WORK& s = lead->ss;
  // Rising (away from the floor) with A held: 0.18 a frame.
  lead->ply.status = 0;
  lead->ply.held = 0x1000;
  s.airVelocity = GM_VEC3{0, 5, 0};
  ssPlayerAirControl(lead);
  EXPECT_NEAR(s.airVelocity.y, 5.0f - 0.18f, 1e-5f);
  // A and B released while rising: 0.48 from then on.
  lead->ply.held = 0;
  ssPlayerAirControl(lead);
  EXPECT_NEAR(s.airVelocity.y, 5.0f - 0.18f - 0.48f, 1e-5f);
  lead->ply.held = 0x1000;
  s.airVelocity = GM_VEC3{0, -1, 0};
  ssPlayerAirControl(lead);
  EXPECT_NEAR(s.airVelocity.y, -1.0f - 0.48f, 1e-5f);
  // The caps: 15 for the lead, 9 for the partner.
  s.airVelocity = GM_VEC3{40, -40, 40};
  ssPlayerAirControl(lead);
  EXPECT_FLOAT_EQ(s.airVelocity.x, 15.0f);
  EXPECT_FLOAT_EQ(s.airVelocity.y, -15.0f);
  partner->ss.airVelocity = GM_VEC3{40, -40, 40};
  ssPlayerAirControl(partner);
  EXPECT_FLOAT_EQ(partner->ss.airVelocity.x, 9.0f);
  EXPECT_FLOAT_EQ(partner->ss.airVelocity.z, 9.0f);
}

TEST_F(SsPlayerTest, JumpThenAirDashFallsAfterTwentyFrames) {
  ssCourseBuild();
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  GM_PLY_WORK& p = sp->ply;
  kyPads[0].held = kKyPadA;
  step(sp);
  ASSERT_EQ(p.state, 17);
  EXPECT_FALSE(p.obj.moveFlags & kGmMoveGround);
  // The jump leaves along the surface's negated normal (toward +y).
  EXPECT_GT(sp->ss.airVelocity.y, 4.0f);
  kyPads[0].held = 0;
  step(sp);
  kyPads[0].held = kKyPadB;
  step(sp);
  ASSERT_EQ(p.state, 21);  // no homing target: the air dash
  kyPads[0].held = 0;
  int frames = 1;  // the dash's first frame counts
  while (p.state == 21 && frames < 40) {
    // Keep it up in the middle of the pipe, never landing.
    p.obj.pos = GM_VEC3{p.obj.pos.x, 0.0f, 0.0f};
    sp->ss.airVelocity = GM_VEC3{1, 0, 0};
    step(sp);
    ++frames;
  }
  EXPECT_EQ(p.state, 16);
  EXPECT_EQ(frames, 20);
}

// The player subsystem's speed steps run by the state's attribute bits: the
// partner's spin state asks for the roll friction, the lead's special-stage
// table asks for none.
TEST_F(SsPlayerTest, TheStatesSpeedStepsRunByItsAttributeBits) {
  ssCourseBuild();
  for (const int kind : {1, 0}) {
    SS_PLAYER* sp = make(kind, kind);
    ASSERT_NE(sp, nullptr);
    GM_PLY_WORK& p = sp->ply;
    gmPlySwitchState(&p, 10);
    const bool friction = (p.attrTbl[10].flags & 0x20000000u) != 0;
    EXPECT_EQ(friction, kind == 1);
    p.obj.groundSpeed = 6.0f;
    ssPlayerMove(&p.obj);
    if (friction) EXPECT_LT(p.obj.groundSpeed, 6.0f);
    else EXPECT_EQ(p.obj.groundSpeed, 6.0f);
    p.obj.flags |= kGmObjKill;
  }
}

// Player flag 0x2000000 draws through the fixed camera's layer and leaves the
// model its own layer and matrix; without it the model draws with the
// player's orientation.
TEST_F(SsPlayerTest, TheSpecialDrawFlagDrawsThroughTheFixedCamera) {
  ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
  ssCourseBuild();
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  GM_PLY_WORK& p = sp->ply;
  GM_MODEL* m = p.obj.model;
  ASSERT_NE(m, nullptr);
  const uint32_t key = m->drawKey;
  gmObjSys.camIndex = 0;
  qxMatrixScaling(&p.poseMatrix, 2.0f, 2.0f, 2.0f);
  p.status |= kGmPlyStFixedCamera;
  ssPlayerDraw(&p.obj);
  EXPECT_EQ(m->drawKey, key);
  EXPECT_NE(m->postMatrix.m[0], 2.0f);
  kyDrawListSwap();
  kyDrawListAcquire();
  EXPECT_EQ(kyDrawHasCommand(kGmPlyFixedLayer, kGmCmdCamera), 1);
  EXPECT_EQ(kyDrawHasCommand(key, kGmCmdCamera), 0);
  p.status &= ~kGmPlyStFixedCamera;
  ssPlayerDraw(&p.obj);
  EXPECT_EQ(m->postMatrix.m[0], 2.0f);
  kyDrawListSwap();
  kyDrawListAcquire();
  EXPECT_EQ(kyDrawHasCommand(key, kGmCmdCamera), 1);
  gmObjSys.camIndex = -1;
  p.obj.flags |= kGmObjKill;
  uitest::drawListsStop();
}

TEST_F(SsPlayerTest, IdleSequence) {
  ssCourseBuild();
  for (const bool super : {false, true}) {
    SS_PLAYER* sp = make();
    ASSERT_NE(sp, nullptr);
    GM_PLY_WORK& p = sp->ply;
    if (super) p.status |= kGmPlyStSuper;
    ASSERT_EQ(p.stateFunc, ssPlayerStandFrame);
    ASSERT_EQ(p.motion, 0);
    std::vector<int32_t> seen{0};
    for (int f = 0; f < 60; ++f) {
      p.obj.dispFlags |= kGmDispEnded;  // every frame ends a loop
      ssPlayerStandFrame(&p);
      if (p.motion != seen.back()) seen.push_back(p.motion);
    }
    if (!super) { EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7})); }
    else EXPECT_EQ(seen, (std::vector<int32_t>{0, 4, 5}));
    p.obj.flags |= kGmObjKill;
  }
}

TEST_F(SsPlayerTest, BetweenTwoPathsProjectsOntoTheEarlierPathsLastEdge) {
  // Path A along x to 1000, path B from 1200 rising in y; a player at x 1100
  // lies past A's end (3) and before B's start (2).
  const GM_VEC3 down[3] = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
  const GM_VEC3 pa[3] = {{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}};
  const GM_VEC3 pb[3] = {{1200, 50, 0}, {1600, 50, 0}, {2000, 50, 0}};
  SS_COURSE_PATH b{pb, 3, nullptr, down};
  SS_COURSE_PATH a{pa, 3, &b, down};
  b.prev = &a;
  SS_PLAYER* sp = make();
  ASSERT_NE(sp, nullptr);
  sp->ss.path = &a;
  GM_OBJ_WORK& o = sp->ply.obj;
  o.moveFlags &= ~kGmMoveGround;
  o.pos = GM_VEC3{1100, -100, 0};
  ssPlayerLocate(&o);
  EXPECT_EQ(sp->ss.path, &b);
  EXPECT_NEAR(sp->ss.coursePoint.x, 1100.0f, 1e-3f);
  EXPECT_NEAR(sp->ss.coursePoint.y, 0.0f, 1e-3f);  // on A's line, not B's
}

}  // namespace
