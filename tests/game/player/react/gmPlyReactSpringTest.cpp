// Springs, the lane spring and the dash panels on player records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmtest {
namespace {

// Adds the depth layers to the rumble fixture and puts the world angle back after a test, since
// that angle is global and would carry over.
class PlySpringTest : public PlyReactRumbleTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so this class's own steps run inside
    // its lifetime.
    PlyReactRumbleTest::SetUp();
    gmDepthLayersInit();
  }
  void TearDown() override {
    gmWorldAngle = 0;  // the cart's spring turns the world; the next test starts level
    PlyReactRumbleTest::TearDown();
  }
};

TEST_F(PlySpringTest, SpringSingleAndCoop) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  // Slot 1 ties the rumble to the second pad, so a launch outside co-op must leave pad 0 still.
  p->slot = 1;
  p->obj.moveFlags = kGmMoveGround;
  p->obj.groundSpeed = 3.0f;
  // The arguments after the two speeds are the switch that clears the old speeds, the spring time,
  // the cart heading, where -1 means none, and the cart flag.
  gmPlySpringLaunch(p, 0.0f, -10.0f, 1, 30.0f, -1, 0);
  EXPECT_EQ(p->state, 101);
  EXPECT_EQ(p->motion, 44);
  EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);
  EXPECT_EQ(p->obj.speed.x, 0.0f);  // cleared first
  EXPECT_EQ(p->obj.speed.y, -10.0f);
  EXPECT_EQ(p->springTimer, 30.0f);
  // The spring status goes with a spring time above zero; the co-op launch below passes 0 and does
  // not get it.
  EXPECT_NE(p->status & kGmPlyStSpring, 0u);
  EXPECT_FALSE(rumbling(0));
  EXPECT_TRUE(rumbling(1));
  EXPECT_EQ(cues(), std::vector<std::string>{"Spring"});

  // Stops the first launch's rumble, so that both pads shaking below can be put down to the co-op
  // launch.
  rumblesOff();
  PlyRecord c;
  GM_PLY_WORK* q = c.p;
  q->mode |= kGmPlyMdCoopHold;
  q->obj.speed.x = 5.0f;
  // A value other than zero shows that the launch clears it.
  q->coopValue[2] = 4.0f;
  gmPlySpringLaunch(q, 0.0f, -10.0f, 0, 0.0f, -1, 0);
  EXPECT_EQ(q->state, 54);
  EXPECT_EQ(q->motion, -1);  // no launch motion in co-op
  EXPECT_EQ(q->coopValue[2], 0.0f);
  EXPECT_EQ(q->box[kGmPlyBoxBody].resistance, 3);
  EXPECT_EQ(q->box[kGmPlyBoxTouch].resistance, 4);  // the co-op strike box
  EXPECT_EQ(q->obj.speed.x, 5.0f);                  // kept without clearSpeeds
  EXPECT_EQ(q->status & kGmPlyStSpring, 0u);
  EXPECT_TRUE(rumbling(0));
  EXPECT_TRUE(rumbling(1));
}

