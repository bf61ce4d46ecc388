#include <gtest/gtest.h>

#include "graphics/qxCamera.h"
#include "graphics/qxFog.h"
#include "graphics/qxLight.h"

namespace {

const QX_RGBA kWhite = {1, 1, 1, 1};

class QxLights : public ::testing::Test {
 protected:
  void SetUp() override {
    qxLightsReset();
    QX_MATRIX view;
    qxMatrixIdentity(&view);
    qxSetLightViewMatrix(&view);
  }

  static void parallel(int slot, QX_VECTOR dir) {
    QX_LIGHT l{};
    qxLightParallelInit(&l, &kWhite, 1.0f, &dir);
    qxLightSet(slot, &l, QX_LIGHT_PARALLEL);
    qxLightEnable(slot, 1);
  }
  static void point(int slot, QX_VECTOR pos, float start, float end) {
    QX_LIGHT l{};
    qxLightPointInit(&l, &kWhite, 1.0f, &pos, start, end);
    qxLightSet(slot, &l, QX_LIGHT_POINT);
    qxLightEnable(slot, 1);
  }
  static void spot(int slot, QX_ANGLE inner, QX_ANGLE outer) {
    QX_LIGHT l{};
    const QX_VECTOR pos = {0, 10, 0}, target = {0, 0, 0};
    qxLightSpotInit(&l, &kWhite, 1.0f, &pos, &target, inner, outer, 0, 100);
    qxLightSet(slot, &l, QX_LIGHT_SPOT_TARGET);
    qxLightEnable(slot, 1);
  }
};

}  // namespace

// Five parallel lights: four are taken in slot order, the fifth is not, and a
// point light behind them gets the next output index.
TEST_F(QxLights, AtMostFourOfAGroupInSlotOrder) {
  for (int slot = 0; slot < 5; ++slot) parallel(slot, {0, 0, -static_cast<float>(slot + 1)});
  point(5, {1, 2, 3}, 0, 50);
  spot(6, 0x1000, 0x2000);
  qxLightEnable(7, 1);  // enabled but left at kind 1 with a zero direction: a fifth directional
  qxLightsUpdate();
  const QX_LIGHT_SELECTION* s = qxLightSelection();
  EXPECT_EQ(s->directionalCount, 4);
  EXPECT_EQ(s->pointCount, 1);
  EXPECT_EQ(s->spotCount, 1);
  // A parallel light's position is the negated, normalised view direction.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(s->params[i].position[2], 1.0f) << i;
    EXPECT_EQ(s->params[i].position[3], 0.0f);
  }
  EXPECT_EQ(s->params[4].position[0], 1.0f);
  EXPECT_EQ(s->params[4].position[1], 2.0f);
  EXPECT_EQ(s->params[4].position[2], 3.0f);
  EXPECT_EQ(s->params[4].linearAttenuation, 0.020833f);
  EXPECT_EQ(s->pointEnd[0], 50.0f);
  EXPECT_FLOAT_EQ(s->pointScale[0], 1.0f / 50.0f);
  // The target spot aims straight down; its direction is stored back.
  EXPECT_FLOAT_EQ(s->params[5].spotDirection[1], -1.0f);
  EXPECT_EQ(s->params[5].spotDirection[3], 100.0f);
  EXPECT_FLOAT_EQ(qxLightSlot(6)->direction.y, -1.0f);
}

TEST_F(QxLights, FalloffAndConeLimits) {
  point(0, {0, 0, 0}, 10, 10);  // no fall-off range
  spot(1, 0x1000, 0x1000);      // equal cones
  spot(2, 0x2000, 0x1000);      // inner wider than outer
  spot(3, 0x1000, 0x2000);
  qxLightsUpdate();
  const QX_LIGHT_SELECTION* s = qxLightSelection();
  EXPECT_EQ(s->pointScale[0], 1.0e12f);
  EXPECT_EQ(s->spotConeScale[0], -1.0e12f);
  EXPECT_EQ(s->spotConeScale[1], -1.0e12f);
  const float expected = 1.0f / (qxCosAngle(0x2000) - qxCosAngle(0x1000));
  EXPECT_NEAR(s->spotConeScale[2], expected, 1e-3f);
  EXPECT_LT(s->spotConeScale[2], 0.0f);
  EXPECT_NEAR(s->params[3].spotCutoff, 45.0f, 1e-3f);

  qxLightSetRange(0, 0.0f, 5.0f);
  EXPECT_EQ(qxLightSlot(0)->attenuation[2], 1.0e12f);
  qxLightSetRange(0, 2.0f, 5.0f);
  EXPECT_EQ(qxLightSlot(0)->attenuation[2], 0.25f);
}

