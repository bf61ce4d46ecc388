// The camera's look up on the real stage start, driven by pad 0: the lead
// looks up on the floor, and after its first half second the camera's look
// offset rises, bounded by the lead's own camera height, and returns once
// the pad is let go.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/manager/gmGameCamera.h"
#include "game/player/gmPlyState.h"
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

TEST_F(PlyStageLookTest, UpOnThePadMovesTheCameraAndLettingGoBringsItBack) {
  stageStart(1200.0f, float(kLookFloorY - 14));
  floorAt(kLookFloorY);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  ASSERT_NE(lead, nullptr);
  int32_t most = 0, least = 0;
  hold(0, 60, &most, &least);  // settles on the floor
  ASSERT_EQ(gmCameraMgr.lookOffset, 0);
  // Up: the look-up states; the offset waits 30 frames, then rises by 2 a
  // frame up to 80 less the lead's camera height.
  hold(0x1, 20, &most, &least);
  EXPECT_TRUE(lead->state == 3 || lead->state == 4) << lead->state;
  EXPECT_EQ(most, 0);
  hold(0x1, 100, &most, &least);
  const int32_t top = 80 - int32_t(lead->cameraOffset[1]);
  EXPECT_GT(most, 0);
  EXPECT_LE(most, top);
  EXPECT_NEAR(gmCameraMgr.lookOffset, top, 2);  // held long enough to reach the bound
  // Let go: back to 0 by 2 a frame.
  hold(0, 60, &most, &least);
  EXPECT_EQ(gmCameraMgr.lookOffset, 0);
  stageEnd();
}

}  // namespace
}  // namespace gmtest
