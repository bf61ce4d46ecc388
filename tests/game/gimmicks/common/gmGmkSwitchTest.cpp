// The shared switches: the table and its level routines, the script's call,
// the push switch (248) and the trigger area (498) in the gimmick world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enemies/gmEneHooks.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/common/gmGmkSwitchQuery.h"
#include "game/manager/play/gmPadVib.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Each case runs its ops in order on one entry, so every op starts from the levels the one before
// it left, and on, level and level2 are compared after each.
TEST(GmkSwitchTable, LevelRoutinesTurnSwitchesOnAndOff) {
  // For '+' and '-', second changes level2 and level changes level. For 's', second is the on/off
  // argument and level is ignored.
  struct Op {
    char kind;  // '+' add, '-' sub, 's' script call
    int32_t second, level;
    uint32_t on;
    float wantLevel, wantLevel2;
  };
  struct Case {
    const char* name;
    float startLevel, startLevel2;
    std::vector<Op> ops;
  };
  // On depends on level alone, with 16 included: 8 + 8 = 16 turns it on, 16 - 1 = 15 turns it off,
  // while level2 at 4 plays no part. The script call skips the counting and sets both levels to 16
  // or 0.
  const Case cases[] = {
      {"8 twice reaches 16, 1 off drops below", 0, 0, {{'+', 0, 8, 0, 8, 0}, {'+', 0, 8, 1, 16, 0}, {'-', 0, 1, 0, 15, 0}}},
      {"sub clamps both levels at 0", 5, 3, {{'-', 16, 16, 0, 0, 0}}},
      {"add never turns off", 20, 0, {{'+', 4, 0, 1, 20, 4}}},
      {"script on and off", 0, 0, {{'s', 1, 0, 1, 16, 16}, {'s', 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmGmkSwitchTableClear();
    GM_GMK_SWITCH* s = gmGmkSwitchAt(5);
    ASSERT_NE(s, nullptr);
    s->level = c.startLevel;
    s->level2 = c.startLevel2;
    // Writing the levels directly bypasses the routines that keep on in step, so it is set here by
    // the same threshold of 16.
    s->on = c.startLevel >= 16.0f ? 1 : 0;
    for (const Op& op : c.ops) {
      if (op.kind == '+') gmGmkSwitchAdd(5, uint16_t(op.second), uint16_t(op.level));
      if (op.kind == '-') gmGmkSwitchSub(5, uint16_t(op.second), uint16_t(op.level));
      if (op.kind == 's') {
        EXPECT_EQ(gmGmkSwitchScriptSet(5, op.second), 1);
      }
      EXPECT_EQ(s->on, op.on);
      EXPECT_FLOAT_EQ(s->level, op.wantLevel);
      EXPECT_FLOAT_EQ(s->level2, op.wantLevel2);
    }
  }
  gmGmkSwitchTableClear();
}

// Placement bytes and script arguments never reach past the table: numbers
// outside 0..63 read off and writes to them are dropped.
TEST(GmkSwitchTable, NumbersOutsideTheTableReadOffAndDropWrites) {
  gmGmkSwitchTableClear();
  // 64 is the first number past the end and -128 the lowest a signed placement byte can give.
  for (int32_t n : {-1, 64, 200, -128}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(gmGmkSwitchAt(n), nullptr);
    gmGmkSwitchAdd(n, 16, 16);
    EXPECT_EQ(gmGmkSwitchScriptSet(n, 1), 1) << "the script always reports success";
    EXPECT_EQ(gmGmkSwitchIsOn(n), 0);
    EXPECT_EQ(gmGmkSwitchRead(n).on, 0u);
  }
  // Add returns nothing to check, so the whole table is scanned: a number clamped or wrapped into
  // range would show up as an entry turned on.
  for (const GM_GMK_SWITCH& s : gmGmkSwitchTable) EXPECT_EQ(s.on, 0u);
  // The enemies read the same table.
  GM_ENE_HOOKS hooks{};
  gmGmkEneHooksFill(&hooks);
  gmGmkSwitchAt(63)->on = 1;
  EXPECT_EQ(hooks.switchOn(63), 1);
  EXPECT_EQ(hooks.switchOn(64), 0);
  gmGmkSwitchTableClear();
}

// Side 0 wants a smaller y than the area's, 1 a larger x, 2 a larger y and 3 a smaller x. Standing
// level with the area on that axis answers 0, as do the side numbers 4 and -1.
TEST(GmkSwitchTable, AreaSidesAreStrict) {
  GM_OBJ_WORK area{}, obj{};
  area.pos = GM_VEC3{100.0f, 50.0f, 0.0f};
  struct Case {
    int32_t d;
    float dx, dy;
    int want;
  };
  const Case cases[] = {
      {0, 0, -1, 1}, {0, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 0, 0}, {1, -1, 0, 0},
      {2, 0, 1, 1},  {2, 0, 0, 0}, {3, -1, 0, 1}, {3, 0, 0, 0}, {4, -1, -1, 0}, {-1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    obj.pos = GM_VEC3{area.pos.x + c.dx, area.pos.y + c.dy, 0.0f};
    EXPECT_EQ(gmGmkSwitchAreaSide(&obj, c.d, &area), c.want) << "side " << c.d << " at " << c.dx << ", " << c.dy;
  }
}

// The switch table is global and outlives a world, so it is cleared on both sides of each test to
// keep one test's switches out of the next.
class GmkSwitchTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkSwitchTableClear();
  }
  void TearDown() override {
    gmGmkSwitchTableClear();
    GmkWorld::TearDown();
  }
  // Writes the solid's rider handle directly, so a test decides who stands on the switch without
  // having to land a player on it; null means no rider.
  static void ride(GM_OBJ_WORK* o, GM_OBJ_WORK* rider) { gmStageObj(o)->solid.rider = gmObjHandle(rider); }
};

TEST_F(GmkSwitchTest, PushSwitchReadsItsNumberAndHoldTime) {
  struct Case {
    const char* name;
    uint8_t b6, b7, b8;
    int32_t number;
    float hold;
  };
  // The hold is b8 * 60 + b7 with b7 signed: 2 * 60 + 30 = 150, and 0xFF gives 60 - 1 = 59. A
  // total of 1 is raised to 3, but 0 stays 0 because it means no end. The number is clamped to
  // 0..63, so 0xF0 (-16) becomes 0 and 100 becomes 63.
  const Case cases[] = {
      {"1 frame is raised to 3", 2, 1, 0, 2, 3.0f},
      {"2 seconds and 30 frames", 2, 30, 2, 2, 150.0f},
      {"both 0: on for good", 2, 0, 0, 2, 0.0f},
      {"negative number", 0xF0, 0, 0, 0, 0.0f},
      {"number above 63", 100, 0, 0, 63, 0.0f},
      {"negative frames part", 1, 0xFF, 1, 1, 59.0f},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.stage = 30;
    row.rec.type = 248;
    row.rec.p[0] = c.b6;
    row.rec.p[1] = c.b7;
    row.rec.p[2] = c.b8;
    row.expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(gmGmkSwitchNumber(o), c.number);
      EXPECT_FLOAT_EQ(gmGmkSwitchHoldTime(o), c.hold);
      EXPECT_EQ(gmGmkSwitchPressOffset(o), -14);
      EXPECT_EQ(gmStageObj(o)->solid.boxTop, -14);
    };
    kill(run(row));
  }
}

// A rider keeps the hold topped up; off the switch the hold counts down from
// the full time and the switch comes up again.
TEST_F(GmkSwitchTest, PushSwitchHoldsWhileRiddenThenCountsDown) {
  GmkRow row;
  row.stage = 30;
  row.rec.type = 248;
  row.rec.p[0] = 9;
  row.rec.p[1] = 5;  // hold 5 frames
  row.rec.x = 600.0f;  // where the view is
  row.frames = 40;
  std::vector<uint32_t> on;
  std::vector<int32_t> offsets;
  // Read once in mid-run, at frame 5, just after the press; expect sees only the state after the
  // last frame.
  uint16_t motor = 0;  // the lead's rumble record
  row.script = [&](GmkWorld& w, int f, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    if (f == 5) motor = gmPadVibWork ? gmPadVibWork->rec[0].strength[0] : 0;
    ride(o, f <= 30 ? &w.ply[0]->obj : nullptr);
    on.push_back(gmGmkSwitchTable[9].on);
    offsets.push_back(gmGmkSwitchPressOffset(o));
  };
  row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    // Must stop the test on failure, since the checks below index up to on[35]. Frames count from
    // 1, so index i holds frame i + 1: on[30] is frame 31, the first without a rider.
    ASSERT_EQ(on.size(), 40u);
    EXPECT_EQ(w.cues(), std::vector<std::string>{"Switch"}) << "one press, one cue";
    EXPECT_EQ(w.lines("eff "), std::vector<std::string>{"eff c 80"});
    EXPECT_EQ(motor, 0x2000);
    // The switch sinks 2 per frame from -14 at rest to -10 when fully pressed.
    EXPECT_EQ(offsets[2], -12);
    EXPECT_EQ(offsets[3], -10);
    EXPECT_EQ(on[30], 1u) << "held for 29 frames of riding";
    // Released after frame 30; five frames of hold, then off.
    EXPECT_EQ(on[34], 1u);
    EXPECT_EQ(on[35], 0u);
    EXPECT_EQ(gmGmkSwitchPressOffset(o), -14);
    EXPECT_FALSE(o->flags & kGmObjNoCull);
  };
  kill(run(row));
}