TEST_F(QxLights, IntensityScalesColoursAndSlotLimitsHold) {
  QX_LIGHT l{};
  const QX_RGBA c = {1, 0.5f, 0, 0.5f};
  const QX_VECTOR dir = {0, -1, 0};
  qxLightParallelInit(&l, &c, 2.0f, &dir);
  qxLightSet(0, &l, QX_LIGHT_PARALLEL);
  qxLightEnable(0, 1);
  qxLightsUpdate();
  const QX_LIGHT_PARAMS& p = qxLightSelection()->params[0];
  EXPECT_EQ(p.diffuse[0], 2.0f);
  EXPECT_EQ(p.diffuse[1], 1.0f);
  EXPECT_EQ(p.diffuse[2], 0.0f);
  EXPECT_EQ(p.diffuse[3], 0.5f);
  EXPECT_EQ(p.specular[0], 2.0f);
  EXPECT_EQ(p.ambient[0], 0.0f);

  // Slot numbers from 8 up are ignored; a kind outside the list only sets the kind.
  qxLightEnable(8, 1);
  qxLightSetColor(8, 0, 0, 0);
  EXPECT_EQ(qxLightSlot(8), nullptr);
  qxLightSet(1, &l, 3);
  EXPECT_EQ(qxLightSlot(1)->kind, 3);
  EXPECT_EQ(qxLightSlot(1)->intensity, 1.0f);

  // Kind 8 keeps its builder's argument order: a is the outer angle.
  const QX_ANGLE angles[3] = {0, 0, 0};
  qxLightSpotAnglesInit(&l, &c, 1.0f, &dir, QX_ROT_XYZ, angles, 0x2000, 0x1000, 0, 1);
  EXPECT_EQ(l.spotAngles.outer, 0x2000);
  EXPECT_EQ(l.spotAngles.inner, 0x1000);
}

// The light view matrix moves positions but only turns directions; angle-aimed
// lights point along their rotation of -z.
TEST_F(QxLights, ViewSpaceDirectionsAndPositions) {
  QX_MATRIX view;
  qxMatrixRotationY(&view, 0x4000);
  view.m[14] = -10.0f;
  qxSetLightViewMatrix(&view);
  parallel(0, {0, 0, -2});
  point(1, {0, 0, 0}, 0, 10);
  QX_LIGHT l{};
  const QX_VECTOR pos = {0, 0, 0};
  const QX_ANGLE angles[3] = {0x4000, 0, 0};
  qxLightSpotAnglesInit(&l, &kWhite, 1.0f, &pos, QX_ROT_XYZ, angles, 0x2000, 0x1000, 0, 10);
  qxLightSet(2, &l, QX_LIGHT_SPOT_ANGLES);
  qxLightEnable(2, 1);
  qxLightsUpdate();
  const QX_LIGHT_SELECTION* s = qxLightSelection();
  // Ry(90) takes -z to -x; a directional light's position is the negated direction.
  EXPECT_NEAR(s->params[0].position[0], 1.0f, 1e-6f);
  EXPECT_NEAR(s->params[0].position[2], 0.0f, 1e-6f);
  EXPECT_NEAR(s->params[1].position[2], -10.0f, 1e-6f);
  // Rx(90) takes -z to +y; the world direction is stored back in the slot.
  EXPECT_NEAR(qxLightSlot(2)->direction.y, 1.0f, 1e-6f);
  EXPECT_NEAR(s->params[2].spotDirection[1], 1.0f, 1e-6f);
  EXPECT_NEAR(s->params[2].position[2], -10.0f, 1e-6f);
}

TEST(QxCamera, LookAtRollAndProjectionPlanes) {
  QX_CAMERA cam{};
  cam.position = {0, 0, 10};
  cam.up = {0, 1, 0};
  QX_MATRIX view;
  qxCameraViewUp(&view, &cam);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view.m[i], expected[i]) << i;

  cam.upPoint = {0, 5, 10};
  qxCameraViewUpPoint(&view, &cam);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view.m[i], expected[i]) << i;

  // A quarter-turn roll turns the picture about the view axis.
  const QX_VECTOR p = {1, 0, 0};
  QX_VECTOR q;
  cam.roll = 0;
  qxCameraViewRoll(&view, &cam);
  qxVecTransform(&q, &view, &p);
  EXPECT_NEAR(q.x, 1.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  cam.roll = 0x4000;
  qxCameraViewRoll(&view, &cam);
  qxVecTransform(&q, &view, &p);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, -1.0f, 1e-6f);
  EXPECT_NEAR(q.z, -10.0f, 1e-5f);
}

TEST(QxFog, RangeScaleAndApply) {
  qxFogReset();
  qxFogSetRange(100, 300);
  EXPECT_EQ(qxFogGetScale(), 1.0f);  // not applied yet
  qxFogApply(1);
  EXPECT_EQ(qxFogGetStart(), 100.0f);
  EXPECT_EQ(qxFogGetEnd(), 300.0f);
  EXPECT_FLOAT_EQ(qxFogGetScale(), 0.005f);
  EXPECT_EQ(qxFogGetDensity(), 1.0f);
  qxFogSetRange(0, 10);
  EXPECT_EQ(qxFogGetStart(), 100.0f);  // until the next apply
  qxFogApply(0);
  EXPECT_EQ(qxFogGetDensity(), 0.0f);
  EXPECT_EQ(qxFogGetStart(), 10000.0f);
  EXPECT_EQ(qxFogGetEnd(), 10001.0f);
  EXPECT_EQ(qxFogGetScale(), 1.0f);
  qxFogSetColor(0.5f, 0.25f, 0);
  EXPECT_EQ(qxFogGetColor()[1], 0.25f);
  EXPECT_EQ(qxFogGetColor()[3], 1.0f);
  qxFogReset();
}
