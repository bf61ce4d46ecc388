// A player's motion on the course: the speed, steering, bend and launch
// rules, gravity, jumps over the floor's edges, falls from the ceiling or
// off the floor, landings, and the same trace for the same inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "special_stage/course/ssMapMotion.h"
#include "special_stage/base/ssUtil.h"
#include "tests/special_stage/ssCourseFixture.h"

namespace {

using sstest::CourseState;

// Checks the plain rules by table; they need no course and no player.
TEST(SsMapMotionRules, SpeedSteerAndLaunch) {
  struct Speed {
    int32_t mode;
    float speed, next;
  };
  // In mode 1 a step adds 0.045 below 7 and 0.15 from 7 on, and stops at 12: 11.95 ends at 12.0,
  // not 12.1.
  const Speed speeds[] = {
      {1, 6.9f, 6.945f}, {1, 7.0f, 7.15f}, {1, 11.95f, 12.0f}, {1, 12.0f, 12.0f}, {4, 30.0f, 25.0f},
      {2, 10.0f, 3.0f},  {3, 0.5f, 1.0f},  {0, 7.2f, 7.0f},    {9, 5.0f, 5.045f},  // unknown mode: row 0
  };
  for (const Speed& c : speeds) EXPECT_FLOAT_EQ(ssMapSpeedStep(c.mode, c.speed), c.next) << c.mode << " " << c.speed;
  struct Steer {
    float input, momentum, rate, next;
  };
  // At momentum 0 the rate keeps nine tenths and gains 182 per unit of input: 1800 × 0.9 + 182 =
  // 1802. Momentum 8 halves the gain to 91, and from 16 on the rate is frozen, so 500 stays 500.
  const Steer steers[] = {
      {1, 8, 0, 91}, {1, 16, 0, 0}, {-1, 30, 500, 500}, {1, 0, 1800, 1802}, {-1, 0, 0, -182}, {0, 0, 3640, 3276},
  };
  for (const Steer& c : steers)
    EXPECT_FLOAT_EQ(ssMapSteerStep(c.input, c.momentum, c.rate), c.next) << c.momentum << " " << c.rate;
  // The values lie on a line from 9 at a sweep of 100 to 12 at 200, where it levels off: 150 gives
  // 10.5 and 250 still gives 12. Just below 100 there is no launch at all.
  EXPECT_FLOAT_EQ(ssMapEdgeLaunchSpeed(150), 10.5f);
  EXPECT_FLOAT_EQ(ssMapEdgeLaunchSpeed(90), 0.0f);
  EXPECT_FLOAT_EQ(ssMapEdgeLaunchSpeed(99.9f), 0.0f);
  EXPECT_FLOAT_EQ(ssMapEdgeLaunchSpeed(100), 9.0f);
  EXPECT_FLOAT_EQ(ssMapEdgeLaunchSpeed(250), 12.0f);
}

// One player on a loaded course. The course cursor lives in the shared state behind st(), while
// `m` holds the player's own values, so a test can restart the player with ssMapMotionInit and
// keep the course.
class SsMotion : public CourseState {
 protected:
  void SetUp() override {
    CourseState::SetUp();
    ssMapMotionInit(&m);
  }
  void straight(uint32_t kind = 0, int entries = 12) {
    ASSERT_TRUE(load(ssCourseFromKinds({std::vector<uint32_t>(size_t(entries), kind)})));
  }
  SS_MAP_MOTION m{};
};

TEST_F(SsMotion, StartValuesAndTheFadesOfSpeedAndLanding) {
  EXPECT_EQ(m.speed, 7.0f);
  EXPECT_EQ(m.momentum, 7.0f);
  EXPECT_EQ(m.angle, 32767.0f);
  EXPECT_EQ(m.fallVelocity.y, -1.0f);
  EXPECT_EQ(m.landedFrames, kSsMotionAirborne);
  EXPECT_EQ(m.speedMultiplier, 1.0f);
  EXPECT_EQ(ssMapMotionSpeedFactor(&m), 0.0f);
  // Momentum counts from its start value of 7: 16 is 9 above it and gives one half.
  m.momentum = 16;
  EXPECT_FLOAT_EQ(ssMapMotionSpeedFactor(&m), 0.5f);
  // Momentum is still 16 here, so a high speed alone is enough to raise the factor to 1.
  m.speed = 30;
  EXPECT_EQ(ssMapMotionSpeedFactor(&m), 1.0f);
  EXPECT_EQ(ssMapMotionLandFade(&m), 0.0f);
  // The fade loses a sixteenth per frame since landing: (16 - 4) / 16 = 0.75. While falling it is
  // 0, whatever the count.
  m.landedFrames = 4;
  EXPECT_EQ(ssMapMotionLandFade(&m), 0.75f);
  m.falling = 1;
  EXPECT_EQ(ssMapMotionLandFade(&m), 0.0f);
}

TEST_F(SsMotion, BendsSlowTheOutsideAndStraightsLeaveTheSpeed) {
  SsCourseDesc d;
  d.sections = {{.kind = 0}, {.kind = 0, .bendDir = 0, .bend = 0x2000}};
  d.paths = {{.entries = {{.section = 0}, {.section = 1}, {.section = 1}, {.section = 0}, {.section = 0}}}};
  ASSERT_TRUE(load(d));
  // Distance 1100 lies in entry 3, a straight, where the player's angle has no effect; 600 lies in
  // entry 2, inside the bend.
  ssMapStateSetDistance(1100);
  EXPECT_EQ(ssMapBendStep(9.0f, 12345.0f, 40.0f), 9.0f);
  ssMapStateSetDistance(600);
  // Takes two opposite points of the tube. The checks below only ask that one is slower and the
  // other faster than 9, without fixing which is which.
  const float inside = ssMapBendStep(9.0f, 32767.0f, 40.0f), outside = ssMapBendStep(9.0f, 0.0f, 40.0f);
  EXPECT_NE(inside, outside);
  EXPECT_LT(std::min(inside, outside), 9.0f);
  EXPECT_GT(std::max(inside, outside), 9.0f);
  // Turning 8192 of 65535 over 500 units means a full circle of about 4000 and a radius near 637.
  // The wall, 40 further out, travels about 6.3% more, but a quarter turn round the tube the
  // cosine is almost 0, so the result stays close to 9.
  EXPECT_FLOAT_EQ(ssMapBendStep(9.0f, 16383.0f, 40.0f), 9.0f / (((65535.0f / 8192.0f * 500.0f / 3.1415927f * 0.5f + 40.0f) *
                                                                    6.2831855f / (65535.0f / 8192.0f * 500.0f) - 1.0f) *
                                                                       -qxCosAngle(qxTruncInt(ssWrapAngleSigned(-16383.0f))) +
                                                                   1.0f));
}

TEST_F(SsMotion, GravityPullsBackToTheBottomThenSnaps) {
  ASSERT_NO_FATAL_FAILURE(straight());
  ssMapMotionStep(&m);
  EXPECT_EQ(m.angle, 32767.0f);  // at the bottom without input it stays
  EXPECT_FLOAT_EQ(m.forwardStep, 7.0f * 1.71f);
  m.angle = 32767.0f + 4000.0f;
  // The pull grows with the distance from the bottom and is about 26 angle units here.
  const float pull = (1.0f - qxCosAngle(4000)) * 364.0f;
  ssMapMotionStep(&m);
  EXPECT_NEAR(m.angle, 32767.0f + 4000.0f - pull, 1e-2f);
  // Ever nearer, never past it.
  for (int f = 0; f < 300; ++f) {
    const float before = m.angle;
    ssMapMotionStep(&m);
    ASSERT_LE(m.angle, before);
    ASSERT_GE(m.angle, 32767.0f);
  }
  EXPECT_LT(m.angle, 32767.0f + 4000.0f - pull);
  EXPECT_EQ(m.falling, 0);
  // From below the bottom it comes up the same way.
  m.angle = 32767.0f - 4000.0f;
  ssMapMotionStep(&m);
  EXPECT_NEAR(m.angle, 32767.0f - 4000.0f + pull, 1e-2f);
}

TEST_F(SsMotion, AFastSweepOverAnEdgeJumpsOnlyWhereLaunchesAreAllowed) {
  struct Case {
    const char* what;
    uint32_t kind;
    int curve;
    int jumps;
  };
  const Case cases[] = {{"open floor", 0, 0, 1}, {"no-launch kind", 1, 0, 0}, {"a sequence's curve", 0, 1, 0}};
  // Static, so that the seam's lambda can read it without a capture.
  static int curveAlive = 0;
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(straight(c.kind));
    curveAlive = c.curve;
    ssMapSeams.sequenceCurveAlive = [] { return curveAlive; };
    ssMapMotionInit(&m);
    m.speedMode = 1;
    m.momentum = 20;      // the lateral rate is frozen
    // A negative rate raises the angle. Starting 89 short of edge B at 43689, one step of this
    // size carries the player well past it.
    m.lateralRate = -1820;
    m.angle = 43600;      // just inside edge B
    ssMapMotionStep(&m);
    EXPECT_EQ(m.jumping, c.jumps) << c.what;
    // The side and launch speed are worked out even where the jump is refused; only `jumping`
    // tells the cases apart.
    EXPECT_EQ(m.jumpSide, 1) << c.what;
    EXPECT_EQ(m.launchSpeed, 12.0f) << c.what;  // the sweep is beyond 200
    if (c.jumps) {
      EXPECT_FLOAT_EQ(m.jumpHeight, 12.0f * 0.16f);
      EXPECT_EQ(m.landedFrames, kSsMotionAirborne);
    } else {
      EXPECT_EQ(m.angle, st().edgeB) << c.what;  // stopped at the edge
    }
  }
}