// For a push switch the entry's level is its hold counter. An entry that is on restarts at the
// full 60 rather than its remaining 2; one that is off loses its 12 and starts at rest.
TEST_F(GmkSwitchTest, PushSwitchMadeAgainResumesFromItsRecord) {
  struct Case {
    const char* name;
    uint32_t on;
    float level;
    int32_t offset;
    float wantLevel;
  };
  const Case cases[] = {
      {"on: pressed, hold restarted", 1, 2.0f, -10, 60.0f},
      {"off: partial level lost", 0, 12.0f, -14, 0.0f},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.stage = 30;
    row.rec.type = 248;
    row.rec.p[0] = 4;
    row.rec.p[2] = 1;  // hold 60 frames
    // The entry has to be filled before the object is made, because creation reads it to choose
    // between pressed and raised.
    row.setup = [&](GmkWorld&) {
      gmGmkSwitchTable[4].on = c.on;
      gmGmkSwitchTable[4].level = c.level;
    };
    row.spawned = [&](GmkWorld&, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(gmGmkSwitchPressOffset(o), c.offset);
      EXPECT_EQ(gmGmkSwitchTable[4].on, c.on);
      EXPECT_FLOAT_EQ(gmGmkSwitchTable[4].level, c.wantLevel);
      EXPECT_EQ((o->flags & kGmObjNoCull) != 0, c.on != 0);
    };
    row.expect = [&](GmkWorld& w, GM_OBJ_WORK*) { EXPECT_TRUE(w.cues().empty()) << "no press on creation"; };
    kill(run(row));
  }
}

