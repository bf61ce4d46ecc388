// The snow ball, the avalanche board and crash, the oil slide and the sand
// branch on player records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactBoard.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

// Runs the snow ball, avalanche, oil slide and sand branch reactions frame by frame on bare player
// records. Each test enters a reaction, shapes its inputs (held and pressed buttons, speeds, the
// ground flag, the ball) and calls the matching Main function, then checks the state it stays in
// or leaves for. The reactions keep their working values in the record's reaction array, which the
// tests read to follow progress and write to skip phases. The avalanche ride also needs a loaded
// floor course, since it measures its height over the slope; the other tests need only the ball
// object.
class PlyBoardTest : public PlyReactRumbleTest {
 protected:
  void SetUp() override {
    PlyReactRumbleTest::SetUp();
    ball = testHolderCreate(300.0f, 400.0f);
    ASSERT_NE(ball, nullptr);
  }
  void TearDown() override {
    // The map collision has to let go of the course while it still exists: the course is a member
    // of the fixture and is destroyed after this runs.
    gmMapCollForget();
    PlyReactRumbleTest::TearDown();
  }
  // A slope that is a floor at y 800 from x 0 to 2048.
  void floorCourse() {
    collfix::Course c(32, 24);
    c.floorAt(0, 800).flatTo(2048);
    // A fatal assertion leaves only this helper, so a test would run on after a failed load.
    ASSERT_EQ(course.load(c, 0), 0);
  }
  // Boarded `above` units over the course's floor (the map box's bottom 16).
  static GM_PLY_WORK* boarded(PlyRecord& r, float above = 1.0f) {
    GM_PLY_WORK* p = r.p;
    gmObjSetMapBox(&p->obj, -6, -16, 6, 16);
    // The box reaches 16 below the position, so with above at 1 the player is placed at y 783 and
    // its bottom edge at 799, one unit over the floor.
    p->obj.pos = GM_VEC3{600.0f, 800.0f - 16.0f - above, 0.0f};
    gmPlyAvalancheBoard(p);
    return p;
  }
  // Leaving a reaction on the ground may give state 0 or 1, and the tests accept both.
  static bool standsOrWalks(const GM_PLY_WORK* p) { return p->state == 0 || p->state == 1; }
  GM_STAGE_OBJ_WORK* ball = nullptr;
  collfix::CourseStage course;
};

TEST_F(PlyBoardTest, SnowBallPushAcceleratesWhileHeldAndLetsGo) {
  struct Case {
    const char* what;
    bool left;
    uint16_t held;
    bool ground;
    float ballSpeed, gs;
    int32_t state;
    float after;
  };
  // Holding toward the ball adds 0.25 a frame up to a limit of 3. Speeds compare along the push: a
  // ball at 2 outruns a player at 1 and ends it, while one at -2 is coming back and the push goes
  // on.
  const Case cases[] = {
      {"pushing right", false, kGmPlyRight, true, 0.0f, 1.0f, 155, 1.25f},
      {"at the top speed", false, kGmPlyRight, true, 0.0f, 3.0f, 155, 3.0f},
      {"pushing left", true, kGmPlyLeft, true, 0.0f, -1.0f, 155, -1.25f},
      {"let go", false, 0, true, 0.0f, 1.0f, 0, 1.0f},
      {"held the other way", false, kGmPlyLeft, true, 0.0f, 1.0f, 0, 1.0f},
      {"outrun by the ball", false, kGmPlyRight, true, 2.0f, 1.0f, 0, 1.0f},
      {"the ball coming back", false, kGmPlyRight, true, -2.0f, 1.0f, 155, 1.25f},
      {"off the ground", false, kGmPlyRight, false, 0.0f, 1.0f, 16, 1.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    // The facing has to be set before the push, because it decides which direction button counts
    // as pushing.
    gmPlyReactFace(p, c.left);
    gmPlySnowBallPush(p, &ball->obj, 0.25f, 3.0f);
    ASSERT_EQ(p->state, 155);
    EXPECT_EQ(p->motion, 18);
    EXPECT_EQ(p->obj.model->motionSpeed[0], 1.5f);
    p->held = c.held;
    ball->obj.speed.x = c.ballSpeed;
    p->obj.groundSpeed = c.gs;
    if (c.ground)
      p->obj.moveFlags |= kGmMoveGround;
    else
      p->obj.moveFlags &= ~kGmMoveGround;
    gmPlySnowBallPushMain(p);
    if (c.state == 0) {
      EXPECT_TRUE(standsOrWalks(p)) << c.what << " " << p->state;
    } else {
      EXPECT_EQ(p->state, c.state) << c.what;
    }
    // The speed column is compared only while the push goes on, since the states that follow it
    // handle speed in their own way.
    if (c.state == 155) {
      EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.after) << c.what;
    }
  }
  ball->obj.speed.x = 0.0f;
  PlyRecord r;
  gmPlySnowBallPush(r.p, &ball->obj, 0.25f, 3.0f);
  gmPlySnowBallPush(r.p, &ball->obj, 9.0f, 9.0f);  // the same ball again: kept
  // The second call named an acceleration of 9, yet 0.25 is still stored: a push on the ball
  // already being pushed must not restart.
  EXPECT_EQ(r.p->reaction[0], 0.25f);
}

