// The retry scene: loaded and unloaded by the lists (also when the unload
// starts before the load has finished), the pose that turns into its loop,
// the walk-off with its slide and finished byte, and the scene draw's own
// camera, lights and shader constants around key 77.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/manager/base/gmGameHooks.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "graphics/qxLight.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxMotionLink.h"
#include "graphics/qxShaderSelect.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/loop/ssGameHooks.h"
#include "special_stage/screens/ssRetry.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCharKitWriter.h"
#include "tests/support/writers/special_stage/ssRetryKitWriter.h"

namespace {

// Drives the retry scene through the special stage's own load and release lists and checks its
// task steps, its motions and what it draws. Each test writes a kit of files, lets the base
// frame's build() load it, then switches the scene and steps frames. State is read straight from
// the scene's instance, while drawing is read back from the commands recorded on the scene's key.
// The last test needs no kit: it swaps in a draw handler that copies the render state during the
// scene draw.
class SsRetry : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    qxModelLinkInstall();
    qxMotionHooksInstall();
  }
  // The base class goes first because it still runs frames to unload whatever the test left, the
  // scene's models included. Clearing the model and motion hooks before that would take them away
  // in the middle of the unload.
  void TearDown() override {
    SsFrame::TearDown();
    kyModelHooksSet({});
    kyMotionHooksSet({});
  }
  // The kit with the characters' pose motions of the given lengths.
  bool buildWith(float leadPose, float partnerPose) {
    // The lengths are keyed by motion name: entry 3 of the first character and entry 7 of the
    // second are the poses that the loop test follows. They must be set before the members are
    // made from the description, and the kit must be written before build() starts reading files.
    SsCharKitDesc desc;
    desc.lengths[ssCharKitMotionNames(0)[3]] = leadPose;
    desc.lengths[ssCharKitMotionNames(1)[7]] = partnerPose;
    SsKitOptions options;
    ssCharKitMembers(&options, desc);
    ssRetryKitMembers(&options);
    ssKitWrite(cwd.path(), 0, gsLanguage, options);
    return build();
  }
  // These three dereference the instance without a check, so they may be used only between a build
  // and the scene's deletion.
  static ss::CRetry& scene() { return *ssRetryInst; }
  static AO_MODEL_CTRL& lead() { return ssRetryInst->models[kSsRetryLead]; }
  static AO_MODEL_CTRL& partner() { return ssRetryInst->models[kSsRetryPartner]; }
};

TEST_F(SsRetry, TheListsLoadAndUnloadTheFourModels) {
  ASSERT_TRUE(buildWith(12.0f, 8.0f));
  ASSERT_NE(ssRetryInst, nullptr);
  EXPECT_EQ(scene().state, kSsRetryLoaded);
  for (const AO_MODEL_CTRL& c : scene().models) EXPECT_NE(c.record, nullptr);
  EXPECT_EQ(lead().wordA, 0x20000u);
  EXPECT_EQ(lead().wordB, 14u);
  EXPECT_EQ(scene().models[kSsRetryBack2].wordA, 0u);

  // Unloading started in the frame whose load requests are still queued.
  ssRetryRelease();
  ASSERT_TRUE(frameUntil([] { return ssRetryIsReleased() != 0; }));
  ssRetryBuild();
  EXPECT_EQ(scene().state, kSsRetryLoading);
  kyTaskManagerRun(kyDefaultTaskManager);  // the load step queues its requests
  EXPECT_EQ(scene().state, kSsRetryLoading);
  // Only the task manager has run since the build, not a whole frame, so the requests are still
  // pending here. The state changes at once, but the scene must not count as released until those
  // loads have been dealt with.
  ssRetryRelease();
  EXPECT_EQ(scene().state, kSsRetryUnloading);
  EXPECT_FALSE(ssRetryIsReleased());
  ASSERT_TRUE(frameUntil([] { return ssRetryIsReleased() != 0; }, 20));
  for (const AO_MODEL_CTRL& c : scene().models) EXPECT_EQ(c.record, nullptr);

  // The release list's pair and take-down.
  ssRetryBuild();
  ASSERT_TRUE(frameUntil([] { return ssRetryIsBuilt() != 0; }, 20));
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssRetryInst, nullptr);
}