TEST_F(SsMotion, AJumpRisesFallsAndLandsBackTowardTheFloor) {
  // Forty entries, because up to 200 frames at about 33 units each would run past the end of the
  // usual twelve.
  ASSERT_NO_FATAL_FAILURE(straight(0, 40));
  m.speedMode = 1;
  m.momentum = 20;
  m.lateralRate = -1820;
  m.angle = 43600;
  ssMapMotionStep(&m);
  ASSERT_EQ(m.jumping, 1);
  float top = 0;
  int frames = 0;
  // The frame limit makes a jump that never lands fail the test instead of hanging it.
  while (m.jumping && frames < 200) {
    ssMapMotionStep(&m);
    top = std::max(top, m.jumpHeight);
    EXPECT_EQ(m.angle, st().edgeB);
    // The last step ends the jump, so the gap between shadow and player is only checked while
    // still in the air. At edge B the cosine is about -0.5, which makes the gap about 2.5.
    if (m.jumping) {
      EXPECT_NEAR(m.shadow.y - m.offset.y, 5.0f * qxCosAngle(qxTruncInt(m.angle)) + 5.0f, 1e-4f);
    }
    ++frames;
  }
  EXPECT_EQ(m.jumping, 0);
  EXPECT_GT(top, 5.0f);
  // Half of the 1820 at take-off with the sign turned; a positive rate lowers the angle, away from
  // edge B.
  EXPECT_EQ(m.lateralRate, 910.0f);  // back toward the floor from edge B
  EXPECT_EQ(m.landedFrames, 1u);
  EXPECT_FLOAT_EQ(ssMapMotionLandFade(&m), 15.0f * 0.0625f);
  // Twenty frames are more than the sixteen that the landing fade lasts.
  for (int i = 0; i < 20; ++i) ssMapMotionStep(&m);
  EXPECT_EQ(ssMapMotionLandFade(&m), 0.0f);
}

