// A depth tube on the synthetic stage: the lead runs into its mouth, sinks
// to the back, runs inside and comes out at the front again, back on its
// own feet. Two runs give the same per-frame digests.
#include <cstdint>
#include <vector>

#include "game/player/react/gmPlyReactTube.h"
#include "graphics/qxMath.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr float kTubeFloorY = 1216.0f;

struct TubeRun {
  std::vector<uint64_t> digests;
  std::vector<int32_t> states;  // each state of the lead, once, in order
  float deepest = 0.0f;         // the lead's z at the back
  int insideFrames = 0;
  float back = 0.0f;   // the depth inside: the map box's bottom - 64
  float lastZ = 0.0f;  // the lead's z as it comes out
};

// The tube's three parts, as its object calls them on touch: the mouth
// (length, x0, y0, direction, keepSpeed), the inside (half width and
// height around the part) and the way out (length, x0, y0, y1, direction).
void tubeMouthAct(TestReactor* self, GM_PLY_WORK* p) {
  gmPlyTubeEnter(p, &self->stage.obj, self->arg[0], self->arg[1], self->arg[2], static_cast<int32_t>(self->arg[3]),
                 static_cast<int32_t>(self->arg[4]));
}
void tubeInsideAct(TestReactor* self, GM_PLY_WORK* p) {
  const GM_VEC3 c = self->stage.obj.pos;
  gmPlyTubeInside(p, &self->stage.obj, c.x - self->arg[0], c.x + self->arg[0], c.y - self->arg[1], c.y + self->arg[1]);
}
void tubeOutAct(TestReactor* self, GM_PLY_WORK* p) {
  gmPlyTubeExit(p, &self->stage.obj, self->arg[0], self->arg[1], self->arg[2], self->arg[3],
                static_cast<int32_t>(self->arg[4]));
}

// The tube carries the player it holds along angle z at its ground speed.
void tubeCarryMain(GM_OBJ_WORK* tube) {
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p || p->state < 148 || p->state > 150 || gmObjGet(p->holder) != tube) continue;
    p->obj.pos.x += qxCosAngle(p->obj.angle[2]) * p->obj.groundSpeed;
    p->obj.pos.y += qxSinAngle(p->obj.angle[2]) * p->obj.groundSpeed;
  }
}

class PlyStageTubeTest : public PlyStageTest {
 protected:
  TubeRun run() {
    TubeRun r;
    stageStart(700.0f, kTubeFloorY - 36.0f);
    collfix::Course c(60, 30);
    c.floorAt(0, kTubeFloorY).flatTo(3840);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    const auto step = [&](uint16_t buttons) {
      digestFrame(r.digests, p0, p1, buttons);
      if (r.states.empty() || r.states.back() != p0->state) r.states.push_back(p0->state);
      if (p0->state == 149) ++r.insideFrames;
      if (p0->obj.pos.z < r.deepest) r.deepest = p0->obj.pos.z;
    };
    for (int f = 0; f < 30; ++f) digestFrame(r.digests, p0, p1);
    const float x = p0->obj.pos.x, y = p0->obj.pos.y, bottom = p0->obj.mapBox[3];
    // In 36 before the mouth, 160 to the back, inside up to the way out,
    // which starts 16 before its mouth and rises over 160 back to y.
    TestReactor* mouth = testReactorCreate(x + 200.0f, y, tubeMouthAct, {160, x + 220.0f, y, 0, 1, 0});
    TestReactor* inside = testReactorCreate(x + 380.0f, y, tubeInsideAct, {700, 64, 0, 0, 0, 0});
    TestReactor* out = testReactorCreate(x + 1000.0f, y, tubeOutAct, {160, x + 1000.0f, y, y + bottom, 1, 0});
    EXPECT_TRUE(mouth && inside && out);
    if (!mouth || !inside || !out) return r;
    for (TestReactor* t : {mouth, inside, out}) {
      t->touched |= 2u;  // the lead only
      t->stage.obj.main = tubeCarryMain;
    }
    bool cameOut = false;
    for (int f = 0; f < 400 && !(cameOut && p0->state <= 1); ++f) {
      step(0x8);
      cameOut = cameOut || p0->state == 150;
    }
    r.back = p0->obj.mapBox[3] - 64.0f;
    r.lastZ = p0->obj.pos.z;
    for (int f = 0; f < 30; ++f) digestFrame(r.digests, p0, p1);
    stageEnd();
    return r;
  }
};

TEST_F(PlyStageTubeTest, ThroughTheTubeTheSameWayTwice) {
  const TubeRun a = run();
  ASSERT_FALSE(a.digests.empty());
  EXPECT_EQ(a.states, (std::vector<int32_t>{1, 148, 149, 150, 1}));
  EXPECT_EQ(a.deepest, a.back);
  EXPECT_GT(a.insideFrames, 30);
  EXPECT_GT(a.lastZ, a.back);
  const TubeRun b = run();
  EXPECT_EQ(a.digests, b.digests);
}

}  // namespace
}  // namespace gmtest
