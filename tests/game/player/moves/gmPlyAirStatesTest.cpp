// The roll, the spin dash and the airborne states driven directly, inside
// the object system (homing targets are objects) with the recording sound
// engine (cues) and the rumble task.
#include <cmath>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmtest {
namespace {

class PlyAirStateTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
    gmWaterLevel = kGmWaterNone;
    uitest::recordingAudioStart();
  }
  void TearDown() override {
    if (gmPadVibTask()) kyTaskEnd(gmPadVibTask()->task);
    gmCameraTaskEnd();
    uitest::recordingAudioStop();
    gmWaterLevel = kGmWaterNone;
    ObjSysTest::TearDown();
  }
  static void enter(GM_PLY_WORK* p, int32_t state, int32_t from) {
    p->state = from;
    gmPlyChangeState(p, state);
  }
  static std::vector<std::string> cues() {
    std::vector<std::string> c = uitest::cuesStarted();
    plAudioRecordEnd();
    plAudioRecordBegin();
    return c;
  }
  // A stage object standing in as a homing target at (x, y).
  static GM_OBJ_WORK* target(float x, float y) {
    GM_OBJ_WORK* o = gmObjCreate(0x1200, 4, 0, sizeof(GM_STAGE_OBJ_WORK));
    auto* s = reinterpret_cast<GM_STAGE_OBJ_WORK*>(o);
    s->box[2].xMin = -8;
    s->box[2].xMax = 8;
    s->box[2].yMin = -8;
    s->box[2].yMax = 8;
    o->pos = GM_VEC3{x, y, 0.0f};
    o->flags |= kGmObjNoCull;
    return o;
  }
};

// The release speed is power x 0.5 + 8 (9.5 on one press, 13.0 fully
// charged; 12.5 to 15.5 in the super form); a faster roll keeps its speed.
TEST_F(PlyAirStateTest, SpinDashChargeAndRelease) {
  struct Case {
    bool super;
    int presses;    // jump presses after the first entry
    float already;  // ground speed at the release
    bool left;
    float release;
  };
  const Case cases[] = {{false, 0, 0.0f, false, 9.5f}, {false, 20, 0.0f, false, 13.0f}, {true, 0, 0.0f, false, 12.5f},
                        {true, 5, 0.0f, true, -15.5f}, {false, 0, 11.0f, false, 11.0f}, {false, 1, 0.0f, true, -10.5f}};
  for (const Case& c : cases) {
    PlyRecord r(0, c.super ? 1 : 0);
    GM_PLY_WORK* p = r.p;
    if (c.super) p->status |= kGmPlyStSuper;
    if (c.left) p->obj.dispFlags |= kGmDispMirrorX;
    p->held = kGmPlyDown;
    enter(p, 11, 7);
    EXPECT_EQ(p->motion, 28);
    EXPECT_EQ(p->dashRevTimer, 17.0f);
    for (int i = 0; i < c.presses; ++i) gmPlyChangeState(p, 11);
    p->held = 0;
    p->obj.groundSpeed = c.already;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 10);
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.release) << c.super << " " << c.presses;
    EXPECT_EQ(p->controlLock, 1.0f);
    EXPECT_NE(p->obj.moveFlags & kGmMoveKeepSpeed, 0u);
  }
}

// Held without a press the power decays by 1/32 a frame; down and up
// together cancel to standing; a press from the hold re-enters the charge
// with motion 29 (no new ring, charge dust) and ends in the hold again.
TEST_F(PlyAirStateTest, SpinDashHoldDecayCancelAndReentry) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->held = kGmPlyDown;
  enter(p, 11, 7);
  for (int i = 0; i < 17; ++i) p->stateFunc(p);
  EXPECT_EQ(p->state, 12);
  EXPECT_EQ(p->motion, 30);
  const float before = p->dashPower;
  p->stateFunc(p);
  EXPECT_FLOAT_EQ(p->dashPower, before - before / 32.0f);

  gmPlyChangeState(p, 11);  // its charge dust: an effect object, tested beside the banks
  EXPECT_EQ(p->motion, 29);
  EXPECT_EQ(p->dashRevTimer, 0.0f);
  gmPlyChangeState(p, 11);
  p->obj.dispFlags |= kGmDispEnded;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 12);

  p->held = kGmPlyDown | kGmPlyUp;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 0);
}