TEST_F(GmkSwitchTest, TriggerAreaFiresOnlyAfterCrossingFromItsSide) {
  struct Case {
    const char* name;
    uint16_t side;
    std::vector<float> path;  // the lead's x offsets from the area, one per frame step of 4
    bool fires;
  };
  // Steps by 4 toward the target with both ends included: walk(30, -30) gives 16 offsets. The
  // direction follows from which end is larger.
  auto walk = [](float from, float to) {
    std::vector<float> v;
    for (float x = from; from < to ? x <= to : x >= to; x += from < to ? 4.0f : -4.0f) v.push_back(x);
    return v;
  };
  auto join = [](std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Sides are numbered as in the area side test. The second path stops at -2 and turns, so it
  // never crosses; the last two are the same rightward walk, which fires only for side 3.
  const Case cases[] = {
      {"from the right, leftward through", 1, walk(30, -30), true},
      {"from the left, turns back", 1, join(walk(-30, -2), walk(-2, -30)), false},
      {"from the left through a right-side area", 1, walk(-30, 30), false},
      {"from the left through a left-side area", 3, walk(-30, 30), true},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.rec.type = 498;
    row.rec.flags = c.side;
    row.rec.p[0] = 12;
    row.rec.p[2] = 40;
    row.rec.p[3] = 40;
    row.frames = int(c.path.size()) + 3;
    // The partner waits far from the path's 970..1030, so only the lead can cross the area.
    row.setup = [&](GmkWorld& w) { w.put(1, 200.0f); };
    row.script = [&](GmkWorld& w, int f, GM_OBJ_WORK*) {
      // Frames start at 1, hence f - 1. The three extra frames repeat the last offset, leaving the
      // area time to settle.
      const size_t i = std::min(size_t(f - 1), c.path.size() - 1);
      w.put(0, 1000.0f + c.path[i]);
    };
    row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(gmGmkSwitchTable[12].on, c.fires ? 1u : 0u);
      EXPECT_EQ(o->main2, nullptr) << "disarmed or done";
      EXPECT_TRUE(w.cues().empty());
      // All rows share entry 12, so a row that fired would otherwise make the next one read as on.
      gmGmkSwitchTableClear();
    };
    kill(run(row));
  }
}

}  // namespace
}  // namespace gmktest
