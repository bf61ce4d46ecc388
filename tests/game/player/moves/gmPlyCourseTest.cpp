// The course writer the movement tests stand on: what the map probes measure
// of its floor, slopes, gaps and boxes once it is loaded, and its limits and
// water line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "tests/support/worlds/courseStage.h"

namespace {

class PlyCourseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
  }
  collfix::CourseStage stage;
};

float probeDown(float x, float y, uint16_t* angle) {
  GM_MAP_PROBE p{x, y, angle, nullptr, 0, kGmDirDown};
  return gmMapProbeDir(&p);
}

TEST_F(PlyCourseTest, ProbesFindTheDrawnSurfacesAndAngles) {
  collfix::Course c(24, 12);
  c.floorAt(0, 600).flatTo(640).slope(0x1800, 128).flatTo(896).slope(0xd000, 128).flatTo(1152).gap(64).flatTo(1536);
  c.box(1280, 296, 1296, 384);  // a wall on the last run
  c.box(1440, 200, 1456, 384, 0xc000);  // a wall to run on, facing left
  ASSERT_EQ(stage.load(c, 28), 0);
  // Down probes from 8 units above the drawn surface read 8 and the
  // segment's angle: flat, a slope below the 0x2000 threshold falling to
  // the right, a steep one rising to the right.
  const float xs[] = {300.0f, 700.0f, 960.0f, 1400.0f};
  const uint16_t angles[] = {0, 0x1800, 0xd000, 0};
  for (int i = 0; i < 4; ++i) {
    const float y = c.surfaceY(xs[i]);
    uint16_t a = 0xffff;
    EXPECT_NEAR(probeDown(xs[i], y - 8.0f, &a), 8.0f, 1.5f) << xs[i];  // the map measures in whole units
    EXPECT_EQ(a, angles[i]) << xs[i];
  }
  EXPECT_NEAR(c.endY() - 600.0f, 128.0f * (std::tan(0x1800 * 6.2831853f / 65536) + std::tan(-0x3000 * 6.2831853f / 65536)),
              0.01f);
  // The gap reads empty as far as the probe looks; the wall stands above the floor.
  EXPECT_GE(probeDown(1184, c.endY() - 8.0f, nullptr), 16.0f);
  GM_MAP_PROBE wall{1270, 360, nullptr, nullptr, 0, kGmDirRight};
  EXPECT_NEAR(gmMapProbeDir(&wall), 10.0f, 1.0f);
  // Box cells carry their box's angle: 0 unless given.
  for (auto [x, want] : {std::pair<float, uint16_t>{1270.0f, 0}, {1430.0f, 0xc000}}) {
    uint16_t a = 0xffff;
    GM_MAP_PROBE side{x, 300, &a, nullptr, 0, kGmDirRight};
    EXPECT_NEAR(gmMapProbeDir(&side), 10.0f, 1.0f) << x;
    EXPECT_EQ(a, want) << x;
  }
  // The floor is plain solid matter: a sideways probe just under its surface
  // is inside it, in either layer.
  for (uint16_t layer = 0; layer < 2; ++layer) {
    GM_MAP_PROBE under{300, 602, nullptr, nullptr, layer, kGmDirRight};
    EXPECT_LT(gmMapProbeDir(&under), 0.0f) << layer;
    GM_MAP_PROBE down{300, 592, nullptr, nullptr, layer, kGmDirDown};
    EXPECT_NEAR(gmMapProbeDir(&down), 8.0f, 1.5f) << layer;
  }
}

TEST_F(PlyCourseTest, LimitsAndWaterLineGoIntoTheStage) {
  collfix::Course c(24, 16);
  c.floorAt(0, 900).flatTo(1024);
  EXPECT_EQ(stage.load(c, 4), 0);
  EXPECT_EQ(gmMapColl.left, 512);  // below stage 28 the map keeps a margin of 8 blocks
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  c.hasLimits = true;
  c.limits[0] = 32, c.limits[1] = 16, c.limits[2] = 900, c.limits[3] = 1000;
  c.waterLine = 800;
  EXPECT_EQ(stage.load(c, 4), 0);
  EXPECT_EQ(gmMapColl.left, 32);
  EXPECT_EQ(gmMapColl.right, 900);
  EXPECT_EQ(gmMapColl.bottom, 1000);
  EXPECT_EQ(gmWaterLevel, 800);
  EXPECT_TRUE(gmMapCollHasData());
}

}  // namespace
