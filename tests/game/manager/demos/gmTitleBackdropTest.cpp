// The title backdrop driven as the title screen will: the preparation over
// its files, the start behind a snapshot and the stop, the camera drive's
// turns, and releases after a whole preparation and after a begun one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/demos/gmTitleBackdrop.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmResTable.h"
#include "platform/plDebug.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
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
    renderThreadStop();  // the tests take each frame's list and draw it by hand
    stageFixtureWrite(data.root, {kGmTitleEnvPath, kGmTitleFarPath, kGmTitleSettingsPath});
    // No stage map: the backdrop's fake grid is the only one it sees.
    gmMapColl.width = gmMapColl.height = 0;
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

TEST_F(TitleTest, AMissingFileFailsThePreparationOnceAndTheReleaseStillEnds) {
  std::filesystem::remove(std::filesystem::path(data.root) / kGmTitleFarPath);
  for (int i = 0; i < 200 && !b->IsFailed(); ++i) {
    b->Prepare();
    flowFrame();
  }
  ASSERT_EQ(b->IsFailed(), 1);
  EXPECT_EQ(b->IsPrepared(), 0);
  // Not asked for again.
  plDebugCaptureBegin();
  for (int i = 0; i < 10; ++i) {
    b->Prepare();
    flowFrame();
  }
  EXPECT_EQ(plDebugCaptureEnd().find("VI2_MAPFAR_ZONE1.KYB"), std::string::npos);
}

TEST_F(TitleTest, ThePreparationBuildsTheSceneryCameraAndEffectsThenStartAndStop) {
  ASSERT_TRUE(prepare());
  // An object system with a table of 10 slots; the snapshot for stage 46,
  // which no per-stage table is read for.
  EXPECT_NE(gmObjSysTask(), nullptr);
  EXPECT_NE(gmResSlot(9), nullptr);
  EXPECT_EQ(gmResSlot(10), nullptr);
  EXPECT_EQ(gmSnapStageNo, 46);
  EXPECT_EQ(gmSnapStageRow(), -1);
  // The draw-key order: the far scenery's keys 1 to 3 at entries 2 to 4
  // (flushed after 2 and 3), then the post-effect keys 19 to 23 and the
  // snapshot's 46; the manager is built, its update task waits for the start.
  const int32_t order[] = {1, 2, 3, 19, 20, 21, 22, 23, 46};
  const uint8_t flush[] = {0, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(gmDrawState.keyOrder[2 + i], order[i]) << i;
    EXPECT_EQ(gmDrawState.keyFlush[2 + i], flush[i]) << i;
  }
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
  // The far-scenery camera's lens of a stage.
  EXPECT_EQ(c->fov, 3599);
  EXPECT_FLOAT_EQ(c->offset.y, 49.58f);
  EXPECT_FLOAT_EQ(c->offset.z, 551.78f);
  EXPECT_FLOAT_EQ(c->goalOffset.y, -4.0f);
  EXPECT_FLOAT_EQ(c->nearZ, 1.0f);
  EXPECT_FLOAT_EQ(c->farZ, 60000.0f);
  EXPECT_FLOAT_EQ(b->driveX, 4001.0f);
  EXPECT_FLOAT_EQ(b->driveY, -2400.0f);
  EXPECT_FLOAT_EQ(b->driveDepth, 600.0f);
  // Not started: the drive goes on each update, and the camera keeps the
  // far camera's place through the camera task's frame.
  b->Update();
  EXPECT_FLOAT_EQ(b->driveX, 4002.0f);
  flowFrame();
  EXPECT_FLOAT_EQ(c->eye.x, b->far.camera.pos[0]);
  EXPECT_FLOAT_EQ(c->eye.y, b->far.camera.pos[1]);
  EXPECT_FLOAT_EQ(c->eye.z, b->far.camera.pos[2]);
  EXPECT_FLOAT_EQ(c->targetPoint.z, b->far.camera.target[2]);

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

  // The release empties the far scenery's entries of the key order.
  for (int i = 0; i < 60 && !b->IsReleased(); ++i) {
    b->Release();
    flowFrame();
  }
  ASSERT_EQ(b->IsReleased(), 1);
  for (int i = 2; i <= 4; ++i) {
    EXPECT_EQ(gmDrawState.keyOrder[i], -1) << i;
    EXPECT_EQ(gmDrawState.keyFlush[i], 0) << i;
  }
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
