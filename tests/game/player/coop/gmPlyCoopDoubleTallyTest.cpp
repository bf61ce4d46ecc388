// The double move's darkening and score tally, frame by frame against the
// lead's state, with a stand-in HUD bonus panel and the draw lists.
#include <vector>

#include "framework/kyDraw.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmFix.h"
#include "game/player/coop/gmPlyCoopDoubleTally.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {
namespace {

class PlyCoopTallyTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    fix = GM_FIX_WORK{};
    fix.slots[kGmFixPartBonus] = &fix.parts[kGmFixPartBonus];
    gmFixWork = &fix;
    gmPlayerObjects[0] = &lead.p->obj;
  }
  void TearDown() override {
    gmFixWork = nullptr;
    gmPlayerObjects[0] = nullptr;
    PlyCoopTest::TearDown();
  }
  GM_FIX_PART& panel() { return fix.parts[kGmFixPartBonus]; }
  GM_PLY_DOUBLE_TALLY* tally() {
    GM_PLY_DOUBLE_TALLY* t = gmPlyDoubleTallyCreate(lead.p);
    EXPECT_NE(t, nullptr);
    return t;
  }
  static bool ended(const GM_EFF_WORK& e) { return (e.obj.flags & kGmObjKillNext) && !e.obj.main2; }
  void tallyFrame(GM_PLY_DOUBLE_TALLY* t) { gmPlyDoubleTallyMain(&t->eff.obj); }

  GM_FIX_WORK fix;
};

