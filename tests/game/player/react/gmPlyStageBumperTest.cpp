// Five bumpers in a row under the lead on the synthetic stage: each bounce
// starts from the freshly reloaded gravity (1.1 times it, never compounding)
// and lands back in state 0's family. Two runs give the same digests.
#include <cstdint>
#include <vector>

#include "game/player/react/gmPlyReactCatch.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr float kBumperFloorY = 1216.0f;

struct BumperRun {
  std::vector<uint64_t> digests;
  std::vector<float> gravity;  // right after each bounce
  float base = 0.0f;           // the lead's gravity on the ground before
  int landings = 0;
};

BumperRun* gBumps = nullptr;

void bumperAct(TestReactor* self, GM_PLY_WORK* p) {
  gmPlyCatch(p, self->arg[0], self->arg[1], static_cast<int>(self->arg[2]), 0, 0.0f);
  gBumps->gravity.push_back(p->obj.gravity);
}

class PlyStageBumperTest : public PlyStageTest {
 protected:
  BumperRun run() {
    BumperRun r;
    gBumps = &r;
    stageStart(700.0f, kBumperFloorY - 36.0f);
    collfix::Course c(40, 30);
    c.floorAt(0, kBumperFloorY).flatTo(2560);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    const auto step = [&] { digestFrame(r.digests, p0, p1); };
    for (int f = 0; f < 30; ++f) step();
    r.base = p0->obj.gravity;
    // One bumper straight under the lead, re-armed each time the lead is
    // back on the ground: five bounces in a row on the same spot.
    TestReactor* bumper = testReactorCreate(p0->obj.pos.x, kBumperFloorY, bumperAct, {0, -6, 5, 0, 0, 0});
    EXPECT_NE(bumper, nullptr);
    if (!bumper) return r;
    bumper->touched |= 2u;
    bumper->touched &= ~1u;
    bool wasAir = false;
    for (int f = 0; f < 600 && r.gravity.size() < 5; ++f) {
      step();
      const bool air = p0->state == 118;
      if (wasAir && !air && gmPlyOnGround(p0)) {
        ++r.landings;
        bumper->touched &= ~1u;
      }
      wasAir = air;
    }
    bumper->stage.obj.flags |= kGmObjKill;
    for (int f = 0; f < 120 && p0->state == 118; ++f) step();
    if (p0->state != 118 && gmPlyOnGround(p0)) ++r.landings;
    stageEnd();
    gBumps = nullptr;
    return r;
  }
};

TEST_F(PlyStageBumperTest, FiveBumpersInARowTheSameWayTwice) {
  const BumperRun a = run();
  ASSERT_EQ(a.gravity.size(), 5u);
  ASSERT_GT(a.base, 0.0f);
  for (float g : a.gravity) EXPECT_FLOAT_EQ(g, a.base * 1.1f);
  EXPECT_EQ(a.landings, 5);
  const BumperRun b = run();
  EXPECT_EQ(a.digests, b.digests);
}

}  // namespace
}  // namespace gmtest
