// The water-ripple wetness counters: the worked example of water going down,
// the count-down, the mark level, pausing, the reset and the row lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/kyRenderImmediate.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmDrawHooks.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmRippleShader.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "graphics/qxMath.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/rippleReference.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

// Runs the counters without drawing: a test sets the levels on the target and calls
// gmRippleCountersUpdate itself, so one call stands for one frame.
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
  // Not owned here: gmRippleDestroy takes no argument and ends the target itself, so r is not to
  // be used after TearDown.
  GM_RIPPLE_TARGET* r = nullptr;
};

TEST_F(RippleTest, WaterGoingDownWetsTheRowsItLeftAndTheRowsUnderIt) {
  r->markLevel = 2992;
  r->current = 3100;
  gmRippleCountersUpdate(r);
  for (int row = 0; row < kGmRippleRows; ++row) {
    // A row spans 16 units starting at 128. The old mark 2992 gives (2992 - 128) / 16 = 179, the
    // first wet row. Wetting sets 1024 and the same update counts one off, hence 1023.
    const bool wet = row >= 179 && row <= 254;
    EXPECT_EQ(r->counters[row], wet ? 1023 : 0) << row;
  }
  // The mark moves to the top of the row holding the water: (3100 - 128) / 16 is 185 rounded down,
  // and 128 + 185 * 16 = 3088.
  EXPECT_EQ(r->markLevel, 3088);
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 1);
  // The rows under the water are wetted again every frame; the rows it left
  // dry out after 1023 more unpaused frames.
  for (int i = 0; i < 1022; ++i) gmRippleCountersUpdate(r);
  // 3050 falls in row 182, above the water now. Its 1023 has lost 1022, so the last count still
  // marks it and the next update ends it.
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 1);
  gmRippleCountersUpdate(r);
  EXPECT_EQ(gmRippleColumnMarked(3050.0f), 0);
  // 3200 falls in row 192, below the level 3100, so it is wetted anew by each update and never
  // dries here.
  EXPECT_EQ(gmRippleColumnMarked(3200.0f), 1);
  // Outside the counters.
  EXPECT_EQ(gmRippleColumnMarked(4224.0f + 16.0f), 0);
  EXPECT_EQ(gmRippleColumnMarked(-100.0f), 0);
}

// Row 180 shows that a pause stops the count-down but not the wetting: it holds the full 1024, not
// 1023. The reset then wins over the wetting, since the level is still 3100 and yet every counter
// ends at 0.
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
  // The second and fourth arguments are opposite neighbours along x, the third and fifth along z.
  // 0.5 encodes no slope, so a rise towards the second pushes x below 0.5 and leaves z alone.
  const rippleref::Rgb right = rippleref::normal(0.5f, 0.6f, 0.5f, 0.4f, 0.5f);
  EXPECT_LT(right[0], 0.5f);
  EXPECT_FLOAT_EQ(right[2], 0.5f);
  const rippleref::Rgb down = rippleref::normal(0.5f, 0.5f, 0.6f, 0.5f, 0.4f);
  EXPECT_LT(down[2], 0.5f);
  EXPECT_FLOAT_EQ(down[0], 0.5f);
  // A fully wet row dries out in 256 steps.
  rippleref::Rgb c{1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 255; ++i) c = rippleref::decay(c);
  // Each step takes off 1/256, so 255 steps leave 1 - 255/256 = 1/256.
  EXPECT_NEAR(c[0], 1.0f / 256.0f, 1e-6);
  c = rippleref::decay(c);
  EXPECT_NEAR(c[0], 0.0f, 1e-6);
  // A dry row stays at 0 and does not go negative.
  EXPECT_EQ(rippleref::decay(c)[0], 0.0f);
}

}  // namespace

