// The course: section maths (end frames, easing, bone palettes), the chain
// of a path's entries, and the checks that refuse a bad course block.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/qxModelFormat.h"
#include "special_stage/course/ssMapSection.h"
#include "tests/special_stage/ssCourseFixture.h"

namespace {

using sstest::CourseState;

SS_MAP_SECTION section(int16_t bendDir, int16_t bend, int32_t twist, int32_t rollStep = 0) {
  SS_MAP_SECTION s = ssMapSectionDefault();
  s.bendDir = bendDir;
  s.bend = bend;
  s.twist = twist;
  s.rollStep = rollStep;
  return s;
}

void expectMatrixNear(const QX_MATRIX& a, const QX_MATRIX& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(SsMapSection, EndFramesOfAStraightTwistedAndABentSection) {
  // A quarter twist: moved 500 along -z and turned a quarter about it.
  SS_MAP_SECTION straight = section(0, 0, 0x4000);
  QX_MATRIX m;
  ssMapSectionMatrix(&m, &straight);
  EXPECT_NEAR(m.m[12], 0.0f, 1e-3f);
  EXPECT_NEAR(m.m[14], -500.0f, 1e-3f);
  EXPECT_NEAR(m.m[0], 0.0f, 1e-4f);
  EXPECT_NEAR(m.m[1], 1.0f, 1e-4f);

  // A quarter bend: the arc's radius is 65535 / 16384 × 500 / π / 2 =
  // 318.3, and the course axis ends turned 90 degrees.
  SS_MAP_SECTION bent = section(0, 0x4000, 0);
  ssMapSectionMatrix(&m, &bent);
  EXPECT_NEAR(m.m[14], -318.3f, 0.1f);
  EXPECT_NEAR(std::fabs(m.m[13]), 318.3f, 0.1f);
  EXPECT_NEAR(m.m[10], 0.0f, 1e-3f);  // the z axis lies across the old one
  // Halfway the frame has turned 45 degrees and lies on the same arc.
  QX_MATRIX half;
  ssMapSectionMatrixAt(&half, &bent, 250.0f);
  const float dy = half.m[13] - std::copysign(318.3f, m.m[13]);
  EXPECT_NEAR(std::sqrt(dy * dy + half.m[14] * half.m[14]), 318.3f, 0.1f);
  EXPECT_NEAR(std::fabs(half.m[10]), std::sqrt(0.5f), 1e-3f);
}

TEST(SsMapSection, PoseTwistAndRollGrowLinearlyAndEaseWithTheNeighbours) {
  SS_MAP_SECTION s = section(0, 0, -0x2000, 1000);
  QX_MATRIX m;
  float twist, roll;
  ssMapSectionPose(&s, &m, 250.0f, &twist, &roll);
  EXPECT_FLOAT_EQ(twist, 65535.0f - 4096.0f);  // negative twists wrap
  EXPECT_FLOAT_EQ(roll, -500.0f);
  const SS_MAP_SECTION plain = ssMapSectionDefault();
  ssMapSectionPoseEased(&s, &plain, &plain, &m, 250.0f, &twist, &roll);
  EXPECT_FLOAT_EQ(roll, -500.0f);  // neither neighbour rolls: 2t² at t = 0.5
}

TEST(SsMapSection, EaseByTheNeighbours) {
  struct Case {
    float next, t, value, previous, result;
  };
  const Case cases[] = {
      {0, 0.5f, 100, 0, 50},            // neither: 2t² = 0.5
      {0, 0.75f, 100, 0, 87.5f},        // 1 - 2(1 - t)²
      {5, 0.25f, 100, 5, 25},           // both: linear
      {0, 1.0f, 100, 5, 100},           // previous only: s(1) = 1
      {5, 0.5f, 100, 0, 37.5f},         // next only: 2t² - t³
      {5, 0.5f, 0, 5, 0},               // no value
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ssMapEase(c.next, c.t, c.value, c.previous), c.result) << c.t;
  // Previous only: it arrives at rest (slope 0 at t = 1).
  const float h = 1e-3f;
  EXPECT_NEAR((ssMapEase(0, 1, 1, 1) - ssMapEase(0, 1 - h, 1, 1)) / h, 0.0f, 5e-3f);
}

TEST_F(CourseState, BonesOfAOneNodeAndAManyNodePart) {
  QX_OBJECT model{};
  model.nodeCount = 1;
  const SS_MAP_SECTION plain = ssMapSectionDefault();
  SS_MAP_SECTION_DRAW d{};
  ssMapSectionBones(&plain, &d, &plain, &plain, &model, nullptr);
  ASSERT_NE(d.palette, nullptr);
  QX_MATRIX scale;
  qxMatrixScaling(&scale, 10, 10, 10);
  expectMatrixNear(d.palette[0], scale, 0);
  ssMapSectionDrawFree(&d);

  // A bent section: the last ring lands on the section's end (its origin
  // moved to the end frame's).
  model.nodeCount = 11;
  SS_MAP_SECTION bent = section(0x2000, 0x3000, 0);
  ssMapSectionBones(&bent, &d, &plain, &plain, &model, nullptr);
  ASSERT_NE(d.palette, nullptr);
  const QX_VECTOR ring{0, 0, -50.0f};  // the last ring of the unscaled model
  QX_VECTOR at;
  qxVecTransform(&at, &d.palette[10], &ring);
  EXPECT_NEAR(at.x, d.frame.m[12], 0.05f);
  EXPECT_NEAR(at.y, d.frame.m[13], 0.05f);
  EXPECT_NEAR(at.z, d.frame.m[14], 0.05f);
  ssMapSectionDrawFree(&d);
  // No model: no palette.
  ssMapSectionBones(&plain, &d, &plain, &plain, nullptr, nullptr);
  EXPECT_EQ(d.palette, nullptr);
}

TEST_F(CourseState, EachEntryStartsWhereThePreviousEnded) {
  SsCourseDesc desc;
  desc.sections = {{.kind = 0, .bendDir = 0x1000, .bend = 0x2000, .twist = 0x800, .rollStep = 300},
                   {.kind = 3, .twist = -0x400, .rollStep = -100}};
  desc.paths = {{.entries = {{.section = 0}, {.section = 1}, {.section = 0}, {.section = 1}}},
                {.entries = {{.section = 1}}}};
  ASSERT_TRUE(load(desc));
  const SS_MAP_PATH& p = st().paths[0];
  ASSERT_EQ(p.count, 4u);
  QX_MATRIX frame, end;
  qxMatrixIdentity(&frame);
  int32_t roll = 0;
  for (uint32_t l = 0; l < p.count; ++l) {
    expectMatrixNear(p.frames[l], frame, 1e-3f);
    EXPECT_EQ(p.distances[l], 500 * l);
    EXPECT_EQ(p.rolls[l], roll);
    const SS_MAP_SECTION& s = st().sections[p.entries[l].section];
    ssMapSectionMatrix(&end, &s);
    qxMatrixMultiply(&frame, &frame, &end);
    roll += s.rollStep;
  }
  // A one-entry path: identity, 0, 0.
  const SS_MAP_PATH& one = st().paths[1];
  ASSERT_EQ(one.count, 1u);
  qxMatrixIdentity(&frame);
  expectMatrixNear(one.frames[0], frame, 0);
  EXPECT_EQ(one.distances[0], 0u);
  EXPECT_EQ(one.rolls[0], 0);
  // The section records: kind's floor, radius 40, length 500.
  EXPECT_EQ(st().sections[0].floorHalf, 10922);
  EXPECT_EQ(st().sections[0].radius, 40);
  EXPECT_EQ(st().sections[1].length, 500u);
  EXPECT_EQ(st().windowLength, 1000);
}

TEST_F(CourseState, ABadBlockIsRefusedAndLeavesNoPath) {
  const SsCourseDesc good = ssCourseFromKinds({{0, 1, 2, 3}});
  ASSERT_EQ(ssMapCourseCheck(ssCourseWrite(good).data(), uint32_t(ssCourseWrite(good).size())), nullptr);
  struct Case {
    const char* what;
    SsCourseDesc desc;
    size_t cut = 0;  // bytes taken off the end
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    SsCourseDesc d = good;
    change(d);
    cases.push_back({what, d});
  };
  cases.push_back({"cut into the header", good, ssCourseWrite(good).size() - 20});
  cases.push_back({"cut into the last entries", good, 8});
  with("path table beyond", [](SsCourseDesc& d) { d.pathTable = 0xFFFFFFF0u; });
  with("path count beyond", [](SsCourseDesc& d) { d.pathCount = 0x20000000u; });
  with("section table beyond", [](SsCourseDesc& d) { d.sectionTable = 4000; });
  with("section count beyond", [](SsCourseDesc& d) { d.sectionCount = 0x10000001u; });
  with("no sections", [](SsCourseDesc& d) { d.sectionCount = 0; });
  with("kind 7", [](SsCourseDesc& d) { d.sections[5].kind = 7; });
  with("section index N", [](SsCourseDesc& d) { d.paths[0].entries[2].section = 7; });
  with("entry list beyond", [](SsCourseDesc& d) { d.paths[0].offset = 0x7FFFFFFFu; });
  with("entry count beyond", [](SsCourseDesc& d) { d.paths[0].count = 0x40000000u; });
  with("object list beyond", [](SsCourseDesc& d) {
    d.paths[0].entries[1].objects = {{.type = 1}};
    d.paths[0].entries[1].objectCount = 400;
  });
  with("object offset beyond", [](SsCourseDesc& d) { d.paths[0].entries[0].objectCount = 1, d.paths[0].entries[0].objectOffset = 0xFFFFFFF8u; });
  with("path 0 of two entries", [](SsCourseDesc& d) { d.paths[0].entries.resize(2); });
  with("no paths", [](SsCourseDesc& d) { d.paths.clear(); });
  for (const Case& c : cases) {
    std::vector<uint8_t> b = ssCourseWrite(c.desc);
    b.resize(b.size() - c.cut);
    EXPECT_EQ(ssMapCourseBuild(ssMapStateInst, b.data(), uint32_t(b.size())), 0) << c.what;
    EXPECT_EQ(st().paths, nullptr) << c.what;
    EXPECT_EQ(st().sections, nullptr) << c.what;
    EXPECT_EQ(ssMapStateHasPath(), 0) << c.what;
    ssMapStateSetDistance(100.0f);  // without a path: nothing moves
    EXPECT_EQ(st().entry, 0) << c.what;
  }
  EXPECT_EQ(ssMapCourseBuild(ssMapStateInst, nullptr, 0), 0);
  // Objects inside the block are fine.
  SsCourseDesc objects = good;
  objects.paths[0].entries[1].objects = {{.type = 4, .angle = -300, .distance = 250, .height = 5}};
  EXPECT_TRUE(load(objects));
}

TEST_F(CourseState, SwitchingToAMissingOrShortPathChangesNothing) {
  ASSERT_TRUE(load(ssCourseFromKinds({{0, 0, 0, 0, 0}, {3, 3}, {0, 0, 0}})));
  ssMapStateSetDistance(1200.0f);
  EXPECT_EQ(ssMapStateSwitchPath(1), 0);
  EXPECT_EQ(ssMapStateSwitchPath(3), 0);
  EXPECT_EQ(ssMapStateSwitchPath(-1), 0);
  EXPECT_EQ(st().currentPath, 0);
  EXPECT_EQ(st().distance, 1200.0f);
  EXPECT_EQ(ssMapStateSwitchPath(2), 1);
  EXPECT_EQ(st().currentPath, 2);
  EXPECT_EQ(st().windowLength, 500);
  EXPECT_EQ(st().distance, 0.0f);
  EXPECT_EQ(st().entry, 1);
}

}  // namespace
