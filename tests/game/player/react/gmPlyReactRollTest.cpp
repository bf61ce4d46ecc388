// The bowl, the pull-in, the roll zone and the fluids on player records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactRoll.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

using PlyRollTest = PlyReactCueTest;

// Reads just the ground bit of the move flags, so a launch that sets other bits still counts as
// leaving the ground.
bool grounded(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveGround) != 0; }

TEST_F(PlyRollTest, BowlKeepsRollingAndSlowsOnlyBeyondTwo) {
  // Case order is the roll entered, the facing, the ground speed before the step and the speed
  // expected after it.
  struct Case {
    bool slowed, left;
    float gs, after;
  };
  // A standing start gets 2 in the facing direction. The slowed roll takes 0.5 off speed beyond 2
  // but stops at 2, so 5 becomes 4.5 and 2.2 becomes 2, not 1.7. Speed against the facing is left
  // alone: facing left, 5 stays 5.
  const Case cases[] = {
      {false, false, 0.0f, 2.0f},  {false, true, 0.0f, -2.0f}, {false, false, 7.0f, 7.0f},
      {true, false, 0.0f, 2.0f},   {true, false, 5.0f, 4.5f},  {true, false, 2.2f, 2.0f},
      {true, false, 2.0f, 2.0f},   {true, false, 1.5f, 1.5f},  {true, true, -5.0f, -4.5f},
      {true, true, 5.0f, 5.0f},    {true, false, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmPlyReactFace(p, c.left);
    p->obj.groundSpeed = c.gs;
    if (c.slowed)
      gmPlyBowlRollSlow(p);
    else
      gmPlyBowlRoll(p);
    EXPECT_EQ(p->state, c.slowed ? 124 : 123);
    EXPECT_EQ(p->motion, 26);
    EXPECT_EQ(p->obj.moveFlags & 0xC1u, 0xC1u);
    EXPECT_EQ(p->obj.word[2].f, p->obj.groundSpeed);
    // Reading the cues also empties the list, so the count after the step leaves out what the
    // entry played.
    cues();
    p->stateFunc(p);
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.after) << c.slowed << " " << c.gs;
    // The push from a standstill is the one case that plays a cue.
    EXPECT_EQ(cues().size(), c.gs == 0.0f ? 1u : 0u) << c.gs;
  }
}

TEST_F(PlyRollTest, BowlFlightHalvesTheSlowedLevelSpeedAndLandsBack) {
  struct Case {
    bool slowed;
    uint16_t angle;
    float gs, vx, vy;
  };
  // On level ground the slowed roll goes from 6 to 5.5, and half of that goes into each axis as
  // 2.75; y comes out positive for either direction. At 0x4000, a quarter turn, the 5.5 is already
  // all in y.
  const Case cases[] = {
      {false, 0, 6.0f, 6.0f, 0.0f},
      // The slowed roll first takes its 0.5 off the speed beyond 2.
      {true, 0, 6.0f, 2.75f, 2.75f},
      {true, 0, -6.0f, -2.75f, 2.75f},
      {true, 0x4000, 6.0f, 0.0f, 5.5f},  // mostly vertical: kept
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    // The facing has to match the direction of travel here, as the slowdown skips speed that runs
    // against it.
    gmPlyReactFace(p, c.gs < 0.0f);
    if (c.slowed)
      gmPlyBowlRollSlow(p);
    else
      gmPlyBowlRoll(p);
    p->obj.groundSpeed = c.gs;
    p->obj.angle[2] = c.angle;
    // Losing the ground bit is what makes the roll's step switch to the flight state, 125.
    p->obj.moveFlags &= ~kGmMoveGround;
    p->stateFunc(p);
    EXPECT_EQ(p->state, 125) << c.gs;
    EXPECT_NEAR(p->obj.speed.x, c.vx, 1e-4f) << c.slowed << " " << c.gs;
    EXPECT_NEAR(p->obj.speed.y, c.vy, 1e-4f) << c.slowed << " " << c.gs;
    if (c.slowed) {
      EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    }
    p->stateFunc(p);
    EXPECT_EQ(p->state, 125);
    // On landing the flight returns to the roll it came from, so the slowed kind has to survive
    // the time in the air.
    p->obj.moveFlags |= kGmMoveGround;
    p->stateFunc(p);
    EXPECT_EQ(p->state, c.slowed ? 124 : 123);
  }

  PlyRecord r;
  gmPlyBowlRoll(r.p);
  // The launch leaves the ground by itself, keeps the roll's motion 26 and puts no lock on the
  // controls.
  gmPlyBowlLaunch(r.p, 4.0f, -9.0f);
  EXPECT_EQ(r.p->state, 138);
  EXPECT_FALSE(grounded(r.p));
  EXPECT_EQ(r.p->controlLock, 0.0f);
  EXPECT_EQ(r.p->motion, 26);
}