TEST_F(SsRetry, ModelsThatDidNotLoadHoldNothingUp) {
  SsKitOptions options;
  ssCharKitMembers(&options);
  ssKitWrite(cwd.path(), 0, gsLanguage, options);  // slot 35 holds no model
  ASSERT_TRUE(build());
  // The build has already ended although this model has no record: a missing model counts as done,
  // otherwise the build list would wait for ever.
  EXPECT_EQ(scene().models[kSsRetryBack1].record, nullptr);
  EXPECT_EQ(scene().state, kSsRetryLoaded);
  ssRetryRelease();
  ASSERT_TRUE(frameUntil([] { return ssRetryIsReleased() != 0; }, 20));
}

TEST_F(SsRetry, ThePoseTurnsIntoItsLoopOnTheFrameBeforeItsEnd) {
  ASSERT_TRUE(buildWith(12.0f, 8.0f));
  ssRetryShow();
  struct Track {
    AO_MODEL_CTRL& (*ctrl)();
    int32_t pose, loop;
    // Minus one means not switched yet, so a track that never reaches its loop fails the
    // comparison at the end.
    int32_t switchedAt = -1;
    float length = 0.0f;  // of the pose
  };
  Track tracks[] = {{lead, 3, 4}, {partner, 7, 8}};
  for (int32_t run = 1; run <= 20; ++run) {
    frame();
    for (Track& t : tracks) {
      const AO_MODEL_CTRL& c = t.ctrl();
      // Once a track has switched, its loop's frames are no longer compared with the run number.
      if (t.switchedAt >= 0) continue;
      if (c.current.index == t.loop) {
        t.switchedAt = run;
        EXPECT_EQ(c.current.loop, 1);
        EXPECT_FLOAT_EQ(c.current.frame, 0.0f);
      } else {
        ASSERT_EQ(c.current.index, t.pose);
        t.length = c.current.length;
        EXPECT_FLOAT_EQ(c.current.frame, static_cast<float>(run));
        EXPECT_LT(c.current.frame + 1.0f, c.current.length);
      }
    }
  }
  // With the pose's length L, run L - 1 is the one whose next frame reaches
  // the end.
  for (const Track& t : tracks) {
    EXPECT_GT(t.length, 2.0f);
    // A pose 12 long is still seen at run 10, since 10 + 1 < 12, and has become the loop at run
    // 11; one 8 long switches at run 7. Rounding up covers fractional lengths: 11.5 also gives 11.
    EXPECT_EQ(t.switchedAt, static_cast<int32_t>(std::ceil(t.length)) - 1);
  }
  EXPECT_NE(tracks[0].switchedAt, tracks[1].switchedAt);
  EXPECT_EQ(scene().finished, 0);
  EXPECT_EQ(ssRetryFinished(), 0);
}