// The roll's spin cue, not when entered from state 109; the rumble of the
// release, not over a stronger one.
TEST_F(PlyAirStateTest, RollCueAndReleaseRumble) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  enter(p, 10, 1);
  enter(p, 10, 109);
  r.p->kind = 2;
  enter(p, 10, 1);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Spin", "RV_Spin"}));

  const int32_t pads[1] = {0};
  ASSERT_NE(gmPadVibCreate(1, pads), nullptr);
  gmGameFlags |= kGmGfVibration;
  PlyRecord d;
  d.p->held = kGmPlyDown;
  enter(d.p, 11, 7);
  d.p->held = 0;
  d.p->stateFunc(d.p);
  const GM_PAD_VIB& rec = gmPadVibWork->rec[0];
  EXPECT_EQ(rec.priority, 0x2000);
  EXPECT_EQ(rec.duration, 30.0f);
  gmPadVibWork->rec[0].priority = 0x3000;
  gmPadVibWork->rec[0].duration = 5.0f;
  d.p->held = kGmPlyDown;
  enter(d.p, 11, 7);
  d.p->held = 0;
  d.p->stateFunc(d.p);
  EXPECT_EQ(rec.duration, 5.0f);  // the stronger rumble stays
  gmGameFlags = 0;
}

// The launch: along the ground plus the jump along its normal, leaning 0x480
// back just past the diagonals; the depth jump turns the rise into depth.
TEST_F(PlyAirStateTest, JumpLaunch) {
  struct Case {
    uint16_t angle;
    float gs;
    uint16_t launch;
  };
  const Case cases[] = {{0, 3.0f, 0},           {0x2000, 3.0f, 0x2000 - 0x480}, {0x2300, 3.0f, 0x2300 - 0x480},
                        {0x2400, 3.0f, 0x2400}, {0x2000, -3.0f, 0x2000},        {0xE000, -3.0f, 0xE000 + 0x480},
                        {0xE000, 3.0f, 0xE000}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.angle[2] = c.angle;
    p->obj.groundSpeed = c.gs;
    p->obj.moveFlags = kGmMoveGround | 0x400000;
    enter(p, 17, 0);
    const float j = p->jumpSpeed;
    EXPECT_FLOAT_EQ(p->obj.speed.x, qxCosAngle(c.launch) * c.gs + qxSinAngle(c.angle) * j) << c.angle << " " << c.gs;
    EXPECT_FLOAT_EQ(p->obj.speed.y, qxSinAngle(c.launch) * c.gs - qxCosAngle(c.angle) * j) << c.angle << " " << c.gs;
    EXPECT_EQ(p->obj.moveFlags, 0x8010u);
    EXPECT_EQ(p->stateFunc, gmPlyFallMain);
  }
  PlyRecord d;
  d.p->action |= 0x1000;
  d.p->obj.pos.z = -4.0f;
  enter(d.p, 17, 0);
  EXPECT_EQ(d.p->obj.speed.y, 0.0f);
  EXPECT_FLOAT_EQ(d.p->obj.speed.z, d.p->jumpSpeed);
}

// Releasing jump while rising faster than 0.25 doubles gravity until the
// peak; a fall never cuts.
TEST_F(PlyAirStateTest, JumpCut) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  enter(p, 17, 0);
  const float g = p->obj.gravity;
  p->held = 0x1000;
  p->obj.speed.y = -3.0f;
  gmPlyFallMain(p);
  EXPECT_EQ(p->obj.speed.y, -3.0f);
  p->held = 0;
  gmPlyFallMain(p);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -3.0f + g);
  p->obj.speed.y = 0.5f;
  gmPlyFallMain(p);
  EXPECT_EQ(p->obj.speed.y, 0.5f);  // not once falling

  PlyRecord s;
  enter(s.p, 17, 0);
  s.p->obj.speed.y = -0.25f;  // at -0.25 the cut does not start
  gmPlyFallMain(s.p);
  EXPECT_EQ(s.p->status & 0x4u, 0u);

  PlyRecord f;
  f.p->obj.speed.y = -5.0f;
  f.p->mode |= 0x20000000;  // the air velocity kept
  enter(f.p, 16, 1);
  gmPlyFallMain(f.p);
  EXPECT_EQ(f.p->obj.speed.y, -5.0f);
}

