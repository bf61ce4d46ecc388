// The light ring's jump, swing and shot, the propeller bar, the water slider
// and the air bubble, on player records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactPath.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "platform/plCallLog.h"
#include "tests/game/player/react/gmPlyReactGmkFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

using PlyPathTest = PlyReactGmkTest;

// Kind 0 covers 2 units a frame and kind 1 covers 6, so 64 / 2 and 192 / 6 both take 32 frames. Up
// to 32 frames the arc uses a = 32 and b = 16, from 33 on it uses 16 and 8. The start speed is -b
// - a / frames: at 32 frames -16 - 1 = -17.
TEST_F(PlyPathTest, RingJumpArcsByFramesAndSpeed) {
  struct Case {
    int kind;
    float dx;
    int frames;
    float a, b;
  };
  // The ring 64 lower than the aim: a level aim, so the frames are dx / s.
  const Case cases[] = {
      {0, 64.0f, 32, 32.0f, 16.0f},
      {0, 66.0f, 33, 16.0f, 8.0f},
      {1, 192.0f, 32, 32.0f, 16.0f},
      {1, 198.0f, 33, 16.0f, 8.0f},
  };
  // The partner is first kept in the view: a view at zoom 1 holds the arc.
  const float zoom = gmCameraMgr.zoom;
  gmCameraMgr.zoom = 1.0f;
  for (const Case& c : cases) {
    PlyRecord r(c.kind);
    GM_PLY_WORK* p = r.p;
    p->obj.pos = GM_VEC3{100.0f, 100.0f, 0.0f};
    p->obj.moveFlags |= kGmMoveGround | kGmMoveGravity;
    GM_STAGE_OBJ_WORK* ring = testHolderCreate(100.0f + c.dx, 164.0f);
    gmPlyLightRingJump(p, &ring->obj);
    const float s = c.kind == 0 ? 2.0f : 6.0f;
    EXPECT_EQ(p->state, 145);
    EXPECT_EQ(p->ringFrames, c.frames) << c.kind << " " << c.dx;
    EXPECT_FLOAT_EQ(p->obj.speed.x, s);
    EXPECT_FLOAT_EQ(p->obj.speed.y, -c.b - c.a / static_cast<float>(c.frames));
    EXPECT_EQ(p->motion, 39);
    EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveGravity), 0u);
    EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
    // The flight: velocity y grows by the lift until the frames are counted.
    const float lift = c.a / static_cast<float>(c.frames);
    for (int f = 1; f < c.frames; ++f) step(p);
    // At 32 frames the lift is 1, so 31 steps bring -17 up to 14, and the next step ends the
    // flight.
    EXPECT_FLOAT_EQ(p->obj.speed.y, -c.b - lift + (c.frames - 1) * lift);
    EXPECT_EQ(gmPlyCounter(p), 0);
    step(p);
    EXPECT_EQ(gmPlyCounter(p), 1);
    EXPECT_EQ(p->obj.speed.y, 4.0f);
    EXPECT_EQ(p->obj.speed.x, 0.0f);
    EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_NE(p->box[kGmPlyBoxTouch].flags & kGmHitActive, 0u);
    // Twenty frames on, placed 16 above the ring.
    for (int f = 1; f < 20; ++f) step(p);
    // The step that ended the flight is not counted: 19 more keep the callback, and the twentieth
    // removes it and fixes the position.
    EXPECT_NE(p->stateFunc, nullptr);
    step(p);
    EXPECT_EQ(p->stateFunc, nullptr);
    EXPECT_EQ(p->obj.pos.x, ring->obj.pos.x);
    // The ring is at y 164, and y grows downwards: 164 - 16 = 148.
    EXPECT_EQ(p->obj.pos.y, 148.0f);
    EXPECT_EQ(p->obj.speed.y, 0.0f);
    // The ring is not owned by this scope as the player record is, so it has to be flagged for
    // removal in each pass.
    ring->obj.flags |= kGmObjKill;
  }
  // The camera manager is global, so the zoom must be put back for whatever runs next.
  gmCameraMgr.zoom = zoom;
}

