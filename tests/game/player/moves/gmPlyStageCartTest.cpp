// The cart on the synthetic stage: a test cart under the lead at rest puts
// it into the cart, which runs by itself, leaves the floor at the top of a
// slope, rides down it (the cart's slope pull), jumps and lands, and is let
// out again. Two runs give the same per-frame digests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestTouchers.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr float kCartFloorY = 576.0f;
constexpr float kCartSlopeX = 900.0f;

struct CartRun {
  std::vector<uint64_t> digests;  // one a frame
  std::vector<int> states;        // the lead's cart states, as entered
  bool boarded = false;
  float topSpeed = 0.0f;      // ground speed on the slope, without a pad
  float flatSpeed = -1.0f;    // ground speed before the slope
  bool landed = false;        // back to state 0 from the jump
  bool leftCart = false;
  int formAfter = -1;
};

class PlyStageCartTest : public PlyStageTest {
 protected:
  static void step(CartRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1, uint16_t buttons = 0) {
    digestFrame(r.digests, p0, p1, buttons);
    if (p0->status & kGmPlyStCart) {
      if (r.states.empty() || r.states.back() != p0->state) r.states.push_back(p0->state);
    }
  }

  CartRun run() {
    CartRun r;
    stageStart(700.0f, kCartFloorY - 36.0f);
    // Flat, then a slope falling to the right (0x1000, a drop of about 0.41
    // a unit) and flat again at its foot.
    collfix::Course c(40, 24);
    c.floorAt(0, kCartFloorY).flatTo(kCartSlopeX).slope(0x1000, 256.0f).flatTo(2560);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = gmPlyOfSlot(0);
    GM_PLY_WORK* p1 = gmPlyOfSlot(1);
    EXPECT_NE(p0, nullptr);
    EXPECT_NE(p1, nullptr);
    if (!p0 || !p1) return r;
    for (int f = 0; f < 30; ++f) step(r, p0, p1);

    // The cart on the floor under the lead at rest (the cart's map box ends
    // at its base); only the lead boards it.
    TestToucher* cart = testCartCreate(p0->obj.pos.x, kCartFloorY);
    EXPECT_NE(cart, nullptr);
    if (!cart) return r;
    cart->touched |= 2u;
    for (int f = 0; f < 120 && !(p0->status & kGmPlyStCart); ++f) step(r, p0, p1);
    r.boarded = (p0->status & kGmPlyStCart) != 0;
    EXPECT_TRUE(r.boarded);
    if (!r.boarded) return r;

    // The cart runs by itself from the stand (state 0 hands it to 1 once it
    // moves), so the crouch states are not reached here.
    for (int f = 0; f < 10; ++f) step(r, p0, p1);

    // Riding right on the flat, then down the slope with the pad let go.
    for (int f = 0; f < 400 && p0->obj.pos.x < kCartSlopeX - 40.0f; ++f) step(r, p0, p1, 0x8);
    r.flatSpeed = p0->obj.groundSpeed;
    for (int f = 0; f < 300 && p0->obj.pos.x < kCartSlopeX + 256.0f; ++f) {
      step(r, p0, p1);
      if (p0->obj.groundSpeed > r.topSpeed) r.topSpeed = p0->obj.groundSpeed;
    }

    // A jump out of the cart's ride and the landing in it.
    step(r, p0, p1, 0x1000);
    for (int f = 0; f < 200; ++f) {
      step(r, p0, p1, f < 10 ? 0x1000 : 0);
      // Landing enters state 0, which hands a moving cart straight to 1.
      if (r.states.size() >= 2 && (p0->state == 0 || p0->state == 1) && r.states[r.states.size() - 2] == 17) {
        r.landed = true;
        break;
      }
    }
    for (int f = 0; f < 30; ++f) step(r, p0, p1);

    // Let out, as a gimmick does at the end of the track.
    gmPlyCartRideEnd(p0);
    for (int f = 0; f < 30; ++f) step(r, p0, p1);
    r.leftCart = !(p0->status & kGmPlyStCart);
    r.formAfter = p0->form;
    stageEnd();
    return r;
  }
};

TEST_F(PlyStageCartTest, BoardRideTheSlopeJumpAndLeaveTheSameWayTwice) {
  const CartRun a = run();
  ASSERT_TRUE(a.boarded);
  ASSERT_FALSE(a.states.empty());
  EXPECT_EQ(a.states.front(), 0);
  std::string seq;
  for (int s : a.states) seq += std::to_string(s) + " ";
  auto reached = [&](int s) { return std::find(a.states.begin(), a.states.end(), s) != a.states.end(); };
  for (int s : {0, 1, 16, 17}) EXPECT_TRUE(reached(s)) << "cart state " << s << " not in " << seq;
  // The slope pulls the cart on with no pad held.
  EXPECT_GT(a.topSpeed, a.flatSpeed) << a.flatSpeed << " " << a.topSpeed << " " << seq;
  EXPECT_TRUE(a.landed);
  EXPECT_TRUE(a.leftCart);
  EXPECT_EQ(a.formAfter, 0);
  const CartRun b = run();
  ASSERT_EQ(a.digests.size(), b.digests.size());
  for (size_t i = 0; i < a.digests.size(); ++i) {
    if (a.digests[i] != b.digests[i]) {
      ADD_FAILURE() << "the runs split at frame " << i;
      break;
    }
  }
  // The golden digest of the whole run.
  EXPECT_EQ(a.digests.back(), 0x3fb5a3dc3d9d8225ull);
}

}  // namespace
}  // namespace gmtest