TEST_F(SsMotion, AClosedTubeReachedInTheAirEndsTheJump) {
  ASSERT_TRUE(load(ssCourseFromKinds({{0, 0, 2, 2, 2, 2}})));
  m.speedMode = 1;
  m.momentum = 20;
  m.lateralRate = -1820;
  m.angle = 43600;
  m.distance = 440;  // the tube starts at 500; about 33 a frame
  ssMapMotionStep(&m);
  ASSERT_EQ(m.jumping, 1);
  ssMapMotionStep(&m);
  ASSERT_EQ(m.jumping, 1);
  // 440 plus two steps is just past 500. The step that crosses into the tube still leaves the jump
  // running, and the next one ends it.
  ASSERT_GT(m.distance, 500.0f);
  ssMapMotionStep(&m);
  EXPECT_EQ(m.jumping, 0);
  EXPECT_EQ(m.falling, 0);
}

TEST_F(SsMotion, TheCeilingDropsASlowPlayerInAClosedTube) {
  ASSERT_NO_FATAL_FAILURE(straight(2));
  // Angle 0 is the top of the tube and 32767 the bottom, so 3000 is close to the ceiling.
  m.angle = 3000;
  ssMapMotionStep(&m);
  EXPECT_EQ(m.falling, 1);
  EXPECT_EQ(m.fallFromFloor, 0);
  // A drop from the ceiling starts at rest, unlike a push off the floor.
  EXPECT_EQ(m.fallVelocity.y, 0.0f);
  // A fast sideways one stays on.
  ssMapMotionInit(&m);
  m.angle = 3000;
  // This momentum freezes the rate, so the sideways motion is still there when the ceiling rule is
  // applied.
  m.momentum = 20;
  m.lateralRate = 1500;
  ssMapMotionStep(&m);
  EXPECT_EQ(m.falling, 0);
  // The fall lands at the bottom of the tube.
  ssMapMotionInit(&m);
  m.angle = 3000;
  ssMapMotionStep(&m);
  int frames = 0;
  while (m.falling && frames < 400) {
    ssMapMotionStep(&m);
    ASSERT_FALSE(std::isnan(m.angle));
    ++frames;
  }
  EXPECT_EQ(m.falling, 0);
  EXPECT_GT(m.angle, 21845.0f);
  EXPECT_LT(m.angle, 43689.0f);
}