namespace {

// Runs the strip's drawing on the recording device. Only pass 16 is hooked, so the draws a test
// counts come from gmRippleExecPass1.
class RipplePassTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so without this
    // check the rest would run on a device that was not set up.
    if (HasFatalFailure()) return;
    kyShaderRequestsInstall();
    gmDrawHandlersInstall();
    GM_DRAW_HOOKS hooks{};
    hooks.pass[16] = gmRippleExecPass1;
    gmDrawHooksSet(hooks);
    r = gmRippleCreate();
    ASSERT_NE(r, nullptr);
    r->enabled[0] = r->enabled[1] = r->enabled[2] = 1;
    gmRippleStart();
    // The start needs frames to finish, so poll between them; the limit of four turns a start that
    // never completes into a failure instead of a hang.
    for (int i = 0; i < 4 && !gmRipplePoll(r); ++i) frame();
    ASSERT_EQ(gmRipplePoll(r), 1);
    ASSERT_NE(r->ps[kGmRippleShDecay], nullptr);
  }
  void TearDown() override {
    // Release also needs frames and is asked again until it returns 1. Only then is the target
    // destroyed, while the device still exists.
    for (int i = 0; i < 6 && !gmRippleRelease(); ++i) frame();
    EXPECT_EQ(gmRippleRelease(), 1);
    gmRippleDestroy();
    gmDrawHooksSet(GM_DRAW_HOOKS{});
    DeviceHarness::TearDown();
  }
  // One frame: the game's tasks first, then the draw list they filled, then the queued render
  // requests. Key 29 alone is executed, unlike frameAll in RippleStageTest.
  static void frame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    kyDrawExecute(29, 0, 0);
    kyRenderRequestsRun();
  }
  void step(uint16_t level, int paused = 0) {
    // Emptied first, so the draws and clears checked after a step belong to that step alone.
    plDeviceRecordClear(device);
    gmRippleFrame(level, paused);
    frame();
  }
  GM_RIPPLE_TARGET* r = nullptr;
};

TEST_F(RipplePassTest, NoWaterLeavesTheStripAndItsLevel) {
  step(kGmRippleNoLevel);
  EXPECT_EQ(r->stripLevel.load(), kGmRippleNoLevel);
  EXPECT_EQ(rec().draws.size(), 1u);  // the normal map only
}

TEST_F(RipplePassTest, WaterGoingDownPaintsTheStripThenItDecays) {
  step(3100);  // no strip level yet: nothing painted, the level kept
  EXPECT_EQ(r->stripLevel.load(), 3100);
  EXPECT_EQ(rec().draws.size(), 1u);
  step(3200);
  const std::vector<PlDrawRecord>& d = rec().draws;
  // Normal map, red (out of the water), green (under it), decay, copy back.
  ASSERT_EQ(d.size(), 5u);
  // The strip has one texel for two units, and positions sit half a texel back: (3100 - 128) / 2 =
  // 1486, less 0.5 is 1485.5. Likewise 3200 gives 1535.5, and the end of the 2048 texels gives
  // 2047.5.
  EXPECT_FLOAT_EQ(d[1].vertices[0].position[0], 1485.5f);  // (3100 - 128) / 2
  EXPECT_FLOAT_EQ(d[1].vertices[3].position[0], 1535.5f);  // (3200 - 128) / 2
  EXPECT_FLOAT_EQ(d[2].vertices[0].position[0], 1535.5f);
  EXPECT_FLOAT_EQ(d[2].vertices[3].position[0], 2047.5f);  // the bottom
  EXPECT_FLOAT_EQ(d[1].psConstants[0].value[0], 1.0f);
  EXPECT_FLOAT_EQ(d[2].psConstants[0].value[1], 1.0f);
  // The decay reads the strip it changes, so it draws into a second target and the result is
  // copied back.
  EXPECT_NE(d[3].state.renderTarget[0], d[4].state.renderTarget[0]);  // decay into the copy, back
  EXPECT_EQ(r->stripLevel.load(), 3200);
  step(3200, 1);  // paused: no decay
  // The level did not move, so there is no red band, and the pause drops both the decay and its
  // copy back.
  EXPECT_EQ(rec().draws.size(), 2u);  // normal map and the rows under water
}

