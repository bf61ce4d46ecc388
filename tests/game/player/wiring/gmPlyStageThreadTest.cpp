// The render side on a thread of its own changes nothing the game computes:
// a 3 000-frame stage run of the lead and the partner on a floor, with
// scripted pad input, gives the same per-frame player digests with the draws
// carried out on the test thread after each frame and, ten times over, with
// them carried out on a render thread while the next frame runs.
#include <vector>

#include "framework/kyPad.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "tests/game/player/gmPlyStageFixture.h"

namespace gmtest {
namespace {

constexpr int kThreadFloorY = 704;
constexpr int kThreadRunFrames = 3000;

class PlyStageThreadTest : public PlyStageTest {
 protected:
  // The per-frame digests of one run from the stage start.
  std::vector<uint64_t> run() {
    std::vector<uint64_t> digests;
    stageStart(1200.0f, float(kThreadFloorY - 14));
    floorAt(kThreadFloorY);
    GM_PLY_WORK *p0 = nullptr, *p1 = nullptr;
    if (!bothPlayers(p0, p1)) return digests;
    digests.reserve(kThreadRunFrames);
    for (int f = 0; f < kThreadRunFrames; ++f) {
      uint16_t buttons = 0;
      if ((f / 50) % 4 == 1) buttons = 0x8;  // right
      if ((f / 50) % 4 == 3) buttons = 0x4;  // left
      if (f % 70 == 20) buttons |= 0x1000;   // a jump
      digestFrame(digests, p0, p1, buttons);
    }
    padFrame(PlPadState{});  // later tests of this program read pad 0 as well
    stageEnd();
    return digests;
  }
};

TEST_F(PlyStageThreadTest, ThreadedRenderSideGivesTheInlineDigestsEveryFrame) {
  renderThreadStop();  // the reference runs on one thread, whatever the environment asks
  const std::vector<uint64_t> inlineRun = run();
  ASSERT_EQ(inlineRun.size(), size_t(kThreadRunFrames));
  renderThreadStart();
  for (int pass = 0; pass < 10; ++pass) {
    const std::vector<uint64_t> threaded = run();
    ASSERT_EQ(threaded.size(), inlineRun.size()) << pass;
    for (size_t i = 0; i < threaded.size(); ++i) {
      if (threaded[i] != inlineRun[i]) {
        ADD_FAILURE() << "pass " << pass << ": the runs split at frame " << i;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace gmtest