TEST_F(SsMotion, ALeaveRequestPushesOffTheFloorTowardTheCentre) {
  ASSERT_NO_FATAL_FAILURE(straight(2));
  m.leaveRequest = 1;
  ssMapMotionStep(&m);
  EXPECT_EQ(m.falling, 1);
  EXPECT_EQ(m.fallFromFloor, 1);
  EXPECT_EQ(m.steeringLock, 0);
  EXPECT_NEAR(m.fallVelocity.y, 1.05f, 1e-3f);  // from the bottom, up
  EXPECT_EQ(m.landedFrames, kSsMotionAirborne);
  // Near an edge of an open floor steering is locked for a while.
  ASSERT_NO_FATAL_FAILURE(straight(0));
  ssMapMotionInit(&m);
  m.leaveRequest = 1;
  // Only 100 inside edge A, and moving sideways; leaving the floor also clears that sideways rate.
  m.angle = 21845 + 100;
  m.lateralRate = 300;
  m.momentum = 20;
  ssMapMotionStep(&m);
  ASSERT_EQ(m.falling, 1);
  EXPECT_EQ(m.lateralRate, 0.0f);
  EXPECT_GT(m.steeringLock, 10);
}

TEST_F(SsMotion, EnteringAnOpenSectionOffItsFloorFromATubeFalls) {
  ASSERT_TRUE(load(ssCourseFromKinds({{2, 2, 2, 0, 0, 0, 0}})));
  m.distance = 990;  // entry 3, open, starts at 1000
  m.angle = 15000;   // well off the floor arc, too low on the wall for the ceiling
  ssMapMotionStep(&m);
  EXPECT_EQ(m.falling, 1);
  // Counts as leaving the floor although no leave request was made.
  EXPECT_EQ(m.fallFromFloor, 1);
  // It lands on the floor's arc.
  int frames = 0;
  while (m.falling && frames < 400) {
    ssMapMotionStep(&m);
    ++frames;
  }
  EXPECT_EQ(m.falling, 0);
  // Side 0 means that the angle lies within the arc between the two edges.
  EXPECT_EQ(ssArcSide(st().edgeA, st().edgeB, m.angle), 0);
}

