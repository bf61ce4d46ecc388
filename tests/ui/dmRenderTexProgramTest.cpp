// The grey render texture: made, filled on the render thread (as the
// recording device's texture contents show), released, re-made after a
// request during creation, and the power-of-two sizes.
#include <gtest/gtest.h>

#include <cstddef>

#include "framework/kyThread.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "ui/dmRenderTexProgram.h"

namespace {

class RenderTexTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    uitest::DeviceHarness::SetUp();
    baseTextures = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);  // the screen target's
  }
  // Frames until the program's flags reach `want` (at most 10).
  int framesUntil(const dmRenderTexProgram& p, uint32_t mask, uint32_t want) {
    for (int i = 1; i <= 10; ++i) {
      frame();
      if ((p.flags & mask) == want) return i;
    }
    return -1;
  }
  // Every byte of level 0 of the result equals v.
  bool allBytes(const dmRenderTexProgram& p, uint8_t v) {
    size_t size = 0;
    const uint8_t* b = plResourceBytes(p.target.texture[0], 0, 0, &size);
    if (!b || size == 0) return false;
    for (size_t i = 0; i < size; ++i)
      if (b[i] != v) return false;
    return true;
  }
  uint32_t baseTextures = 0;
};

TEST(NextPow2, Values) {
  const uint32_t cases[][2] = {{80, 128}, {64, 64}, {1, 1}, {0, 0}, {3, 4}, {65, 128}, {0x40000001u, 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(dmNextPow2(c[0]), c[1]) << c[0];
}

TEST_F(RenderTexTest, MadeFilledOnTheRenderThreadAndReleased) {
  dmRenderTexProgram p;
  EXPECT_TRUE(p.IsReleased());
  EXPECT_EQ(dmRenderTexRequest(&p, 7), 1);
  EXPECT_FALSE(p.IsReleased());
  EXPECT_EQ(p.extra, 7);
  EXPECT_NE(p.Task(), nullptr);
  // Frame 1 asks for the target, frame 2 sees it made; frame 3 queues the
  // fill, which the render thread carries out with that frame's draws;
  // frame 4 sees it done.
  EXPECT_EQ(framesUntil(p, kDmRenderTexReady, kDmRenderTexReady), 4);
  EXPECT_TRUE(p.IsReady());
  EXPECT_EQ(p.Task(), nullptr);
  ASSERT_NE(p.target.texture[0], nullptr);
  EXPECT_EQ(p.target.width, 128);
  EXPECT_EQ(p.target.height, 128);
  EXPECT_TRUE(allBytes(p, kDmRenderTexGrey));
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures + 1);

  dmRenderTexRelease(&p);
  EXPECT_FALSE(p.IsReady());
  EXPECT_FALSE(p.IsReleased());
  EXPECT_EQ(framesUntil(p, kDmRenderTexHeld, 0), 2);
  EXPECT_TRUE(p.IsReleased());
  EXPECT_EQ(p.Task(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures);
}

TEST_F(RenderTexTest, TheFillWaitsForTheRenderThread) {
  dmRenderTexProgram p;
  p.size = 16;
  ASSERT_EQ(dmRenderTexStart(&p), 1);
  frame();
  frame();  // made
  // The clear state queues its fill; the game thread goes on without the
  // render thread drawing that list: the texture is not ready.
  kyTaskManagerRun(kyDefaultTaskManager);
  kyDrawListSwap();
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_FALSE(p.IsReady());
  EXPECT_FALSE(allBytes(p, kDmRenderTexGrey));  // the game thread never touched it
  kyDrawListSwap();
  // The render thread draws the older list first: the fill runs there.
  kyDrawListAcquire();
  kyRenderFrameReset();
  kyDrawExecute(kKyDrawKeyFirst, 0, 0);
  kyDrawTasksRun();
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_TRUE(p.IsReady());
  EXPECT_TRUE(allBytes(p, kDmRenderTexGrey));
  // A second start is refused while held.
  EXPECT_EQ(dmRenderTexStart(&p), 0);
  dmRenderTexRelease(&p);
  EXPECT_GT(framesUntil(p, kDmRenderTexHeld, 0), 0);
}

TEST_F(RenderTexTest, FailedLockLeavesTheTextureUnfilledAndGoesOn) {
  dmRenderTexProgram p;
  p.size = 8;
  ASSERT_EQ(dmRenderTexStart(&p), 1);
  frame();
  plHeadlessFailNext(PL_FAIL_LOCK);
  EXPECT_EQ(framesUntil(p, kDmRenderTexReady, kDmRenderTexReady), 3);
  EXPECT_FALSE(allBytes(p, kDmRenderTexGrey));
  dmRenderTexRelease(&p);
  EXPECT_GT(framesUntil(p, kDmRenderTexHeld, 0), 0);
}

TEST_F(RenderTexTest, RequestWhileBeingMadeReleasesAndRemakesAtTheNewSize) {
  dmRenderTexProgram p;
  p.size = 20;
  ASSERT_EQ(dmRenderTexStart(&p), 1);
  EXPECT_EQ(dmRenderTexRequest(&p, 3), 1);
  EXPECT_EQ(p.flags, kDmRenderTexHeld | kDmRenderTexReleaseAsked | kDmRenderTexRemake);
  // Two frames each: make, release, make again, fill.
  EXPECT_EQ(framesUntil(p, kDmRenderTexReady, kDmRenderTexReady), 8);
  EXPECT_EQ(p.flags, kDmRenderTexHeld | kDmRenderTexReady);
  EXPECT_EQ(p.target.width, 128);
  EXPECT_EQ(p.extra, 3);
  EXPECT_TRUE(allBytes(p, kDmRenderTexGrey));
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures + 1);
  dmRenderTexRelease(&p);
  EXPECT_GT(framesUntil(p, kDmRenderTexHeld, 0), 0);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures);
}

TEST_F(RenderTexTest, ReleaseWhileBeingMadeWaitsThenReleases) {
  dmRenderTexProgram p;
  p.size = 4;
  ASSERT_EQ(dmRenderTexStart(&p), 1);
  dmRenderTexRelease(&p);
  EXPECT_EQ(p.flags, kDmRenderTexHeld | kDmRenderTexReleaseAsked);
  EXPECT_GT(framesUntil(p, kDmRenderTexHeld, 0), 0);
  EXPECT_FALSE(p.IsReady());
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures);
}

}  // namespace