// With no horizontal distance the frame count would come out as 0 and the lift would divide by it.
// The count is held at 1 instead, giving a lift of 32 / 1.
TEST_F(PlyPathTest, RingStraightAboveTakesOneFrame) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{100.0f, 300.0f, 0.0f};
  GM_STAGE_OBJ_WORK* ring = testHolderCreate(100.0f, 200.0f);
  gmPlyLightRingJump(p, &ring->obj);
  EXPECT_EQ(p->ringFrames, 1);
  EXPECT_TRUE(std::isfinite(p->ringLift));
  EXPECT_TRUE(std::isfinite(p->obj.speed.y));
  // The aim is straight up, so the whole speed of 2 goes into y; b and a / 1 are added to it, -50
  // in all.
  EXPECT_FLOAT_EQ(p->obj.speed.y, -2.0f - 16.0f - 32.0f);
  step(p);
  EXPECT_EQ(gmPlyCounter(p), 1);

  // Refused while carried by the other player.
  PlyRecord c;
  c.p->status |= kGmPlyStCarried;
  gmPlyLightRingJump(c.p, &ring->obj);
  EXPECT_NE(c.p->state, 145);
  ring->obj.flags |= kGmObjKill;
}

// The hold moves the player onto the ring and then asks gmGmkLightRingSwing each frame, after one
// skipped frame, whether to go on. An answer of 0 releases the player and undoes what the hold
// set.
TEST_F(PlyPathTest, RingHoldSwingsWhileTheRingAnswers) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* ring = testHolderCreate(140.0f, 60.0f);
  ring->obj.word[1].i = 1;  // the swing's other way
  gmPlyLightRingHold(p, &ring->obj);
  EXPECT_EQ(p->state, 146);
  EXPECT_EQ(p->motion, 44);
  EXPECT_EQ(p->obj.pos.x, 140.0f);
  EXPECT_EQ(p->obj.pos.y, 60.0f);
  EXPECT_TRUE(gmPlyFacingLeft(p));
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_NE(p->mode & 0x200000u, 0u);
  // Scripted to answer 1 twice and then 0, so the third call is the one that lets go.
  testAnswerRepeat("gmGmkLightRingSwing", 1, 2, 0);
  plCallLogBegin();
  step(p);  // the timer's skipped frame
  EXPECT_EQ(plCallLogEnd(), std::vector<std::string>{});
  // Marks to watch: both must outlast the two swinging frames and be cleared at the release.
  p->reaction[0] = 3.0f;
  p->action |= kGmPlyAcPose;
  step(p);
  step(p);
  EXPECT_EQ(p->reaction[0], 3.0f);
  EXPECT_NE(ring->obj.word[0].u & 0x1u, 0u);  // no other player jumping to it
  step(p);
  EXPECT_EQ(testAnswerCalls("gmGmkLightRingSwing"), 3);
  EXPECT_EQ(p->reaction[0], 0.0f);
  EXPECT_EQ(p->action & kGmPlyAcPose, 0u);
  EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 1);
  ring->obj.flags |= kGmObjKill;
}