TEST_F(PlySpringTest, SpringOnTheCartTurnsTheShortWay) {
  struct Case {
    int32_t oldWide, heading;
    int32_t wide;
    uint16_t world;
    int cartFlag;
  };
  // The wide heading goes on counting past a full turn. From 0xFF00 to 0x0100 the short way is
  // 0x200 forward, giving 0x10100; the reverse is 0x200 back, giving -0x100, whose low 16 bits are
  // 0xFF00. A heading of -1 leaves both the cart and the world as they were.
  const Case cases[] = {
      {0xFF00, 0x0100, 0x10100, 0x0100, 0},
      {0x0100, 0xFF00, -0x100, 0xFF00, 1},
      {0x1000, 0x2000, 0x2000, 0x2000, 0},
      {0x1000, -1, 0x1000, 0x7777, 1},
  };
  for (const Case& c : cases) {
    PlyRecord r{0, kGmPlyFormCart};
    GM_PLY_WORK* p = r.p;
    p->status |= kGmPlyStCart;
    p->cartHeadingWide = c.oldWide;
    // The narrow heading holds the low 16 bits of the wide one, so the two must be set together.
    p->cartHeading = static_cast<uint16_t>(c.oldWide);
    // Starts mirrored so that the check on the facing proves the launch turns the player to the
    // right.
    p->obj.dispFlags |= kGmDispMirrorX;
    // A value no heading in the table uses, so an untouched world angle can be told from a written
    // one.
    gmWorldAngle = 0x7777;
    gmPlySpringLaunch(p, 0.0f, -10.0f, 1, 0.0f, c.heading, c.cartFlag);
    EXPECT_EQ(p->cartHeadingWide, c.wide) << c.heading;
    EXPECT_EQ(gmWorldAngle, c.world) << c.heading;
    EXPECT_EQ(p->motion, 40) << c.heading;
    EXPECT_FALSE(gmPlyFacingLeft(p)) << c.heading;
    // Two of the bits follow the heading and the 0x20 bit follows the cart flag. The last two
    // cases keep them apart: a heading without the flag, then the flag without a heading.
    const bool withHeading = c.heading != -1;
    EXPECT_EQ((p->extra & 0x100u) != 0, withHeading) << c.heading;
    EXPECT_EQ((p->action & 0x1000000u) != 0, withHeading) << c.heading;
    EXPECT_EQ((p->extra & 0x20u) != 0, c.cartFlag != 0) << c.heading;
    EXPECT_EQ(cues(), std::vector<std::string>{"Lorry5"});
  }
}

// The rival fight's stage: no launch faster than 9 to the right, the rival
// to its own state, a super player locked 30 frames longer.
TEST_F(PlySpringTest, SpringInTheRivalStage) {
  gmStageNo = 7;
  struct Case {
    int kind, slot;
    bool super;
    float vx, speedX, lock;
    int state;
  };
  // The cap works on rightward speed alone: 12 becomes 9, but -12 passes. The record of kind 2
  // keeps its 12 and goes to state 166. The super player's lock is 64 + 30 = 94.
  const Case cases[] = {{0, 0, false, 12.0f, 9.0f, 64.0f, 101},
                        {0, 0, false, -12.0f, -12.0f, 64.0f, 101},
                        {0, 0, true, 6.0f, 6.0f, 94.0f, 101},
                        {2, 2, false, 12.0f, 12.0f, 64.0f, 166}};
  for (const Case& c : cases) {
    PlyRecord r{c.kind};
    GM_PLY_WORK* p = r.p;
    p->slot = static_cast<uint8_t>(c.slot);
    if (c.super) p->status |= kGmPlyStSuper;
    // Set before the launch, because the check below is that entering state 101 does not drop it.
    p->obj.moveFlags |= 0x4000u;
    gmPlySpringLaunch(p, c.vx, -10.0f, 1, 0.0f, -1, 0);
    EXPECT_EQ(p->obj.speed.x, c.speedX) << c.vx;
    EXPECT_EQ(p->controlLock, c.lock) << c.vx;
    EXPECT_EQ(p->state, c.state) << c.vx;
    if (c.state == 101) {
      EXPECT_NE(p->obj.moveFlags & 0x4000u, 0u) << "kept through the launch";
    }
  }
}

