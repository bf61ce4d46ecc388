// The course cursor and the position queries: the window, floor edges and
// course flags, the drift of bends, the floor's easing and ramps, wall
// points and frames.
#include <gtest/gtest.h>

#include <cmath>

#include "special_stage/course/ssMapSection.h"
#include "special_stage/base/ssUtil.h"
#include "tests/special_stage/ssCourseFixture.h"

namespace {

using sstest::CourseState;

// Distance d lies in entry 1 + d / 500.
float at(int32_t entry, float into) {
  return float(entry - 1) * 500.0f + into;
}

TEST_F(CourseState, TheWindowKeepsTheCursorInsideEntriesOneToCountLessTwo) {
  ASSERT_TRUE(load(ssCourseFromKinds({{0, 0, 0, 0, 0, 0}})));
  EXPECT_EQ(st().windowLength, 2000);
  struct Case {
    float d;
    int32_t entry;
    float into, clamped;
  };
  const Case cases[] = {
      {0, 1, 0, 0},       {499.5f, 1, 499.5f, 499.5f}, {500, 2, 0, 500},      {1999, 4, 499, 1999},
      {2000, 4, 499, 1999}, {1e9f, 4, 499, 1999},      {-50, 1, 0, 0},        {NAN, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ssMapStateSetDistance(c.d);
    EXPECT_EQ(st().entry, c.entry) << c.d;
    EXPECT_FLOAT_EQ(st().intoEntry, c.into) << c.d;
    EXPECT_FLOAT_EQ(st().distance, c.clamped) << c.d;
    EXPECT_EQ(st().section, &st().sections[0]);
    EXPECT_EQ(st().bottom, 32767.0f);
  }
  EXPECT_EQ(ssMapEntryStart(3), 1500.0f);
  EXPECT_EQ(ssMapEntryStart(6), 0.0f);
}

TEST_F(CourseState, FloorEdgesAndCourseFlagsByKind) {
  struct Case {
    uint32_t kind;
    int32_t closedTube, noLaunch;
    float edgeA, edgeB;
  };
  const Case cases[] = {
      {0, 0, 0, 21845, 43689}, {1, 0, 1, 21845, 43689}, {2, 1, 1, 0, 0},
      {3, 0, 0, 21845, 43689}, {6, 0, 0, 21845, 43689},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(ssCourseFromKinds({{0, c.kind, 0}})));
    ssMapStateSetDistance(250.0f);
    EXPECT_EQ(st().closedTube, c.closedTube) << c.kind;
    EXPECT_EQ(st().noLaunch, c.noLaunch) << c.kind;
    EXPECT_EQ(st().edgeA, c.edgeA) << c.kind;
    EXPECT_EQ(st().edgeB, c.edgeB) << c.kind;
    EXPECT_EQ(st().tubeRadius, 40.0f);
    EXPECT_EQ(ssMapEntryHasFloor(1), c.kind == 2 ? 0.0f : 1.0f);
  }
}

TEST_F(CourseState, ABendPullsOverItsSecondHalfAndFadesOverTheNextStraight) {
  SsCourseDesc d;
  d.sections = {{.kind = 0}, {.kind = 0, .bendDir = 0x3000, .bend = -0x2000}};
  d.paths = {{.entries = {{.section = 0}, {.section = 0}, {.section = 1}, {.section = 0}, {.section = 0}}}};
  ASSERT_TRUE(load(d));
  const float full = 8192.0f / 32767.0f;
  struct Case {
    float d, strength, dir;
  };
  const Case cases[] = {
      {at(2, 0), 0, 0x3000},  // the bend's first half after a straight: grows from 0
      {at(2, 125), full * 0.5f, 0x3000},
      {at(2, 250), full, 0x3000},  // its second half: full, whatever the neighbours
      {at(2, 499), full, 0x3000},
      {at(3, 0), full, 0x3000},  // the straight after it: fades over its first half
      {at(3, 125), full * 0.5f, 0x3000},
      {at(3, 250), 0, 0},
  };
  for (const Case& c : cases) {
    ssMapStateSetDistance(c.d);
    EXPECT_NEAR(st().driftStrength, c.strength, 1e-5f) << c.d;
    EXPECT_EQ(st().driftAngle, ssWrapAngle(c.dir + 32767.0f - st().roll)) << c.d;
  }
  // The camera's stick value: strength × x of Rz(angle)·(0, 1, 0).
  ssMapStateSetDistance(at(2, 300));
  EXPECT_NEAR(ssMapLateralDrift(), full * -qxSinAngle(qxTruncInt(st().driftAngle)), 1e-6f);
}

TEST_F(CourseState, TwoBendsInARowBlendTheirPullWithoutEverGoingNaN) {
  // The same direction both times: the blended direction's y is 1 up to
  // rounding, which may push it past 1 before the acos.
  SsCourseDesc d;
  d.sections = {{.kind = 0}, {.kind = 0, .bendDir = 0x1234, .bend = 0x1555},
                {.kind = 0, .bendDir = 0x1234, .bend = 0x3001}, {.kind = 0, .bendDir = -0x4000, .bend = 0x2000}};
  d.paths = {{.entries = {{.section = 0}, {.section = 1}, {.section = 2}, {.section = 3}, {.section = 1}, {.section = 0}}}};
  ASSERT_TRUE(load(d));
  for (float x = 0; x < 2000.0f; x += 7.25f) {
    ssMapStateSetDistance(x);
    EXPECT_FALSE(std::isnan(st().driftAngle)) << x;
    EXPECT_GE(st().driftAngle, 0.0f);
    EXPECT_LT(st().driftAngle, 65535.0f);
  }
  // At the start of the second bend the pull is the first one's.
  ssMapStateSetDistance(at(2, 0));
  EXPECT_NEAR(st().driftStrength, float(0x1555) / 32767.0f, 1e-5f);
  // Opposite bends of equal size cancel halfway: no direction, angle 0.
  SsCourseDesc opposite;
  opposite.sections = {{.kind = 0}, {.kind = 0, .bendDir = 0, .bend = 0x2000}, {.kind = 0, .bendDir = 0, .bend = -0x2000}};
  opposite.paths = {{.entries = {{.section = 0}, {.section = 1}, {.section = 2}, {.section = 0}}}};
  ASSERT_TRUE(load(opposite));
  ssMapStateSetDistance(at(2, 125));
  EXPECT_EQ(st().driftStrength, 0.0f);
  EXPECT_EQ(st().driftAngle, 0.0f);
}

TEST_F(CourseState, TheFloorEasesAndItsEdgesRampNextToClosedTubes) {
  ASSERT_TRUE(load(ssCourseFromKinds({{0, 2, 0, 0, 0, 2, 0}})));
  struct Eased {
    int32_t e;
    float x, value;
  };
  const Eased eased[] = {{1, 0, 1}, {1, 125, 0.5f}, {1, 250, 0}, {1, 375, 0.5f}, {2, 100, 1}, {0, 400, 1}};
  for (const Eased& c : eased) EXPECT_FLOAT_EQ(ssMapEntryHasFloorEased(c.e, c.x), c.value) << c.e << " " << c.x;
  struct Ramp {
    float d, factor;
  };
  const Ramp ramps[] = {
      {at(1, 100), 0},         // a closed tube
      {at(2, 125), 0.5f},      // up over the first half after a tube
      {at(2, 300), 1},
      {at(3, 60), 1},
      {at(4, 375), 0.5f},      // down over the second half before one
      {at(4, 499), 1.0f - 249.0f / 250.0f},
  };
  for (const Ramp& c : ramps) EXPECT_NEAR(ssMapFloorEdgeFactor(c.d), c.factor, 1e-6f) << c.d;
}

TEST_F(CourseState, WallPointsRiseBeyondTheFloorsEdges) {
  ASSERT_TRUE(load(ssCourseFromKinds({{0, 0, 2}})));
  struct Case {
    int32_t e;
    float a, r;
    QX_VECTOR point;
  };
  const float s60 = qxSinAngle(10922), c60 = qxCosAngle(10922);
  const Case cases[] = {
      {1, 0, 50, {0, 10, 0}},
      {1, 5000, 40, {0, 0, 0}},  // on the tube radius: the centre line
      {1, 10922 + 182 * 3, 50, {-s60 * 5, c60 * 5 + 5, 0}},  // beyond edge: 5 in, raised 2 + 3
      {1, -10922 - 182, 50, {s60 * 5, c60 * 5 + 3, 0}},
      {2, 20000, 40, {-qxSinAngle(20000) * 0, 0, 0}},  // a closed tube has no edges
  };
  for (const Case& c : cases) {
    QX_VECTOR p;
    ssMapWallPoint(&p, c.e, c.a, c.r);
    EXPECT_NEAR(p.x, c.point.x, 1e-3f) << c.a;
    EXPECT_NEAR(p.y, c.point.y, 1e-3f) << c.a;
  }
}

TEST_F(CourseState, FramesAtADistanceChainTheEntryStartAndItsPose) {
  SsCourseDesc d;
  d.sections = {{.kind = 0, .twist = 0x1000, .rollStep = 500}, {.kind = 0, .bendDir = 0x2000, .bend = 0x1800, .twist = 0x400}};
  d.paths = {{.entries = {{.section = 0}, {.section = 1}, {.section = 0}, {.section = 1}}}};
  ASSERT_TRUE(load(d));
  QX_MATRIX a, b, pose;
  float twist, roll, rel;
  ssMapFrameAt(&a, at(2, 200));
  ssMapSectionPose(&st().sections[0], &pose, 200, &twist, &roll);
  qxMatrixMultiply(&b, &st().paths[0].frames[2], &pose);
  qxMatrixRotateZ(&b, &b, qxTruncInt(twist));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-3f);
  ssMapEntryFrame(2, &b, 200, &rel, &twist);
  EXPECT_FLOAT_EQ(rel, roll - float(st().paths[0].rolls[2]));
  // The frame query leaves the cursor where it was.
  ssMapStateSetDistance(10);
  ssMapFrameAt(&a, 900);
  EXPECT_EQ(st().entry, 1);
  EXPECT_EQ(st().distance, 10.0f);
}

}  // namespace