// The fall: motion 40 near level ground, 42 else; a fall off a wall has its
// upward speed softened in bands (-10 leaves at -8.5).
TEST_F(PlyAirStateTest, FallMotionsAndWallSoften) {
  struct Case {
    uint16_t angle;
    float gs;
    int32_t motion;
    float vy;  // after the wall soften; 0: not on a wall
  };
  const Case cases[] = {{0, 2.0f, 40, 0.0f},        {0x2001, 2.0f, 42, 0.0f},    {0x4000, -10.0f, 42, -8.5f},
                        {0x4000, -9.0f, 42, -8.2f}, {0x4000, -8.0f, 42, -7.75f}, {0x4000, -7.25f, 42, -7.225f},
                        {0x4000, -6.0f, 42, -6.0f}, {0xC000, 10.0f, 42, -8.5f}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.angle[2] = c.angle;
    p->obj.groundSpeed = c.gs;
    enter(p, 16, 1);
    EXPECT_EQ(p->motion, c.motion) << c.angle;
    if (c.vy != 0.0f) {
      EXPECT_NEAR(p->obj.speed.y, c.vy, 1e-5f) << c.angle << " " << c.gs;
    }
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_EQ(p->status & 0xFu, kGmPlyStNotJump);
  }
}

// The homing attack: 32 frames at 15 toward the target's box, the cooldown
// and the search timer; walls end it from timer 30; a target gone in
// flight leaves the flight straight. No target: the air dash.
TEST_F(PlyAirStateTest, HomingAttack) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_OBJ_WORK* t = target(200.0f, 0.0f);
  p->obj.pos = GM_VEC3{100.0f, 100.0f, 0.0f};
  p->target = gmObjHandle(t);
  p->state = 17;
  p->pressed = 0x1000;
  EXPECT_EQ(gmPlyActionChecks(p), 1);
  EXPECT_EQ(gmObjGet(p->prevTarget), t);  // the lock-on was marked once for this target
  EXPECT_EQ(p->state, 19);
  EXPECT_EQ(p->homingCooldown, 24.0f);
  EXPECT_EQ(p->targetSearchTimer, 64.0f);
  EXPECT_EQ(gmPlyTimer(p).f, 32.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Homing"});
  p->obj.moveFlags |= kGmMoveWallAhead;
  p->stateFunc(p);  // the first frame ignores the wall
  EXPECT_EQ(p->state, 19);
  const QX_ANGLE a = qxRadToAngle(qxAtan2(-100.0f, 100.0f));
  EXPECT_FLOAT_EQ(p->obj.speed.x, qxCosAngle(a) * 15.0f);
  EXPECT_FLOAT_EQ(p->obj.speed.y, qxSinAngle(a) * 15.0f);
  p->stateFunc(p);
  EXPECT_EQ(p->prevState, 0);  // the wall from timer 30: landed, standing
  EXPECT_EQ(p->state, 1);      // and walking on with the landing's speed

  PlyRecord g;
  g.p->target = gmObjHandle(t);
  g.p->obj.pos = GM_VEC3{100.0f, 0.0f, 0.0f};
  enter(g.p, 19, 17);
  t->flags |= kGmObjKill;
  frame();  // the target goes
  g.p->obj.speed = GM_VEC3{3.0f, 1.0f, 0.0f};
  g.p->obj.moveFlags |= kGmMoveWallAhead;
  for (int i = 0; i < 32; ++i) g.p->stateFunc(g.p);
  EXPECT_EQ(g.p->state, 19);  // straight on, walls ignored
  EXPECT_EQ(g.p->obj.speed.x, 3.0f);
  g.p->stateFunc(g.p);
  EXPECT_EQ(g.p->state, 16);  // the timer ran out

  PlyRecord n;
  n.p->state = 17;
  n.p->pressed = 0x1000;
  n.p->homingCooldown = 1.0f;
  EXPECT_EQ(gmPlyActionChecks(n.p), 0);  // cooling down
  n.p->homingCooldown = 0.0f;
  gmPlayMode = 2;
  EXPECT_EQ(gmPlyActionChecks(n.p), 0);  // not in the demo
  gmPlayMode = 0;
  EXPECT_EQ(gmPlyActionChecks(n.p), 1);
  EXPECT_EQ(n.p->state, 21);
}

