// The crusher arena: pattern timing in both zones, crushers kept across
// patterns, cues and rumble by mode bits, hurrying, the gates (only the
// first jolts, the lead pushed off a rising gate, the raised start), the
// back panel, and nothing outside the two zones.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmMapColl.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kArenaX = 600.0f, kArenaY = 800.0f;
constexpr int kStageA = 30, kStageB = 16;  // zones 8 and 4

class GmkCrusherTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* arena(int stage, uint8_t byte11 = 0) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
    }
    GmkRec r;
    r.type = kGmGmkCrusherArenaType;
    r.x = kArenaX;
    r.y = kArenaY;
    r.byte11 = byte11;
    GM_OBJ_WORK* a = spawn(r);
    // Kept while the arena lies outside the small test view (its children
    // go with it).
    if (a) a->flags |= kGmObjNoCull;
    return a;
  }
  static GM_OBJ_WORK* cell(GM_OBJ_WORK* a, int c) { return gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(a)->cell[c]); }
  static GM_OBJ_WORK* gate(GM_OBJ_WORK* a, int i) { return gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(a)->gate[i]); }
  static GM_GMK_CRUSHER* crusher(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CRUSHER>(o); }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const std::string& x : v) n += x == s;
    return n;
  }
};

TEST_F(GmkCrusherTest, PatternTimesAndDelaysInBothZones) {
  struct Case {
    int stage;
    int pattern;
    int32_t wait, time;
  };
  // Patterns 5, 0 and 2 run 3, 4 and 5 units.
  for (const Case& c : {Case{kStageA, 5, 240, 290}, Case{kStageA, 0, 320, 370}, Case{kStageA, 2, 400, 450},
                        Case{kStageB, 5, 159, 209}, Case{kStageB, 0, 213, 263}, Case{kStageB, 2, 266, 316}}) {
    SCOPED_TRACE(std::to_string(c.stage) + " pattern " + std::to_string(c.pattern));
    GM_OBJ_WORK* a = arena(c.stage);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gmGmkCrusherPatternTime(c.pattern), c.time);
    gmGmkCrusherArenaSetPattern(a, c.pattern);
    EXPECT_EQ(a->word[2].i, c.wait);
    EXPECT_EQ(a->main2, gmGmkCrusherArenaWait);
    kill(gmObjHandle(a));
  }
  // Pattern 0: cell 1 waits 2 units, cell 8 one; both flagged.
  for (int stage : {kStageA, kStageB}) {
    GM_OBJ_WORK* a = arena(stage);
    gmGmkCrusherArenaSetPattern(a, 0);
    const int unit = stage == kStageA ? 80 : 53;
    ASSERT_NE(cell(a, 1), nullptr);
    ASSERT_NE(cell(a, 8), nullptr);
    EXPECT_EQ(cell(a, 0), nullptr);
    EXPECT_EQ(cell(a, 1)->word[2].i, 2 * unit);
    EXPECT_EQ(cell(a, 8)->word[2].i, unit);
    EXPECT_EQ(cell(a, 1)->word[0].u, 0x1u | 0x4u | 0x8u);
    EXPECT_EQ(gmGmkType(cell(a, 1)), 363);
    EXPECT_EQ(gmGmkType(cell(a, 8)), 364);
    // The top crusher travels down 5 cells and 16 from its home.
    const GM_GMK_CRUSHER* w = crusher(cell(a, 1));
    EXPECT_FLOAT_EQ(w->target.y - w->home.y, 216.0f);
    EXPECT_FLOAT_EQ(w->home.x, kArenaX + 40.0f + 20.0f);
    kill(gmObjHandle(a));
  }
}

TEST_F(GmkCrusherTest, ACellInTwoPatternsKeepsItsCrusherWhichJumpsToItsOldTarget) {
  GM_OBJ_WORK* a = arena(kStageA);
  gmGmkCrusherArenaSetPattern(a, 5);  // cell 18: 3 cells, flagged
  GM_OBJ_WORK* c = cell(a, 18);
  ASSERT_NE(c, nullptr);
  const GM_VEC3 home = crusher(c)->home;
  steps(80 + 20);  // under way
  EXPECT_EQ(c->main2, gmGmkCrusherMove);
  EXPECT_LT(c->pos.x, home.x + 136.0f);
  EXPECT_GT(c->pos.x, home.x);
  gmGmkCrusherArenaSetPattern(a, 6);  // cell 18: 4 cells
  EXPECT_EQ(cell(a, 18), c);
  EXPECT_FLOAT_EQ(c->pos.x, home.x + 136.0f);
  EXPECT_FLOAT_EQ(crusher(c)->target.x, home.x + 176.0f);
  EXPECT_EQ(c->word[2].i, 160);
  // Cells of pattern 5 not in pattern 6 are released.
  EXPECT_EQ(cell(a, 3), nullptr);
  EXPECT_NE(cell(a, 4), nullptr);
  kill(gmObjHandle(a));
}

