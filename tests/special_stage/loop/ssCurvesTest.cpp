// The start and path-switch curves: their outputs at chosen updates, their
// one-shot events, when they delete themselves, and the delete of all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "special_stage/loop/ssCurves.h"
#include "special_stage/loop/ssSeqCurves.h"

namespace {

// Runs the start curve from a fresh instance, calling check(c, curve) after
// update c while it lives. Returns the number of updates it lived through.
uint32_t runStart(const std::function<void(uint32_t, const ss::CStartCurve&)>& check) {
  ssStartCurveCreate();
  uint32_t c = 0;
  while (ssStartCurve && c < 1000) {
    ssStartCurveUpdate();
    ++c;
    if (ssStartCurve) check(c, *ssStartCurve);
  }
  return c;
}

class SsCurves : public ::testing::Test {
 protected:
  void TearDown() override { ssCurvesDeleteAll(); }
};

TEST_F(SsCurves, TheStartCurveAtChosenUpdates) {
  std::map<uint32_t, ss::CStartCurve> at;
  const uint32_t lived = runStart([&](uint32_t c, const ss::CStartCurve& s) { at.emplace(c, s); });
  // Gone after its 445th update, not before.
  EXPECT_EQ(lived, 445u);
  EXPECT_EQ(at.count(444), 1u);
  EXPECT_EQ(ssStartCurve, nullptr);

  const ss::CStartCurve& f1 = at.at(1);
  EXPECT_FLOAT_EQ(f1.charOffset[0].y, 50.0f);
  EXPECT_FLOAT_EQ(f1.charOffset[0].z, 90.0f);
  EXPECT_EQ(f1.animKind[0], 13);
  EXPECT_FLOAT_EQ(f1.pitch, 3640.0f);
  EXPECT_FLOAT_EQ(f1.yaw, 25486.0f);
  EXPECT_FLOAT_EQ(f1.lightFactor, 1.0f - 1.0f / 120.0f);
  EXPECT_FLOAT_EQ(at.at(60).lightFactor, 0.5f);
  EXPECT_FLOAT_EQ(at.at(120).lightFactor, 0.0f);
  EXPECT_FLOAT_EQ(at.at(90).pullBack, -50.0f);
  EXPECT_FLOAT_EQ(at.at(110).pitch, 3640.0f * 0.75f);
  EXPECT_FLOAT_EQ(at.at(140).pitch, 0.0f);
  EXPECT_FLOAT_EQ(at.at(94).yaw, 25486.0f);
  EXPECT_FLOAT_EQ(at.at(205).yaw, 0.0f);
  EXPECT_FLOAT_EQ(at.at(220).pullBack, 0.0f);

  // The side sweep: 4 units along the turned x axis at update 110 (no depth
  // offset then), and equal on target and eye.
  const ss::CStartCurve& f110 = at.at(110);
  EXPECT_NEAR(std::hypot(f110.targetOffset.x, f110.targetOffset.z), 4.0f, 1e-3f);
  EXPECT_FLOAT_EQ(f110.targetOffset.x, f110.eyeOffset.x);
  EXPECT_FLOAT_EQ(at.at(170).targetOffset.x, 0.0f);

  // Player 2 steers off the bottom while the curve leads; player 1 never.
  EXPECT_FLOAT_EQ(at.at(100).steeringTarget[1], 36408.0f);
  EXPECT_FLOAT_EQ(at.at(100).steeringTarget[0], 32767.0f);
  EXPECT_FLOAT_EQ(at.at(190).speed[0], 5.0f);
  EXPECT_EQ(at.at(199).animKind[0], 14);
  EXPECT_EQ(at.at(200).animKind[0], 0);
  EXPECT_EQ(at.at(200).animKind[1], 14);

  // Visible from the 47th (player 1) and the 54th (player 2) update.
  EXPECT_EQ(at.at(46).visible[0], 0);
  EXPECT_EQ(at.at(47).visible[0], 1);
  EXPECT_EQ(at.at(53).visible[1], 0);
  EXPECT_EQ(at.at(54).visible[1], 1);

  // The ring-effect point keeps flying after its model is hidden.
  EXPECT_EQ(at.at(169).ringModelShown, 1);
  EXPECT_FLOAT_EQ(at.at(169).ringPoint.z, 3.0f * 109.0f + 20.0f);
  EXPECT_EQ(at.at(170).ringModelShown, 0);
  EXPECT_FLOAT_EQ(at.at(170).ringPoint.z, 3.0f * 109.0f + 40.0f);
  EXPECT_FLOAT_EQ(at.at(171).ringPoint.y, at.at(170).ringPoint.y + 5.0f);
  EXPECT_EQ(at.at(209).effectEnd, 0);
  EXPECT_EQ(at.at(210).effectEnd, 1);
  EXPECT_EQ(at.at(444).effectEnd, 1);
}

TEST_F(SsCurves, TheStartCurvesEventsFireInTheirUpdateOnly) {
  std::map<std::string, std::vector<uint32_t>> fired;
  runStart([&](uint32_t c, const ss::CStartCurve& s) {
    if (s.eventStartEffects) fired["effects"].push_back(c);
    if (s.eventCourseEffect) fired["course"].push_back(c);
    if (s.eventStartCue) fired["cue"].push_back(c);
    if (s.eventMessage4) fired["message4"].push_back(c);
    if (s.eventRingGoal) fired["ringGoal"].push_back(c);
  });
  using V = std::vector<uint32_t>;
  EXPECT_EQ(fired["effects"], V{30});
  EXPECT_EQ(fired["course"], V{30});
  EXPECT_EQ(fired["cue"], V{55});
  EXPECT_EQ(fired["message4"], V{230});
  EXPECT_EQ(fired["ringGoal"], V{345});
}

TEST_F(SsCurves, ThePathSwitchCurveSwitchesAtThirtyAndIsGoneAtOneTwentySix) {
  for (int32_t variant : {0, 1}) {
    SCOPED_TRACE(variant);
    const float side = variant ? 1.0f : -1.0f;
    ssPathSwitchCurveCreate(1, variant);
    std::map<uint32_t, ss::CPathSwitchCurve> at;
    uint32_t c = 0;
    while (ssPathSwitchCurve && c < 500) {
      ssPathSwitchCurveUpdate();
      ++c;
      if (ssPathSwitchCurve) at.emplace(c, *ssPathSwitchCurve);
    }
    EXPECT_EQ(c, 126u);
    EXPECT_EQ(at.count(125), 1u);
    EXPECT_EQ(at.at(29).switched, 0);
    EXPECT_EQ(at.at(30).switched, 1);
    EXPECT_EQ(at.at(125).switched, 1);
    // Thrown up, then onto the new path.
    EXPECT_NEAR(at.at(29).offsetTouching.y, 73.3f, 0.1f);
    EXPECT_FLOAT_EQ(at.at(30).offsetTouching.y, -140.0f);
    const QX_VECTOR o60 = at.at(60).offsetTouching;
    EXPECT_FLOAT_EQ(o60.x, 80.0f * side);
    EXPECT_FLOAT_EQ(o60.y, -40.0f);
    EXPECT_FLOAT_EQ(o60.z, 0.0f);
    EXPECT_EQ(at.at(60).yaw, static_cast<int32_t>(10922 * side));
    EXPECT_EQ(at.at(60).touching, 1);
    EXPECT_EQ(at.at(74).fastTouching, 0);
    EXPECT_EQ(at.at(75).fastTouching, 1);
    EXPECT_EQ(at.at(19).animOther, 0);
    EXPECT_EQ(at.at(20).animOther, 1);
    // The touching part is over at 120, the other at 126.
    EXPECT_EQ(at.at(120).animTouching, 0);
    EXPECT_EQ(at.at(120).yaw, 0);
    EXPECT_EQ(at.at(120).animOther, 1);
    EXPECT_EQ(at.at(100).courseHidden, 0);
  }
}

TEST_F(SsCurves, DeleteAllWithNoneAliveAndTwice) {
  ssCurvesDeleteAll();
  EXPECT_EQ(ssCurvesAnyAlive(), 0);
  ssStartCurveCreate();
  ssPathSwitchCurveCreate(0, 0);
  ssEmeraldClearCurveCreate();
  EXPECT_EQ(ssCurvesAnyAlive(), 1);
  ssCurvesDeleteAll();
  EXPECT_EQ(ssStartCurve, nullptr);
  EXPECT_EQ(ssPathSwitchCurve, nullptr);
  EXPECT_EQ(ssEmeraldClearCurve, nullptr);
  ssCurvesDeleteAll();
  EXPECT_EQ(ssCurvesAnyAlive(), 0);
}

}  // namespace
