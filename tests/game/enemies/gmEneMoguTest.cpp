// The Mogu (waking, leaping out, splashing at the water line, turning) and
// the Motora's patrol.
#include <gtest/gtest.h>

#include "framework/kyRand.h"
#include "game/enemies/gmEneHooks.h"
#include "game/enemies/gmEneMogu.h"
#include "game/enemies/gmEneMotora.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

struct EneMoguTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    gmWaterLevel = kGmWaterNone;
  }
  void TearDown() override {
    gmWaterLevel = kGmWaterNone;
    gmEneHooksSet({});
    EneRunTest::TearDown();
  }
};

// Checks that bring a woken Mogu to its walk: it lands on the next frame,
// and its landing clip ends on the one after.
void land(EneRunTest&, GM_OBJ_WORK* o) {
  o->speed.y = 1.0f;
  o->moveFlags |= kGmMoveGround;
}

TEST_F(EneMoguTest, WakesByDistanceOrOnlyByItsSwitch) {
  static uint64_t switchesOn = 0;
  GM_ENE_HOOKS h{};
  h.switchOn = [](int32_t n) { return int((switchesOn >> n) & 1); };
  gmEneHooksSet(h);
  struct Case {
    const char* name;
    uint16_t flags;
    int8_t p1;
    float dx;       // the player, relative
    uint64_t on;    // switches on
    const char* state;
  } cases[] = {
      {"near", 0, 0, 159, 0, "MoguLeap"},
      {"just too far", 0, 0, 161, 0, "MoguHide"},
      {"switch mode ignores distance", 0x4, 5, 0, 0, "MoguHide"},
      {"its switch on", 0x4, 5, 1000, 1ull << 5, "MoguLeap"},
      {"another switch on", 0x4, 5, 0, 1ull << 6, "MoguHide"},
      {"negative reads switch 0", 0x4, -3, 1000, 1, "MoguLeap"},
      {"past 63 reads switch 64, never on", 0x4, 100, 0, ~0ull, "MoguHide"},
  };
  for (const Case& c : cases) {
    switchesOn = c.on;
    EneRow row{c.name, kGmEneMoguType, evtRec(kGmEneMoguType, c.flags, 0, c.p1)};
    row.script = {{0, 0, c.dx, 0, 0, 0, 0, 0, 0, true}};
    row.checks = {{0, "MoguHide", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->pos.z, gmDepthLayer(8)); }},
                  {1, c.state}};
    GM_OBJ_HANDLE hd = run(row);
    if (GM_OBJ_WORK* o = gmObjGet(hd)) o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneMoguTest, SplashesAtEachCrossingOfTheWaterLine) {
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneMoguType, 500, 500, 0, evtRec(0).param, 0);
  ASSERT_NE(o, nullptr);
  auto* m = reinterpret_cast<GM_ENE_MOGU*>(o);
  // No water: never.
  EXPECT_EQ(gmEneMoguSplash(o, 0), 0);
  gmWaterLevel = 450;
  m->splash = 0x2;
  struct Step {
    float y, a;
    int want;
    uint32_t splash;
  } steps[] = {
      {440, 0, 0, 0x2},    // above the line
      {450, 0, 1, 0x3},    // on it: in (a crossing)
      {460, 0, 1, 0x3},    // still in
      {449, 0, 1, 0x2},    // out again (a crossing)
      {490, 48, 0, 0x2},   // 48 above y: still out
      {498, 48, 1, 0x3},
  };
  for (const Step& s : steps) {
    o->pos.y = s.y;
    EXPECT_EQ(gmEneMoguSplash(o, s.a), s.want) << s.y;
    EXPECT_EQ(m->splash, s.splash) << s.y;
  }
}

TEST_F(EneMoguTest, WalkTurnsOnEvenOddsOrTowardANearPlayer) {
  // Each row wakes the Mogu, lands it and ends the landing clip; frame 4 is
  // its first walking frame.
  auto walkRow = [](const char* name, uint16_t flags, float dx) {
    EneRow row{name, kGmEneMoguType, evtRec(kGmEneMoguType, flags, 0, 0, 0)};
    row.script = {{0, 0, 10, 0, 0, 0, 0, 0, 0, true}, {3, 0, dx, 0, 0, 0, 0, 0, 0, true}};
    row.checks = {{1, "MoguLeap", land}, {2, "MoguLand", endClip}, {3, "MoguWalk"}};
    return row;
  };
  // A far player: on the first walking frame the countdown has run out and
  // one draw of the process-wide generator decides.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    kySrand(seed);
    EneRow row = walkRow("far", 0, 500);
    const uint32_t state = seed * 214013u + 2531011u;
    const bool turns = float((state >> 16) & 0x7FFF) / 32768.0f > 0.5f;
    row.checks.push_back({4, turns ? "MoguTurn" : "MoguWalk"});
    kySrand(seed);
    GM_OBJ_HANDLE h = run(row);
    EXPECT_EQ(kyRandSeed(), state) << "exactly one draw";
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    frame();
  }
  struct Case {
    const char* name;
    uint16_t flags;
    float dx;
    const char* state;
  } cases[] = {
      {"near and behind (facing left)", 0, 40, "MoguTurn"},
      {"near and in front", 0, -40, "MoguWalk"},
      {"flag 0x02 never turns", 0x2, 40, "MoguWalk"},
  };
  for (const Case& c : cases) {
    EneRow row = walkRow(c.name, c.flags, c.dx);
    row.checks.push_back({4, c.state});
    const uint32_t seed = kyRandSeed();
    GM_OBJ_HANDLE h = run(row);
    EXPECT_EQ(kyRandSeed(), seed) << "no draw";
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneMoguTest, MotoraPatrolsOnFloatLimits) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneMotoraMotionSlot));  // clip ends come from the checks
  EneRow row{"motora", kGmEneMotoraType, evtRec(kGmEneMotoraType, 0x1, 0, 0, 30), 100.5f, 0};
  row.checks = {
      {0, "MotoraDrive",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(o->word[1].f, 100.5f);  // not truncated
         EXPECT_EQ(o->word[0].f, 130.5f);
         o->moveFlags &= ~kGmMoveGravity;
       }},
      {60, "MotoraTurn", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_LE(o->pos.x, 130.5f); }},
  };
  run(row);
  // Param 2 = 0: brakes at once and turns in place.
  EneRow still{"motora in place", kGmEneMotoraType, evtRec(kGmEneMotoraType, 0x1, 0, 0, 0), 300, 0};
  still.checks = {{1, "MotoraTurn"}, {2, "MotoraTurn", endClip}, {3, "MotoraDrive"}, {4, "MotoraTurn"}};
  run(still);
}

}  // namespace
}  // namespace enetest