TEST_F(GmkCrusherTest, CuesAndRumbleByModeBits) {
  GM_OBJ_WORK* a = arena(kStageA);
  gmGmkCrusherArenaSetPattern(a, 4);  // cell 18: unflagged
  GM_OBJ_WORK* c = cell(a, 18);
  ASSERT_NE(c, nullptr);
  // The others go; this one makes a short move.
  for (int i = 0; i < kGmGmkCrusherCells; ++i)
    if (i != 18 && cell(a, i)) cell(a, i)->flags |= kGmObjKill;
  gmGmkCrusherStop(c);
  c->pos = crusher(c)->target = crusher(c)->home;
  gmGmkCrusherExtend(c, 20.0f, 3);
  restart();
  for (int i = 0; i < 200 && c->main2 != gmObjNop; ++i) step();
  step();
  // Unflagged: the rumble of its start runs on; no arrival cue, no impact.
  EXPECT_EQ(count(cues(), "Boss3_01"), 1);
  EXPECT_EQ(count(cues(), "Boss3_02"), 0);
  EXPECT_GT(motors(0).low, 0);
  EXPECT_TRUE(lines("eff z 27").empty());
  // A flagged crusher's arrival stops it, with cue and impact.
  c->word[0].u |= kGmGmkCrusherModeImpact | kGmGmkCrusherModeArrive;
  gmGmkCrusherExtend(c, 56.0f, 0);
  restart();
  for (int i = 0; i < 400 && c->main2 != gmObjNop; ++i) step();
  step();
  EXPECT_EQ(count(cues(), "Boss3_02"), 1);
  EXPECT_EQ(motors(0).low, 0);
  EXPECT_EQ(lines("eff z 27").size(), 1u);
  // A retraction clears the arrival bits: "Boss3_01" only; all are
  // released 30 frames after it began.
  c->word[0].u |= kGmGmkCrusherModeImpact | kGmGmkCrusherModeArrive;
  gmGmkChildrenUpdateAll(a);
  EXPECT_EQ(c->word[0].u & 0xFu, kGmGmkCrusherModeStart);
  restart();
  steps(20);
  EXPECT_LT(c->pos.x, crusher(c)->home.x + 20.0f);
  EXPECT_NE(cell(a, 18), nullptr);
  steps(15);
  EXPECT_EQ(cell(a, 18), nullptr);
  EXPECT_EQ(a->main2, nullptr);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Boss3_01"}));
  kill(gmObjHandle(a));
}

TEST_F(GmkCrusherTest, HurryMovesAtOnceWithoutCueDustOrRumbleThenJolts) {
  GM_OBJ_WORK* a = arena(kStageB);
  gmGmkCrusherArenaSetPattern(a, 0);
  GM_OBJ_WORK* c = cell(a, 1);
  ASSERT_NE(c, nullptr);
  a->word[2].i = 0;  // the pattern's time runs out
  restart();
  step();
  EXPECT_EQ(a->main2, gmGmkCrusherArenaJolt);
  EXPECT_EQ(c->main2, gmGmkCrusherMove);
  EXPECT_EQ(c->word[2].i, 0);
  steps(10);
  EXPECT_TRUE(cues().empty());
  EXPECT_TRUE(lines("eff ").empty());
  EXPECT_EQ(motors(0).low, 0);
  const GM_VEC3 target = crusher(c)->target;
  for (int i = 0; i < 60 && c->main2 != gmObjNop; ++i) step();
  EXPECT_FLOAT_EQ(c->pos.y, target.y);
  // The jolt when the hurry wait runs out, then idle.
  gmCameraShakeState = {};
  for (int i = 0; i < 60 && a->main2; ++i) step();
  EXPECT_EQ(a->main2, nullptr);
  EXPECT_GT(gmCameraShakeState.disp.y, 0.0f);
  kill(gmObjHandle(a));
}