TEST_F(PlyBoardTest, SnowBallRideKeepsOutsideTheCircleButNeverAboveIt) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlySnowBallRide(p, &ball->obj, 48.0f, 5.0f);
  EXPECT_EQ(p->state, 156);
  EXPECT_EQ(p->motion, 40);
  // On entry the radius is the ball's 48 plus 16.
  EXPECT_EQ(p->reaction[2], 64.0f);
  EXPECT_NE(p->status & kGmPlyStSpring, 0u);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
  // Called again while riding, only the centre is refreshed (radius + 13).
  ball->obj.pos.x = 310.0f;
  gmPlySnowBallRide(p, &ball->obj, 48.0f, 9.0f);
  EXPECT_EQ(p->reaction[0], 310.0f);
  EXPECT_EQ(p->reaction[2], 61.0f);
  // The first call's speed of 5 survives the second call's 9, so repeated contact cannot change
  // the speed of a running ride.
  EXPECT_EQ(p->reaction[3], 5.0f);

  struct Case {
    const char* what;
    float x, y, vy;
    float disp;  // extra displacement x after the frame (starts at 0.5)
  };
  // Centre (310, 400), r 61: at 400 - 61 x 0.6 the half-width is 61 x 0.8.
  const float y = 400.0f - 36.6f;
  // The sine that goes with a cosine of 0.6 is 0.8, so at this height the circle reaches 48.8 to
  // either side of x 310.
  const float s = 61.0f * std::sin(std::acos(0.6f));
  // Inside, the displacement is replaced and not added to: from x 320 the right edge at 358.8 is
  // 38.8 away, and from x 300 the left edge at 261.2 is -38.8 away. Outside the circle or below
  // its centre the starting 0.5 remains.
  const Case cases[] = {
      {"inside, right half", 320.0f, y, 0.0f, 310.0f + s - 320.0f},
      {"inside, left half", 300.0f, y, 0.0f, 310.0f - s - 300.0f},
      {"outside, right", 310.0f + s + 1.0f, y, 0.0f, 0.5f},
      {"below the centre", 320.0f, 401.0f, 0.0f, 0.5f},
      // Higher than the circle t passes 1; clamped, the half-width is 0.
      {"above the circle", 320.0f, 300.0f, 0.0f, 0.5f},
      {"above, dead centre", 310.0f, 300.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    p->obj.pos = GM_VEC3{c.x, c.y, 0.0f};
    p->obj.speed.y = c.vy;
    // Put back for each row, because the same record is reused and the previous frame may have
    // overwritten it.
    p->obj.disp.x = 0.5f;
    gmPlySnowBallRideMain(p);
    EXPECT_EQ(p->state, 156) << c.what;
    EXPECT_NEAR(p->obj.disp.x, c.disp, 1e-3f) << c.what;
  }

  p->obj.moveFlags |= kGmMoveGround;
  gmPlySnowBallRideMain(p);
  EXPECT_TRUE(standsOrWalks(p)) << p->state;
  // Landing carries on with the ride's own speed of 5.
  EXPECT_EQ(p->obj.groundSpeed, 5.0f);

  PlyRecord q;
  gmPlySnowBallRide(q.p, &ball->obj, 48.0f, 5.0f);
  ball->obj.flags |= kGmObjKill;
  // The handle is emptied by hand as if the ball had gone; the rider then falls in state 16
  // instead of landing.
  q.p->holder = GM_OBJ_HANDLE{};
  gmPlySnowBallRideMain(q.p);
  EXPECT_EQ(q.p->state, 16);
}