// The shot takes its speed from the ring's words 1 and 2, then waits before falling: 4 frames when
// a component reaches 8 in size, 12 at 7. That wait starts to run down only once the player is
// clear of the ring.
TEST_F(PlyPathTest, RingShotHoldsByTheShotSpeed) {
  struct Case {
    int32_t vx, vy;  // the ring's second timer and timer words
    int hold;
    float offX, offY;  // where the player is once clear of the ring
  };
  const Case cases[] = {
      {8, 8, 4, 0.0f, 21.0f},   {8, 0, 4, 33.0f, 0.0f},  {0, -8, 4, 0.0f, -21.0f},
      {7, 7, 12, 0.0f, 21.0f},  {7, 0, 12, 33.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    GM_STAGE_OBJ_WORK* ring = testHolderCreate(200.0f, 100.0f);
    ring->obj.word[0].u = 1;
    ring->obj.word[1].i = c.vx;
    ring->obj.word[2].i = c.vy;
    gmPlyLightRingShot(p, &ring->obj);
    EXPECT_EQ(p->state, 147);
    EXPECT_EQ(p->obj.pos.x, 200.0f);
    EXPECT_NE(p->box[kGmPlyBoxAttack].flags & kGmHitActive, 0u);
    step(p);
    EXPECT_EQ(p->obj.speed.x, static_cast<float>(c.vx));
    EXPECT_EQ(p->obj.speed.y, static_cast<float>(c.vy));
    EXPECT_EQ(gmPlyTimer(p).i, c.hold) << c.vx << " " << c.vy;
    EXPECT_EQ(p->obj.word[0].i, 1);
    ring->obj.word[0].u = 2;
    step(p);
    // The player still stands on the ring's position, so the step leaves the timer at its full
    // value.
    EXPECT_EQ(gmPlyTimer(p).i, c.hold);  // not clear of the ring yet
    p->obj.pos.x += c.offX;
    p->obj.pos.y += c.offY;
    // With a hold of 4, four steps stay in state 147 and the fifth starts the fall.
    for (int f = 0; f < c.hold; ++f) step(p);
    EXPECT_EQ(p->state, 147);
    step(p);
    EXPECT_EQ(p->state, 16);
    EXPECT_EQ(p->stateFunc, gmPlyFallCallback(p));
    EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
    EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u);
    EXPECT_EQ(gmObjGet(p->holder), nullptr);
    ring->obj.flags |= kGmObjKill;
  }

  // The partner waits 6 frames before the shot and flies meanwhile.
  PlyRecord r(1);
  GM_STAGE_OBJ_WORK* ring = testHolderCreate(200.0f, 100.0f);
  ring->obj.word[0].u = 1;
  ring->obj.word[2].i = -7;
  gmPlyLightRingShot(r.p, &ring->obj);
  EXPECT_NE(r.p->flightValue & 0x20, 0);
  // Six steps leave the speed at 0; the seventh copies the ring's -7 and clears flight bit 0x20.
  for (int f = 0; f < 6; ++f) step(r.p);
  EXPECT_EQ(r.p->obj.speed.y, 0.0f);
  step(r.p);
  EXPECT_EQ(r.p->obj.speed.y, -7.0f);
  EXPECT_EQ(r.p->flightValue & 0x20, 0);
  EXPECT_EQ(r.p->flapCount, 1);
  ring->obj.flags |= kGmObjKill;
}

// Hangs a player on a bar for the tests below. Position and speed are set before
// gmPlyPropellerHang because the brake rate is worked out there from both, and the touch box
// because its width sets the ends of the bar.
struct PropRig {
  PlyRecord r;
  GM_STAGE_OBJ_WORK* bar;
  PropRig(float x, float vx, int32_t brakeFrames, int32_t brakeFlag, float drift = 0.5f) {
    gmPlyBoxExtent(&r.p->box[kGmPlyBoxTouch], -8, 8, -19, 13);
    r.p->obj.pos = GM_VEC3{x, 100.0f, 0.0f};
    r.p->obj.speed.x = vx;
    bar = testHolderCreate(200.0f, 60.0f);
    // The bar runs 100..300 for the player: value 2 = 108 - 8, value 3 = 291 + 8 + 1.
    gmPlyPropellerHang(r.p, &bar->obj, 100.0f, 108.0f, 291.0f, drift, brakeFrames, brakeFlag);
  }
  // The body runs before the members are destroyed, so the player record still exists when the bar
  // is flagged.
  ~PropRig() { bar->obj.flags |= kGmObjKill; }
};

