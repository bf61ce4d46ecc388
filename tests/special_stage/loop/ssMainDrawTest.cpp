// The game loop's world step and draw state over the kit: the hand link,
// blinking and the draw order of the characters, the course window and its
// look-ahead fade in closed tubes, the frame's recorded commands (clear
// colour, cameras, fog, tints only from 0.01), the name-plate timer, and
// the stage light step's settings of the post effect.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/online/ssOnlineName.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "special_stage/draw/ssStageParam.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"

namespace {

// The link is tested at separations on both sides of its limit: at 7.0 and beyond the flag is 0
// and the partner's value is 1.0, and by 6.0 that value has come down to 0.5, where it stays at
// 5.0.
TEST(SsDrawPieces, CoopLinkBySeparation) {
  struct Case {
    float separation;
    int32_t flag;
    float partner;
  };
  // Between 7.0 and 6.0 the partner's value falls in a straight line, 0.5 + 0.5 * (separation -
  // 6): 6.5 gives 0.75.
  const Case cases[] = {{7.0f, 0, 1.0f}, {20.0f, 0, 1.0f}, {6.5f, 1, 0.75f}, {6.0f, 1, 0.5f}, {5.0f, 1, 0.5f}};
  for (const Case& c : cases) {
    // -1 is neither expected answer, so a call that leaves the flag unwritten fails.
    int32_t flag = -1;
    float pair[2] = {};
    ssCoopLink(c.separation, &flag, pair);
    EXPECT_EQ(flag, c.flag) << c.separation;
    EXPECT_FLOAT_EQ(pair[0], 1.0f);
    EXPECT_FLOAT_EQ(pair[1], c.partner) << c.separation;
  }
  // A path switch lets go of the hands.
  ASSERT_NE(ssPathSwitchCurveCreate(0, 0), nullptr);
  // A separation of 5.0 gave flag 1 and 0.5 in the table above, so the path switch alone accounts
  // for the different result.
  int32_t flag = -1;
  float pair[2] = {};
  ssCoopLink(5.0f, &flag, pair);
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(pair[1], 1.0f);
  // Curves outlive the test body unless deleted, and a path switch left behind would still unlink
  // the hands.
  ssCurvesDeleteAll();
}

TEST(SsDrawPieces, KnockedCharactersBlinkFiveFramesOnFiveOff) {
  EXPECT_EQ(ssCharVisible(0), 1);
  std::string pattern;
  // The frames match t / 5 being even: 110 / 5 = 22 shows, 115 / 5 = 23 hides. Starting at a
  // multiple of ten puts the first shown frame at the head of the string.
  for (int32_t t = 110; t < 130; ++t) pattern += ssCharVisible(t) ? 'x' : '.';
  EXPECT_EQ(pattern, "xxxxx.....xxxxx.....");
}

TEST(SsDrawPieces, NearerCharacterSortsLaterAndPlayer2WinsATie) {
  const QX_VECTOR eye = {0.0f, 0.0f, 0.0f};
  struct Case {
    QX_VECTOR p1, p2;
    int32_t k1, k2;
  };
  // The farther character gets 21 and the nearer 22. In the last row (3, 4, 0) lies exactly 5 from
  // the eye, the same as (0, 0, 5), so the tie rests on no rounding.
  const Case cases[] = {
      {{0, 0, 5}, {0, 0, 9}, 22, 21},
      {{0, 0, 9}, {0, 0, 5}, 21, 22},
      {{3, 4, 0}, {0, 0, 5}, 21, 22},  // equal distances
  };
  for (const Case& c : cases) {
    const QX_VECTOR world[2] = {c.p1, c.p2};
    int32_t keys[2] = {};
    ssCharSortKeys(world, &eye, keys);
    EXPECT_EQ(keys[0], c.k1);
    EXPECT_EQ(keys[1], c.k2);
  }
}

TEST(SsDrawPieces, ShadowColourFadesToWhiteWithStrength) {
  // 102 / 255 is 0.4, so half strength gives 0.4 + 0.6 * 0.5 = 0.7.
  const float c = 102.0f / 255.0f;
  EXPECT_FLOAT_EQ(ssShadowColour(c, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(ssShadowColour(c, 1.0f), c);
  EXPECT_FLOAT_EQ(ssShadowColour(c, 0.5f), c + (1.0f - c) * 0.5f);
}

TEST(SsDrawPieces, CameraYawTurnsTheLightsAboutTheFrameUp) {
  SS_CAMERA cam{};
  qxMatrixIdentity(&cam.frame);
  ss::CLightEnv env;
  env.light[0].direction = {0.0f, 0.0f, -1.0f};
  env.light[1].direction = {0.0f, -1.0f, 0.0f};
  cam.yaw = 16384;  // a quarter turn about y
  ssCamApplyYawPitch(&env, &cam);
  // Only the size of x is checked; the sense of the turn is left open.
  EXPECT_NEAR(std::fabs(env.light[0].direction.x), 1.0f, 1e-3f);
  EXPECT_NEAR(env.light[0].direction.z, 0.0f, 1e-3f);
  EXPECT_NEAR(env.light[1].direction.y, -1.0f, 1e-3f);  // along the axis: unchanged
  // A pitch of a quarter turn about x then tips the down light forward.
  cam.yaw = 0;
  cam.pitch = 16384;
  // The lights are turned in place, so this call starts from the directions the first one left.
  // The down light is still at its start because it lay along the yaw axis.
  ssCamApplyYawPitch(&env, &cam);
  EXPECT_NEAR(env.light[1].direction.y, 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(env.light[1].direction.z), 1.0f, 1e-3f);
}

class SsDraw : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    for (KY_PAD& p : kyPads) p.flags |= kKyPadConnected;
  }
  void TearDown() override {
    // Tests that never call play() have no loop; deleting a null pointer does nothing.
    delete ssMainInst;
    if (ssGfxExists()) {
      ssGfxRelease();
      // The release takes its course over frames, so frames must run until the passes report that
      // they are finished.
      frameUntil([] { return ssGfxIsReleased() != 0; });
    }
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    gsSubPadIndex = -1;
    SsFrame::TearDown();
    kyEffectReset();
  }
  bool buildCourse(const std::vector<uint32_t>& kinds) {
    SsKitOptions options;
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(ssCourseFromKinds({kinds})));
    options.members[kSsFileEffect] = ssEffectFileMembers();
    // The kit has to be on disk before build() runs, since the build loads its files from there.
    ssKitWrite(cwd.path(), 0, 1, options);
    return build(0, 0, 0);
  }
  static SsMain& loop() { return *ssMainInst; }
  // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  void play() {
    ASSERT_NE(ssMainCreate(), nullptr);
    frame();
    loop().SetState(0, &SsMain::Play);
    frame();
    ASSERT_TRUE(loop().IsRecord(&SsMain::Play));
  }
  // Places the course state's cursor r into entry e.
  static void at(int32_t e, float r) { ssMapStateSetDistance(500.0f * float(e - 1) + r); }
};