TEST_F(PlyRollTest, PullInGlidesToTheObjectThenReleasesAboveItsHeight) {
  GM_STAGE_OBJ_WORK* h = testHolderCreate(100.0f, 50.0f);
  ASSERT_NE(h, nullptr);
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyPullIn(p, &h->obj);
  EXPECT_EQ(p->state, 112);
  // This bit stays set while the player is pulled in and is cleared again by the release.
  EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  gmPlyPullInMain(p);
  EXPECT_EQ(p->obj.pos.x, 50.0f);
  EXPECT_EQ(p->obj.pos.y, 8.0f);
  // Starts at one because a step has already run above.
  int frames = 1;
  // The limit of 100 turns a pull that does not arrive into a failed check instead of an endless
  // loop.
  while (p->stateFunc == gmPlyPullInMain && frames < 100) {
    gmPlyPullInMain(p);
    ++frames;
  }
  // x halves the distance until within 0.25 (the tenth frame snaps).
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(p->obj.pos.x, 100.0f);
  EXPECT_EQ(p->obj.pos.y, 50.0f);
  // After arrival the step does nothing, so the player stays until another step is installed from
  // outside.
  EXPECT_EQ(p->stateFunc, gmPlyNoFrame);

  // The casino object installs the release; it waits for the player to rise
  // above the height in the object's timer word.
  h->obj.word[2].i = 40;
  p->stateFunc = gmPlyPullInRelease;
  // Up is negative y, so this is an upward speed; it has to come through the release unchanged.
  p->obj.speed.y = -7.0f;
  gmPlyPullInRelease(p);
  EXPECT_EQ(p->state, 112);
  // At y 50 the player was still below the height of 40 and stayed held; 39 is just above it and
  // lets go.
  p->obj.pos.y = 39.0f;
  gmPlyPullInRelease(p);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(gmObjGet(p->holder), nullptr);
  EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -7.0f);

  // A holder that is gone lets go at once.
  PlyRecord g;
  // With no object there is no height to wait for: the first step turns gravity back on and
  // installs the release, and the next one leaves for state 16.
  gmPlyPullIn(g.p, nullptr);
  gmPlyPullInMain(g.p);
  EXPECT_EQ(g.p->stateFunc, gmPlyPullInRelease);
  EXPECT_NE(g.p->obj.moveFlags & kGmMoveGravity, 0u);
  gmPlyPullInRelease(g.p);
  EXPECT_EQ(g.p->state, 16);
}

TEST_F(PlyRollTest, RollZoneHoldsTheRollWhileTouched) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  gmPlyForceRoll(p);
  EXPECT_EQ(p->state, 109);
  EXPECT_EQ(p->motion, 27);
  EXPECT_EQ(cues(), std::vector<std::string>{"Spin"});
  // Off the ground on a floor: pressed 10 back down, and restarted at 2.
  p->action |= kGmPlyAcRollZone;
  p->obj.speed = GM_VEC3{3.0f, -4.0f, 0.0f};
  gmPlyForceRollMain(p);
  EXPECT_NEAR(p->obj.pos.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p->obj.pos.y, 10.0f, 1e-4f);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_EQ(p->obj.groundSpeed, 2.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Spin"});
  // The step uses up the touch bit, so the zone has to set it again for the roll to go on.
  EXPECT_EQ(p->action & kGmPlyAcRollZone, 0u);

  // Touched again on the ground while rolling: nothing but the bit.
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.groundSpeed = 5.0f;
  // Entering again during the roll must not restart it: the speed of 5 stays and no second cue
  // plays.
  gmPlyForceRoll(p);
  p->action |= kGmPlyAcRollZone;
  gmPlyForceRollMain(p);
  EXPECT_EQ(p->state, 109);
  EXPECT_NEAR(p->obj.pos.y, 10.0f, 1e-4f);
  EXPECT_EQ(p->obj.groundSpeed, 5.0f);
  EXPECT_TRUE(cues().empty());
  // With no new touch since the last step, the player leaves the forced roll for state 10.
  gmPlyForceRollMain(p);
  EXPECT_EQ(p->state, 10);
}

TEST_F(PlyRollTest, FluidHoldsThenDragsToAStop) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.speed = GM_VEC3{3.0f, 2.0f, 1.0f};
  gmPlyFluidHold(p);
  EXPECT_EQ(p->state, 127);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_EQ(p->obj.speed.z, 0.0f);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  // The hold has no step of its own; the player stays put until another state is entered.
  EXPECT_EQ(p->stateFunc, nullptr);

  struct Case {
    float ax, vx;
    bool stops;
  };
  // The float stops once the speed no longer runs against the acceleration. With 0.5, a speed of
  // -1 is still being braked, while 0 has arrived; with -0.5, a speed of -0.1 has already crossed
  // zero. Zero acceleration brakes nothing, so 3 is kept.
  const Case cases[] = {{0.5f, -1.0f, false}, {0.5f, 0.0f, true}, {-0.5f, 1.0f, false},
                        {-0.5f, -0.1f, true}, {0.0f, 3.0f, false}};
  for (const Case& c : cases) {
    gmPlyFluidFloat(p);
    EXPECT_EQ(p->state, 128);
    p->obj.accel.x = c.ax;
    p->obj.speed.x = c.vx;
    gmPlyFluidFloatMain(p);
    EXPECT_EQ(p->obj.speed.x, c.stops ? 0.0f : c.vx) << c.ax << " " << c.vx;
    EXPECT_EQ(p->obj.accel.x, c.stops ? 0.0f : c.ax) << c.ax << " " << c.vx;
  }
  // Touching the ground ends the float, whatever state follows.
  p->obj.moveFlags |= kGmMoveGround;
  gmPlyFluidFloatMain(p);
  EXPECT_NE(p->state, 128);
}

}  // namespace
}  // namespace gmtest
