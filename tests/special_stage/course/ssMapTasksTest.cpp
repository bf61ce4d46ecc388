// The map and far-map tasks: the parts loaded over render requests, the
// course read on a worker while the game thread goes on, the teardown that
// waits for the worker, the release that waits for the build, the far
// scenery's load, step and camera, and the course reached through the
// build and release lists.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "graphics/qxModelLink.h"
#include "special_stage/draw/ssDraw.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

// The worker's body held at a gate.
std::atomic<int> gStarted{0}, gGate{0}, gEnded{0};
void heldBody() {
  gStarted = 1;
  while (!gGate.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  ssMapBuildCourse();
  gEnded = 1;
}

class SsMapTasks : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gStarted = gGate = gEnded = 0;
    // Model files are checked as the program does it; without a device the
    // render requests that make and release their device objects complete
    // as they are carried out.
    qxModelLinkInstall();
  }
  void TearDown() override {
    gGate = 1;
    SsFrame::TearDown();
    kyModelHooksSet({});
    kyMotionHooksSet({});
  }
  // The kit with part models in slots 9 and 12 and a course of the kinds.
  void kit(const std::vector<uint32_t>& kinds = {0, 0, 2, 4, 0, 0}) {
    SsKitOptions options;
    const std::vector<uint8_t> model = modelWrite(modelSampleDesc());
    for (int i = 0; i < 5; ++i) options.members[9].push_back({.name = "PART" + std::to_string(i), .data = model});
    for (int i = 0; i < 3; ++i) options.members[12].push_back({.name = "CP" + std::to_string(i), .data = model});
    options.members[7] = {{.name = "SS_MAP", .data = ssCourseWrite(ssCourseFromKinds({kinds}))}};
    options.members[8] = {{.name = "FAR", .data = kybWrite({.members = {{.name = "FAR.XQM", .data = model}}})},
                          {.name = "TEX", .data = kybWrite({})},
                          {.name = "MTN", .data = kybWrite({})}};
    ssKitWrite(cwd.path(), 0, gsLanguage, options);
  }
  // The file set loaded and the course state made, as the build list has
  // them when its first module starts.
  void loaded() {
    kit();
    ssStageIndex = 0;
    ssFileSetClear();
    ssFileLoadStart();
    ASSERT_TRUE(frameUntilThread([] { return ssFileLoaderExists() == 0; }));
    ssMapStateCreate();
    ASSERT_NE(ssMapStateInst, nullptr);
  }
};

TEST_F(SsMapTasks, PartsTakeTwoFramesAndTheCourseIsReadWhileTheGameThreadGoesOn) {
  ASSERT_NO_FATAL_FAILURE(loaded());
  ssMapWorkerBody = heldBody;
  std::atomic<bool> stop{false};
  std::thread render([&] {
    while (!stop.load()) {
      kyDrawListAcquire();
      kyRenderRequestsRun();
      renderRun();
    }
  });
  ssMapBuildCreate();
  int phase1 = 0, phase2 = 0, ticks = 0;
  const testwait::Deadline deadline;
  while (ssMapBuildInst && !deadline.passed()) {
    std::this_thread::yield();
    const int32_t phase = ssMapBuildPhase();
    phase1 += phase == 1;
    phase2 += phase == 2;
    uitest::gameFrame();
    if (phase == 2 && gStarted.load()) {
      // The worker is held: the game thread keeps running its frames.
      if (++ticks == 30) gGate = 1;
      if (ticks < 30) {
        ASSERT_NE(ssMapBuildInst, nullptr);
      }
    }
  }
  stop = true;
  render.join();
  EXPECT_EQ(ssMapBuildInst, nullptr);
  EXPECT_GE(phase1, 2);
  EXPECT_GE(phase2, 30);
  EXPECT_EQ(gEnded.load(), 1);
  for (const AO_MODEL_CTRL& c : ssMapStateInst->parts) {
    EXPECT_NE(c.record, nullptr);
    EXPECT_EQ(c.request, -1);
  }
  // The cursor at the start of path 0.
  EXPECT_EQ(ssMapStateHasPath(), 1);
  EXPECT_EQ(ssMapStateInst->windowLength, 2000);
  EXPECT_EQ(ssMapStateInst->entry, 1);
  EXPECT_NE(ssMapStateInst->section, nullptr);
}

TEST_F(SsMapTasks, LeavingWhileTheWorkerReadsWaitsForItInTheTeardown) {
  ASSERT_NO_FATAL_FAILURE(loaded());
  ssMapWorkerBody = heldBody;
  ssMapBuildCreate();
  ASSERT_TRUE(frameUntilThread([] { return ssMapBuildPhase() == 2 && gStarted.load() == 1; }));
  std::thread opener([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gGate = 1;
  });
  delete ssMapBuildInst;
  EXPECT_EQ(gEnded.load(), 1);  // the delete returned only once the worker had ended
  EXPECT_EQ(ssMapBuildInst, nullptr);
  EXPECT_EQ(ssMapBuildDone(), 1);
  opener.join();
}