TEST_F(PlySpringTest, LaneSpringEntry) {
  struct Case {
    float vx;
    bool lane;
    float speedX;
    bool left;
    uint16_t yaw;
  };
  // Sideways speed is held to 8 in both directions. With the lane argument set the body starts
  // turned by 0x6000, or by 0xA000, the same angle the other way round, when facing left; without
  // it there is no turn.
  const Case cases[] = {{0.0f, true, 0.0f, false, 0x6000},
                        {12.0f, false, 8.0f, false, 0},
                        {-12.0f, true, -8.0f, true, 0xA000},
                        {5.0f, true, 5.0f, false, 0x6000}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags = kGmMoveGround;
    // Starts facing left, so the cases show that the facing comes from the speed, with 0 counting
    // as right.
    p->obj.dispFlags |= kGmDispMirrorX;
    gmPlyLaneSpring(p, c.lane, c.vx);
    EXPECT_EQ(p->state, 157) << c.vx;
    EXPECT_EQ(p->obj.speed.x, c.speedX) << c.vx;
    EXPECT_EQ(p->obj.speed.y, -8.0f) << c.vx;
    EXPECT_EQ(gmPlyFacingLeft(p), c.left) << c.vx;
    EXPECT_EQ(p->obj.angle[1], c.yaw) << c.vx;
    EXPECT_EQ(p->springTimer, 60.0f) << c.vx;
    EXPECT_EQ(p->motion, 47) << c.vx;
    EXPECT_EQ(p->status & (kGmPlyStSpring | kGmPlyStCatchKeep), kGmPlyStSpring | kGmPlyStCatchKeep) << c.vx;
    // The hop takes the player off the ground and sets the no-map bit, which is cleared on the way
    // down.
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveNoMap), kGmMoveNoMap) << c.vx;
    EXPECT_EQ(p->stateFunc, gmPlyLaneSpringMain) << c.vx;
  }
  PlyRecord carried;
  // A carried player is refused: the spring must not pull it into state 157.
  carried.p->status = kGmPlyStCarried;
  gmPlyLaneSpring(carried.p, 1, 4.0f);
  EXPECT_NE(carried.p->state, 157);
}

// Depth at 3.2 a frame never past the lane, the lane bit toggled once on
// the way down, the turn back of the body, and the snap on landing.
TEST_F(PlySpringTest, LaneSpringFlight) {
  // The flight goes from the front depth to the back one, so the checks need back to be the
  // smaller value.
  const float back = gmPlyLaneDepth(0), front = gmPlyLaneDepth(1);
  ASSERT_LT(back, front);
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos.z = front;
  p->obj.flags |= kGmObjLayer1;  // the front lane: the hop goes back
  gmPlyLaneSpring(p, 1, 4.0f);
  // Taken after the launch, so the comparisons below see just what the flight does to the bit.
  const uint32_t laneBit = p->obj.flags & kGmObjLayer1;
  float z = p->obj.pos.z;
  // Twelve steps of 3.2 cover up to 38.4, enough to reach the back lane; from there the depth must
  // hold still.
  for (int f = 0; f < 12; ++f) {
    p->stateFunc(p);
    EXPECT_GE(p->obj.pos.z, back);
    EXPECT_NEAR(p->obj.pos.z, std::max(z - 3.2f, back), 1e-4f);
    z = p->obj.pos.z;
  }
  EXPECT_EQ(p->obj.pos.z, back);
  EXPECT_EQ(p->obj.flags & kGmObjLayer1, laneBit);  // still rising
  // Positive y speed means falling. Two steps are run because a toggle on each of them would put
  // the bit back where it was.
  p->obj.speed.y = 1.0f;
  p->stateFunc(p);
  p->stateFunc(p);
  EXPECT_NE(p->obj.flags & kGmObjLayer1, laneBit);  // toggled once
  EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u);

  p->obj.dispFlags |= 0x8u;  // motion 47 ended
  p->stateFunc(p);
  EXPECT_EQ(p->motion, 48);
  // The body turns back by 0x300 a step, and the first turn comes in the same step that changes
  // the motion.
  EXPECT_EQ(p->obj.angle[1], 0x6000 - 0x300);
  // 0x6000 takes 32 steps of 0x300 and one is done, so 40 more run past the end and would show a
  // turn that goes beyond 0.
  for (int f = 0; f < 40; ++f) p->stateFunc(p);
  EXPECT_EQ(p->obj.angle[1], 0);  // stops at 0

  PlyRecord s;
  GM_PLY_WORK* q = s.p;
  q->obj.pos.z = front;
  q->obj.flags |= kGmObjLayer1;
  gmPlyLaneSpring(q, 1, -4.0f);
  // One step moves the depth by at most 3.2, so the player is still short of the back lane when it
  // lands.
  q->stateFunc(q);
  q->obj.speed.y = 1.0f;  // falling: the lane bit turns in the landing frame
  q->obj.moveFlags |= kGmMoveGround;
  q->stateFunc(q);
  EXPECT_EQ(q->obj.pos.z, back);  // snapped though not reached
  EXPECT_NE(q->state, 157);
  // Landing also drops the rest of the turn, which for this leftward hop began at 0xA000.
  EXPECT_EQ(q->obj.angle[1], 0);
}