// The level climbs in the gather, lock and arc states, holds through the
// rest of the move and fades outside it; the object ends at level 0.
TEST_F(PlyCoopTallyTest, DarkeningFollowsTheLead) {
  GM_PLY_DOUBLE_DARKEN* d = gmPlyDoubleDarkenCreate(lead.p);
  ASSERT_NE(d, nullptr);
  struct Step {
    int32_t state;
    int frames;
    int32_t level;
  } const steps[] = {{77, 10, 10}, {90, 55, 60}, {80, 30, 60}, {96, 5, 60}, {84, 20, 40}, {16, 39, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    lead.p->state = s.state;
    for (int i = 0; i < s.frames; ++i) gmPlyDoubleDarkenMain(&d->eff.obj);
    EXPECT_EQ(d->level, s.level);
    EXPECT_FLOAT_EQ(d->lights.weight, float(s.level) / 60.0f);
    EXPECT_EQ(d->lights.factor, 0.0f);
    EXPECT_FLOAT_EQ(d->eff.obj.timer, float(s.level));
    EXPECT_FALSE(ended(d->eff));
  }
  gmPlyDoubleDarkenMain(&d->eff.obj);
  EXPECT_EQ(d->level, 0);
  EXPECT_TRUE(ended(d->eff));

  struct Alpha {
    int32_t level;
    uint32_t alpha;
  } const alphas[] = {{0, 0}, {1, 2}, {30, 70}, {59, 137}, {60, 140}, {90, 140}};
  for (const Alpha& a : alphas) EXPECT_EQ(gmPlyDoubleDarkenAlpha(a.level), a.alpha) << a.level;
}

// The lights go to the render thread as call commands: the darkening on key
// 3 always, the reset on key 6 once faded; without a camera no quad, and a
// command that finds no room is dropped alone.
TEST_F(PlyCoopTallyTest, DarkeningDrawCommands) {
  ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
  GM_PLY_DOUBLE_DARKEN* d = gmPlyDoubleDarkenCreate(lead.p);
  ASSERT_NE(d, nullptr);
  auto closeAndAcquire = [] {
    kyDrawListSwap();
    kyDrawListAcquire();
  };
  d->lights.weight = 0.5f;
  gmPlyDoubleDarkenDraw(&d->eff.obj);
  closeAndAcquire();
  EXPECT_TRUE(kyDrawHasCommand(kGmPlyDarkenLightKey, -5));
  EXPECT_FALSE(kyDrawHasCommand(kGmPlyDarkenResetKey, -5));
  EXPECT_FALSE(kyDrawHasCommand(0, -14));
  d->lights.weight = 0.0f;
  gmPlyDoubleDarkenDraw(&d->eff.obj);
  closeAndAcquire();
  EXPECT_TRUE(kyDrawHasCommand(kGmPlyDarkenResetKey, -5));
  while (kyDrawAlloc(16)) {
  }
  gmPlyDoubleDarkenDraw(&d->eff.obj);
  uitest::drawListsStop();
}

// During the dash the panel shows the bonus of the presses so far, with a
// pop whenever it reaches a new power of ten.
TEST_F(PlyCoopTallyTest, DashShowsTheBonusWithPops) {
  GM_PLY_DOUBLE_TALLY* t = tally();
  lead.p->state = 80;
  struct Row {
    uint32_t presses, value;
    bool pop;
  } const rows[] = {{1, 10, true}, {5, 50, false}, {10, 100, true}, {11, 200, false}, {19, 1000, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.presses);
    lead.p->doubleCount = r.presses;
    panel().trigger[1] = 0;
    panel().tick = 7;
    tallyFrame(t);
    EXPECT_EQ(t->value, r.value);
    EXPECT_EQ(panel().value, int32_t(r.value));
    EXPECT_EQ(panel().trigger[2], 1);
    EXPECT_EQ(panel().trigger[1] != 0, r.pop);
    EXPECT_EQ(panel().tick, r.pop ? 0 : 7);
  }
}

// The blast's landing hands the bonus over: 350 is added as 100, 100, 100
// and 50 on four frames in a row, then the count waits 15 frames.
TEST_F(PlyCoopTallyTest, BonusIsAddedInStepsOfAHundred) {
  GM_PLY_DOUBLE_TALLY* t = tally();
  t->value = 350;
  lead.p->state = 85;
  lead.p->score = 0;
  tallyFrame(t);  // still falling
  EXPECT_EQ(lead.p->score, 0);
  gmPlyCoopCounter(lead.p) = 1;  // the landing
  std::vector<int32_t> scores;
  for (int i = 0; i < 5; ++i) {
    tallyFrame(t);
    scores.push_back(lead.p->score);
  }
  EXPECT_EQ(scores, (std::vector<int32_t>{100, 200, 300, 350, 350}));
  EXPECT_EQ(gmPlyCoopCounter(lead.p), 0u);
  EXPECT_EQ(panel().trigger[3], 1);  // the panel is busy until the HUD clears it
  lead.p->state = 16;
  for (int i = 0; i < 13; ++i) tallyFrame(t);
  EXPECT_EQ(t->counted, 1);
  tallyFrame(t);
  EXPECT_EQ(t->counted, 0);
  EXPECT_FALSE(ended(t->eff));  // the rings are still being paid out
}

// Rings after a 100-frame delay: one every other frame while the panel is
// busy, the rest at once when it is not (or when there is no HUD).
TEST_F(PlyCoopTallyTest, RingsPaidOut) {
  struct Case {
    const char* name;
    bool hud;
    int busyFrames;  // frames after the blast the panel stays busy
    int16_t ringsAt101, ringsAt120, ringsAtEnd;
  } const cases[] = {
      {"HUD finished early", true, 100, 50, 50, 50},
      {"busy", true, 10000, 1, 10, 50},
      {"busy, then finished", true, 110, 1, 50, 50},
      {"no HUD", false, 0, 50, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmFixWork = c.hud ? &fix : nullptr;
    panel() = GM_FIX_PART{};
    gmRingCount = 0;
    GM_PLY_DOUBLE_TALLY* t = tally();
    lead.p->state = 85;
    gmPlyCoopCounter(lead.p) = 1;
    for (int frame = 1; frame <= 250; ++frame) {
      if (frame > c.busyFrames) panel().trigger[3] = 0;
      tallyFrame(t);
      if (frame == 3) lead.p->state = 86;
      if (frame == 101) {
        EXPECT_EQ(gmRingCount, c.ringsAt101);
      }
      if (frame == 120) {
        EXPECT_EQ(gmRingCount, c.ringsAt120);
      }
      if (ended(t->eff)) break;
    }
    EXPECT_EQ(gmRingCount, c.ringsAtEnd);
    EXPECT_EQ(ended(t->eff), c.busyFrames < 250);
    t->eff.obj.flags |= kGmObjKill;
  }
}

// A miss (or any leave before the blast) ends the tally at once and hides
// the panel.
TEST_F(PlyCoopTallyTest, MissEndsTheTallyAtOnce) {
  for (int32_t s : {84, 95, 16}) {
    SCOPED_TRACE(s);
    GM_PLY_DOUBLE_TALLY* t = tally();
    lead.p->state = s;
    panel().trigger[2] = 1;
    tallyFrame(t);
    EXPECT_TRUE(ended(t->eff));
    EXPECT_EQ(panel().trigger[2], 0);
    t->eff.obj.flags |= kGmObjKill;
  }
}

}  // namespace
}  // namespace gmtest
