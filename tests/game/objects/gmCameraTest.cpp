// Object cameras: creation and its limits, set-up, the frame step while
// objects are paused, the spring follow, the shake and the scroll clamp.
#include <gtest/gtest.h>

#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

class CameraTest : public ObjSysTest {
 protected:
  void TearDown() override {
    gmCameraTaskEnd();
    frame();
    EXPECT_EQ(gmCameraGet(0), nullptr);
    gmCameraStageNo = 0;
    ObjSysTest::TearDown();
  }
  // Camera 0, made at the origin.
  static GM_CAMERA* origin() {
    const GM_VEC3 start{};
    EXPECT_EQ(gmCameraCreate(2, &start, 0, 0x100), 0);
    return gmCameraGet(0);
  }
};

TEST_F(CameraTest, CreationDefaultsAndRefusals) {
  const GM_VEC3 start{1.0f, 2.0f, 3.0f};
  ASSERT_EQ(gmCameraCreate(2, &start, -1, 0x100), 0);
  const GM_CAMERA* c = gmCameraGet(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->eye.y, 2.0f);
  EXPECT_EQ(c->base.z, 3.0f);
  EXPECT_EQ(c->accel.z, 0.5f);
  EXPECT_EQ(c->maxSpeed.x, 16.0f);
  EXPECT_EQ(c->maxSpeed.z, 4.0f);
  EXPECT_EQ(c->springShift, 1);
  EXPECT_EQ(c->limitRight, 960 + 8);
  EXPECT_EQ(c->limitBottom, 720 + 8);
  EXPECT_EQ(c->zMin, -4096);
  EXPECT_EQ(c->zMax, 4096);
  EXPECT_EQ(gmCameraCreate(2, &start, 0, 0x100), -1);  // taken
  EXPECT_EQ(gmCameraCreate(2, &start, 8, 0x100), -1);  // outside the table
  EXPECT_EQ(gmCameraCreate(2, &start, 5, 0x100), 5);
  for (int i = 0; i < 6; ++i) EXPECT_GE(gmCameraCreate(2, &start, -1, 0x100), 0);
  EXPECT_EQ(gmCameraCreate(2, &start, -1, 0x100), -1);  // a ninth
  EXPECT_EQ(gmCameraGet(8), nullptr);
  EXPECT_EQ(gmCameraGet(-1), nullptr);
}

TEST_F(CameraTest, SetupMakesAMissingCameraWithItsProjections) {
  gmCameraStageNo = 39;
  gmCameraSetup(3);
  const GM_CAMERA* c = gmCameraGet(3);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->flags & kGmCamProjections, 0u);
  EXPECT_EQ(c->fov, 8191);
  EXPECT_EQ(c->orthoScale, 0.078125f);
  EXPECT_EQ(c->nearZ, 224.0f);
  EXPECT_EQ(c->farZ, 1600.0f);
  EXPECT_EQ(c->eye.x, 50.0f);
  EXPECT_FLOAT_EQ(c->orthoTop, 100.0f * 0.078125f * 0.5f);
  const KY_TCB* task = uitest::findTask("objCamera");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0xEFFE);
  gmCameraSetup(9);  // no camera there: nothing
  EXPECT_EQ(gmCameraGet(9), nullptr);
  // The draw command copies the camera's matrices; an index without a
  // camera gives the default camera.
  GM_CAMERA_CMD cmd;
  gmCameraCmdBuild(&cmd, 1, c);
  EXPECT_EQ(cmd.projection.m[0], c->ortho.m[0]);
  gmCameraCmdBuild(&cmd, 0, gmCameraGet(12));
  EXPECT_NEAR(cmd.view.m[14], -50.0f, 1e-4f);
}

TEST_F(CameraTest, PausedObjectsHoldCamerasWithoutTheRunFlag) {
  GM_CAMERA* held = origin();
  const GM_VEC3 start{};
  ASSERT_EQ(gmCameraCreate(2, &start, 1, 0x100), 1);
  GM_CAMERA* runs = gmCameraGet(1);
  ASSERT_NE(held, nullptr);
  runs->flags |= kGmCamRunsPaused;
  for (GM_CAMERA* c : {held, runs}) {
    c->flags |= kGmCamNoFollow;
    c->offset = {5.0f, 0.0f, 0.0f};
  }
  gmObjPausePush7();
  frame();
  EXPECT_EQ(held->eye.x, 0.0f);
  EXPECT_EQ(runs->eye.x, 5.0f);
  gmObjPausePop7();
  frame();
  EXPECT_EQ(held->eye.x, 5.0f);
}

TEST_F(CameraTest, SpringMovesAtLeastOneAndShakeLastsOneFrame) {
  GM_CAMERA* c = origin();
  ASSERT_NE(c, nullptr);
  c->flags |= kGmCamSpring;
  c->accel = {0.0f, 0.0f, 0.0f};
  c->maxLag = {1000.0f, 1000.0f, 1000.0f};
  c->targetPoint = {480.0f + 1.5f, 360.0f, 0.0f};  // goal x 1.5
  frame();
  EXPECT_EQ(c->base.x, 1.0f);  // half of 1.5 is less than the minimum step 1
  frame();
  EXPECT_EQ(c->base.x, 1.5f);  // never past the goal
  c->shake = {3.0f, 0.0f, 0.0f};
  frame();
  EXPECT_EQ(c->eye.x, 4.5f);
  frame();
  EXPECT_EQ(c->eye.x, 1.5f);
}

TEST_F(CameraTest, TheClampKeepsTheEyeInsideAndSkipsADivisionByZero) {
  GM_CAMERA* c = origin();
  ASSERT_NE(c, nullptr);
  c->limitLeft = 0;
  c->limitRight = 2000;
  c->limitTop = 0;
  c->limitBottom = 1000;
  GM_VEC3 e{-50.0f, 900.0f, 0.0f};
  gmCameraClampEye(&e, c);
  EXPECT_EQ(e.x, 0.0f);
  EXPECT_EQ(e.y, 1000.0f - 720.0f);
  // The reference camera's z of 2 would divide by 0; so would an empty
  // rectangle.
  c->eye.z = 2.0f;
  e = {-50.0f, 900.0f, 1.0f};
  gmCameraClampEye(&e, c);
  EXPECT_EQ(e.x, -50.0f);
  c->eye.z = 0.0f;
  c->limitRight = c->limitLeft;
  gmCameraClampEye(&e, c);
  EXPECT_EQ(e.x, -50.0f);
  EXPECT_EQ(e.y, 900.0f);
}

}  // namespace
}  // namespace gmtest