TEST_F(GmkCrusherTest, GatesCloseOnlyTheFirstJoltsAndPlaysItsArrivalCue) {
  GM_OBJ_WORK* a = arena(kStageA);
  GM_OBJ_WORK* g0 = gate(a, 0);
  GM_OBJ_WORK* g1 = gate(a, 1);
  ASSERT_NE(g0, nullptr);
  ASSERT_NE(g1, nullptr);
  EXPECT_FLOAT_EQ(g0->pos.x, kArenaX - 16.0f);
  EXPECT_FLOAT_EQ(g1->pos.x, kArenaX + 336.0f);
  EXPECT_FLOAT_EQ(g0->pos.y, kArenaY + 240.0f);
  EXPECT_EQ(g0->parent, a->handle);
  restart();
  gmGmkCrusherGatesClose(a);
  EXPECT_EQ(g0->word[0].u & 0xFu, 0x1u | 0x2u | 0x8u);  // 0x4 used by the start
  EXPECT_EQ(g1->word[0].u & 0xFu, 0x1u);
  bool jolted = false;
  for (int i = 0; i < 120 && (g0->main2 != gmObjNop || g1->main2 != gmObjNop); ++i) {
    gmCameraShakeState = {};
    step();
    jolted |= gmCameraShakeState.disp.y > 0.0f;
  }
  EXPECT_TRUE(jolted);
  EXPECT_FLOAT_EQ(g0->pos.y, kArenaY + 240.0f - 224.0f);
  EXPECT_FLOAT_EQ(g1->pos.y, kArenaY + 240.0f - 224.0f);
  EXPECT_EQ(count(cues(), "Boss3_01"), 2);
  EXPECT_EQ(count(cues(), "Boss3_02"), 1);
  step();
  EXPECT_EQ(motors(0).low, 0);
  // The boss opens the second gate: it sinks home, without its back panel.
  restart();
  gmGmkCrusherGateLower(g1);
  EXPECT_EQ(g1->word[0].u & kGmGmkCrusherModePanel, 0u);
  for (int i = 0; i < 120 && g1->main2 != gmObjNop; ++i) step();
  EXPECT_FLOAT_EQ(g1->pos.y, kArenaY + 240.0f);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Boss3_01"}));
  kill(gmObjHandle(a));
}

TEST_F(GmkCrusherTest, ARisingGatePushesTheLeadTowardTheMiddleExceptInState19) {
  struct Case {
    const char* name;
    int32_t state;
    bool pushed;
  };
  for (const Case& c : {Case{"pushed", 0, true}, Case{"state 19", 19, false}}) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* a = arena(kStageA);
    gmCameraBounds().left = 0;
    gmCameraBounds().right = 2000;  // middle 1000: right of the first gate
    GM_OBJ_WORK* g0 = gate(a, 0);
    ASSERT_NE(g0, nullptr);
    // The lead above where the gate stops, within 32 of its x.
    put(0, g0->pos.x + 10.0f, g0->pos.y - 224.0f - 8.0f);
    ply[0]->state = c.state;
    restart();
    gmGmkCrusherGatesClose(a);
    for (int i = 0; i < 120 && g0->main2 != gmObjNop; ++i) {
      put(0, g0->pos.x + 10.0f, kArenaY + 240.0f - 224.0f - 8.0f);
      ply[0]->state = c.state;
      step();
    }
    const std::vector<std::string> l = lines("ply ");
    if (c.pushed) {
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l[0], "ply launch 0 2 2 1");
      EXPECT_EQ(count(l, "ply switchState 0 17"), count(l, "ply launch 0 2 2 1"));
      // Pushed only in the last 64 units of the rise.
      EXPECT_LE(count(l, "ply launch 0 2 2 1"), 22);
    } else {
      EXPECT_TRUE(l.empty()) << l[0];
    }
    ply[0]->state = 0;
    put(0, 600.0f);
    kill(gmObjHandle(a));
  }
}

TEST_F(GmkCrusherTest, ByteElevenStartsTheFirstGateRaised) {
  GM_OBJ_WORK* a = arena(kStageB, 0x1);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(gate(a, 0)->pos.y, kArenaY + 224.0f - 224.0f);
  EXPECT_FLOAT_EQ(gate(a, 1)->pos.y, kArenaY + 224.0f);
  kill(gmObjHandle(a));
}

TEST(GmkCrusherPanelTest, TheBackPanelIsTwoTrianglesOfOneColour) {
  GM_GMK_PANEL_VERTEX v[6];
  gmGmkCrusherBackPanelFill(v, 10.0f, -20.0f, 42.0f, -212.0f, -5.0f);
  const float want[6][2] = {{10, -20}, {42, -20}, {10, -212}, {42, -20}, {10, -212}, {42, -212}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_EQ(v[i].z, -5.0f) << i;
    EXPECT_EQ(v[i].colour, 0x000000FFu) << i;
  }
}

TEST_F(GmkCrusherTest, OutsideTheTwoZonesNoCrusherAndBareGates) {
  GM_OBJ_WORK* a = arena(4);
  ASSERT_NE(a, nullptr);
  GM_OBJ_WORK* g0 = gate(a, 0);
  ASSERT_NE(g0, nullptr);
  EXPECT_FLOAT_EQ(g0->pos.x, kArenaX);
  EXPECT_FLOAT_EQ(g0->pos.y, kArenaY);
  EXPECT_EQ(g0->draw, nullptr);
  EXPECT_EQ(gmStageObj(g0)->solid.owner, nullptr);
  gmGmkCrusherArenaSetPattern(a, 2);
  for (int c = 0; c < kGmGmkCrusherCells; ++c) EXPECT_EQ(cell(a, c), nullptr) << c;
  GmkRec r;
  r.type = 361;
  EXPECT_EQ(spawn(r), nullptr);
  kill(gmObjHandle(a));
}

}  // namespace
}  // namespace gmktest
