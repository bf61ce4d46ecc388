// Damage, death, coming back, the transformation and the end of the act on
// the synthetic stage: a hit with rings, the offline partner killed and
// back beside the lead, the 145-frame transformation, the goal run from a
// goal touched and the result pose; between them the partner swims on
// strokes, flies out of the water, tires and lands. Two runs give the same
// digest.
#include <cstdint>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestAttacker.h"
#include "tests/support/worlds/gmTestTouchers.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

uint16_t partnerButtons = 0;  // the partner's pad while the test steers it

struct DamageRun {
  uint64_t digest = 0;
  int hurtFrames = -1;
  float hurtTimer = 0.0f;
  std::vector<int> partnerStates;
  bool partnerBeside = false;
  std::vector<int> flightStates;  // the partner's, from the swim to the landing
  float swimRise = 0.0f;          // the fastest rise while swimming
  int flightFrames = 0;
  int transformFrames = -1;
  bool superAfter = false;
  bool goalRun = false;
  float goalX = 0.0f;
  int resultState = -1;
};

class PlyStageDamageTest : public PlyStageTest {
 protected:
  static void step(DamageRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1, uint16_t buttons = 0) {
    PlPadState pad{};
    pad.buttons = buttons;
    padFrame(pad);
    r.digest = plytest::plyFrameDigest(r.digest, p0, p1);
  }

  DamageRun run() {
    DamageRun r;
    stageStart(700.0f, 540.0f);
    collfix::Course c(24, 24);
    c.floorAt(0, 576).flatTo(1536);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = gmPlyOfSlot(0);
    GM_PLY_WORK* p1 = gmPlyOfSlot(1);
    EXPECT_NE(p0, nullptr);
    EXPECT_NE(p1, nullptr);
    if (!p0 || !p1) return r;
    for (int f = 0; f < 30; ++f) step(r, p0, p1);

    // A hit with rings: the knock-back, then the landing.
    TestAttacker* atk = testAttackerCreate();
    EXPECT_NE(atk, nullptr);
    if (!atk) return r;
    gmRingCount = 5;
    p0->box[kGmPlyBoxBody].resistance = 1;
    atk->obj.pos = p0->obj.pos;
    atk->armed = 1;
    for (int f = 0; f < 3 && p0->state != 22; ++f) step(r, p0, p1);
    EXPECT_EQ(p0->state, 22);
    r.hurtTimer = p0->hurtTimer;
    for (int f = 1; f < 300 && p0->state == 22; ++f) {
      step(r, p0, p1);
      r.hurtFrames = f;
    }

    // The offline partner killed: off the view, then back beside the lead.
    gmPlyKill(p1);
    r.partnerStates.push_back(p1->state);
    for (int f = 0; f < 2000 && p1->state != 16; ++f) {
      step(r, p0, p1);
      if (p1->state != r.partnerStates.back()) r.partnerStates.push_back(p1->state);
    }
    for (int f = 0; f < 60; ++f) step(r, p0, p1);
    r.partnerBeside = std::fabs(p1->obj.pos.x - p0->obj.pos.x) < 64.0f && !(p1->status & kGmPlyStCarried);

    // The partner under water, swimming on strokes of its own pad (in place
    // of its computer controller); the water gone, it flies out, tires and
    // lands.
    const GM_PLY_INPUT_HOOK partnerHook = p1->inputHook;
    p1->inputHook = [](GM_PLY_RAW_INPUT* raw, GM_PLY_WORK*, int32_t) {
      *raw = GM_PLY_RAW_INPUT{};
      raw->buttons = partnerButtons;
    };
    gmWaterLevel = 530;
    p1->obj.pos.y = 548.0f;
    p1->obj.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    p1->obj.moveFlags &= ~kGmMoveGround;
    gmPlyChangeState(p1, 36);
    r.flightStates.push_back(p1->state);
    for (int f = 0; f < 1200; ++f) {
      if (f == 60) gmWaterLevel = 0xFFFF;
      const bool stroke = f % 20 == 0, lift = f % 8 == 0;
      if (f < 60) partnerButtons = uint16_t(0x1 | (stroke ? 0x1000 : 0));  // up, with a stroke
      else partnerButtons = p1->state == 34 && lift ? 0x1000 : 0;  // lifts until tired
      step(r, p0, p1);
      if (p1->state != r.flightStates.back()) r.flightStates.push_back(p1->state);
      if (p1->state == 36 && p1->obj.speed.y < r.swimRise) r.swimRise = p1->obj.speed.y;
      if (p1->state == 34) ++r.flightFrames;
      if (f > 60 && gmPlyOnGround(p1) && p1->state != 34 && p1->state != 35) break;
    }
    p1->inputHook = partnerHook;
    partnerButtons = 0;

    // 50 rings and the transformation.
    gmRingCount = 50;
    gmGameFlags |= kGmPlyGameSuperAllowed;
    gmPlyStartTransform(p0);
    EXPECT_EQ(p0->state, 24);
    for (int f = 1; f < 300 && p0->state == 24; ++f) {
      step(r, p0, p1);
      r.transformFrames = f;
    }
    r.superAfter = (p0->status & kGmPlyStSuper) != 0;
    gmPlyRevertForm(p0);
    gmGameFlags &= ~kGmPlyGameSuperAllowed;

    // A goal ahead: touched while walking right, the goal run takes over.
    testGoalCreate(p0->obj.pos.x + 60.0f, p0->obj.pos.y);
    for (int f = 0; f < 200 && !(p0->status & kGmPlyStGoalRun); ++f) step(r, p0, p1, 0x8);
    r.goalRun = (p0->status & kGmPlyStGoalRun) != 0;
    for (int f = 0; f < 60; ++f) step(r, p0, p1);  // no pad: the run holds right itself
    r.goalX = p0->obj.pos.x;

    gmPlyEnterResults(p0);
    step(r, p0, p1);
    r.resultState = p0->state;
    stageEnd();
    return r;
  }
};

TEST_F(PlyStageDamageTest, HitDeathReturnTransformGoalAndResultsTheSameWayTwice) {
  const DamageRun a = run();
  EXPECT_EQ(a.hurtTimer, 180.0f);
  EXPECT_GT(a.hurtFrames, 10);
  // Death, the flight back (turning on the way when the lead is behind), the fall.
  ASSERT_GE(a.partnerStates.size(), 3u);
  EXPECT_EQ(a.partnerStates[0], 23);
  EXPECT_EQ(a.partnerStates[1], 44);
  EXPECT_EQ(a.partnerStates.back(), 16);
  EXPECT_TRUE(a.partnerBeside);
  // Strokes under water lift the partner out; it flies until tired, then lands.
  EXPECT_EQ(a.flightStates, (std::vector<int>{36, 34, 35, 0}));
  EXPECT_LT(a.swimRise, -0.5f);
  EXPECT_GE(a.flightFrames, 300);
  EXPECT_EQ(a.transformFrames, 145);
  EXPECT_TRUE(a.superAfter);
  EXPECT_TRUE(a.goalRun);
  EXPECT_EQ(a.resultState, 27);
  const DamageRun b = run();
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_EQ(a.goalX, b.goalX);
  // The golden digest: any change of a float step or of the order of the
  // player's work changes it.
  EXPECT_EQ(a.digest, 0x2474567555679ab1ull);
}

}  // namespace
}  // namespace gmtest