// The room is the distance to the next mark in the direction of travel, the middle or the end, and
// at most a quarter of the bar. Moving right from 260 leaves 300 - 260 = 40, from 230 the 70 is
// cut to 50, and moving left from 220 leaves 20 to the middle.
TEST_F(PlyPathTest, PropellerBrakeRoom) {
  struct Case {
    float x, vx;
    float room;
  };
  // mid 200, a quarter of the bar 50.
  const Case cases[] = {
      {200.0f, 4.0f, 50.0f},  {150.0f, 4.0f, 50.0f}, {260.0f, 4.0f, 40.0f}, {230.0f, 4.0f, 50.0f},
      {200.0f, -4.0f, 50.0f}, {220.0f, -4.0f, 20.0f}, {130.0f, -4.0f, 30.0f}, {300.0f, 4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PropRig g(c.x, c.vx, 10, 1);
    // The even slowing that stops a speed v within the room is v * v / (2 * room): 16 / 50 / 2 =
    // 0.16. No room gives a rate of 0, not a division by zero.
    const float rate = c.room == 0.0f ? 0.0f : c.vx * c.vx / c.room / 2.0f;
    EXPECT_FLOAT_EQ(g.r.p->obj.word[1].f, rate) << c.x << " " << c.vx;
    EXPECT_EQ(gmPlyTimer(g.r.p).i, 10);
  }
  // Same speed and frames, but a flag of 0 leaves the rate at 0.
  PropRig off(200.0f, 4.0f, 10, 0);
  EXPECT_EQ(off.r.p->obj.word[1].f, 0.0f);
  EXPECT_EQ(off.r.p->state, 144);
  EXPECT_EQ(off.r.p->motion, 152);
  EXPECT_EQ(off.r.p->reaction[1], 100.0f);
  EXPECT_EQ(off.r.p->reaction[2], 300.0f);
}

// The player bobs about the hang height, y 100: pulled down at or above it, lifted below it, and
// sent up again at a fixed speed on rising through it.
TEST_F(PlyPathTest, PropellerHangDriftsRisesAndLeavesTheBar) {
  PropRig g(200.0f, 0.0f, 0, 0, 0.5f);
  GM_PLY_WORK* p = g.r.p;
  // The pull of 0.1640625 is 3.9375 / 24, so a rise begun at s is spent after about s * s / (2 *
  // 0.1640625) = 12 units.
  const float s = std::sqrt(3.9375f);
  // Equal positions mean no crossing of the height is seen on the first step.
  p->obj.prevPos = p->obj.pos;
  step(p);
  EXPECT_EQ(p->obj.pos.x, 200.5f);  // the drift with the timer out
  EXPECT_FLOAT_EQ(p->obj.speed.y, 0.1640625f);  // at the height: pulled down
  // Just risen past the height: up at -S, then slowed.
  p->obj.prevPos.y = 101.0f;
  p->obj.pos.y = 99.0f;
  step(p);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -s + 0.1640625f);
  // Below the height: lifted.
  p->obj.pos.y = 105.0f;
  p->obj.speed.y = 0.0f;
  step(p);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -0.1640625f);
  // Far below and rising: the bound grows with the distance (24 / 12).
  p->obj.pos.y = 124.0f;
  p->obj.speed.y = -5.0f;
  step(p);
  // At 24 below the height the bound is 24 / 12 = 2 times s, about 3.97, so the -5 is cut to it.
  // At 12 below, the speed carried over is cut again, to s.
  EXPECT_FLOAT_EQ(p->obj.speed.y, -2.0f * s);
  p->obj.pos.y = 112.0f;
  step(p);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -s);
  // Past either end: a fall at twice the drift, outward.
  p->obj.pos.x = 301.0f;
  step(p);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(p->obj.speed.x, 1.0f);
  PropRig h(200.0f, 0.0f, 0, 0, -0.5f);
  h.r.p->obj.pos.x = 99.0f;
  step(h.r.p);
  EXPECT_EQ(h.r.p->obj.speed.x, -1.0f);
  PropRig l(200.0f, 0.0f, 0, 0);
  l.r.p->obj.moveFlags |= kGmMoveGround;
  step(l.r.p);
  // State 0's entry may go straight on to state 1, so either is accepted.
  EXPECT_LE(l.r.p->state, 1);
}