TEST_F(PlySpringTest, DashPanelDirections) {
  struct Case {
    int dir;
    uint16_t angleZ;
    float gs;
    float gsAfter, vy;
    bool left, airborne;
  };
  // On level ground directions 0 and 7 push right, 1 and 6 left, 2 and 3 up, 4 and 5 down. On
  // ground turned by 0x4000 an upward panel becomes ground speed -13.5. A player already faster in
  // that direction keeps its speed, so 14.5 and -14.5 stay.
  const Case cases[] = {
      {0, 0, 0.0f, 13.5f, 0.0f, false, false},      {1, 0, 0.0f, -13.5f, 0.0f, true, false},
      {2, 0, 0.0f, 0.0f, -13.5f, false, true},      {3, 0, 0.0f, 0.0f, -13.5f, false, true},
      {4, 0, 0.0f, 0.0f, 13.5f, false, false},      {5, 0, 0.0f, 0.0f, 13.5f, false, false},
      {6, 0, 0.0f, -13.5f, 0.0f, true, false},      {7, 0, 0.0f, 13.5f, 0.0f, false, false},
      {2, 0x4000, 2.0f, -13.5f, 0.0f, true, false}, {2, 0x4000, -14.5f, -14.5f, 0.0f, true, false},
      {0, 0, 14.5f, 14.5f, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags = kGmMoveGround;
    p->obj.angle[2] = c.angleZ;
    p->obj.groundSpeed = c.gs;
    p->obj.speed.x = c.angleZ == 0 ? c.gs : 0.0f;  // the landing step keeps the ground speed
    gmPlyDashPanel(p, c.dir);
    EXPECT_EQ(p->state, 106) << c.dir;
    EXPECT_EQ(p->motion, 27) << c.dir;
    EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u) << c.dir;
    EXPECT_EQ(p->obj.groundSpeed, c.gsAfter) << c.dir << " " << c.angleZ;
    EXPECT_EQ(p->obj.speed.y, c.vy) << c.dir;
    EXPECT_EQ(gmPlyFacingLeft(p), c.left) << c.dir;
    // Just the upward panels on level ground lift the player off; the downward ones set y speed
    // without this bit.
    EXPECT_EQ((p->obj.moveFlags & 0x10u) != 0, c.airborne) << c.dir;
    EXPECT_EQ(p->controlLock, 12.0f) << c.dir;
    // The cap is the size of the resulting ground speed: 13.5 for a dash to either side, 14.5 for
    // a player who was already faster, and 0 where the push went into y.
    EXPECT_EQ(p->keptSpeedCap, std::fabs(c.gsAfter)) << c.dir;
    EXPECT_EQ(p->obj.word[2].i, 60) << c.dir;
  }
  // The loop does not read the cues, so they add up to one for each of the eleven cases.
  EXPECT_EQ(cues().size(), 11u);
}