TEST_F(SsDraw, LookAheadFadeInsideClosedTubes) {
  ASSERT_TRUE(buildCourse({0, 0, 2, 2, 2, 2, 0, 0, 2, 0, 0, 0}));
  const int32_t n = 3;
  struct Case {
    int32_t entry;
    float r, fade;
  };
  // Entry 2 falls from 1 to 0 over its first 250 units: 1 - 100 / 250 = 0.6. From entry 3 the fade
  // climbs again by 500 per entry over 1500, which is n entries of 500: entry 4 gives (500 + 100)
  // / 1500, entry 5 (1000 + 250) / 1500.
  const Case cases[] = {
      {2, 100.0f, 0.6f},          // first of four: fades in over 250
      {2, 300.0f, 0.0f},
      {3, 0.0f, 0.0f},            // ahead 3, behind 1
      {4, 100.0f, 600.0f / 1500.0f},
      {5, 250.0f, 1250.0f / 1500.0f},
      {7, 100.0f, 1.0f},          // open section
      {9, 100.0f, 1.0f},          // a lone closed section: no fade
  };
  for (const Case& c : cases) {
    at(c.entry, c.r);
    // Checked first, so that a misplaced cursor is not reported as a wrong fade.
    ASSERT_EQ(ssMapStateInst->entry, c.entry);
    EXPECT_NEAR(ssCourseLookAheadFade(n, c.r), c.fade, 1e-5f) << c.entry << " " << c.r;
  }
}

