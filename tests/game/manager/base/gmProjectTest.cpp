#include <gtest/gtest.h>

#include "framework/kyRenderTarget.h"
#include "game/manager/base/gmProject.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

TEST(ProjectTest, WorldToScreenAndBackThroughAPerspectiveCamera) {
  QX_MATRIX proj, view;
  qxMatrixPerspective(&proj, QX_ANGLE(0x2000), 16.0f / 9.0f, 1.0f, 1000.0f);
  qxMatrixTranslation(&view, -10.0f, 20.0f, -100.0f);
  // The camera's axis lands on the screen centre.
  QX_VECTOR s;
  const QX_VECTOR onAxis{10.0f, -20.0f, 50.0f};
  gmWorldToScreen(&proj, &view, &s, &onAxis);
  EXPECT_NEAR(s.x, 0.5f, 1e-6f);
  EXPECT_NEAR(s.y, 0.5f, 1e-6f);
  // Up and right in the world are up (smaller y) and right on the screen.
  const QX_VECTOR upRight{30.0f, 0.0f, 50.0f};
  gmWorldToScreen(&proj, &view, &s, &upRight);
  EXPECT_GT(s.x, 0.5f);
  EXPECT_LT(s.y, 0.5f);
  // The way back at the same clip depth finds the point again.
  QX_MATRIX vp;
  qxMatrixMultiply(&vp, &proj, &view);
  QX_VECTOR clip;
  gmTransformPoint(&vp, &upRight, &clip);
  QX_VECTOR w;
  gmScreenToWorld(&s, &view, &w, &proj, clip.z);
  EXPECT_NEAR(w.x, upRight.x, 1e-2f);
  EXPECT_NEAR(w.y, upRight.y, 1e-2f);
  EXPECT_NEAR(w.z, upRight.z, 1e-2f);
}

TEST(ProjectTest, TransformPointDividesByWAndLeavesAZeroWUndivided) {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  m.m[15] = 2.0f;
  QX_VECTOR out;
  const QX_VECTOR p{2.0f, 4.0f, 6.0f};
  gmTransformPoint(&m, &p, &out);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FLOAT_EQ(out.z, 3.0f);
  m.m[15] = 0.0f;
  gmTransformPoint(&m, &p, &out);
  EXPECT_FLOAT_EQ(out.y, 4.0f);
}

}  // namespace

namespace {

class ViewportTest : public uitest::DeviceHarness {};

TEST_F(ViewportTest, ARectangleOrTheWholeTargetAndNothingForAnEmptyOne) {
  uitest::renderPassReset();
  gmSetViewport(630, 160, 90, 1120);  // bottom, left, top, right
  PlViewport v = rec().state.viewport;
  EXPECT_EQ(v.x, 160u);
  EXPECT_EQ(v.y, 90u);
  EXPECT_EQ(v.width, 960u);
  EXPECT_EQ(v.height, 540u);
  gmSetViewport(10, 20, 10, 30);  // no height: left alone
  EXPECT_EQ(rec().state.viewport.width, 960u);
  gmSetViewport(0, 0, 0, 0);
  v = rec().state.viewport;
  EXPECT_EQ(v.x, 0u);
  EXPECT_EQ(v.y, 0u);
  EXPECT_EQ(v.width, uint32_t(kyDefaultTarget.width));
  EXPECT_EQ(v.height, uint32_t(kyDefaultTarget.height));
}

}  // namespace