TEST_F(PlySpringTest, DashPanelRunsSixtyFramesOrUntilStopped) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.moveFlags = kGmMoveGround;
  gmPlyDashPanel(p, 0);
  int frames = 0;
  // The limit of 100 keeps a dash that fails to end from hanging the test.
  while (p->state == 106 && frames < 100) {
    p->stateFunc(p);
    ++frames;
  }
  EXPECT_EQ(frames, 60);

  PlyRecord s;
  s.p->obj.moveFlags = kGmMoveGround;
  gmPlyDashPanel(s.p, 0);
  s.p->obj.groundSpeed = 0.0f;  // stopped against something
  // The time has barely begun, so it is the lost ground speed that ends the dash, in state 0.
  s.p->stateFunc(s.p);
  EXPECT_EQ(s.p->state, 0);
}

// In co-op the panel gives the speed and the player's own kept cap, without
// a state; both pads rumble. A dash to the left keeps its cap as well.
TEST_F(PlySpringTest, DashPanelInCoop) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->mode |= kGmPlyMdCoopHold;
  // A state the panel does not use itself, so any change of state would show.
  p->state = 80;
  p->obj.moveFlags = kGmMoveGround;
  // Read before the panel runs and compared with a new record at the end, to catch a cap written
  // into data that players share.
  const float sharedCap = r.p->keptSpeedCap;
  gmPlyDashPanel(p, 1);
  EXPECT_EQ(p->state, 80);
  EXPECT_EQ(p->obj.groundSpeed, -13.5f);
  EXPECT_TRUE(gmPlyFacingLeft(p));
  EXPECT_EQ(p->controlLock, 12.0f);
  EXPECT_EQ(p->keptSpeedCap, 13.5f);
  EXPECT_TRUE(rumbling(0));
  EXPECT_TRUE(rumbling(1));
  EXPECT_EQ(cues(), std::vector<std::string>{"Spin"});
  PlyRecord other;
  EXPECT_EQ(other.p->keptSpeedCap, sharedCap);  // nothing shared was changed
}

