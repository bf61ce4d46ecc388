// The camera's look up and down on the real stage start, driven by pad 0:
// the lead looks up (or crouches) on the floor, and after its first half
// second the camera's look offset moves, bounded by the lead's own camera
// height, and returns once the pad is let go.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/manager/play/gmGameCamera.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "tests/game/player/gmPlyStageFixture.h"

namespace gmtest {
namespace {

constexpr int kLookFloorY = 704;

class PlyStageLookTest : public PlyStageTest {
 protected:
  // Frames of pad 0 holding buttons; the largest and the smallest look
  // offset seen.
  static void hold(uint16_t buttons, int frames, int32_t* most, int32_t* least) {
    for (int f = 0; f < frames; ++f) {
      PlPadState pad{};
      pad.buttons = buttons;
      padFrame(pad);
      *most = std::max(*most, gmCameraMgr.lookOffset);
      *least = std::min(*least, gmCameraMgr.lookOffset);
    }
  }
};

TEST_F(PlyStageLookTest, UpAndDownOnThePadMoveTheCameraAndLettingGoBringsItBack) {
  stageStart(1200.0f, float(kLookFloorY - 14));
  floorAt(kLookFloorY);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  ASSERT_NE(lead, nullptr);
  int32_t most = 0, least = 0;
  hold(0, 60, &most, &least);  // settles on the floor
  ASSERT_EQ(gmCameraMgr.lookOffset, 0);
  const int32_t h = int32_t(lead->cameraOffset[1]);
  // Up: the look-up states, the offset rising by 2 a frame up to 80 - h.
  // Down: the crouch, the offset falling by 2 a frame down to -96 - h.
  // Each waits 30 frames first, and goes back to 0 by 2 a frame.
  const struct {
    const char* what;
    uint16_t pad;
    int32_t bound;
  } cases[] = {{"up", 0x1, 80 - h}, {"down", 0x2, -96 - h}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    most = least = 0;
    hold(c.pad, 20, &most, &least);
    if (c.pad == 0x1) {
      EXPECT_TRUE(lead->state == 3 || lead->state == 4) << lead->state;
    } else {
      EXPECT_EQ(lead->state, 7);
    }
    EXPECT_EQ(most, 0);
    EXPECT_EQ(least, 0);
    hold(c.pad, 120, &most, &least);
    EXPECT_EQ(c.bound > 0 ? least : most, 0);  // only the held direction
    EXPECT_NEAR(gmCameraMgr.lookOffset, c.bound, 2);  // held long enough to reach the bound
    EXPECT_LE(most, std::max(c.bound, 0));
    EXPECT_GE(least, std::min(c.bound, 0));
    hold(0, 60, &most, &least);
    EXPECT_EQ(gmCameraMgr.lookOffset, 0);
    // A step to the right and a stop: standing again for the next case.
    hold(0x8, 4, &most, &least);
    for (int f = 0; f < 240 && lead->state != 0; ++f) hold(0, 1, &most, &least);
    EXPECT_EQ(lead->state, 0);
  }
  stageEnd();
}

}  // namespace
}  // namespace gmtest