TEST_F(PlyBoardTest, AvalancheBoardDipsThenRidesUntilTheLeanTips) {
  floorCourse();
  PlyRecord r;
  GM_PLY_WORK* p = boarded(r);
  EXPECT_EQ(p->state, 158);
  EXPECT_EQ(p->motion, 56);
  EXPECT_EQ(p->obj.angle[2], 0x12E0);
  // The boarding speed of 4 points along the fixed angle 0x12E0, about 26.5 degrees.
  EXPECT_FLOAT_EQ(p->obj.speed.x, qxCosAngle(0x12E0) * 4.0f);
  EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  // The dip: 10 frames down by 2.5, 20 up by 1.25, then riding.
  for (int f = 0; f < 10; ++f) gmPlyAvalancheBoardMain(p);
  // Ten frames of 2.5 make 25, and the twenty frames of 1.25 after them take exactly that away
  // again.
  EXPECT_FLOAT_EQ(p->obj.disp.y, 25.0f);
  for (int f = 0; f < 20; ++f) gmPlyAvalancheBoardMain(p);
  EXPECT_FLOAT_EQ(p->obj.disp.y, 0.0f);
  EXPECT_EQ(p->reaction[0], 0.0f);
  // The dip's thirty frames leave the phase at 0; the 31st call moves it to 1, the riding phase.
  gmPlyAvalancheBoardMain(p);
  EXPECT_EQ(p->reaction[0], 1.0f);
  // Speed: 4 + 0.1 a frame.
  EXPECT_NEAR(p->obj.groundSpeed, 4.0f + 31 * 0.1f, 1e-4f);
  for (int f = 0; f < 100; ++f) gmPlyAvalancheBoardMain(p);
  // A hundred more frames would bring 7.1 up to 17.1, so the 10 here is the speed limit.
  EXPECT_EQ(p->obj.groundSpeed, 10.0f);
  EXPECT_EQ(p->state, 158);

  struct Case {
    float lean;
    uint16_t held;
    int32_t state;
    float after;
    int32_t motion;
  };
  // The lean drifts 0.24 further to its own side each frame, with 0 counting as positive, and
  // holding left takes 5 back to 4.76. The limits of 40 and -20 are tested before the drift is
  // added: 40 becomes 40.24 and rides on, while 40.1 crashes.
  const Case cases[] = {
      {40.0f, 0, 158, 40.24f, 33},    {40.1f, 0, 159, 0.0f, 144},    {-20.0f, 0, 158, -20.24f, 34},
      {-20.1f, 0, 159, 0.0f, 144},    {0.0f, 0, 158, 0.24f, 56},     {-1.0f, 0, 158, -1.24f, 56},
      {5.0f, kGmPlyLeft, 158, 4.76f, 56}, {12.0f, kGmPlyRight, 158, 12.24f, 33},
  };
  for (const Case& c : cases) {
    PlyRecord b;
    GM_PLY_WORK* q = boarded(b);
    // Writing phase 1 skips the dip, so the single frame below already handles the lean.
    q->reaction[0] = 1.0f;
    gmPlyBoardLean(q) = c.lean;
    q->held = c.held;
    gmPlyAvalancheBoardMain(q);
    EXPECT_EQ(q->state, c.state) << c.lean;
    EXPECT_EQ(q->motion, c.motion) << c.lean;
    if (c.state == 158) {
      EXPECT_FLOAT_EQ(gmPlyBoardLean(q), c.after) << c.lean;
      EXPECT_NE(q->action & kGmPlyAcPose, 0u);
    }
  }
}