// The reset is a handshake over two frames. The frame with resetRequest clears the counters and
// the strip, and sets resetDone; the next one sees resetDone, drops both flags and wets again. Row
// 200 starts at 128 + 200 * 16 = 3328, well under the water at 3100.
TEST_F(RipplePassTest, AResetClearsTheStripAndTheCountersOnce) {
  step(3100);
  step(3100);
  EXPECT_NE(r->counters[200], 0);
  r->resetRequest = 1;
  step(3100);
  EXPECT_EQ(r->counters[200], 0);
  EXPECT_EQ(r->resetDone.load(), 1);
  bool black = false;
  // The flags are compared too, so a clear that also touches depth does not pass for the strip's.
  for (const PlClearRecord& c : rec().clears) black = black || (c.color == 0xFF000000u && c.flags == PL_CLEAR_TARGET);
  EXPECT_TRUE(black);
  step(3100);  // the request was done: cleared, the counters run again
  EXPECT_EQ(r->resetRequest, 0);
  EXPECT_EQ(r->resetDone.load(), 0);
  EXPECT_NE(r->counters[200], 0);
}

}  // namespace

namespace {

TEST(RippleLight, TheLightMatrixTurnsTheDirectionOntoTheViewAxis) {
  KY_MATRIX m, ortho;
  const float ahead[3] = {0.0f, 0.0f, -1.0f};
  gmRippleLightMatrix(&m, ahead);
  // A direction straight down -z needs no turning, so the matrix must equal the bare projection.
  // Its bottom is 160 and its top -160, which flips y.
  qxMatrixOrtho(&ortho, -160.0f, 160.0f, 160.0f, -160.0f, 1.0f, 1000.0f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], ortho.m[i], 1e-6) << i;
  // The last direction points almost straight down, where x and z barely give a heading.
  const float dirs[][3] = {{0.3f, -0.8f, -0.5f}, {-1.0f, 0.2f, 0.4f}, {0.0f, -1.0f, 0.0001f}};
  for (const auto& d : dirs) {
    gmRippleLightMatrix(&m, d);
    // Along the direction only the depth changes (to within the 16-bit
    // angles' step).
    const QX_VECTOR origin{0.0f, 0.0f, 0.0f}, far{d[0] * 100.0f, d[1] * 100.0f, d[2] * 100.0f};
    QX_VECTOR a, b;
    qxVecTransform(&a, &m, &origin);
    qxVecTransform(&b, &m, &far);
    EXPECT_NEAR(b.x - a.x, 0.0f, 2e-3) << d[0];
    EXPECT_NEAR(b.y - a.y, 0.0f, 2e-3) << d[0];
    // The points lie about 100 units apart in a depth range of 999, roughly a tenth of it, so 0.05
    // leaves ample margin. Subtracting a cancels the matrix's offset.
    EXPECT_GT(b.z - a.z, 0.05f) << d[0];  // away from the light: deeper
  }
}

// Adds a stage to the pass test: an environment file holding the ripple vector, the ripple task,
// and the full set of draw hooks in place of pass 16 alone.
class RippleStageTest : public RipplePassTest {
 protected:
  void SetUp() override {
    RipplePassTest::SetUp();
    if (HasFatalFailure()) return;
    GM_DRAW_HOOKS hooks{};
    gmDrawHooksFill(&hooks);
    gmDrawHooksSet(hooks);
    StageEnvDesc d;
    const float v[3] = {0.5f, -0.5f, -0.7f};
    // The vector's three floats lie one after another in block 1, at 532, 536 and 540.
    for (int i = 0; i < 3; ++i) stageEnvSetFloat(d, 1, 532 + 4 * uint32_t(i), v[i]);
    env = std::make_unique<RegionBytes>(stageEnvWrite(d));
    gmStageArchives().stageEnv = {env->data(), env->size()};
  }
  void TearDown() override {
    gmRippleTaskEnd();
    frame();
    gmStageWaterLevel = kGmNoWater;
    // The archive entry points into env's bytes, so it is emptied before env frees them.
    gmStageArchives().stageEnv = {};
    env.reset();
    gmStageNo = 0;
    gmResStage = 0;
    for (float& f : gmRippleDirection) f = 0.0f;
    // The direction is a global that outlives the test, so it goes back to straight ahead, (0, 0,
    // -1).
    gmRippleDirection[2] = -1.0f;
    RipplePassTest::TearDown();
  }
  static void frameAll() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key = 27; key <= 33; ++key) kyDrawExecute(key, 0, 0);
    kyRenderRequestsRun();
  }
  // Ends the old task and gives it a frame to go before the stage numbers change. The new task is
  // created last because it reads them at once: enabled and resetRequest are checked with no frame
  // in between.
  static void onStage(int16_t stage) {
    gmRippleTaskEnd();
    frame();
    gmStageNo = stage;
    gmResStage = stage;
    gmRippleTaskCreate();
  }
  std::unique_ptr<RegionBytes> env;
};