// The air dash: 0xF800 right or 0x8800 left at 4 (at 1 with a push value,
// control lock 8), 20 frames, then the fall keeping the velocity; silent.
TEST_F(PlyAirStateTest, AirDash) {
  for (bool left : {false, true}) {
    for (bool push : {false, true}) {
      PlyRecord r;
      GM_PLY_WORK* p = r.p;
      if (left) p->obj.dispFlags |= kGmDispMirrorX;
      if (push) p->status |= kGmPlyStPush;
      p->obj.speed = GM_VEC3{1.0f, 2.0f, 0.0f};
      enter(p, 19, 17);  // no target
      EXPECT_EQ(p->state, 21);
      const QX_ANGLE a = left ? 0x8800 : 0xF800;
      const float k = push ? 1.0f : 4.0f;
      EXPECT_FLOAT_EQ(p->obj.speed.x, 1.0f + qxCosAngle(a) * k);
      EXPECT_FLOAT_EQ(p->obj.speed.y, -qxSinAngle(a) * k);
      EXPECT_EQ(p->controlLock, push ? 8.0f : 1.0f);
      EXPECT_EQ(p->status & 0xA0u, 0xA0u);
      const GM_VEC3 v = p->obj.speed;
      for (int i = 0; i < 20; ++i) p->stateFunc(p);
      EXPECT_EQ(p->state, 21);
      p->stateFunc(p);
      EXPECT_EQ(p->state, 16);
      EXPECT_EQ(p->obj.speed.x, v.x);
      EXPECT_EQ(p->obj.speed.y, v.y);
      EXPECT_EQ(p->status & 0x20u, 0u);
    }
  }
  EXPECT_TRUE(cues().empty());
}

// The rebound after a homing hit rises at 5 (3.75 under water) with motions
// 32 and 58 in turn; gmPlyRebound bounces an airborne player at 4 keeping
// its horizontal speed, silently, and leaves the held and carried states.
TEST_F(PlyAirStateTest, Rebounds) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  const int32_t motions[3] = {32, 58, 32};
  for (int i = 0; i < 3; ++i) {
    p->status = i == 2 ? kGmPlyStUnderWater : 0u;
    p->state = 19;  // a homing attack hits
    p->obj.speed.x = 6.0f;
    gmPlyRebound(&p->obj);
    EXPECT_EQ(p->state, 20);
    EXPECT_EQ(p->motion, motions[i]);
    EXPECT_EQ(p->obj.speed.y, i == 2 ? -3.75f : -5.0f);
    EXPECT_EQ(p->obj.speed.x, 0.0f);
    p->stateFunc(p);
    EXPECT_EQ(p->state, 20);  // still rising
    p->obj.speed.y = 0.0f;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 16);
  }

  struct Case {
    int32_t state;
    uint32_t mode;
    bool airborne;
    bool bounces;
  };
  const Case cases[] = {{17, 0, true, true},
                        {16, 0, true, true},
                        {1, 0, false, false},
                        {34, 0, true, false},
                        {64, 0, true, false},
                        {57, 0, true, true},
                        {17, kGmPlyMdCoopHold, true, false}};
  cues();
  for (const Case& c : cases) {
    PlyRecord b;
    GM_PLY_WORK* q = b.p;
    q->state = c.state;
    q->mode = c.mode;
    q->obj.moveFlags = c.airborne ? kGmMoveFree : kGmMoveGround;
    q->obj.speed = GM_VEC3{2.5f, 3.0f, 0.0f};
    q->obj.groundSpeed = 1.5f;
    gmPlyRebound(&q->obj);
    EXPECT_EQ(q->state == 17 && q->obj.speed.y == -4.0f, c.bounces) << c.state;
    if (!c.bounces) continue;
    EXPECT_EQ(q->obj.speed.x, 2.5f);
    EXPECT_EQ(q->obj.groundSpeed, 1.5f);
    EXPECT_EQ(q->status & 0x8Fu, kGmPlyStNotJump);  // no jump cut
  }
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(gmPlyJumpCueOn[0], 1u);
}