TEST_F(PlyBoardTest, AvalancheRumblesEvery61FramesAndLeavesBySlopeOrJump) {
  floorCourse();
  PlyRecord r;
  GM_PLY_WORK* p = boarded(r);
  gmPlyAvalancheBoardMain(p);
  EXPECT_TRUE(rumbling(0));
  // The first frame rumbles and starts a count of 60, which puts the next rumble 61 frames later.
  EXPECT_EQ(p->reaction[3], 60.0f);
  int next = 0;
  for (int f = 1; f <= 70 && !next; ++f) {
    // Old rumbles are silenced before each frame, so one seen afterwards was started by that
    // frame. The bound of 70 ends the loop even if none comes.
    rumblesOff();
    gmPlyAvalancheBoardMain(p);
    if (rumbling(0)) next = f;
  }
  EXPECT_EQ(next, 61);

  // A jump: back on the map under gravity, the pose off.
  p->reaction[0] = 1.0f;
  p->pressed = 0x2000;
  gmPlyAvalancheBoardMain(p);
  // The jump ends the ride in state 17 and has to undo the pose and the tilt the board had set.
  EXPECT_EQ(p->state, 17);
  EXPECT_EQ(p->action & kGmPlyAcPose, 0u);
  EXPECT_EQ(p->obj.angle[2], 0);

  // More than 8 above the slope: a fall.
  PlyRecord a;
  // At 24 units over the floor the rider is past the limit of 8, so the first frame falls, with
  // gravity and map collision restored.
  GM_PLY_WORK* q = boarded(a, 24.0f);
  gmPlyAvalancheBoardMain(q);
  EXPECT_EQ(q->state, 16);
  EXPECT_NE(q->obj.moveFlags & kGmMoveGravity, 0u);
  EXPECT_EQ(q->obj.moveFlags & kGmMoveNoMap, 0u);
}

TEST_F(PlyBoardTest, AvalancheCrashSettlesThenFallsOnceLetGo) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyBoardLean(p) = 41.0f;
  gmPlyAvalancheCrash(p);
  EXPECT_EQ(p->state, 159);
  EXPECT_EQ(p->motion, 144);
  EXPECT_EQ(p->obj.angle[2], 0x1300);
  EXPECT_EQ(p->obj.disp.y, 2.0f);
  // Five frames of 2 more down, while the lean settles by 0.48 a frame.
  for (int f = 0; f < 8; ++f) gmPlyAvalancheCrashMain(p);
  // Entry gives 2 and five frames add 10; the last three of the eight frames leave the depth at 12
  // while the lean goes on settling.
  EXPECT_EQ(p->obj.disp.y, 12.0f);
  EXPECT_FLOAT_EQ(gmPlyBoardLean(p), 41.0f - 8 * 0.48f);
  EXPECT_EQ(p->state, 159);

  // The crash waits in place until this value is set, and the frames below are counted from here.
  p->reaction[0] = 1.0f;  // the avalanche lets go
  for (int f = 1; f <= 12; ++f) gmPlyAvalancheCrashMain(p);
  EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
  // The 13th frame after the release restores map collision; the twelve before it still ignore the
  // map.
  gmPlyAvalancheCrashMain(p);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u);
  for (int f = 14; f <= 30; ++f) gmPlyAvalancheCrashMain(p);
  EXPECT_EQ(p->state, 159);
  // Frame 31 starts the fall. The speed written here must come through unchanged, while the
  // sideways and ground speeds are zeroed.
  p->obj.speed.y = 3.0f;
  gmPlyAvalancheCrashMain(p);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(p->obj.groundSpeed, 0.0f);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_EQ(p->obj.speed.y, 3.0f);

  PlyRecord c;
  c.p->status |= kGmPlyStCarried;
  gmPlyAvalancheBoard(c.p);
  // A carried player can neither board nor crash, so both calls leave state 0.
  gmPlyAvalancheCrash(c.p);
  EXPECT_EQ(c.p->state, 0);
}

TEST_F(PlyBoardTest, OilSlidePulsesUntilItEnds) {
  struct Case {
    bool ground;
    uint16_t pressed;
    int32_t state;
    float gs;
  };
  // Staying on the ground keeps the slide going, losing the ground falls, and pressing jump leaves
  // through state 17.
  const Case cases[] = {{true, 0, 160, -6.0f}, {false, 0, 16, 0.0f}, {true, 0x1000, 17, -3.0f}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags |= kGmMoveGround;
    gmPlyOilSlide(p, &ball->obj, -6.0f);
    EXPECT_EQ(p->state, 160);
    EXPECT_EQ(p->motion, 153);
    // The facing follows the sign of the speed, and -6 means left.
    EXPECT_TRUE(gmPlyFacingLeft(p));
    EXPECT_TRUE(rumbling(0, kGmPadVibPulse));
    EXPECT_EQ(gmPadVibWork->rec[0].onTime, 30.0f);
    EXPECT_EQ(gmPadVibWork->rec[0].offTime, 30.0f);
    EXPECT_LE(gmPadVibWork->rec[0].duration, 0.0f);  // until stopped
    if (!c.ground) p->obj.moveFlags &= ~kGmMoveGround;
    p->obj.angle[2] = 0x1000;
    p->pressed = c.pressed;
    gmPlyOilSlideMain(p);
    EXPECT_EQ(p->state, c.state);
    if (c.state == 16) {
      // Running off the edge splits the ground speed along the slope: at 0x1000, or 22.5 degrees,
      // -6 becomes about (-5.54, -2.30).
      EXPECT_FLOAT_EQ(p->obj.speed.x, qxCosAngle(0x1000) * -6.0f);
      EXPECT_FLOAT_EQ(p->obj.speed.y, qxSinAngle(0x1000) * -6.0f);
    }
    if (c.state != 17) {
      EXPECT_EQ(p->obj.groundSpeed, c.gs);
    }
    // The pulse has no end of its own, so each way out of the slide has to stop it; it may last
    // only as long as state 160.
    EXPECT_EQ(rumbling(0, kGmPadVibPulse), c.state == 160);
  }
}

