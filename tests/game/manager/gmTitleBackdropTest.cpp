// The title backdrop driven as the title screen will: the preparation over
// its files, the start behind a snapshot and the stop, the camera drive's
// turns, and releases after a whole preparation and after a begun one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/gmPfx.h"
#include "game/manager/gmSnap.h"
#include "game/manager/gmTitleBackdrop.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmResTable.h"
#include "tests/game/manager/gmFlowTestFixture.h"
#include "ui/dmScreenCapture.h"

namespace gmtest {
namespace {

TEST(TitleDrive, TurnsOnlyPast9000AndPast4000) {
  struct Case {
    float x;
    int32_t speed;
    float wantX;
    int32_t wantSpeed;
  };
  const Case cases[] = {{9000.0f, 1, 9001.0f, 1},  {9000.5f, 1, 8999.5f, -1}, {4000.0f, -1, 3999.0f, -1},
                        {3999.5f, -1, 4000.5f, 1}, {6000.0f, -1, 5999.0f, -1}};
  for (const Case& c : cases) {
    float x = c.x;
    int32_t speed = c.speed;
    gmTitleCameraDriveStep(&x, &speed);
    EXPECT_FLOAT_EQ(x, c.wantX) << c.x;
    EXPECT_EQ(speed, c.wantSpeed) << c.x;
  }
}

class TitleTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    if (HasFatalFailure()) return;
    stageFixtureWrite(data.root, {kGmTitleEnvPath, kGmTitleFarPath, kGmTitleSettingsPath});
    b = gmTitleBackdropCreate();
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    if (b) {
      for (int i = 0; i < 60 && !b->IsReleased(); ++i) {
        b->Release();
        flowFrame();
      }
      EXPECT_EQ(b->IsReleased(), 1);
      gmTitleBackdropDelete(b);
    }
    gsPauseLevelRequest = -1;
    FlowTest::TearDown();
  }
  bool prepare() {
    for (int i = 0; i < 200 && !b->IsPrepared(); ++i) {
      b->Prepare();
      flowFrame();
    }
    return b->IsPrepared() != 0;
  }
  gmTitleBackdrop* b = nullptr;
};

TEST_F(TitleTest, ThePreparationBuildsTheSceneryCameraAndEffectsThenStartAndStop) {
  ASSERT_TRUE(prepare());
  // An object system with a table of 10 slots; the snapshot for stage 46,
  // which no per-stage table is read for.
  EXPECT_NE(gmObjSysTask(), nullptr);
  EXPECT_NE(gmResSlot(9), nullptr);
  EXPECT_EQ(gmResSlot(10), nullptr);
  EXPECT_EQ(gmSnapStageNo, 46);
  EXPECT_EQ(gmSnapStageRow(), -1);
  // The post-effect keys 19 to 23 at entries 2 to 6; the manager is built,
  // its update task waits for the start.
  for (int i = 2; i <= 6; ++i) EXPECT_EQ(gmDrawState.keyOrder[i], 17 + i) << i;
  ASSERT_NE(gmPfxManager(), nullptr);
  EXPECT_EQ(gmPfxStageIsReady(), 1);
  EXPECT_EQ(gmPfxUpdateTaskRunning(), 0);
  // The far scenery of zone 1 over a fake map of 510 x 70 cells, and camera
  // 1 driven from (4000, -2400) by one step.
  EXPECT_EQ(b->far.active, 1);
  EXPECT_EQ(gmMapColl.width, 510);
  EXPECT_EQ(gmMapColl.height, 70);
  EXPECT_EQ(gmObjSys.camIndex, 1);
  const GM_CAMERA* c = gmCameraGet(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->fov, 8192);
  EXPECT_FLOAT_EQ(c->farZ, 60000.0f);
  EXPECT_FLOAT_EQ(b->driveX, 4001.0f);
  EXPECT_FLOAT_EQ(b->driveY, -2400.0f);
  EXPECT_FLOAT_EQ(b->driveDepth, 600.0f);
  // Not started: the drive goes on each update.
  b->Update();
  EXPECT_FLOAT_EQ(b->driveX, 4002.0f);

  // The start: the post effects run, a snapshot is taken into the screen
  // capture's texture, then the backdrop freezes behind the capture.
  b->Start();
  EXPECT_EQ(gmPfxUpdateTaskRunning(), 1);
  EXPECT_EQ(b->snapState, 1);
  EXPECT_EQ(b->IsStarted(), 0);
  // Frames whose render pass runs the last key, where the capture is drawn.
  gmDrawHandlersInstall();
  for (int i = 0; i < 20 && !b->IsStarted(); ++i) {
    b->Update();
    kyFileUpdate();
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    kyDrawExecute(46, 0, 0);
    kyRenderRequestsRun();
  }
  EXPECT_EQ(b->IsStarted(), 1);
  EXPECT_EQ(gsPauseLevelRequest, kGsPauseMenuLevel);
  EXPECT_NE(dmScreenCaptureGet()->flags & kDmCaptureActive, 0u);
  const float frozen = b->driveX;
  b->Update();
  EXPECT_FLOAT_EQ(b->driveX, frozen);
  b->Stop();
  EXPECT_EQ(gsPauseLevelRequest, -1);
  EXPECT_EQ(b->IsStarted(), 0);
  EXPECT_EQ(gmPfxUpdateTaskRunning(), 1);
}

TEST_F(TitleTest, AStopWithoutAStartStillMakesThePostEffectTask) {
  EXPECT_EQ(gmPfxUpdateTaskRunning(), 0);
  b->Stop();
  EXPECT_EQ(gmPfxUpdateTaskRunning(), 1);
  EXPECT_EQ(b->started, 0);
}

TEST_F(TitleTest, AnEarlyReleaseReleasesOnlyTheStepsThatWereBegun) {
  b->Prepare();  // the object system, the capture and the snapshot begin
  flowFrame();
  EXPECT_EQ(b->farStep.state, kGmTitleStepNone);
  for (int i = 0; i < 60 && !b->IsReleased(); ++i) {
    b->Release();
    flowFrame();
  }
  ASSERT_EQ(b->IsReleased(), 1);
  EXPECT_EQ(gmSnapTarget(), nullptr);
  EXPECT_EQ(gmSnapStageNo, -1);
  EXPECT_EQ(gmPfxManager(), nullptr);
  EXPECT_EQ(gmMapColl.width, 0);
}

}  // namespace
}  // namespace gmtest