// The jump cue by kind and form.
TEST_F(PlyAirStateTest, JumpCues) {
  PlyRecord lead, rival(2), slow(0, 7);
  for (GM_PLY_WORK* p : {lead.p, rival.p, slow.p}) enter(p, 17, 0);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Jump", "RV_Jump", "Sand01"}));
}

// The water run: capped at 5 (8 in the super form), the cue and rumble every
// 31 frames, back to walking when slow or on the ground, a jump from it.
TEST_F(PlyAirStateTest, WaterRun) {
  gmWaterLevel = 100;
  for (bool super : {false, true}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (super) p->status |= kGmPlyStSuper;
    p->obj.mapBox[3] = 13;
    p->obj.groundSpeed = 12.0f;
    enter(p, 29, 1);
    EXPECT_EQ(p->obj.pos.y, 87.0f);
    EXPECT_EQ(p->runBoostTimer, 2.0f);
    p->stateFunc(p);
    EXPECT_EQ(p->obj.groundSpeed, super ? 8.0f : 5.0f);
    EXPECT_EQ(p->obj.speed.x, p->obj.groundSpeed);
    cues();
    for (int i = 0; i < 62; ++i) p->stateFunc(p);
    EXPECT_EQ(cues(), (std::vector<std::string>{"Waterdash01", "Waterdash01"}));
    p->obj.groundSpeed = 4.4f;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 1);
  }
  PlyRecord j;
  j.p->obj.groundSpeed = 6.0f;
  enter(j.p, 29, 1);
  j.p->pressed = 0x2000;
  j.p->stateFunc(j.p);
  EXPECT_EQ(j.p->state, 17);
  PlyRecord g;
  g.p->obj.groundSpeed = 6.0f;
  enter(g.p, 29, 1);
  g.p->obj.moveFlags |= kGmMoveGround;
  g.p->stateFunc(g.p);
  EXPECT_EQ(g.p->state, 1);
  EXPECT_EQ(g.p->obj.groundSpeed, g.p->obj.groundSpeedMax);
}

// The special stage's steering: 467 units of camera roll a frame at full
// stick (integer steps), a jump press every 30 frames at most.
TEST_F(PlyAirStateTest, SpecialSteering) {
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  ASSERT_EQ(gmCameraCreate(5, &at, 0, 0x7000), 0);
  static uint32_t cleared = 0;
  GM_PLY_HOOKS hooks{};
  hooks.ssMgrClearBits = [](uint32_t bits) { cleared |= bits; };
  gmPlyHooksSet(hooks);
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  struct Case {
    int32_t stick;
    uint16_t held;
    int32_t roll;
  };
  const Case cases[] = {{0x8000, kGmPlyRight, 467},
                        {-0x8000, kGmPlyLeft, -467},
                        {0x4000, kGmPlyRight, 0},
                        {0x8000, 0, 0},
                        {0x5000, kGmPlyRight, (2 * 0x1000 / 112) * 16 / 10}};
  for (const Case& c : cases) {
    gmCameraGet(0)->roll = 0;
    p->stickStrength = c.stick;
    p->held = c.held;
    gmPlySpecialSteer(p);
    EXPECT_EQ(gmCameraGet(0)->roll, c.roll) << c.stick;
  }
  gmStageStatus = 0x1000;
  gmCameraGet(0)->roll = 0;
  p->stickStrength = 0x8000;
  p->held = kGmPlyRight;
  gmPlySpecialSteer(p);
  EXPECT_EQ(gmCameraGet(0)->roll, 0);  // steering off
  gmStageStatus = 0;

  p->pressed = 0x1000;
  gmPlySpecialSteer(p);
  EXPECT_EQ(p->ssJumpCooldown[0], 30);
  EXPECT_EQ(p->ssJumpCooldown[1], 30);
  EXPECT_EQ(cleared, 0x2u);
  cleared = 0;
  for (int i = 0; i < 30; ++i) gmPlySpecialSteer(p);
  EXPECT_EQ(cleared, 0u);
  gmPlySpecialSteer(p);
  EXPECT_EQ(cleared, 0x2u);
  gmPlyHooksSet({});
}

}  // namespace
}  // namespace gmtest