TEST_F(SsRetry, TheWalkOffSlidesFromFrameNinetyAndFinishesAtOneHundredTen) {
  ASSERT_TRUE(buildWith(12.0f, 8.0f));
  ssRetryShow();
  for (int i = 0; i < 3; ++i) frame();
  ssRetryLeave();
  struct Expect {
    int32_t frame;
    float slide;
    int32_t leadMotion, partnerMotion;
    uint8_t finished;
  };
  // Frames count from the leave call. The motions change at frame 30, and from frame 91 the slide
  // grows by 4 a frame: (109 - 90) * 4 = 76.
  const Expect expects[] = {
      {1, 0.0f, 0, 4, 0},   {29, 0.0f, 0, 4, 0},  {30, 0.0f, 1, 5, 0},
      {90, 0.0f, 1, 5, 0},  {91, 4.0f, 1, 5, 0},  {109, 76.0f, 1, 5, 0},
  };
  int32_t f = 0;
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.frame);
    // The counter carries over from row to row, so the rows must stay in ascending order.
    while (f < e.frame) {
      frame();
      ++f;
    }
    EXPECT_FLOAT_EQ(scene().slide, e.slide);
    EXPECT_EQ(lead().current.index, e.leadMotion);
    EXPECT_EQ(partner().current.index, e.partnerMotion);
    EXPECT_EQ(scene().finished, e.finished);
    EXPECT_EQ(lead().current.loop, 1);
  }
  // Frame 110: 80 units on, and finished; the characters recorded there.
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_FLOAT_EQ(scene().slide, 80.0f);
  EXPECT_EQ(scene().finished, 1);
  EXPECT_EQ(ssRetryFinished(), 1);
  // This closes and takes the recording list itself, which is why frame 110 ran the task manager
  // alone: its commands are still in that list.
  const std::vector<sstest::DrawRecord> drawn = sstest::recordedOn(kSsRetryDrawKey);
  ASSERT_EQ(drawn.size(), 4u);
  const auto* leadDraw = static_cast<const SS_DRAW_POSED*>(drawn[0].data);
  const auto* partnerDraw = static_cast<const SS_DRAW_POSED*>(drawn[1].data);
  EXPECT_EQ(drawn[0].handler, kSsDrawPosed2);
  // The slide of 80 is part of x: the lead stands at 4.7 + 80 and the partner at -4.7 + 80.
  EXPECT_NEAR(leadDraw->baseCopy.m[12], 84.7f, 1e-3f);
  EXPECT_NEAR(leadDraw->baseCopy.m[13], -22.2f, 1e-3f);
  EXPECT_NEAR(leadDraw->baseCopy.m[14], -7.0f, 1e-3f);
  EXPECT_NEAR(partnerDraw->baseCopy.m[12], 75.3f, 1e-3f);
  EXPECT_NEAR(partnerDraw->baseCopy.m[14], -1.0f, 1e-3f);
  // A quarter turn about y: x goes to -z.
  EXPECT_NEAR(leadDraw->baseCopy.m[0], 0.0f, 1e-3f);
  // The absolute value accepts a quarter turn in either direction.
  EXPECT_NEAR(std::fabs(leadDraw->baseCopy.m[2]), 1.0f, 1e-3f);
  // Then only the backdrop is drawn.
  frame();
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(sstest::recordedOn(kSsRetryDrawKey).size(), 2u);
}

TEST_F(SsRetry, TheResultScreensSlotsSwitchALoadedSceneOnly) {
  GM_GAME_HOOKS h{};
  ssGameHooksFill(&h);
  ASSERT_NE(h.ssCtrlResultPause, nullptr);
  // No scene: nothing to switch, and nothing to wait for.
  h.ssCtrlRetry();
  EXPECT_EQ(h.ssCtrlRetryDone(), 1);
  ASSERT_TRUE(buildWith(12.0f, 8.0f));
  // Compares the task's current step with a member function, which tells apart steps that the
  // finished byte alone would not.
  auto stepIs = [](void (ss::CRetry::*step)()) {
    return ssRetryInst->CurrentStep() == gm::CStepTask::StepOf(step);
  };
  h.ssCtrlResultPause();
  EXPECT_TRUE(stepIs(&ss::CRetry::Shown));
  h.ssCtrlRetry();
  EXPECT_TRUE(stepIs(&ss::CRetry::Leave));
  EXPECT_EQ(h.ssCtrlRetryDone(), 0);
  // The walk-off takes 110 frames, so a limit of 120 leaves a small margin.
  ASSERT_TRUE(frameUntil([&] { return h.ssCtrlRetryDone() != 0; }, 120));
  EXPECT_TRUE(stepIs(&ss::CRetry::Finished));
  h.ssCtrlNormal();
  EXPECT_TRUE(stepIs(&ss::CRetry::Idle));
  // While unloading the switches leave the scene alone.
  ssRetryRelease();
  h.ssCtrlResultPause();
  EXPECT_TRUE(stepIs(&ss::CRetry::Unload));
}

