// The post-effect task's layer callbacks on the recording device: the
// screen-size and half-screen targets made on first use by the render
// thread, the screen copy into the first, and what the screen copy binds as
// texture stage 0.
#include <gtest/gtest.h>

#include "framework/kyRender.h"
#include "framework/kyRenderTarget.h"
#include "game/manager/effects/gmSnap.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

class PlyEffScreenTest : public uitest::DeviceHarness {
 protected:
  void TearDown() override {
    kyRenderTargetDestroy(&gmPlyScreenTarget);
    kyRenderTargetDestroy(&gmPlyTintTarget);
    DeviceHarness::TearDown();
  }
  // The frame, with the render pass running the three layers the task uses.
  static void layersFrame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key : {0x22u, 0x12u, 0x0bu}) kyDrawExecute(key, 0, 0);
  }
};

TEST_F(PlyEffScreenTest, TargetsAreMadeOnceOnTheRenderThreadAtTheRecordedSize) {
  GM_PLY_SCREEN_COPY_CMD copy{};
  copy.width = 320;
  copy.height = 240;
  GM_PLY_TINT_CMD tint{{0x40, 0x40, 0x40, 0x40}, 160, 120};
  kyDrawPushCall(0x22, gmPlyScreenCopyRun, &copy, sizeof copy);
  kyDrawPushCall(0x12, gmPlyTintTargetRun, &tint, sizeof tint);
  kyDrawPushCall(0x0b, gmPlyTintBindRun, nullptr, 0);
  // Recorded by value: later changes on the game side do not reach the call.
  copy.width = tint.width = 0;
  EXPECT_EQ(gmPlyScreenTarget.texture[0], nullptr);  // nothing before the render pass
  layersFrame();
  ASSERT_NE(gmPlyScreenTarget.texture[0], nullptr);
  ASSERT_NE(gmPlyTintTarget.texture[0], nullptr);
  EXPECT_EQ(gmPlyScreenTarget.width, 320);
  EXPECT_EQ(gmPlyScreenTarget.height, 240);
  EXPECT_EQ(gmPlyTintTarget.width, 160);
  EXPECT_EQ(gmPlyTintTarget.height, 120);

  PlTexture* made = gmPlyScreenTarget.texture[0];
  copy.width = 640;
  copy.height = 480;
  kyDrawPushCall(0x22, gmPlyScreenCopyRun, &copy, sizeof copy);
  layersFrame();
  EXPECT_EQ(gmPlyScreenTarget.texture[0], made);  // kept, not remade
  EXPECT_EQ(gmPlyScreenTarget.width, 320);
}

// The screen copy makes the screen-size target white (it clears the
// target, draws nothing on the screen) and leaves the screen as it was: the
// target, never drawn into otherwise, is not laid over the picture.
TEST_F(PlyEffScreenTest, TheScreenCopyWhitensTheTargetAndLeavesTheScreenAlone) {
  GM_PLY_SCREEN_COPY_CMD copy{};
  copy.width = 320;
  copy.height = 240;
  kyDrawPushCall(0x22, gmPlyScreenCopyRun, &copy, sizeof copy);
  const uint32_t screen = rec().state.renderTarget[0];
  plDeviceRecordClear(device);
  layersFrame();
  ASSERT_NE(gmPlyScreenTarget.texture[0], nullptr);
  for (const PlDrawRecord& d : rec().draws) EXPECT_NE(d.state.renderTarget[0], screen);
  bool whitened = false;
  for (const PlClearRecord& c : rec().clears) {
    EXPECT_NE(c.renderTarget, screen);
    whitened = whitened || (c.renderTarget != screen && c.color == 0xFFFFFFFFu && (c.flags & PL_CLEAR_TARGET));
  }
  EXPECT_TRUE(whitened);
  EXPECT_EQ(rec().state.renderTarget[0], screen);
  // The streaks' multiply that follows samples the device's stage 0.
  EXPECT_EQ(rec().state.texture[0], plResourceHandle(gmPlyScreenTarget.texture[0]))
      << "the screen copy's target is not bound at texture stage 0";
}

// The multiply reads the stage's snapshot (the picture of the capture's
// destination) only once a capture is over: while one runs, the destination
// holds an old picture (or, once filled, the frame itself), which the
// multiply would carry into the frames being captured.
TEST_F(PlyEffScreenTest, TheSnapshotIsReadOnlyWhileNoCaptureRuns) {
  GM_SNAP_TARGET* t = gmSnapTargetInit();
  ASSERT_NE(t, nullptr);
  KY_RENDER_TARGET destination{};
  destination.texture[0] = reinterpret_cast<PlTexture*>(uintptr_t(0x2000));
  t->destination = &destination;
  struct Case {
    const char* what;
    uint8_t active, capturing;
    int32_t useSnapshot;
  };
  for (const Case& c : {Case{"no capture", 0, 0, 0}, Case{"a capture running", 1, 1, 0},
                        Case{"a capture over", 1, 0, 1}}) {
    t->active = c.active;
    t->capturing = c.capturing;
    const GM_PLY_SCREEN_COPY_CMD cmd = gmPlyScreenCopyRecord();
    EXPECT_EQ(cmd.useSnapshot, c.useSnapshot) << c.what;
    if (c.capturing) {
      EXPECT_NE(gmPlyScreenCopySource(cmd, &gmPlyScreenTarget), destination.texture[0])
          << "the multiply reads the capture's own destination while the capture runs";
    }
  }
  t->active = 0;
  gmSnapTargetDestroy();
}

TEST_F(PlyEffScreenTest, TheSnapshotIsBoundOnlyWhileAskedForAndSet) {
  KY_RENDER_TARGET target{};
  auto* own = reinterpret_cast<PlTexture*>(uintptr_t(0x1000));
  auto* snap = reinterpret_cast<PlTexture*>(uintptr_t(0x2000));
  target.texture[0] = own;
  struct Case {
    int32_t useSnapshot;
    PlTexture* snapshot;
    const KY_RENDER_TARGET* target;
    PlBaseTexture* expect;
  };
  const Case cases[] = {
      {1, snap, &target, snap},      {1, nullptr, &target, own}, {0, snap, &target, own},
      {2, snap, &target, own},       {1, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    GM_PLY_SCREEN_COPY_CMD cmd{};
    cmd.useSnapshot = c.useSnapshot;
    cmd.snapshot = c.snapshot;
    EXPECT_EQ(gmPlyScreenCopySource(cmd, c.target), c.expect) << c.useSnapshot << " " << c.snapshot;
  }
}

}  // namespace