TEST_F(SsMotion, TheFallAngleOfAnOffsetStraightUpOrDownIsNeverNaN) {
  ASSERT_NO_FATAL_FAILURE(straight(2));
  m.falling = 1;
  // The x part is so small that its square vanishes beside 30², so the direction is straight up
  // and its angle must come out at about 0, where rounding could push an arc cosine's input past
  // 1.
  m.offset = {1e-20f, 30.0f, 0.0f};
  m.fallVelocity = {0, 0, 0};
  m.lightFall = 1;
  ssMapMotionStep(&m);
  EXPECT_FALSE(std::isnan(m.angle));
  EXPECT_LT(std::fabs(ssWrapAngleSigned(m.angle)), 2.0f);
}

// Two players with their own inputs, stepped frame by frame.
std::vector<float> trace(int frames) {
  SS_MAP_MOTION a, b;
  ssMapMotionInit(&a);
  ssMapMotionInit(&b);
  std::vector<float> out;
  uint32_t seed = 12345;
  for (int f = 0; f < frames; ++f) {
    // A fixed seed and unsigned wrap-around give the same numbers in each run. The steering picks
    // one of 201 steps: a remainder of 0 gives -1, 100 gives 0 and 200 gives 1.
    seed = seed * 1103515245u + 12345u;
    a.steering = float(int32_t(seed >> 16) % 201 - 100) / 100.0f;
    b.steering = -a.steering * 0.5f;
    a.speedMode = (f / 300) % 5;
    b.speedMode = (f / 170) % 2;
    // True at frame 0 as well, so player a asks to leave the floor on its very first step.
    a.leaveRequest = f % 97 == 0;
    b.boost = f % 211 < 30;
    ssMapMotionStep(&a);
    // Both players step in turn over the one shared course state, so each step has to set the
    // cursor for its own player.
    ssMapMotionStep(&b);
    out.insert(out.end(), {a.distance, a.angle, b.distance, b.angle});
  }
  return out;
}

TEST_F(SsMotion, TheSameInputsGiveTheSameTrace) {
  SsCourseDesc d;
  d.sections = {{.kind = 0}, {.kind = 1, .bendDir = 0x1000, .bend = 0x1800, .twist = 0x300, .rollStep = 200},
                {.kind = 2, .bendDir = -0x3000, .bend = -0x1000, .twist = -0x200}, {.kind = 4}};
  SsCoursePath p;
  for (int i = 0; i < 60; ++i) p.entries.push_back({.section = uint16_t(i % 4)});
  d.paths = {p};
  ASSERT_TRUE(load(d));
  // The second run starts with the cursor where the first one left it, so equal traces also show
  // that nothing is carried over between runs.
  const std::vector<float> one = trace(2000), two = trace(2000);
  ASSERT_EQ(one.size(), two.size());
  EXPECT_EQ(std::memcmp(one.data(), two.data(), one.size() * sizeof(float)), 0);
  // Checked separately, because the byte comparison would accept the same NaN in both traces.
  for (float v : one) ASSERT_FALSE(std::isnan(v));
}

}  // namespace