// What the scene draw has set up when key 77's commands run.
struct RetrySceneSeen {
  KY_PROJECTION projection;
  KY_MATRIX view;
  float uniforms[7][4];
  QX_RGBA ambient;
  int lightOn[8];
  KY_COLOR_BYTES clear;
  int runs = 0;
};
// A draw handler is a plain function pointer and can't carry a context, so what it sees goes into
// a global.
RetrySceneSeen gRetrySeen;

void seeRetryScene(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  // Copied by value, because the scene draw sets this state up only around its commands.
  gRetrySeen.projection = *kyRenderGetProjection();
  gRetrySeen.view = kyViewMatrix;
  for (uint32_t n = 0; n < 7; ++n) {
    const float* u = qxGetUserUniform(n);
    for (int i = 0; i < 4; ++i) gRetrySeen.uniforms[n][i] = u[i];
  }
  gRetrySeen.ambient = *qxGetAmbientLight();
  for (int s = 0; s < 8; ++s) gRetrySeen.lightOn[s] = qxLightSlot(s)->enabled;
  gRetrySeen.clear = kyRenderClearColor();
  ++gRetrySeen.runs;
}

TEST_F(SsRetry, TheSceneDrawSetsItsOwnCameraLightsAndConstantsAroundKey77) {
  gRetrySeen = RetrySceneSeen{};
  // An empty command is enough: it only gives the key something to execute, so that the handler is
  // called once. The swap and acquire then bring it to the render side.
  kyDrawPush(kSsRetryDrawKey, 0, nullptr);
  kyDrawListSwap();
  kyDrawListAcquire();
  const KY_DRAW_EXECUTOR handler = kyDrawHandler();
  kyDrawHandlerSet(seeRetryScene);
  const int depth = kyDrawStateDepth;
  ssRetrySceneDraw();
  // Put back before the first assertion, so that a failing one can't leave the test's handler
  // installed for later tests.
  kyDrawHandlerSet(handler);
  ASSERT_EQ(gRetrySeen.runs, 1);
  // An equal depth shows that each draw state the scene pushed was popped again.
  EXPECT_EQ(kyDrawStateDepth, depth);
  QX_MATRIX expected;
  qxMatrixPerspective(&expected, 3640, 16.0f / 9.0f, 1.0f, 1000.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(gRetrySeen.projection.matrix.m[i], expected.m[i]) << i;
  EXPECT_EQ(gRetrySeen.projection.ortho, 0);
  // The eye at (0, 0, 185) looking at the origin.
  EXPECT_NEAR(gRetrySeen.view.m[14], -185.0f, 1e-3f);
  EXPECT_NEAR(gRetrySeen.view.m[12], 0.0f, 1e-3f);
  EXPECT_NEAR(gRetrySeen.view.m[5], 1.0f, 1e-5f);
  const float uniforms[7][4] = {{0.8f, 0.4f, 0.7f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 1, 0, 0},
                                {0, 0, 0, 1},          {0, 0, 0, 1},          {0, 1, 0, 0}};
  for (int n = 0; n < 7; ++n)
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gRetrySeen.uniforms[n][i], uniforms[n][i]) << n << "," << i;
  EXPECT_FLOAT_EQ(gRetrySeen.ambient.r, 0.2f);
  EXPECT_EQ(gRetrySeen.lightOn[0], 1);
  for (int s = 1; s < 8; ++s) EXPECT_EQ(gRetrySeen.lightOn[s], 0) << s;
  EXPECT_EQ(gRetrySeen.clear.a, 255);
  EXPECT_EQ(gRetrySeen.clear.r, 0);
}

}  // namespace
