// The water-ripple wetness counters: the worked example of water going down,
// the count-down, the mark level, pausing, the reset and the row lookup.
#include <gtest/gtest.h>

#include "game/manager/gmRipple.h"
#include "tests/support/rippleReference.h"
#include "tests/support/uiFrameEnv.h"

namespace {

class RippleTest : public uitest::TaskPoolTest {
 protected:
  void SetUp() override {
    TaskPoolTest::SetUp();
    r = gmRippleCreate();
    ASSERT_NE(r, nullptr);
  }
  void TearDown() override {
    gmRippleDestroy();
    TaskPoolTest::TearDown();
  }
  GM_RIPPLE_TARGET* r = nullptr;
};

TEST_F(RippleTest, WaterGoingDownWetsTheRowsItLeftAndTheRowsUnderIt) {
  r->markLevel = 2992;
  r->current = 3100;
  gmRippleCountersUpdate(r);
  for (int row = 0; row < kGmRippleRows; ++row) {
    const bool wet = row >= 179 && row <= 254;
    EXPECT_EQ(r->counters[row], wet ? 1023 : 0) << row;
  }
  EXPECT_EQ(r->markLevel, 3088);
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 1);
  // The rows under the water are wetted again every frame; the rows it left
  // dry out after 1023 more unpaused frames.
  for (int i = 0; i < 1022; ++i) gmRippleCountersUpdate(r);
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 1);
  gmRippleCountersUpdate(r);
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 0);
  EXPECT_EQ(gmRippleColumnMarked(3200.0f), 1);
  // Outside the counters.
  EXPECT_EQ(gmRippleColumnMarked(4224.0f + 16.0f), 0);
  EXPECT_EQ(gmRippleColumnMarked(-100.0f), 0);
}

TEST_F(RippleTest, PausedFramesKeepTheCountersAndAResetClearsThem) {
  r->markLevel = 2992;
  r->current = 3100;
  r->paused = 1;
  gmRippleCountersUpdate(r);
  EXPECT_EQ(r->counters[180], 1024);
  r->paused = 0;
  r->resetRequest = 1;
  gmRippleCountersUpdate(r);
  for (uint16_t c : r->counters) EXPECT_EQ(c, 0);
}

TEST_F(RippleTest, NoWaterWetsNothing) {
  gmRippleCountersUpdate(r);  // mark and current both none
  for (uint16_t c : r->counters) EXPECT_EQ(c, 0);
}

TEST(RippleStage, WaterStages) {
  EXPECT_TRUE(gmRippleStageHasWater(9, 8));
  EXPECT_FALSE(gmRippleStageHasWater(28, 8));
  for (int s : {0, 1, 2, 6}) EXPECT_TRUE(gmRippleStageHasWater(s, 0)) << s;
  EXPECT_FALSE(gmRippleStageHasWater(3, 0));
}

}  // namespace

namespace {

TEST(RippleReference, NormalMapAndDecay) {
  const rippleref::Rgb flat = rippleref::normal(0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(flat[0], 0.5f);
  EXPECT_FLOAT_EQ(flat[1], 1.0f);
  EXPECT_FLOAT_EQ(flat[2], 0.5f);
  const rippleref::Rgb right = rippleref::normal(0.5f, 0.6f, 0.5f, 0.4f, 0.5f);
  EXPECT_LT(right[0], 0.5f);
  EXPECT_FLOAT_EQ(right[2], 0.5f);
  const rippleref::Rgb down = rippleref::normal(0.5f, 0.5f, 0.6f, 0.5f, 0.4f);
  EXPECT_LT(down[2], 0.5f);
  EXPECT_FLOAT_EQ(down[0], 0.5f);
  // A fully wet row dries out in 256 steps.
  rippleref::Rgb c{1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 255; ++i) c = rippleref::decay(c);
  EXPECT_NEAR(c[0], 1.0f / 256.0f, 1e-6);
  c = rippleref::decay(c);
  EXPECT_NEAR(c[0], 0.0f, 1e-6);
  EXPECT_EQ(rippleref::decay(c)[0], 0.0f);
}

}  // namespace