TEST_F(PlyBoardTest, SandBranchThrowsOrDropsWithinItsArea) {
  struct Case {
    int16_t angle;
    float vx, vy;
    int32_t motion;
  };
  // The angle is measured from straight up: x is the sine and y the negative cosine, times the
  // speed of 8. So 0x2000 goes up to the right, -0x4000 goes level to the left, and -0x8000 is
  // treated as a drop, without the 8.
  const Case cases[] = {
      {0x2000, std::sqrt(0.5f) * 8.0f, -std::sqrt(0.5f) * 8.0f, 153},
      {-0x4000, -8.0f, 0.0f, 153},
      // Dropped: the fall speed kept plus 0.1640625, level.
      {-0x8000, 0.0f, 2.0f + 0.1640625f, 40},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->box[kGmPlyBoxTouch].xMin = -8;
    p->box[kGmPlyBoxTouch].xMax = 8;
    p->obj.speed.y = 2.0f;
    // A tilt is given beforehand so that the drop can be seen to level it while the throws keep
    // it.
    p->obj.angle[2] = 0x800;
    gmPlySandBranchThrow(p, &ball->obj, 8.0f, c.angle, 100.0f, 0.0f, 400.0f);
    EXPECT_EQ(p->state, 161);
    EXPECT_NEAR(p->obj.speed.x, c.vx, 1e-3f) << c.angle;
    EXPECT_NEAR(p->obj.speed.y, c.vy, 1e-3f) << c.angle;
    EXPECT_EQ(p->motion, c.motion);
    EXPECT_EQ(p->obj.angle[2], c.angle == -0x8000 ? 0 : 0x800);
    EXPECT_EQ(gmPlyFacingLeft(p), c.vx < 0.0f);
    // The area's edges are widened by the touch box and one more unit: 0 - 8 - 1 is -9 and 400 + 8
    // + 1 is 409.
    EXPECT_EQ(p->reaction[1], -9.0f);
    EXPECT_EQ(p->reaction[2], 409.0f);
  }

  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlySandBranchThrow(p, &ball->obj, 8.0f, 0, 100.0f, 0.0f, 400.0f);
  p->obj.pos = GM_VEC3{200.0f, 100.0f, 0.0f};
  gmPlySandBranchThrowMain(p);
  EXPECT_EQ(p->state, 161);
  // A height of exactly 100 still keeps the throw; one unit lower ends it in a fall that keeps the
  // current speed.
  p->obj.pos.y = 101.0f;
  p->obj.speed.y = 4.5f;
  gmPlySandBranchThrowMain(p);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(p->obj.speed.y, 4.5f);

  // Standing on the branch keeps the throw; on anything else it lands.
  PlyRecord g;
  GM_PLY_WORK* q = g.p;
  gmPlySandBranchThrow(q, &ball->obj, 8.0f, 0, 100.0f, 0.0f, 400.0f);
  q->obj.pos = GM_VEC3{200.0f, 50.0f, 0.0f};
  q->obj.moveFlags |= kGmMoveGround;
  // Ground contact alone does not end the throw. The object stood on is compared with the branch,
  // so the player is not landed on the thing that throws it.
  q->obj.rideOn = gmObjHandle(&ball->obj);
  gmPlySandBranchThrowMain(q);
  EXPECT_EQ(q->state, 161);
  q->obj.rideOn = GM_OBJ_HANDLE{};
  gmPlySandBranchThrowMain(q);
  EXPECT_TRUE(standsOrWalks(q)) << q->state;
}

}  // namespace
}  // namespace gmtest