// The slide lasts while the player is on the ground. A press of 0x2000 turns it into the jump of
// state 17 and drops the pose bit; losing the ground ends it in state 0 or 1.
TEST_F(PlyPathTest, WaterSlideJumpAndLeave) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 6.0f;
  GM_STAGE_OBJ_WORK* slider = testHolderCreate(0.0f, 0.0f);
  plCallLogBegin();
  gmPlyWaterSlide(p, &slider->obj);
  const std::vector<std::string> log = plCallLogEnd();
  EXPECT_EQ(log.back(), "gmGmkWaterSliderStart");
  EXPECT_EQ(p->state, 108);
  EXPECT_EQ(p->motion, 131);
  // Contact and speed are set again so that the step sees a sliding player whatever the entry did
  // to them.
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 6.0f;
  step(p);
  EXPECT_EQ(p->state, 108);
  p->pressed = 0x2000;
  p->action |= kGmPlyAcPose;
  step(p);
  EXPECT_EQ(p->state, 17);
  EXPECT_EQ(p->action & kGmPlyAcPose, 0u);

  PlyRecord o;
  gmPlyWaterSlide(o.p, &slider->obj);
  o.p->obj.moveFlags &= ~kGmMoveGround;
  step(o.p);
  EXPECT_LE(o.p->state, 1);
  slider->obj.flags |= kGmObjKill;
}

TEST_F(PlyPathTest, WaterSlideJumpHalvesTheSpeed) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  GM_STAGE_OBJ_WORK* slider = testHolderCreate(0.0f, 0.0f);
  gmPlyWaterSlide(p, &slider->obj);
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 6.0f;
  // The jump's own entry takes the ground speed as it finds it.
  GM_PLY_STATE_FUNC saved = gmPlyStateEntry(0, 17);
  // With no entry function for state 17, the ground speed stays as the slide left it and the
  // halving from 6 to 3 can be read directly.
  gmPlyStateEntrySet(0, 17, nullptr);
  p->pressed = 0x1000;
  step(p);
  // The entry table outlives the test, so the saved function has to go back.
  gmPlyStateEntrySet(0, 17, saved);
  EXPECT_EQ(p->state, 17);
  EXPECT_EQ(p->obj.groundSpeed, 3.0f);
  slider->obj.flags |= kGmObjKill;
}

// Motions 105 and 106 breathe with 162 in the air or on the ground, keep their move flags and go
// on to state 36. Otherwise the ground decides: 128 and back to state 0, or 134 and a fall in
// state 16.
TEST_F(PlyPathTest, BubbleBreathByWhatWasRunning) {
  struct Case {
    int motion;
    bool ground;
    int breath;
    int after;
  };
  const Case cases[] = {{105, false, 162, 36}, {106, true, 162, 36}, {0, true, 128, 0}, {40, false, 134, 16}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmPlySetMotion(p, c.motion);
    p->obj.moveFlags = c.ground ? kGmMoveGround : (0x10u | kGmMoveGravity | kGmMoveNoMap);
    const uint32_t before = p->obj.moveFlags;
    p->obj.speed.x = 3.0f;
    gmPlyBubbleBreathe(p);
    EXPECT_EQ(p->state, 105);
    EXPECT_EQ(p->motion, c.breath) << c.motion;
    EXPECT_EQ(p->obj.speed.x, 0.0f);
    if (c.breath == 162) {
      EXPECT_EQ(p->obj.moveFlags, before) << c.motion;
    }
    EXPECT_EQ(cues(), std::vector<std::string>{"Breathe"});
    step(p);
    EXPECT_EQ(p->state, 105);
    p->obj.dispFlags |= kGmDispEnded;
    // Contact is given again before the last step, in case the entry took it away.
    if (c.ground) p->obj.moveFlags |= kGmMoveGround;
    step(p);
    if (c.after == 0) {
      EXPECT_LE(p->state, 1) << c.motion;  // state 0's entry may walk on
    } else {
      EXPECT_EQ(p->state, c.after) << c.motion;
    }
    if (c.after == 36) {
      // Row 105 started with gravity on and kept it while breathing, so it is the way into state
      // 36 that switches it off.
      EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
    }
  }
  // In the co-op states: state 64, whose entry breathes.
  PlyRecord r;
  // Written directly, since only the state number matters to the choice tested here.
  r.p->state = 63;
  gmPlyBubbleBreathe(r.p);
  EXPECT_EQ(r.p->state, 64);
  EXPECT_EQ(r.p->motion, 151);
  EXPECT_EQ(cues(), std::vector<std::string>{"Breathe"});
}

}  // namespace
}  // namespace gmtest
