// The special stage's camera: framing by players and zoom, the stick's
// lateral swing, the eased zoom, the co-op blend, the height of the target
// and the extra turns of the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "special_stage/course/ssMapSection.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/base/ssMode.h"
#include "tests/special_stage/ssCourseFixture.h"

namespace {

// The plain section's tube.
constexpr float kTube = float(kSsTubeRadius);

// ssCoopMode is a global that the camera code reads, so it is cleared before the camera is created
// and again afterwards. The camera goes before the course state it was created on top of.
class SsCamera : public sstest::CourseState {
 protected:
  void SetUp() override {
    CourseState::SetUp();
    ssCoopMode = 0;
    ssCameraCreate();
    ASSERT_NE(ssCameraInst, nullptr);
    c = ssCameraInst;
  }
  void TearDown() override {
    ssCameraDelete();
    ssCoopMode = 0;
    CourseState::TearDown();
  }
  SS_CAMERA* c = nullptr;
};

TEST_F(SsCamera, OnePlayerNearFramingBeforeTheFrame) {
  EXPECT_EQ(c->camera.fov, 5461);
  EXPECT_EQ(c->camera.farZ, 10000.0f);
  c->depthOffset = 200;
  for (float height : {-30.0f, -10.0f, 0.0f, 15.0f, 40.0f, 90.0f}) {
    // The target's height runs linearly from -40 to 30 while height goes from -10 to 40, is
    // clamped outside that range, and is then halved. For height 15 that is -40 + 70 × 25 / 50 =
    // -5, so the target sits at -2.5.
    c->height = height;
    ssCameraUpdate(c, 0, kTube);
    EXPECT_EQ(c->camera.fov, 5461);
    EXPECT_FLOAT_EQ(c->camera.position.z, 200.0f * 0.575f + 90.0f);
    EXPECT_FLOAT_EQ(c->camera.position.y, -40.0f * 0.575f) << height;  // the eye never rises
    const float y = height <= -10 ? -40.0f : height >= 40 ? 30.0f : -40.0f + 70.0f * (height + 10.0f) / 50.0f;
    EXPECT_FLOAT_EQ(c->camera.target.y, y * 0.5f) << height;
  }
  QX_MATRIX view;
  qxCameraViewUp(&view, &c->camera);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c->view.m[i], view.m[i]);
  // The course frame carries the placement.
  qxMatrixTranslation(&c->frame, 0, 0, -1000);
  // The same eye is now carried by the frame: 200 × 0.575 + 90 = 205, and 205 - 1000 = -795.
  ssCameraUpdate(c, 0, kTube);
  EXPECT_FLOAT_EQ(c->camera.position.z, 200.0f * 0.575f + 90.0f - 1000.0f);
}

TEST_F(SsCamera, TheStickSwingsTheEyeSideways) {
  // 0.3 and -0.4 both saturate at a full 50 to their side, while 0.1 stays in proportion and gives
  // 20.
  ssCameraSetStick(c, 0.3f);
  EXPECT_EQ(c->stick, 1.0f);
  EXPECT_EQ(c->lateralTarget, 50.0f);
  ssCameraSetStick(c, -0.4f);
  EXPECT_EQ(c->lateralTarget, -50.0f);
  ssCameraSetStick(c, 0.1f);
  EXPECT_FLOAT_EQ(c->lateralTarget, 20.0f);
  ssCameraUpdate(c, 0, kTube);
  EXPECT_FLOAT_EQ(c->lateral, 10.0f);  // half the way
  // Halving the remaining distance would only creep toward the target, so the exact comparison
  // below depends on the fixed final steps.
  for (int i = 0; i < 40; ++i) ssCameraUpdate(c, 0, kTube);
  EXPECT_EQ(c->lateral, c->lateralTarget);  // the last steps of 0.1 land on it
  EXPECT_FLOAT_EQ(c->camera.position.x, -c->lateral * 0.575f);
}

TEST_F(SsCamera, TheZoomEasesInShrinkingStepsOfAtLeast0002) {
  c->zoomTarget = 1.0f;
  ssCameraUpdate(c, 0, kTube);
  EXPECT_FLOAT_EQ(c->zoomBlend, 0.1f);
  float last = c->zoomBlend, lastStep = 0.1f;
  int frames = 0;
  // The frame limit keeps a zoom that never arrives from hanging the test. Steps may not grow, and
  // the one that lands on 1 may be shorter than 0.002, so it is left out of the minimum check.
  while (c->zoomBlend != 1.0f && frames < 2000) {
    ssCameraUpdate(c, 0, kTube);
    const float step = c->zoomBlend - last;
    EXPECT_LE(step, lastStep + 1e-7f);
    if (c->zoomBlend != 1.0f) {
      EXPECT_GE(step, 0.002f - 1e-6f);
    }
    last = c->zoomBlend;
    lastStep = step;
    ++frames;
  }
  EXPECT_EQ(c->zoomBlend, 1.0f);
  EXPECT_EQ(c->camera.fov, 9102);
}

TEST_F(SsCamera, TwoPlayersBlendTowardTheCoopFramingAndBack) {
  ssCameraUpdate(c, 0, kTube);
  EXPECT_EQ(c->coopBlend, 0.0f);  // one player: none
  ssCoopMode = 2;
  ssCameraUpdate(c, 0, kTube);
  EXPECT_FLOAT_EQ(c->coopBlend, 0.02f);
  // At 0.02 a frame the whole blend takes 50 frames, so 60 more leave a margin and also show that
  // it stops at 1.
  for (int i = 0; i < 60; ++i) ssCameraUpdate(c, 0, kTube);
  EXPECT_EQ(c->coopBlend, 1.0f);
  EXPECT_EQ(c->camera.fov, 7281);
  // The second argument alone turns the blend back: ssCoopMode is still 2 here.
  ssCameraUpdate(c, 1, kTube);
  EXPECT_FLOAT_EQ(c->coopBlend, 0.98f);
  for (int i = 0; i < 60; ++i) ssCameraUpdate(c, 1, kTube);
  EXPECT_EQ(c->coopBlend, 0.0f);
}

TEST_F(SsCamera, YawPitchAndPullBackTurnAndMoveTheEyeAboutTheTarget) {
  c->depthOffset = 100;
  ssCameraUpdate(c, 0, kTube);
  // The unturned eye and its distance are copied as the baseline. Each extra turn is set back to 0
  // before the next, so each is measured alone.
  QX_VECTOR eye = c->camera.position, target = c->camera.target;
  const float dist = qxVecDistance(&eye, &target);
  c->yaw = 0x2000;
  ssCameraUpdate(c, 0, kTube);
  EXPECT_NEAR(qxVecDistance(&c->camera.position, &c->camera.target), dist, 1e-3f);
  EXPECT_GT(std::fabs(c->camera.position.x - eye.x), 1.0f);
  c->yaw = 0;
  c->pitch = 0x1000;
  ssCameraUpdate(c, 0, kTube);
  EXPECT_NEAR(qxVecDistance(&c->camera.position, &c->camera.target), dist, 1e-3f);
  c->pitch = 0;
  c->pullBack = 25;
  ssCameraUpdate(c, 0, kTube);
  EXPECT_NEAR(qxVecDistance(&c->camera.position, &c->camera.target), dist + 25.0f, 1e-3f);
  EXPECT_EQ(ssCameraYaw(), 0);
}

}  // namespace