TEST_F(SsMapTasks, TheReleaseFreesNothingWhileTheBuildStillExists) {
  ASSERT_NO_FATAL_FAILURE(loaded());
  ssMapWorkerBody = heldBody;
  ssMapBuildCreate();
  ASSERT_TRUE(frameUntilThread([] { return ssMapBuildPhase() == 2; }));
  ssMapReleaseCreate();
  for (int f = 0; f < 20; ++f) {
    frame();
    ASSERT_NE(ssMapStateInst->parts[0].record, nullptr);
    ASSERT_EQ(ssMapStateInst->parts[0].player, nullptr);
  }
  EXPECT_EQ(ssMapReleaseDone(), 0);
  gGate = 1;
  ASSERT_TRUE(frameUntilThread([] { return ssMapReleaseDone() == 1; }));
  EXPECT_EQ(ssMapBuildDone(), 1);
  for (const AO_MODEL_CTRL& c : ssMapStateInst->parts) EXPECT_EQ(c.record, nullptr);
  EXPECT_EQ(ssMapStateInst->paths, nullptr);
  EXPECT_EQ(ssMapStateInst->sections, nullptr);
  EXPECT_EQ(ssMapStateHasPath(), 0);
}

TEST_F(SsMapTasks, TheFarSceneryLoadsStepsAndHasItsOwnCamera) {
  ASSERT_NO_FATAL_FAILURE(loaded());
  ssMapFarCtrlCreate();
  ASSERT_NE(ssMapFarCtrl, nullptr);
  ssMapFarBuildCreate();
  ASSERT_TRUE(frameUntil([] { return ssMapFarBuildDone() == 1; }));
  EXPECT_NE(ssMapFarCtrl->record, nullptr);
  // The release waits for a build still running; then frees the model.
  ssMapFarReleaseCreate();
  ASSERT_TRUE(frameUntil([] { return ssMapFarReleaseDone() == 1; }));
  EXPECT_EQ(ssMapFarCtrl->record, nullptr);

  // One frame a step, wrapping at the motion's length.
  ssMapFarCtrl->current = AO_MOTION_PLAY{0, 60.0f, 58.5f, 1};
  ssMapFarStep();
  EXPECT_EQ(ssMapFarCtrl->current.frame, 59.5f);
  ssMapFarStep();
  EXPECT_EQ(ssMapFarCtrl->current.frame, 0.5f);

  ssMapFarCamera();
  const auto records = sstest::recordedOn(1);
  const auto cameras = sstest::recordsOf<SS_DRAW_CAMERA>(records, kSsDrawCamera);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->fov, 5461);
  EXPECT_EQ(cameras[0]->aspect, 1.7777778f);
  EXPECT_EQ(cameras[0]->nearZ, 1.0f);
  EXPECT_EQ(cameras[0]->farZ, 5000.0f);
  QX_VECTOR eye{0, 0, 4500}, inView;
  qxVecTransform(&inView, &cameras[0]->view, &eye);
  EXPECT_NEAR(inView.z, 0.0f, 1e-3f);
  const auto fog = sstest::recordsOf<KY_FOG_ENABLE_BLOCK>(records, -sstest::kFogEnableExecutor);
  ASSERT_EQ(fog.size(), 1u);
  EXPECT_EQ(fog[0]->bit, 0u);
}

TEST_F(SsMapTasks, TheBuildAndReleaseListsMakeAndTakeDownTheCourse) {
  kit();
  const uint32_t baseline = kyHeapBlocksInUse();
  ASSERT_TRUE(build());
  ASSERT_NE(ssMapStateInst, nullptr);
  ASSERT_NE(ssCameraInst, nullptr);
  ASSERT_NE(ssTrailRibbonInst, nullptr);
  ASSERT_NE(ssMapFarCtrl, nullptr);
  EXPECT_EQ(ssMapStateHasPath(), 1);
  EXPECT_EQ(ssMapStateInst->windowLength, 2000);
  EXPECT_NE(ssMapStateInst->parts[kSsPartTubeFar].record, nullptr);
  EXPECT_NE(ssMapFarCtrl->record, nullptr);
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return !ssReadyReleaseInst; }));
  frame();
  EXPECT_EQ(ssMapStateInst, nullptr);
  EXPECT_EQ(ssCameraInst, nullptr);
  EXPECT_EQ(ssTrailRibbonInst, nullptr);
  EXPECT_EQ(ssMapFarCtrl, nullptr);
  for (const char* name : {"ssMapBuild", "ssMapRelease", "ssMapFarBuild", "ssMapFarRelease"}) {
    EXPECT_EQ(uitest::findTask(name), nullptr) << name;
  }
  EXPECT_EQ(kyHeapBlocksInUse(), baseline);
}

TEST_F(SsMapTasks, ARefusedCourseLeavesTheStateWithoutAPath) {
  SsKitOptions options;
  options.members[7] = {{.name = "SS_MAP", .data = ssCourseWrite(ssCourseFromKinds({{0, 9, 0}}))}};
  ssKitWrite(cwd.path(), 0, gsLanguage, options);
  ASSERT_TRUE(build());
  ASSERT_NE(ssMapStateInst, nullptr);
  EXPECT_EQ(ssMapStateHasPath(), 0);
  EXPECT_EQ(ssMapStateInst->paths, nullptr);
  ssMapStateSetDistance(300);
  EXPECT_EQ(ssMapStateInst->entry, 0);
}

}  // namespace