TEST_F(PlySpringTest, LaunchersOfTheFamily) {
  PlyRecord cartR{0, kGmPlyFormCart};
  GM_PLY_WORK* c = cartR.p;
  c->status |= kGmPlyStCart;
  // The cart's launch uses its own state, motion and falling step but plays the plain spring cue.
  gmPlyLorrySpring(c, 0.0f, -9.0f, 20.0f);
  EXPECT_EQ(c->state, 140);
  EXPECT_EQ(c->motion, 39);
  EXPECT_EQ(c->stateFunc, gmPlyFallMainLorry);
  EXPECT_EQ(c->springTimer, 20.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Spring"});

  PlyRecord steamR;
  GM_PLY_WORK* s = steamR.p;
  s->obj.moveFlags = kGmMoveGround;
  s->obj.groundSpeed = 6.0f;
  // Left-over ground speed and y acceleration must not reach the launch; both are expected to be 0
  // after it.
  s->obj.accel.y = 1.0f;
  gmPlySteamLaunch(s, 5.0f, -12.0f, 0.0f);
  EXPECT_EQ(s->state, 130);
  EXPECT_EQ(s->motion, 47);
  EXPECT_EQ(s->obj.groundSpeed, 0.0f);
  EXPECT_EQ(s->obj.accel.y, 0.0f);
  // No spring status, as the time passed in is 0.
  EXPECT_EQ(s->status & kGmPlyStSpring, 0u);

  PlyRecord rotR;
  GM_PLY_WORK* q = rotR.p;
  gmPlyRotarySwitchJump(q, -7.0f);
  EXPECT_EQ(q->state, 17);
  EXPECT_EQ(q->motion, 39);
  EXPECT_EQ(q->obj.speed.y, -7.0f);
  // This jump takes just an upward speed, yet sets the same catch bit as the lane spring.
  EXPECT_NE(q->status & kGmPlyStCatchKeep, 0u);
}

// The cannon: the player sinks until level with it, then the cannon holds
// it; a cannon that is gone drops the player into a fall.
TEST_F(PlySpringTest, CannonLoadAndFire) {
  GM_STAGE_OBJ_WORK* cannon = testHolderCreate(300.0f, 100.0f);
  ASSERT_NE(cannon, nullptr);
  // Entering needs a downward pull for the player to sink: an acceleration of 0 or less is
  // replaced by 0.1640625, while a positive one such as 0.5 is kept.
  const float accels[][2] = {{0.0f, 0.1640625f}, {-1.0f, 0.1640625f}, {0.5f, 0.5f}};
  for (const auto& a : accels) {
    PlyRecord r;
    r.p->obj.accel.y = a[0];
    gmPlyCannonEnter(r.p, &cannon->obj);
    EXPECT_EQ(r.p->obj.accel.y, a[1]) << a[0];
  }
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{280.0f, 80.0f, 0.0f};
  gmPlyCannonEnter(p, &cannon->obj);
  EXPECT_EQ(p->state, 113);
  // Entry moves the player to the cannon's x at once, 280 to 300; the height is left to the
  // sinking.
  EXPECT_EQ(p->obj.pos.x, 300.0f);
  // The raised resistance lasts until firing, which sets 1, or 4 for a super player.
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
  p->obj.pos.y = 99.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->stateFunc, gmPlyCannonMain);  // still sinking
  // One unit past the cannon's height, so the step has to pull the player back to exactly 100 and
  // clear its speed.
  p->obj.pos.y = 101.0f;
  p->obj.speed.y = 2.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->obj.pos.y, 100.0f);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  // Loaded, the player has no step of its own and waits for the fire call.
  EXPECT_EQ(p->stateFunc, nullptr);
  // The same record is used for both turns, so the plain one must come first: the super bit is not
  // cleared again.
  for (const bool super : {false, true}) {
    if (super) p->status |= kGmPlyStSuper;
    gmPlyCannonFire(p, 6.0f, -10.0f);
    EXPECT_EQ(p->state, 114);
    EXPECT_EQ(p->motion, 133);
    EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, super ? 4 : 1);
    EXPECT_FALSE(p->holder);
  }

  PlyRecord lost;
  gmPlyCannonEnter(lost.p, &cannon->obj);
  cannon->obj.flags |= kGmObjKill;
  // A few frames let the killed cannon be removed, so the player's handle to it finds nothing at
  // the next step.
  for (int f = 0; f < 5; ++f) frame();
  lost.p->stateFunc(lost.p);
  EXPECT_EQ(lost.p->state, 16);
  EXPECT_EQ(lost.p->stateFunc, gmPlyFallMain);
}

TEST_F(PlySpringTest, PipeSpinRampAndExit) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyPipeEnter(p);
  EXPECT_EQ(p->state, 129);
  EXPECT_EQ(p->motion, 26);
  EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
  std::vector<float> speeds;
  for (int f = 1; f <= 90; ++f) {
    p->stateFunc(p);
    // The motion speed is 2 after 30 steps and 3 after 60; the sample at 90 shows that it stays at
    // 3.
    if (f == 30 || f == 60 || f == 90) speeds.push_back(p->obj.model->motionSpeed[0]);
  }
  EXPECT_EQ(speeds, (std::vector<float>{2.0f, 3.0f, 3.0f}));
  gmPlyPipeExit(p, 8.0f);
  // Leaving keeps state 129 but starts a count of 60, stops the motion from looping and brings
  // back map contact and gravity.
  EXPECT_EQ(p->state, 129);
  EXPECT_EQ(p->obj.word[2].i, 60);
  EXPECT_EQ(p->obj.speed.x, 8.0f);
  EXPECT_EQ(p->motion, 26);
  EXPECT_EQ(p->obj.dispFlags & kGmDispLoop, 0u);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
}