TEST_F(SsDraw, CourseWindowNarrowsWhileASequenceTurnsTheCamera) {
  ASSERT_TRUE(buildCourse(std::vector<uint32_t>(12, 0)));
  int32_t first, count, extra;
  at(1, 10.0f);
  ssCourseWindow(&first, &count, &extra);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(extra, 0);
  at(9, 10.0f);
  ssCourseWindow(&first, &count, &extra);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(count, 4);  // entries left on the path
  ss::CStartCurve* start = ssStartCurveCreate();
  ASSERT_NE(start, nullptr);
  // From entry 3 ten of the twelve entries remain, more than the full window of 8, so a smaller
  // count can only come from the yaw.
  at(3, 10.0f);
  // The limit is 16383 in either direction: 16382 keeps the full window, -16383 already narrows
  // it.
  for (float yaw : {16382.0f, -16383.0f, 25486.0f}) {
    start->yaw = yaw;
    ssCourseWindow(&first, &count, &extra);
    const bool turned = std::fabs(yaw) >= 16383.0f;
    EXPECT_EQ(count, turned ? 3 : 8) << yaw;
    EXPECT_EQ(extra, turned ? 6 : 0) << yaw;
  }
  // The start curve goes first, so that the narrow window below is owed to the checkpoint curve
  // alone.
  ssCurvesDeleteAll();
  ss::CCheckpointPassCurve* pass = ssCheckpointPassCurveCreate();
  ASSERT_NE(pass, nullptr);
  pass->yaw = 29120;
  ssCourseWindow(&first, &count, &extra);
  EXPECT_EQ(count, 3);
  ssCurvesDeleteAll();
}

TEST_F(SsDraw, TheFrameRecordsClearCameraFogAndTintsFromOneHundredth) {
  ASSERT_TRUE(buildCourse(std::vector<uint32_t>(12, 0)));
  ASSERT_NO_FATAL_FAILURE(play());
  struct Case {
    float start, result;
    size_t startTints, resultTints;
  };
  // The size of a factor decides, not its sign: 0.01 is tinted and 0.009 is not, while -0.02 is
  // tinted and 0.0099 is not.
  const Case cases[] = {{0.5f, 0.0f, 1, 0}, {0.009f, -0.02f, 0, 1}, {0.01f, 0.0099f, 1, 0}};
  for (const Case& c : cases) {
    ssStartLightFactor = c.start;
    ssResultFadeFactor = c.result;
    loop().Draw();
    // The results follow the order of this list: byKey[1] holds key 32 with the start tints,
    // byKey[2] key 29 with the result tints.
    const auto byKey = sstest::recordedOnKeys({4, 32, 29, 0});
    const auto clears = sstest::recordsOf<uint8_t>(byKey[0], kSsDrawClearColor);
    ASSERT_EQ(clears.size(), 1u);
    // The four bytes OR to 0 only when each of them is 0.
    EXPECT_EQ(clears[0][0] | clears[0][1] | clears[0][2] | clears[0][3], 0);
    EXPECT_EQ(sstest::recordsOf<SS_DRAW_CAMERA>(byKey[0], kSsDrawCamera).size(), 1u);
    EXPECT_EQ(sstest::recordsOf<SS_DRAW_CAMERA>(byKey[3], kSsDrawCamera).size(), 1u);
    const auto startTints = sstest::recordsOf<float>(byKey[1], kSsDrawTint);
    const auto resultTints = sstest::recordsOf<float>(byKey[2], kSsDrawTint);
    ASSERT_EQ(startTints.size(), c.startTints) << c.start;
    ASSERT_EQ(resultTints.size(), c.resultTints) << c.result;
    if (!startTints.empty()) { EXPECT_FLOAT_EQ(*startTints[0], c.start); }
    if (!resultTints.empty()) { EXPECT_FLOAT_EQ(*resultTints[0], c.result); }
  }
  // The course is drawn under fog: switched on and off again on its key.
  loop().Draw();
  const auto course = sstest::recordedOn(5);
  int32_t fogSwitches = 0;
  // A record names an executor by its negated number; each match adds 1, so on and off together
  // make 2.
  for (const sstest::DrawRecord& r : course) fogSwitches += r.handler == -sstest::kFogEnableExecutor;
  EXPECT_EQ(fogSwitches, 2);
  ssMainRequestEnd();
  frame();
}