std::vector<const KY_RENDER_TARGET*> gRippleSourceTargets;

// Notes the target current at the moment its key is drawn, so the order of the list follows the
// keys 28, 32 and 33.
void rippleSourceProbe(void*) {
  gRippleSourceTargets.push_back(kyRenderGetTarget());
}

TEST_F(RippleStageTest, TheTaskEnablesWaterStagesResetsOnceAndTakesTheRippleVector) {
  onStage(4);
  EXPECT_EQ(r->enabled[0] + r->enabled[1] + r->enabled[2], 0);
  EXPECT_EQ(r->resetRequest, 0);
  onStage(1);
  ASSERT_NE(uitest::findTask("GM_WATERRIPPLE_UPDATE"), nullptr);
  EXPECT_EQ(r->enabled[0] + r->enabled[1] + r->enabled[2], 3);
  EXPECT_EQ(r->resetRequest, 1);  // the stage before had no ripples
  EXPECT_FLOAT_EQ(gmRippleDirection[0], 0.5f);
  EXPECT_FLOAT_EQ(gmRippleDirection[2], -0.7f);
  // Cleared by hand, so a request seen after the next change can only come from that change.
  r->resetRequest = 0;
  onStage(2);  // water again: no reset
  EXPECT_EQ(r->resetRequest, 0);
  gmRippleTaskEnd();
  EXPECT_EQ(r->enabled[0] + r->enabled[1] + r->enabled[2], 0);
}

TEST_F(RippleStageTest, PassesZeroAndTwoDrawTheSourcesIntoTheirTargetsAndRestore) {
  onStage(1);
  r->resetRequest = 0;  // a reset clears the counters this frame
  gmStageWaterLevel = 3100;
  gRippleSourceTargets.clear();
  plDeviceRecordClear(device);
  gmDrawPushCallback(0, rippleSourceProbe, nullptr, 28);
  gmDrawPushCallback(0, rippleSourceProbe, nullptr, 32);
  gmDrawPushCallback(0, rippleSourceProbe, nullptr, 33);
  frameAll();
  // Key 28 draws into the height field, key 32 into the pattern, and after
  // key 33 the target before is current again.
  ASSERT_EQ(gRippleSourceTargets.size(), 3u);
  EXPECT_EQ(gRippleSourceTargets[0], &r->height);
  EXPECT_EQ(gRippleSourceTargets[1], &r->pattern);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
  bool midHeight = false, black = false;
  for (const PlClearRecord& c : rec().clears) {
    midHeight = midHeight || c.color == 0xFF808080u;
    black = black || c.color == 0xFF000000u;
  }
  EXPECT_TRUE(midHeight);
  EXPECT_TRUE(black);
  EXPECT_EQ(r->current, 3100);
  // The block map's view of the target: the column test and the frame's
  // draw data with the light matrix of the stage's ripple vector.
  ASSERT_TRUE(gmRippleViewExists());
  // 3200 lies under the water at 3100, so its row was wetted in this frame.
  EXPECT_EQ(gmRippleViewColumnMarked(3200), 1);
  const GM_RIPPLE_DRAW_DATA* dd = gmRippleViewDrawData();
  ASSERT_NE(dd, nullptr);
  KY_MATRIX light;
  gmRippleLightMatrix(&light, gmRippleDirection);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(dd->lightMatrix.m[i], light.m[i]) << i;
  EXPECT_EQ(dd->strip, &r->strip);
  EXPECT_EQ(dd->pattern, &r->pattern);
  // Size and bottom give the strip's top, 4224 - 4096 = 128, the offset used in the row and texel
  // sums above.
  EXPECT_EQ(dd->size, 4096);
  EXPECT_EQ(dd->bottom, 4224);
}

}  // namespace