TEST_F(PlySpringTest, SeesawAndPlaceAt) {
  GM_STAGE_OBJ_WORK* seesaw = testHolderCreate(0.0f, 0.0f);
  ASSERT_NE(seesaw, nullptr);
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  // A tilted player shows that the hold sets it level.
  p->obj.angle[2] = 0x1000;
  gmPlySeesawHold(p, &seesaw->obj);
  EXPECT_EQ(p->state, 116);
  EXPECT_EQ(p->motion, 27);
  EXPECT_EQ(p->obj.angle[2], 0);
  EXPECT_EQ(gmObjGet(p->holder), &seesaw->obj);
  // The throw lets go of the seesaw and leaves the controls free, so the player can steer at once.
  gmPlySeesawThrow(p, 4.0f, -12.0f);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(p->motion, 26);
  EXPECT_EQ(p->controlLock, 0.0f);
  EXPECT_FALSE(p->holder);
  EXPECT_EQ(p->obj.speed.y, -12.0f);
  // Looks at the last cue alone, as the calls before it may have played others.
  EXPECT_EQ(cues().back(), "Seesaw");

  struct Case {
    int noStatus, motionBefore, motion;
    uint32_t status;
  };
  // With the first argument 0 the call sets the 0x4000 stage bit and motion 39, unless the player
  // is already in motion 26, which is kept. With 1 both the stage bit and the motion are left
  // alone.
  const Case cases[] = {{0, 5, 39, 0x4000u}, {1, 5, 5, 0}, {0, 26, 26, 0x4000u}};
  for (const Case& c : cases) {
    PlyRecord q;
    // The stage status is global, so the bit from the case before has to go first.
    gmStageStatus = 0;
    gmPlySetMotion(q.p, c.motionBefore);
    gmPlyPlaceAt(q.p, c.noStatus, 40.0f, 50.0f);
    EXPECT_EQ(q.p->state, 131);
    EXPECT_EQ(q.p->motion, c.motion) << c.noStatus << " " << c.motionBefore;
    EXPECT_EQ(gmStageStatus & 0x4000u, c.status) << c.noStatus;
    EXPECT_EQ(q.p->obj.pos.x, 40.0f);
    EXPECT_EQ(q.p->obj.pos.y, 50.0f);
    EXPECT_EQ(q.p->stateFunc, nullptr);
  }
  // Leaves no stage bit behind for the tests that follow.
  gmStageStatus = 0;
}

TEST_F(PlySpringTest, DoubleBonusSteps) {
  struct Case {
    uint32_t count;
    int32_t value;
    const char* cue;
  };
  // The value rises by 10 up to a count of 9, by 100 from 10 to 18 and by 1000 from 19 on: 67
  // gives (67 - 18) * 1000 = 49000. It stops at 50000, reached at 68. The cue changes at 1000 and
  // at 50000, and a count of 0 plays none.
  const Case cases[] = {{9, 90, "Double04"},    {10, 100, "Double04"},  {18, 900, "Double04"},
                        {19, 1000, "Double05"}, {67, 49000, "Double05"}, {68, 50000, "Double06"},
                        {90, 50000, "Double06"}, {1, 10, "Double04"},    {0, 0, nullptr}};
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->doubleCount = c.count;
    // The second argument is the value from before. No bonus equals -1, so this call counts as a
    // change and plays its cue.
    EXPECT_EQ(gmPlyDoubleBonus(r.p, -1), c.value) << c.count;
    const std::vector<std::string> played = cues();
    EXPECT_EQ(played, c.cue ? std::vector<std::string>{c.cue} : std::vector<std::string>{}) << c.count;
    EXPECT_EQ(gmPlyDoubleBonus(r.p, c.value), c.value) << c.count;
    EXPECT_TRUE(cues().empty()) << "unchanged plays nothing " << c.count;
  }
}

}  // namespace
}  // namespace gmtest