TEST_F(SsDraw, BackShowsTheNamePlatesFor180Frames) {
  ASSERT_TRUE(buildCourse(std::vector<uint32_t>(12, 0)));
  ASSERT_NO_FATAL_FAILURE(play());
  ss::COnlineName* plates = ssOnlineNameInst;
  ASSERT_NE(plates, nullptr);  // made with the shared objects
  EXPECT_EQ(plates->hold, 0);
  // The press is set and cleared by hand around one step, so the 40 steps below do not see it
  // again.
  kyPads[0].pressed |= kKyPadBack;
  ssMainWorldStep(&loop());
  kyPads[0].pressed &= ~kKyPadBack;
  EXPECT_EQ(plates->hold, 180);
  EXPECT_EQ(plates->alpha, 10u);
  // Alpha gains 10 a step: 10 after the press, 250 after 24 more, and the 25th stops at 255. The
  // hold stands still until then, so only the last 15 steps count it down, to 165.
  for (int k = 0; k < 40; ++k) ssMainWorldStep(&loop());
  EXPECT_EQ(plates->alpha, 255u);
  EXPECT_EQ(plates->hold, 180 - 15);  // 25 frames to full, then counting down
  ssMainRequestEnd();
  frame();
}

TEST_F(SsDraw, StageLightStepSetsTheColourEffectsAndTheBlur) {
  // The passes must be filled in before the build, which creates the graphics module from them;
  // otherwise there is no post effect to fetch.
  ssGfxPassesFill();
  ASSERT_TRUE(buildCourse(std::vector<uint32_t>(12, 0)));
  auto* pe = dynamic_cast<ss::gr::CPostEffect*>(ssGfxPass(kSsGfxPostEffect));
  ASSERT_NE(pe, nullptr);
  ASSERT_NO_FATAL_FAILURE(play());
  const int32_t* row = ssStageParamRow();
  loop().motion[0].speed = loop().motion[0].momentum = 30.0f;
  ssStageLightStep(&loop());
  EXPECT_EQ(pe->effectA.on, row[kSsParamPfxModeA]);
  // The row keeps these values as whole hundredths, so 150 would reach the effect as 1.5.
  EXPECT_FLOAT_EQ(pe->effectA.value1, float(row[kSsParamPfxValues12]) / 100.0f);
  EXPECT_EQ(pe->effectB.on, row[kSsParamPfxModeB]);
  EXPECT_FLOAT_EQ(pe->effectB.value2, float(row[kSsParamPfxValues34 + 1]) / 100.0f);
  SS_ZOOM_BLUR fast;
  // The expected blur comes from the same helper, so this checks which factors the step feeds it,
  // not the blur formula itself.
  ssSpeedBlurCompute(row, ssMapMotionSpeedFactor(&loop().motion[0]) * ssCameraYawFade(), &fast);
  EXPECT_EQ(pe->blur.on, fast.on);
  EXPECT_FLOAT_EQ(pe->blur.scale, fast.scale);
  // A camera turned by 5461 or more takes the blur away.
  ssCameraInst->yaw = -5461;
  // The yaw is negative, so the limit holds for turns either way. A fade of 0 cancels the speed
  // factor, and the blur must match that of speed 0 although the motion is still 30.
  EXPECT_FLOAT_EQ(ssCameraYawFade(), 0.0f);
  ssStageLightStep(&loop());
  SS_ZOOM_BLUR still;
  ssSpeedBlurCompute(row, 0.0f, &still);
  EXPECT_EQ(pe->blur.on, still.on);
  ssMainRequestEnd();
  frame();
}

}  // namespace
