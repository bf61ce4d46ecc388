// The zone 3 boss: the controller's loop (frames kept while the attack
// timing is chosen), the choice of attack and the final-phase waits, the
// column pose, the grid floor, the tint and its quad colours, and the
// successor rules of the fight's states.
#include <gtest/gtest.h>

#include <string>

#include "framework/kyTrail.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/objects/gmRand.h"
#include "platform/plDebug.h"

namespace {

// ---- the loop ----

int32_t gZ3tEnters[3];
int32_t gZ3tNext;
template <int N>
void z3tEnter(GM_OBJ_WORK*) {
  ++gZ3tEnters[N];
}
int32_t z3tUpdate(const GM_BOSS_ZONE3_VIEW*) { return gZ3tNext; }
const GM_BOSS_ZONE3_STATE kZ3tTable[3] = {{z3tEnter<0>, z3tUpdate}, {z3tEnter<1>, z3tUpdate}, {nullptr, z3tUpdate}};

GM_BOSS_ZONE3_WORK z3tWork(int32_t state, int32_t frames) {
  GM_BOSS_ZONE3_WORK w{};
  w.table = kZ3tTable;
  w.count = 3;
  w.state = state;
  w.frames = frames;
  return w;
}

TEST(BossZone3Loop, AChangeKeepsTheFramesOnlyWhileTheTimingIsChosen) {
  for (int keep : {0, 1}) {
    GM_BOSS_ZONE3_WORK w = z3tWork(0, 37);
    gZ3tEnters[1] = 0;
    gZ3tNext = 0;
    gmBossZone3LoopStep(nullptr, &w, keep);
    EXPECT_EQ(w.state, 0);
    EXPECT_EQ(w.frames, 37);
    gZ3tNext = 1;
    gmBossZone3LoopStep(nullptr, &w, keep);
    EXPECT_EQ(w.state, 1);
    EXPECT_EQ(gZ3tEnters[1], 1);
    // 24 -> 27 and 24 -> 29..31 see the count of the choice under flag 0x4.
    EXPECT_EQ(w.frames, keep ? 37 : 0) << keep;
  }
}

TEST(BossZone3Loop, AnIndexOutsideTheTableStaysWithOneDebugLine) {
  for (int32_t bad : {-1, 3, 42}) {
    GM_BOSS_ZONE3_WORK w = z3tWork(1, 9);
    gZ3tNext = bad;
    plDebugCaptureBegin();
    gmBossZone3LoopStep(nullptr, &w, 0);
    const std::string out = plDebugCaptureEnd();
    EXPECT_EQ(w.state, 1) << bad;
    EXPECT_EQ(w.frames, 9) << bad;
    EXPECT_NE(out.find("outside the table"), std::string::npos) << bad;
  }
}

// ---- the successor rules ----

GM_BOSS_ZONE3_VIEW z3tView(int32_t state, int32_t kind, int32_t frames) {
  GM_BOSS_ZONE3_VIEW v{};
  v.state = state;
  v.attackKind = kind;
  v.frames = frames;
  v.hitsLeft = 7;
  return v;
}
int32_t z3tNextOf(const GM_BOSS_ZONE3_VIEW& v) { return gmBossZone3StateTable[v.state].update(&v); }

TEST(BossZone3States, FightSuccessors) {
  struct Case {
    const char* what;
    GM_BOSS_ZONE3_VIEW v;
    int32_t next;
  };
  auto with = [](GM_BOSS_ZONE3_VIEW v, uint32_t ev, int doneBaseBody) {
    v.events = ev;
    v.done[kZ3Base] = v.done[kZ3Body] = doneBaseBody;
    return v;
  };
  auto hits = [](GM_BOSS_ZONE3_VIEW v, int32_t h) {
    v.hitsLeft = h;
    return v;
  };
  auto cols = [](GM_BOSS_ZONE3_VIEW v, int32_t column, int32_t base) {
    v.columnPose = column;
    v.basePose = base;
    return v;
  };
  const Case cases[] = {
      {"9 waits 350 frames", z3tView(9, 0, 350), 9},
      {"9 -> 10 after 350", z3tView(9, 0, 351), 10},
      {"22 first phase", z3tView(22, 3, 0), 26},
      {"22 final phase", z3tView(22, 5, 0), 32},
      {"22 other", z3tView(22, 9, 0), 23},
      {"23 hit", with(z3tView(23, 0, 1), kGmBossZone3EvDamage, 0), 34},
      {"23 -> 26 after 60", z3tView(23, 0, 61), 26},
      {"24 hit on the frame the parts finish", with(z3tView(24, 0, 5), kGmBossZone3EvDamage, 1), 34},
      {"24 final-phase hit stuns", with(z3tView(24, 4, 5), kGmBossZone3EvDamage, 1), 35},
      {"24 waits on the parts", with(z3tView(24, 0, 5), 0, 0), 24},
      {"24 turns toward the column", cols(with(z3tView(24, 0, 5), kGmBossZone3EvTimed, 1), 4, 2), 27},
      {"24 fits: kind 0 swings", cols(with(z3tView(24, 0, 5), kGmBossZone3EvTimed | 0x10, 1), 2, 2), 29},
      {"24 still falling: turns", cols(with(z3tView(24, 0, 5), kGmBossZone3EvTimed, 1), 2, 2), 27},
      {"24 240 frames: kind 2 swings", cols(with(z3tView(24, 2, 240), kGmBossZone3EvTimed, 1), 4, 2), 30},
      {"24 kind 3", with(z3tView(24, 3, 5), 0, 1), 31},
      {"24 final kind", with(z3tView(24, 6, 5), 0, 1), 33},
      {"25 limit 150 at 6 hits", with(z3tView(25, 0, 150), 0, 1), 25},
      {"25 past 150", with(z3tView(25, 0, 151), 0, 1), 24},
      {"25 past 90 at 3 hits", hits(with(z3tView(25, 0, 91), 0, 1), 3), 24},
      {"32 timed", with(z3tView(32, 5, 0), kGmBossZone3EvTimed, 0), 24},
      {"32 after 30", z3tView(32, 5, 31), 24},
      {"33 hit", with(z3tView(33, 4, 0), kGmBossZone3EvDamage, 0), 35},
      {"33 done", with(z3tView(33, 4, 0), 0, 1), 32},
      {"34 hits left", with(z3tView(34, 0, 0), 0, 1), 26},
      {"34 at -1 goes to the transition", hits(with(z3tView(34, 0, 0), 0, 1), -1), 13},
      {"35 hit ends the fight", with(z3tView(35, 4, 0), kGmBossZone3EvDamage, 0), 36},
      {"35 done", with(z3tView(35, 4, 0), 0, 1), 24},
      {"36", z3tView(36, 4, 0), 37},
      {"41 stays", z3tView(41, 4, 0), 41},
  };
  for (const Case& c : cases) EXPECT_EQ(z3tNextOf(c.v), c.next) << c.what;
}

// ---- the choice of attack ----

TEST(BossZone3Pick, KindsByHitsSideAndWaitDrawingFirstAlways) {
  struct Case {
    const char* what;
    int32_t kind, hits, frames, wait;
    uint32_t events;
    float px;
    int32_t (*expect)(uint32_t r);
  };
  const Case cases[] = {
      {"timed keeps the kind", 2, 3, 0, 0, kGmBossZone3EvTimed, 0, [](uint32_t) { return 2; }},
      {"3 hits, right", 0, 3, 0, 0, 0, 1000,
       [](uint32_t r) { return r < 40 ? 0 : r < 60 ? 1 : 3; }},
      {"3 hits, level counts as right", 0, 3, 0, 0, 0, 500,
       [](uint32_t r) { return r < 40 ? 0 : r < 60 ? 1 : 3; }},
      {"3 hits, left", 0, 3, 0, 0, 0, 100, [](uint32_t r) { return r < 40 ? 0 : r < 60 ? 2 : 3; }},
      {"5 hits", 1, 5, 0, 0, 0, 100, [](uint32_t r) { return r < 80 ? 0 : 3; }},
      {"7 hits", 3, 7, 0, 0, 0, 100, [](uint32_t) { return 0; }},
      {"8 hits", 3, 8, 0, 0, 0, 100, [](uint32_t) { return 3; }},
      {"4 with a wait", 4, 1, 0, 60, 0, 0, [](uint32_t) { return 5; }},
      {"4 without", 4, 1, 0, 0, 0, 0, [](uint32_t) { return 4; }},
      {"5 inside wait + 200", 5, 1, 260, 60, 0, 0, [](uint32_t) { return 6; }},
      {"5 past", 5, 1, 261, 60, 0, 0, [](uint32_t) { return 4; }},
      {"6 inside", 6, 1, 200, 0, 0, 0, [](uint32_t) { return 5; }},
      {"6 past", 6, 1, 201, 0, 0, 0, [](uint32_t) { return 4; }},
      {"7 stays", 7, 1, 0, 0, 0, 0, [](uint32_t) { return 7; }},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 77u, 123456u, 0xDEADBEEFu, 42u, 9u}) {
      GM_BOSS_ZONE3_VIEW v{};
      v.attackKind = c.kind;
      v.hitsLeft = c.hits;
      v.frames = c.frames;
      v.waitFrames = c.wait;
      v.events = c.events;
      v.cx = 500.0f;
      v.px = c.px;
      gmRandSeed = seed;
      uint32_t copy = seed;
      const uint32_t r = gmRandStep(copy) % 100;
      EXPECT_EQ(gmBossZone3PickAttack(&v), c.expect(r)) << c.what << " r " << r;
      EXPECT_EQ(gmRandSeed, copy) << c.what << ": one draw, always";
    }
  }
}

TEST(BossZone3Pick, FinalPhaseWaitsByAttacksSinceTouch) {
  struct Case {
    int32_t n, r, wait;
  };
  const Case cases[] = {
      {0, 99, 180}, {1, 9, 60},  {1, 10, 90},  {1, 39, 90}, {1, 40, 120}, {2, 4, 0},   {2, 5, 30},
      {2, 14, 30},  {2, 15, 60}, {2, 49, 60},  {2, 50, 90}, {3, 14, 0},   {3, 15, 30}, {3, 40, 60},
      {3, 80, 90},  {4, 29, 0},  {4, 30, 30},  {4, 70, 60}, {5, 49, 0},   {5, 50, 30}, {6, 99, 0},
      {40, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gmBossZone3WaitFor(c.n, c.r), c.wait) << c.n << " " << c.r;
}

// ---- column pose and grid floor ----

TEST(BossZone3Tables, ColumnPoseByColumnAndBasePose) {
  const float cx = 1000.0f;
  // Columns 0..7 from cx - 192 in steps of 48; clamped outside.
  const int32_t byColumn[8] = {0, 1, 3, 4, 0, 1, 3, 4};
  for (int32_t c = 0; c < 8; ++c) {
    const float px = cx - 192.0f + 48.0f * float(c) + 10.0f;
    EXPECT_EQ(gmBossZone3ColumnPose(px, 0, 2, cx), byColumn[c]) << c;
    EXPECT_EQ(gmBossZone3ColumnPose(px, 3, 2, cx), byColumn[c]) << c;
    EXPECT_EQ(gmBossZone3ColumnPose(px, 1, 2, cx), c <= 3 ? 0 : 4) << c;
  }
  EXPECT_EQ(gmBossZone3ColumnPose(cx - 900.0f, 0, 2, cx), 0);  // clamped to column 0
  EXPECT_EQ(gmBossZone3ColumnPose(cx + 900.0f, 0, 2, cx), 4);  // clamped to column 7
  const int32_t byPose[6] = {0, 0, -1, 4, 4, 0};
  for (int32_t p : {0, 1, 3, 4, 5}) EXPECT_EQ(gmBossZone3ColumnPose(cx, 2, p, cx), byPose[p]) << p;
  EXPECT_EQ(gmBossZone3ColumnPose(cx, 4, 0, cx), 2);
  EXPECT_EQ(gmBossZone3ColumnPose(cx, 6, 3, cx), 2);
}

TEST(BossZone3Tables, GridFloorStepsOf48WithTheControllerRemainder) {
  struct Case {
    float baseY, ctrlY, floor;
  };
  const Case cases[] = {
      {1000.0f, 500.0f, 480.0f + 20.0f},     // d = the controller's y: 500 / 48 * 48 = 480, 500 % 48 = 20
      {400.0f, 500.0f, 336.0f + 20.0f},      // d = 370
      {-100.0f, 10.0f, -96.0f + 10.0f},      // negative d truncates toward zero: -130 / 48 = -2
      {-100.0f, -10.0f, -96.0f - 10.0f},     // negative remainder
      {-20.0f, -60.0f, -48.0f - 12.0f},      // d = -60: -1 x 48, -60 % 48 = -12
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(gmBossZone3FloorFor(c.baseY, c.ctrlY), c.floor) << c.baseY << " " << c.ctrlY;
}

// ---- the tint ----

TEST(BossZone3Tint, LimitByHitsAndFinalPhaseClears) {
  GM_BOSS_ZONE3_WORK w{};
  auto* ctrl = reinterpret_cast<GM_OBJ_WORK*>(&w);
  w.tintStep = 1;
  w.state = 24;
  for (int32_t h : {7, 5, 3, 1, 0}) {
    w.hitsLeft = h;
    w.attackKind = 0;
    const uint32_t limit = uint32_t(((h + 1) / 3 + 1) * 255 / 3);
    w.tintLevel = limit + 2;
    gmBossZone3UpdateTint(ctrl);
    EXPECT_EQ(w.tintLevel, limit + 1) << h;
    w.tintLevel = limit;
    gmBossZone3UpdateTint(ctrl);
    EXPECT_EQ(w.tintLevel, limit) << h;
  }
  w.attackKind = 5;
  w.tintLevel = 200;
  gmBossZone3UpdateTint(ctrl);
  EXPECT_EQ(w.tintLevel, 0u);
  w.state = 15;
  w.tintLevel = 2;
  gmBossZone3UpdateTint(ctrl);
  gmBossZone3UpdateTint(ctrl);
  gmBossZone3UpdateTint(ctrl);
  EXPECT_EQ(w.tintLevel, 0u);
}

TEST(BossZone3Tint, QuadColoursRunFromTintToWhite) {
  // At 0 the quad is white (no change); at 255 the lower edge has the tint
  // colour and the upper edge a third of the way to white.
  for (uint8_t c : {uint8_t(150), uint8_t(130), uint8_t(100)}) {
    EXPECT_EQ(gmBossZone3TintChannel(c, 0, 0), 255);
    EXPECT_EQ(gmBossZone3TintChannel(c, 0, 1), 255);
    EXPECT_EQ(gmBossZone3TintChannel(c, 255, 0), c);
    const float k = 85.0f / 255.0f;
    EXPECT_EQ(gmBossZone3TintChannel(c, 255, 1), uint8_t(float(c) + float(255 - c) * k));
  }
  EXPECT_EQ(gmBossZone3TintChannel(100, 257, 0), 98);  // the one frame above 255
}

TEST(BossZone3Params, TheValuesTheFightReads) {
  const GM_BOSS_ZONE3_PARAMS& p = gmBossZone3Params;
  EXPECT_FLOAT_EQ(p.coreZ, -140.0f);
  EXPECT_FLOAT_EQ(p.baseZ, -350.0f);
  EXPECT_FLOAT_EQ(p.firstZoom, 1.2f);
  EXPECT_FLOAT_EQ(p.climbZoom, 1.5f);
  EXPECT_EQ(p.finalWait, 180);
  EXPECT_EQ(p.limit24, 240);
  EXPECT_EQ(p.limit32, 30);
  EXPECT_EQ(p.topLine, -30);
  EXPECT_FLOAT_EQ(p.raisedLine, -2240.0f);
  EXPECT_FLOAT_EQ(p.climbShift, 320.0f);
  EXPECT_EQ(p.tintStart, -1792);
  EXPECT_EQ(p.tint[3], 150);
  EXPECT_EQ(p.tint[2], 130);
  EXPECT_EQ(p.tint[1], 100);
  EXPECT_EQ(p.exitFrames, 300);
  EXPECT_FLOAT_EQ(p.liftDistance, 512.0f);
}

TEST(BossZone3Tables, ShellOpenOnlyInItsTwoWindowsAndFrameTenIsShut) {
  struct Case {
    int32_t motion;
    float frame;
    bool open;
  };
  const Case cases[] = {{8, 0.0f, true},  {8, 9.9f, true},   {8, 10.0f, false}, {8, 20.0f, false},
                        {7, 0.0f, false}, {7, 10.0f, false}, {7, 10.1f, true},  {5, 20.0f, false}};
  for (const Case& k : cases) EXPECT_EQ(gmBossZone3ShellOpen(k.motion, k.frame), k.open) << k.motion << " " << k.frame;
}

TEST(BossZone3Tables, StompShakeByTheBaseAngle) {
  struct Case {
    uint16_t angle;
    float shake;
    uint16_t strength;
  };
  const Case cases[] = {{0, 204.8f, 8192}, {0x7FFF, 332.8f, 8192}, {0xC001, 256.0f, 16384}, {1, 256.0f, 16384}};
  for (const Case& k : cases) {
    float shake = 0.0f;
    uint16_t strength = 0;
    gmBossZone3StompShake(k.angle, &shake, &strength);
    EXPECT_FLOAT_EQ(shake, k.shake) << k.angle;
    EXPECT_EQ(strength, k.strength) << k.angle;
  }
}

// The material frame runs from the stage's frame counter (unsigned) modulo
// the animation's length; a length of 0 from data must not divide by zero.
TEST(BossZone3Tables, MaterialFrameFromTheCounterAndZeroLengthGivesFrameZero) {
  struct Case {
    uint32_t counter;
    float first, last;
    float frame;
  };
  const Case cases[] = {
      {7, 0.0f, 5.0f, 2.0f},   {0xFFFFFFFFu, 0.0f, 30.0f, 15.0f}, {30, 10.0f, 40.0f, 0.0f},
      {7, 3.0f, 3.0f, 0.0f},   {7, 5.0f, 2.0f, 0.0f},
  };
  for (const Case& k : cases) EXPECT_FLOAT_EQ(gmBossZone3MatFrame(k.counter, k.first, k.last), k.frame) << k.counter;
}

}  // namespace

// ---- stage 11, through the real load path ----

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/bosses/common/gmBossBeam.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxObject.h"
#include "platform/plRegion.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/worlds/gmBossZone3Fixture.h"
#include "tests/support/harness/renderThreadMode.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace bosstest {
namespace {

class Zone3Test : public BossWorld {
 protected:
  GM_OBJ_WORK* place(float x = 1600.0f, float y = gmktest::kGmkStandY) {
    GM_OBJ_WORK* c = spawn(gmktest::GmkRec{.type = kGmBossZone3ArenaType, .x = x, .y = y});
    ctrl = gmObjHandle(c);
    return c;
  }
  int32_t state() {
    GM_OBJ_WORK* o = gmObjGet(ctrl);
    return o ? gmBossZone3(o)->state : -1;
  }
  static GM_OBJ_WORK* find(uint16_t type) {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
      if (o->kind != kGmObjKindPlayer && !(o->flags & kGmObjKill) && so->rec && so->rec->type == type) return o;
    }
    return nullptr;
  }
  GM_OBJ_HANDLE ctrl{};
};

TEST_F(Zone3Test, OpeningWaitsForThePlayersLocksThemAndShowsTheCap) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  GM_OBJ_WORK* c = place();
  const float cx = c->pos.x, cy = c->pos.y;
  ASSERT_NE(gmBossZone3GridOf(c), nullptr);
  EXPECT_FLOAT_EQ(gmBossZone3Grid(gmBossZone3GridOf(c))->floorLine, cy);
  EXPECT_TRUE(gmBossPartStatus(c) & kGmBossZone3Exempt);
  GM_OBJ_WORK* gate = find(kGmBossZone3GateType);
  ASSERT_NE(gate, nullptr);
  form(0, {.state = 0});
  ply[0]->obj.pos.x = cx - 160.5f;
  ticks(5);
  EXPECT_EQ(state(), 0);
  EXPECT_FLOAT_EQ(gate->pos.y, cy - 128.0f);
  ply[0]->obj.pos.x = cx - 160.0f;  // exactly on the line counts
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 10, "players in"));
  EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked);
  ticks(2);
  EXPECT_TRUE(gate->moveFlags & 0x80) << "the gate falls once the fight starts";
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 200, "after 120 frames"));
  GM_OBJ_WORK* cap = gmBossZone3Child(c, kZ3Cap);
  ASSERT_NE(cap, nullptr);
  EXPECT_FALSE(cap->dispFlags & kGmDispHidden);
  EXPECT_FLOAT_EQ(cap->pos.y, cy - 448.0f);
  EXPECT_FLOAT_EQ(cap->pos.z, c->pos.z - 140.0f);
  GM_OBJ_WORK* core = gmBossZone3Child(c, kZ3Core);
  ASSERT_NE(core, nullptr);
  EXPECT_FLOAT_EQ(core->pos.y, cy - 448.0f);
}

// Parts the arena could not make (the task pool was full in its first frame)
// are made once blocks are free: the five waits on the core in the opening
// go on with them.
TEST_F(Zone3Test, PartsThatCouldNotBeMadeAreMadeOnceThereIsRoomAndTheOpeningGoesOn) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  GM_OBJ_WORK* c = place();
  {
    uitest::TaskPoolFill full;
    tick();
    for (int32_t i = 0; i < kGmBossZone3Children; ++i) EXPECT_EQ(gmBossZone3Child(c, i), nullptr) << i;
  }
  ticks(3);
  for (int32_t i = 0; i < kGmBossZone3Children; ++i) EXPECT_NE(gmBossZone3Child(c, i), nullptr) << i;
  form(0, {.state = 0});
  ply[0]->obj.pos.x = c->pos.x - 160.0f;
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 400, "the core's first wait"));
  ASSERT_TRUE(runUntil([&] { return state() == 9; }, 1500, "past the waits on the core"));
}

TEST_F(Zone3Test, CapLooksAtTheNegatedAngleOfItsParentAndAtZeroWithoutOne) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  GM_OBJ_WORK* c = place();
  ticks(3);
  GM_OBJ_WORK* cap = gmBossZone3Child(c, kZ3Cap);
  ASSERT_NE(cap, nullptr);
  cap->flags &= ~kGmObjNoMain2;
  gmBossPartSetState(cap, 4);
  // A parent turned to 0x1000: the cap eases toward -0x1000.
  GM_OBJ_WORK* parent = gmBossZone3GridOf(c);
  parent->angle[1] = 0x1000;
  cap->parent = gmObjHandle(parent);
  // Each frame takes the first step of a fresh 10-frame eased turn, so the
  // cap closes in on the target without reaching it in 10 frames.
  ticks(10);
  EXPECT_LT(int16_t(cap->angle[1]), 0);
  EXPECT_GT(int16_t(cap->angle[1]), -0x1000 / 2);
  ticks(200);
  EXPECT_NEAR(int16_t(cap->angle[1]), -0x1000, 0x40);
  EXPECT_EQ(gmBossWork(cap)->turnLength, 10) << "the turn restarts every frame";
  cap->parent = GM_OBJ_HANDLE{};
  ticks(200);
  EXPECT_NEAR(int16_t(cap->angle[1]), 0, 0x40);
}

TEST_F(Zone3Test, GridDropsAWaveEvery160FramesAndAColumnForgetsABlockKilledFromOutside) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  GM_OBJ_WORK* c = place();
  GM_OBJ_WORK* g = gmBossZone3GridOf(c);
  ASSERT_NE(g, nullptr);
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  gmBossZone3GridLevel(c, 7, 4);
  EXPECT_EQ(w->mixLevel, 0);
  EXPECT_EQ(w->wavesLeft, 4);
  w->waveTimer = 0;
  auto total = [&] {
    int32_t n = 0;
    for (int32_t col = 0; col < kGmBossZone3Columns; ++col) n += gmBossZone3ColumnLength(g, col);
    return n;
  };
  ticks(158);
  EXPECT_EQ(total(), 0);
  ASSERT_EQ(w->waveTimer, 158);
  ticks(1);
  // The wave's frame: five column-removal draws (eight low candidates for
  // three blocks), the side bit, one kind per picked column; online peers
  // rely on the count.
  gmRandSeed = 12345;
  uint32_t expect = 12345;
  for (int i = 0; i < 9; ++i) gmRandStep(expect);
  ASSERT_TRUE(runUntil([&] { return total() > 0; }, 1, "first wave"));
  EXPECT_EQ(gmRandSeed, expect) << "nine draws in the wave";
  EXPECT_EQ(w->waveTimer, 0) << "the wave fires when the timer reaches 3 x 40 + 40";
  EXPECT_EQ(total(), 3);
  EXPECT_EQ(w->wavesLeft, 3);
  EXPECT_EQ(w->landingCountdown, 80 + 250) << "the last block's delay + 250";
  GM_OBJ_WORK* any = nullptr;
  for (int32_t col = 0; col < kGmBossZone3Columns; ++col) {
    if (gmBossZone3ColumnLength(g, col) == 0) continue;
    GM_OBJ_WORK* b = gmObjGet(w->columns[col].blocks[0]);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->pos.x, g->pos.x - 168.0f + 48.0f * float(col)) << col;
    EXPECT_FLOAT_EQ(b->pos.y, w->floorLine - 720.0f) << col;
    any = b;
  }
  ASSERT_NE(any, nullptr);
  any->flags |= kGmObjKill;
  ticks(2);
  EXPECT_EQ(total(), 2) << "a block ended from outside reads as none in its column";
}

// A plain part in place of the base, enough for the lines tied to its y.
GM_OBJ_WORK* z3tBaseStandIn(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_BASE_WORK), 0x1500);
  if (!so) return nullptr;
  so->obj.flags |= kGmObjNoCull;
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, &so->obj, gmBossPartDestroyCb);
  return &so->obj;
}

TEST_F(Zone3Test, SinkLineKillsAt67Point2AboveTheBaseTopAndSparesTheExempt) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  const GM_OBJ_TYPE_REG base[] = {{kGmBossZone3BaseType, z3tBaseStandIn, 0}};
  gmObjTypeRegister(kGmObjFamilyBoss, base, 1);
  GM_OBJ_WORK* c = place();
  ticks(3);
  GM_OBJ_WORK* b = gmBossZone3Child(c, kZ3Base);
  ASSERT_NE(b, nullptr);
  b->pos.y = c->pos.y + 150.0f;
  const float line = b->pos.y - 30.0f - 67.2f;
  struct Case {
    const char* what;
    float y;
    uint32_t flags;
    bool dies;
  };
  const Case cases[] = {
      {"on the line", line, kGmBossZone3SinkArmed, true},
      {"0.001 higher", line - 0.001f, kGmBossZone3SinkArmed, false},
      {"not armed", line + 10.0f, 0, false},
      {"exempt", line + 10.0f, kGmBossZone3SinkArmed | kGmBossZone3Exempt, false},
  };
  for (const Case& k : cases) {
    form(0, {.state = 0});
    ply[0]->obj.pos.y = k.y;
    gmBossPartStatus(c) = k.flags;
    gmBossZone3SinkCheck(c);
    EXPECT_EQ(ply[0]->state == 23, k.dies) << k.what;
    if (k.dies) { EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, k.y - 20.0f) << k.what; }
  }
  // Carried or in states 31 and 33: never.
  for (int32_t st : {31, 33}) {
    form(0, {.state = st});
    ply[0]->obj.pos.y = line + 10.0f;
    gmBossPartStatus(c) = kGmBossZone3SinkArmed;
    gmBossZone3SinkCheck(c);
    EXPECT_EQ(ply[0]->state, st);
  }
}

TEST_F(Zone3Test, TheClimbShiftsFloorPlayersAndBlocksByTPlusRMinusF) {
  bossStage(11, zone3Archive());
  ASSERT_TRUE(started);
  GM_OBJ_WORK* c = place();
  ticks(2);
  GM_OBJ_WORK* g = gmBossZone3GridOf(c);
  ASSERT_NE(g, nullptr);
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  w->floorLine = c->pos.y - 500.0f;
  const float F = w->floorLine;
  const float T = c->pos.y - 2240.0f + 320.0f;
  const float r = float(int32_t(F) % 192);
  const float dy = T + r - F;
  form(0, {.state = 0});
  const float py = ply[0]->obj.pos.y;
  gmBossZone3Enter(c, 16);
  EXPECT_FLOAT_EQ(w->floorLine, T + r);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, py + dy);
  EXPECT_LT(dy, 0.0f) << "everything moves up";
}


// ---- the parts on their own (the controller waits in its state 0) ----

class Zone3PartTest : public Zone3Test {
 protected:
  void SetUp() override {
    Zone3Test::SetUp();
    bossStage(11, zone3Archive());
    ASSERT_TRUE(started);
    c = place();
    form(0, {.state = 0});
    ply[0]->obj.pos.x = c->pos.x - 600.0f;
    ticks(3);
    restartRecorders();
  }
  GM_OBJ_WORK* part(int32_t i) {
    GM_OBJ_WORK* o = gmBossZone3Child(c, i);
    if (o) {
      o->flags &= ~kGmObjNoMain2;
      o->dispFlags &= ~kGmDispHidden;
    }
    return o;
  }
  // A block of `kind` dropped into column col as the grid drops one, at
  // `level` blocks above the floor line (so it rests at once), starting its
  // warning after `delay` frames.
  GM_OBJ_WORK* block(int32_t col, int32_t kind, int32_t delay, int32_t level = 0) {
    GM_OBJ_WORK* g = gmBossZone3GridOf(c);
    GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
    const uint8_t params[4] = {uint8_t(kind), 0, 0, 0};
    GM_OBJ_WORK* b = gmEvtSpawnObj(kGmBossZone3BlockType, g->pos.x - 168.0f + 48.0f * float(col),
                                   w->floorLine - 48.0f * float(level), 0, params, kind);
    if (!b) return nullptr;
    b->moveFlags &= ~uint32_t(0x80);
    b->parent = gmObjHandle(g);
    gmBossZone3BlockStart(b, delay);
    GM_BOSS_ZONE3_COLUMN& column = w->columns[col];
    column.blocks[column.count++] = gmObjHandle(b);
    return b;
  }
  GM_OBJ_WORK* c = nullptr;
};

TEST_F(Zone3PartTest, BasePoseStepsHoldStraightDownUpAndOneStepOnly) {
  GM_OBJ_WORK* o = part(kZ3Base);
  ASSERT_NE(o, nullptr);
  auto* b = reinterpret_cast<GM_BOSS_ZONE3_BASE_WORK*>(o);
  struct Case {
    const char* what;
    int32_t pose, target;
    bool oneStep;
    int32_t endPose;
    uint32_t firstMotion;  // the row the first step plays
  };
  const Case cases[] = {
      {"hold", 3, 3, false, 3, 5},
      {"straight to 2 from 1", 1, 2, false, 2, 10},
      {"straight to 2 from 3", 3, 2, false, 2, 15},
      {"down all the way", 4, 0, false, 0, 16},
      {"up all the way", 0, 4, false, 4, 9},
      {"one step only", 0, 4, true, 1, 9},
  };
  for (const Case& k : cases) {
    gmBossPartSetState(o, 0);
    b->pose = k.pose;
    b->targetPose = k.target;
    b->poseStepFrames = 10;
    if (k.oneStep) {
      gmBossPartStatus(o) |= kGmBossZone3OneStep;
    } else {
      gmBossPartStatus(o) &= ~kGmBossZone3OneStep;
    }
    gmBossPartSetState(o, 4);
    EXPECT_EQ(o->model->motionId[0], k.firstMotion) << k.what;
    EXPECT_FALSE(gmBossPartStatus(o) & kGmBossPartDone) << k.what;
    ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(o) & kGmBossPartDone) != 0; }, 60, k.what));
    EXPECT_EQ(b->pose, k.endPose) << k.what;
  }
}

TEST_F(Zone3PartTest, CoreHitsOnlyFromAboveUnlessAnySideAndNotWhileShutOrCarried) {
  GM_OBJ_WORK* core = part(kZ3Core);
  ASSERT_NE(core, nullptr);
  GM_BOSS_WORK* w = gmBossPartOf(core);
  gmBossZone3CoreSetBoxes(core, 0);
  GM_HIT_BOX* box = &gmStageObj(core)->box[0];
  ASSERT_EQ(box->onDefence, gmBossZone3CoreStruck);
  struct Case {
    const char* what;
    float dy;  // the player's y from the core's
    bool anySide, shut, carried, online;
    bool counts;
  };
  const Case cases[] = {
      {"above", -20.0f, false, false, false, false, true},
      {"just above the line", 7.9f, false, false, false, false, true},
      {"on the line", 8.0f, false, false, false, false, false},
      {"below with any side", 40.0f, true, false, false, false, true},
      {"shut: a clang", -20.0f, false, true, false, false, false},
      {"player 1 carried", -20.0f, false, false, true, false, false},
  };
  for (const Case& k : cases) {
    const int32_t before = w->hitCount;
    w->stateBits &= ~kGmBossPartNoDamage;
    gmBossPartStatus(core) = (gmBossPartStatus(core) & ~uint32_t(0x40 | kGmBossZone3CoreAnySide)) |
                             (k.shut ? 0x40u : 0u) | (k.anySide ? kGmBossZone3CoreAnySide : 0u);
    form(0, {.state = 17, .carried = k.carried, .airborne = true});
    gmPlySetAttackBox(ply[0]);
    ply[0]->obj.pos = GM_VEC3{core->pos.x, core->pos.y + k.dy, core->pos.z};
    restartRecorders();
    box->onDefence(box, &ply[0]->box[kGmPlyBoxAttack]);
    EXPECT_EQ(w->hitCount - before, k.counts ? 1 : 0) << k.what;
    if (k.counts) { EXPECT_TRUE(gmBossPartStatus(core) & 0x200) << k.what << ": the shell moves fast"; }
    gmPlyAttackBoxOff(ply[0]);
    ply[0]->obj.pos = GM_VEC3{core->pos.x - 600.0f, core->pos.y, core->pos.z};
    tick();
    EXPECT_EQ(eventCount("cue k2_Boss3_21"), k.shut ? 1 : 0) << k.what;
  }
}

// A jump that strikes the shut shell from beside a higher stack is knocked
// back into the stack and stays in the core's box: the box answers the first
// frame of a contact only, so the player is knocked back (and the shell
// clangs) once, not every frame, and a fresh contact is answered again.
TEST_F(Zone3PartTest, TheCoreAnswersAContactOnceNotEveryFrameItLasts) {
  GM_OBJ_WORK* core = part(kZ3Core);
  ASSERT_NE(core, nullptr);
  gmBossZone3CoreSetBoxes(core, 0);
  form(0, {.state = 17, .airborne = true});
  restartRecorders();
  int knocks = 0;
  auto frames = [&](int n, float dx) {
    for (int i = 0; i < n; ++i) {
      gmBossPartStatus(core) |= 0x40;  // shut
      gmPlySetAttackBox(ply[0]);
      ply[0]->obj.pos = GM_VEC3{core->pos.x + dx, core->pos.y - 10.0f, core->pos.z};
      ply[0]->obj.speed = GM_VEC3{};
      tick();
      knocks += ply[0]->obj.speed.x != 0.0f ? 1 : 0;
    }
  };
  frames(12, -20.0f);  // held against the core
  EXPECT_EQ(knocks, 1) << traceTail();
  EXPECT_EQ(eventCount("cue k2_Boss3_21"), 1) << traceTail();
  frames(3, -600.0f);  // away
  frames(4, -20.0f);   // and back
  EXPECT_EQ(knocks, 2) << traceTail();
}

TEST_F(Zone3PartTest, BaseTakesOnlyThePartnersHitsAndNotOnTheSideItFaces) {
  GM_OBJ_WORK* base = part(kZ3Base);
  ASSERT_NE(base, nullptr);
  GM_BOSS_WORK* w = gmBossPartOf(base);
  gmBossZone3BaseSetBoxes(base, 0);
  GM_HIT_BOX* box = &gmStageObj(base)->box[0];
  struct Case {
    const char* what;
    uint16_t angle;
    float dx;
    bool coop;
    bool counts;
  };
  const Case cases[] = {
      {"facing front", 0, 50.0f, true, true},
      {"not in the co-op hold", 0, 50.0f, false, false},
      {"sideways 0xC000, from the right (faced)", 0xC000, 50.0f, true, false},
      {"sideways 0xC000, from the left", 0xC000, -50.0f, true, true},
      {"sideways 0x4000, from the left (faced)", 0x4000, -50.0f, true, false},
      {"sideways 0x4000, from the right", 0x4000, 50.0f, true, true},
  };
  for (const Case& k : cases) {
    const int32_t before = w->hitCount;
    w->stateBits &= ~kGmBossPartNoDamage;
    base->angle[1] = k.angle;
    form(0, {.state = 17, .coop = k.coop, .airborne = true});
    gmPlySetAttackBox(ply[0]);
    ply[0]->obj.pos = GM_VEC3{base->pos.x + k.dx, base->pos.y - 40.0f, base->pos.z};
    ply[0]->obj.speed = GM_VEC3{3.0f, 3.0f, 0.0f};
    box->onDefence(box, &ply[0]->box[kGmPlyBoxAttack]);
    EXPECT_EQ(w->hitCount - before, k.counts ? 1 : 0) << k.what;
    if (k.counts) { EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, 0.0f) << k.what; }
  }
}

TEST_F(Zone3PartTest, ThirdSwingStartsFourTrailsOnTheHandAndSkipsRefusedOnes) {
  GM_OBJ_WORK* body = part(kZ3Body);
  ASSERT_NE(body, nullptr);
  auto* b = reinterpret_cast<GM_BOSS_ZONE3_BODY_WORK*>(body);
  b->swingFrames = 30;
  b->reachPoint = body->pos.y;
  b->reachDepth = -80.0f;
  kyTrailReset();
  gmBossPartSetState(body, 7);
  EXPECT_TRUE(gmBossPartStatus(body) & 0x40000000u) << "third swing in progress";
  ASSERT_TRUE(runUntil([&] { return kyTrailLiveCount() > 0; }, 400, "the strike"));
  EXPECT_EQ(kyTrailLiveCount(), 4);
  EXPECT_EQ(b->trailsMade, 4);
  const KY_TRAIL* t = kyTrailFind(-1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->group, 1);
  EXPECT_EQ(t->desc.pointLimit, 63);
  EXPECT_FLOAT_EQ(t->desc.widthNew, 32.0f);
  EXPECT_FLOAT_EQ(t->desc.emitTime, 120.0f);
  EXPECT_FLOAT_EQ(t->desc.colorNew[0], 1.0f);
  EXPECT_FLOAT_EQ(t->desc.colorOld[0], 0.5f);
  EXPECT_FLOAT_EQ(t->desc.viewFactor, b->handPoint.z - 16.0f);
  ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & kGmBossPartDone) != 0; }, 400, "the swing ends"));
  gmBossPartSetState(body, 1);
  EXPECT_FALSE(gmBossPartStatus(body) & 0x40000000u) << "cleared on leaving";
  // A full trail pool refuses every trail: the swing goes on without them.
  kyTrailReset();
  const float at[3] = {0.0f, 0.0f, 0.0f};
  KY_TRAIL_DESC d{};
  d.source = at;
  d.pointLimit = 8;
  d.emitTime = 100000.0f;
  while (kyTrailCreate(&d, 3, 0, 7)) {
  }
  gmBossPartSetState(body, 7);
  ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & kGmBossPartDone) != 0; }, 600, "refused trails"));
  EXPECT_EQ(b->trailsMade, 0);
  kyTrailReset();
}

TEST_F(Zone3PartTest, BodyDefeatBlastsEveryEighthCountThroughAllThreeMotionsThenWhitesOut) {
  GM_OBJ_WORK* body = part(kZ3Body);
  ASSERT_NE(body, nullptr);
  auto* b = reinterpret_cast<GM_BOSS_ZONE3_BODY_WORK*>(body);
  b->defeatFrames = 120;
  gmBossPartSetState(body, 14);
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss0_03") == 1; }, 600, "the last blast"));
  // 120 down to 0 (15 blasts, 0 included), then up again over motions 41
  // and 42 (30 frames each): every 8th count.
  const int up = 60 / 8;
  EXPECT_EQ(eventCount("cue Boss0_02"), 15 + up);
  EXPECT_FALSE(gmBossPartStatus(body) & kGmBossPartDone) << "the whiteout still runs";
  ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & kGmBossPartDone) != 0; }, 200, "the whiteout"));
}


// ---- flying pieces ----

// The turn of a matrix's rotation, in degrees.
float z3tTurnDegrees(const KY_MATRIX& m) {
  const float c = std::clamp((m.m[0] + m.m[5] + m.m[10] - 1.0f) / 2.0f, -1.0f, 1.0f);
  return std::acos(c) * 180.0f / 3.14159265f;
}

std::vector<GM_OBJ_WORK*> z3tPieces() {
  std::vector<GM_OBJ_WORK*> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->main == gmBossZone3PieceSpin && !(o->flags & kGmObjKill)) out.push_back(o);
  }
  return out;
}

TEST_F(Zone3PartTest, FlyingPiecesTurnByTheirOwnTiltEveryFrame) {
  // Each piece turns 20 degrees about its own axis every frame, so its
  // turn grows by 20 from frame to frame (before it passes 180).
  auto spins = [&](const char* what) {
    std::vector<GM_OBJ_WORK*> pieces = z3tPieces();
    std::vector<float> before;
    for (GM_OBJ_WORK* p : pieces) {
      ASSERT_NE(p->model, nullptr) << what;
      EXPECT_TRUE(p->dispFlags & kGmDispPostMatrix) << what;
      before.push_back(z3tTurnDegrees(p->model->postMatrix));
    }
    for (int f = 0; f < 3; ++f) {
      tick();
      for (size_t i = 0; i < pieces.size(); ++i) {
        const float now = z3tTurnDegrees(pieces[i]->model->postMatrix);
        EXPECT_NEAR(now - before[i], 20.0f, 0.05f) << what << " piece " << i << " frame " << f;
        before[i] = now;
      }
    }
  };
  // A struck block (resting after its 130-frame warning): three shards, two
  // game draws each and no more. Shards leave once out of view: the block
  // is moved into it.
  GM_OBJ_WORK* b = block(0, 0, 1);
  ASSERT_NE(b, nullptr);
  ticks(133);
  ASSERT_TRUE(z3tPieces().empty());
  gmRandSeed = 4242;
  uint32_t expect = 4242;
  for (int i = 0; i < 6; ++i) gmRandStep(expect);
  gmBossPartStatus(b) |= 0x1;
  b->pos.x = gmObjSys.scroll.view[0] + 192.0f;
  tick();
  EXPECT_EQ(gmRandSeed, expect) << "two draws a shard";
  ASSERT_EQ(z3tPieces().size(), 3u);
  spins("shards");
  for (GM_OBJ_WORK* p : z3tPieces()) p->flags |= kGmObjKill;
  tick();
  // The body's entrance throws up six pieces at its first motion's fifth
  // frame.
  GM_OBJ_WORK* body = part(kZ3Body);
  ASSERT_NE(body, nullptr);
  gmBossPartSetState(body, 2);
  ASSERT_TRUE(runUntil([] { return !z3tPieces().empty(); }, 60, "the entrance pieces"));
  EXPECT_EQ(z3tPieces().size(), 6u);
  spins("entrance pieces");
}

// ---- the tint quad, as the render thread gets it ----

struct Z3tSeen {
  uint32_t key;
  int32_t handler;
  KY_PRIM_BATCH batch;                        // -14
  std::vector<GM_BOSS_BEAM_VERTEX> vertices;  // -14
  GM_MODEL_MAT_CB matCb;                      // model commands
  void* matCbArg;
};
std::vector<Z3tSeen> gZ3tSeen;
void z3tProbe(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  Z3tSeen s{cmd->key, cmd->handler, {}, {}, nullptr, nullptr};
  if (cmd->handler == -14) {
    s.batch = *static_cast<const KY_PRIM_BATCH*>(cmd->data);
    const auto* v = static_cast<const GM_BOSS_BEAM_VERTEX*>(s.batch.vertices);
    s.vertices.assign(v, v + s.batch.count);
  } else if (cmd->handler >= kGmCmdModelStatic && cmd->handler <= kGmCmdModelPosedMat) {
    const auto* m = static_cast<const GM_MODEL_CMD*>(cmd->data);
    s.matCb = m->ctx.matCb;
    s.matCbArg = m->ctx.matCbArg;
  }
  gZ3tSeen.push_back(s);
}
// The commands recorded since the last swap, of every key up to 63, as the
// render thread would get them (once its own pass is done).
std::vector<Z3tSeen> z3tRecorded() {
  uitest::renderThreadSync();
  const KY_DRAW_EXECUTOR saved = kyDrawExecutorGet(14);
  gZ3tSeen.clear();
  kyDrawListSwap();
  kyDrawListAcquire();
  kyDrawHandlerSet(z3tProbe);
  kyDrawExecutorSet(14, z3tProbe);
  for (uint32_t key = 0; key < 64; ++key) kyDrawExecute(key, 0, 0);
  kyDrawExecutorSet(14, saved);
  kyDrawHandlerSet(gmDrawDispatch);
  return gZ3tSeen;
}

TEST_F(Zone3PartTest, TheTintIsOneMultipliedQuadOverTheViewDarkerBelow) {
  auto recorded = z3tRecorded;
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex >= 0 ? gmObjSys.camIndex : 0);
  ASSERT_NE(cam, nullptr);
  gmCameraMgr.zoom = 1.25f;
  // Colour words are 0xRRGGBBAA: at 0 white; at 255 the tint (150, 130,
  // 100) below and a third of the way to white above.
  struct Case {
    uint32_t level;
    uint32_t upper, lower;
  };
  const Case cases[] = {{0, 0xFFFFFFFFu, 0xFFFFFFFFu}, {255, 0xB9AB97FFu, 0x968264FFu}};
  for (const Case& k : cases) {
    recorded();  // what the frames left
    gmBossZone3(c)->tintLevel = k.level;
    gmBossZone3DrawTint(c);
    const std::vector<Z3tSeen> seen = recorded();
    ASSERT_EQ(seen.size(), 3u) << k.level;
    EXPECT_EQ(seen[0].handler, kGmCmdCallback);  // the view matrix
    ASSERT_EQ(seen[1].handler, -14);
    EXPECT_EQ(seen[2].handler, kGmCmdCallback);  // the pop
    for (const Z3tSeen& e : seen) EXPECT_EQ(e.key, 0u);
    const KY_PRIM_BATCH& b = seen[1].batch;
    EXPECT_EQ(b.kind, 4);
    EXPECT_EQ(b.primType, 1);
    EXPECT_EQ(b.count, 4);
    EXPECT_EQ(b.texList, nullptr);
    EXPECT_EQ(b.blend, 1);
    EXPECT_EQ(b.srcFactor, 774u);
    EXPECT_EQ(b.dstFactor, 0u);
    EXPECT_EQ(b.equation, 32774u);
    ASSERT_EQ(seen[1].vertices.size(), 4u);
    const float left = gmObjSys.scroll.view[0], top = gmObjSys.scroll.view[1];
    const float x[4] = {left, left + 383.0f * 1.25f, left, left + 383.0f * 1.25f};
    const float y[4] = {-top, -top, -(top + 322.5f * 1.25f), -(top + 322.5f * 1.25f)};
    for (int i = 0; i < 4; ++i) {
      const GM_BOSS_BEAM_VERTEX& v = seen[1].vertices[size_t(i)];
      EXPECT_FLOAT_EQ(v.x, x[i]) << i;
      EXPECT_FLOAT_EQ(v.y, y[i]) << i;
      EXPECT_FLOAT_EQ(v.z, cam->eye.z - cam->nearZ) << i;
      EXPECT_EQ(v.colour, i < 2 ? k.upper : k.lower) << std::hex << k.level << " vertex " << i;
    }
  }
}

// ---- the cap and the shell ----

TEST_F(Zone3PartTest, TheCapHidesWhileTheShellDrawsShutInTheFightsStates) {
  GM_OBJ_WORK* cap = part(kZ3Cap);
  GM_OBJ_WORK* core = part(kZ3Core);
  ASSERT_NE(cap, nullptr);
  ASSERT_NE(core, nullptr);
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  struct Case {
    int32_t state;
    bool shut;
    bool hidden;
  };
  // States whose step holds on their first frame.
  const Case cases[] = {{23, true, true}, {23, false, false}, {32, true, true}, {32, false, false}};
  for (const Case& k : cases) {
    w->state = k.state;
    w->frames = 0;
    if (k.shut) {
      gmBossPartStatus(core) |= kGmBossZone3CoreShut;
    } else {
      gmBossPartStatus(core) &= ~kGmBossZone3CoreShut;
    }
    tick();
    EXPECT_EQ((cap->dispFlags & kGmDispHidden) != 0, k.hidden) << k.state << (k.shut ? " shut" : "");
  }
  // Outside 22 to 36 the controller leaves the cap as it is.
  for (int32_t st : {9, 15}) {
    w->state = st;
    w->frames = 0;
    gmBossPartStatus(core) |= kGmBossZone3CoreShut;
    cap->dispFlags &= ~kGmDispHidden;
    gmBossZone3ArenaMain(c);
    EXPECT_FALSE(cap->dispFlags & kGmDispHidden) << st;
  }
}

// The shell closes on its motion 8 and reports itself shut when that motion
// has ended; a shell whose motion bank has no motions counts it as ended at
// once and still reports shut after an opening.
TEST_F(Zone3Test, TheShellReportsShutAgainAfterAnOpening) {
  struct Case {
    const char* what;
    std::vector<float> clips;
  };
  const Case cases[] = {{"with its motions", kZone3Clips}, {"without motions", {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (started) end();
    bossStage(11, zone3Archive(60.0f, 100.0f, k.clips));
    ASSERT_TRUE(started);
    GM_OBJ_WORK* c = place();
    form(0, {.state = 0});
    ply[0]->obj.pos.x = c->pos.x - 600.0f;
    ticks(3);
    GM_OBJ_WORK* core = gmBossZone3Child(c, kZ3Core);
    ASSERT_NE(core, nullptr);
    core->flags &= ~kGmObjNoMain2;
    core->dispFlags &= ~kGmDispHidden;
    gmBossPartStatus(core) |= kGmBossZone3CoreShell | kGmBossZone3CoreOpen;
    ticks(3);
    EXPECT_FALSE(gmBossPartStatus(core) & kGmBossZone3CoreShut);
    gmBossPartStatus(core) &= ~kGmBossZone3CoreOpen;
    bool shut = false;
    for (int f = 0; f < 120 && !shut; ++f) {
      tick();
      shut = (gmBossPartStatus(core) & kGmBossZone3CoreShut) != 0;
    }
    EXPECT_TRUE(shut);
  }
}

// ---- the base's material filter ----

TEST_F(Zone3PartTest, TheBaseHidesTaggedMaterialsButShowsTagOneWhenAsked) {
  GM_OBJ_WORK* base = part(kZ3Base);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(base->model, nullptr);
  struct Block {
    QX_MATERIAL_ENTRY entry;
    QX_MATERIAL material;
  };
  auto* blk = static_cast<Block*>(plRegionAlloc(sizeof(Block), 16));
  ASSERT_NE(blk, nullptr);
  std::memset(static_cast<void*>(blk), 0, sizeof *blk);
  blk->entry.header.pos = plRegionPos(&blk->material);
  QX_DRAW_CONTEXT ctx{};
  ctx.materialEntry = &blk->entry;
  ctx.material = ctx.prevMaterial = 1;  // set up already: the default takes no further step
  struct Case {
    uint32_t kind, tag;
    bool show, drawn;
  };
  const Case cases[] = {
      {0, 0, false, true},           {0, 1, false, false},          {0, 1, true, true},
      {0, 2, true, false},           {0x10000000u, 2, false, false}, {0x20000000u, 1, false, false},
      {0x20000000u, 1, true, true},  {0x40000000u, 2, false, true},
  };
  for (const Case& k : cases) {
    if (k.show) {
      gmBossPartStatus(base) |= 0x8;
    } else {
      gmBossPartStatus(base) &= ~uint32_t(0x8);
    }
    // The filter and its flag as the base's model command carries them.
    z3tRecorded();
    base->draw(base);
    GM_MODEL_MAT_CB filter = nullptr;
    void* arg = nullptr;
    for (const Z3tSeen& e : z3tRecorded()) {
      if (e.matCb) {
        filter = e.matCb;
        arg = e.matCbArg;
      }
    }
    ASSERT_NE(filter, nullptr);
    blk->entry.flags = k.kind;
    blk->material.word1 = k.tag;
    EXPECT_EQ(filter(&ctx, arg) != 0, k.drawn) << std::hex << k.kind << " tag " << k.tag << (k.show ? " shown" : "");
  }
  plRegionFree(blk);
}

// ---- blocks: the bomb and the spike ----

TEST_F(Zone3PartTest, ABombCountsDownThenExplodesAndAShatteredOneNever) {
  GM_OBJ_WORK* bomb = block(2, 2, 1);
  GM_OBJ_WORK* other = block(5, 2, 1);
  ASSERT_NE(bomb, nullptr);
  ASSERT_NE(other, nullptr);
  const GM_OBJ_HANDLE hb = gmObjHandle(bomb), ho = gmObjHandle(other);
  GM_OBJ_WORK* g = gmBossZone3GridOf(c);
  // The warning (130 frames), then both rest at once and count 600 down.
  ticks(140);
  EXPECT_TRUE(bomb->dispFlags & 0x10) << "the bomb's look while it falls and counts";
  ticks(200);
  gmBossPartStatus(other) |= 0x1;  // struck
  ticks(2);
  EXPECT_EQ(gmObjGet(ho), nullptr) << "shattered";
  ASSERT_TRUE(runUntil([&] { return eventCount("cue k2_Boss3_11") > 0; }, 500, "the explosion"));
  // Four countdown cues, 60 frames apart (at 230, 170, 110 and 50 frames
  // left); the blast when the count reaches 0, 49 frames after the last.
  std::vector<int32_t> at;
  int32_t blast = -1;
  for (const BossEvent& e : eventLog()) {
    if (e.text == "cue Countdown2") at.push_back(e.frame);
    if (e.text == "cue k2_Boss3_11") blast = e.frame;
  }
  ASSERT_EQ(at.size(), 4u) << "only the bomb left alone counts";
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 60);
  EXPECT_EQ(blast - at.back(), 49);
  ASSERT_EQ(gmObjGet(hb), bomb);
  EXPECT_TRUE(bomb->dispFlags & kGmDispHidden);
  EXPECT_EQ(gmBossZone3ColumnLength(g, 2), 0) << "out of its column";
  const GM_HIT_BOX* box = &gmStageObj(bomb)->box[1];
  EXPECT_TRUE(box->flags & kGmHitActive);
  int32_t bx, by, bz;
  uint16_t bw, bh, bd;
  gmHitBoxGetMin(box, &bx, &by, &bz);
  gmHitBoxGetSize(box, &bw, &bh, &bd);
  EXPECT_EQ(bx - int32_t(bomb->pos.x), -40);
  EXPECT_EQ(by - int32_t(bomb->pos.y), -64);
  EXPECT_EQ(bw, 80);
  EXPECT_EQ(bh, 80);
  EXPECT_EQ(lines("eff x 143").size(), 1u) << "one blast effect";
  EXPECT_EQ(eventCount("cue k2_Boss3_08"), 1) << "the shattered bomb's crash";
  ticks(23);
  EXPECT_NE(gmObjGet(hb), nullptr);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(hb) == nullptr; }, 5, "gone 25 frames later"));
  EXPECT_EQ(eventCount("cue k2_Boss3_11"), 1);
}

TEST_F(Zone3PartTest, TheSpikeRisesOnlyUncoveredAndHurtsOnlyWhileRidden) {
  GM_OBJ_WORK* blk = block(3, 0, 100000);
  GM_OBJ_WORK* cover = block(3, 0, 100000, 1);
  ASSERT_NE(blk, nullptr);
  ASSERT_NE(cover, nullptr);
  const uint8_t none[4] = {0, 0, 0, 0};
  GM_OBJ_WORK* spike = gmEvtSpawnObj(kGmBossZone3SpikeType, blk->pos.x, blk->pos.y, 0, none, 0);
  ASSERT_NE(spike, nullptr);
  spike->parent = gmObjHandle(blk);
  const float b = blk->pos.y - 24.0f;
  const GM_HIT_BOX* box = &gmStageObj(spike)->box[1];
  // Covered, it does not count down.
  ticks(30);
  EXPECT_FLOAT_EQ(spike->pos.y, b);
  cover->flags |= kGmObjKill;
  // Then: its height above b frame by frame, run-length coded, with the
  // frames its box was on. A rider stands on it for 30 frames of the 120 out.
  std::vector<std::pair<float, int>> runs;
  int boxOn = 0, ridden = 0, out = 0;
  GM_SOLID& solid = gmStageObj(spike)->solid;
  for (int f = 0; f < 600 && (runs.size() < 13); ++f) {
    const bool ride = out >= 40 && out < 70;
    ply[0]->obj.rideOn = ride ? gmObjHandle(spike) : GM_OBJ_HANDLE{};
    solid.rider = ride ? gmObjHandle(&ply[0]->obj) : GM_OBJ_HANDLE{};
    tick();
    const float h = std::round((b - spike->pos.y) * 10.0f) / 10.0f;
    if (runs.empty() || runs.back().first != h) {
      runs.push_back({h, 1});
    } else {
      ++runs.back().second;
    }
    if (h == 24.0f) ++out;
    if (box->flags & kGmHitActive) {
      ++boxOn;
      if (ride) ++ridden;
    }
  }
  const std::vector<std::pair<float, int>> expect = {
      {0.0f, 241}, {5.0f, 1},  {10.0f, 61}, {12.8f, 1}, {15.6f, 1},  {18.4f, 1}, {21.2f, 1},
      {24.0f, 121}, {19.2f, 1}, {14.4f, 1}, {9.6f, 1},  {4.8f, 1},  {0.0f, 1}};
  ASSERT_EQ(runs.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_FLOAT_EQ(runs[i].first, expect[i].first) << i;
    if (i + 1 < expect.size()) { EXPECT_EQ(runs[i].second, expect[i].second) << "run " << i << " at " << expect[i].first; }
  }
  EXPECT_EQ(eventCount("cue Spine"), 1);
  EXPECT_EQ(ridden, 30) << "on all the while it is ridden";
  EXPECT_EQ(boxOn, ridden) << "off otherwise, the frame the thrust ends too";
}

// ---- the whole fight ----

class Zone3FightTest : public Zone3Test {
 protected:
  void SetUp() override {
    Zone3Test::SetUp();
    bossStage(11, zone3Archive());
    ASSERT_TRUE(started);
    // The fight's marks are read from none (the world puts them back).
    gsStageMarks[0] = gsStageMarks[1] = 0;
    restartRecorders();
  }
  bool reach(int32_t s, int frames) {
    return runUntil([&] { return state() == s; }, frames, "state " + std::to_string(s));
  }
  GM_OBJ_WORK* ctrlObj() { return gmObjGet(ctrl); }
  // Player 1 set down at `at`: a scripted player (its own step off) keeps
  // the last position it was set down at as where it came from, and the map
  // pass would otherwise walk it there from that point in 4-unit steps.
  void put(const GM_VEC3& at) { ply[0]->obj.pos = ply[0]->obj.prevPos = at; }
  GM_OBJ_WORK* child(int32_t i) { return gmBossZone3Child(ctrlObj(), i); }
  int32_t hits() { return gmBossZone3(ctrlObj())->hitsLeft; }
  // Player 1 out of reach, above everything the fight does and above the
  // sink line as the base rises (the players' own climb on the blocks).
  void standClear() {
    form(0, {.state = 0});
    gmPlyAttackBoxOff(ply[0]);
    float y = ctrlObj()->pos.y - 600.0f;
    if (GM_OBJ_WORK* base = child(kZ3Base)) y = std::min(y, base->pos.y - 30.0f - 67.2f - 100.0f);
    put(GM_VEC3{ctrlObj()->pos.x - 320.0f, y, 0.0f});
  }
  bool reachClear(int32_t s, int frames) {
    return runUntil(
        [&] {
          standClear();
          return state() == s;
        },
        frames, "state " + std::to_string(s));
  }
  void traceState() {
    traceColumn("z3", [this] {
      GM_OBJ_WORK* o = gmObjGet(ctrl);
      if (!o) return std::string("-");
      const GM_BOSS_ZONE3_WORK* w = gmBossZone3(o);
      std::string parts;
      for (int32_t i = 0; i < kGmBossZone3Children; ++i) {
        const GM_OBJ_WORK* ch = gmBossZone3Child(o, i);
        const GM_BOSS_WORK* b = ch ? gmBossPartOf(const_cast<GM_OBJ_WORK*>(ch)) : nullptr;
        parts += b ? " " + std::to_string(b->states.current) + ((gmBossPartStatus(const_cast<GM_OBJ_WORK*>(ch)) &
                                                                 kGmBossPartDone) ? "d" : "")
                   : " -";
      }
      return "s" + std::to_string(w->state) + " f" + std::to_string(w->frames) + " h" + std::to_string(w->hitsLeft) +
             " k" + std::to_string(w->attackKind) + parts + " py" + std::to_string(ply[0]->obj.pos.y - o->pos.y) +
             " pm" + std::to_string(ply[0]->obj.moveFlags & 1) + " pf" + std::to_string(ply[0]->obj.flags & 0x101) +
             " ba" + std::to_string(gmBossZone3Child(o, kZ3Base) ? gmBossZone3Child(o, kZ3Base)->angle[1] : -1) +
             " bb" + std::to_string(gmBossZone3Child(o, kZ3Base) ? gmStageObj(gmBossZone3Child(o, kZ3Base))->box[0].flags : 0);
    });
  }
  // Lands player 1 on the core from above (or from the side with anySide)
  // while its shell is open; true once the state `to` runs.
  bool hitCore(int32_t in, int32_t to, bool super = false, bool anySide = false, int frames = 6000) {
    standClear();
    ticks(2);
    for (int i = 0; i < frames; ++i) {
      GM_OBJ_WORK* core = child(kZ3Core);
      const bool open = core && state() == in && !(gmBossPartStatus(core) & 0x40) &&
                        (gmStageObj(core)->box[0].flags & kGmHitActive);
      if (i % 8 >= 4 || !open) {
        standClear();
      } else {
        form(0, {.state = 17, .super = super, .airborne = true});
        attack(0, &gmStageObj(core)->box[0], anySide ? BossSide::Right : BossSide::Above);
      }
      tick();
      if (state() == to) {
        standClear();
        return true;
      }
    }
    ADD_FAILURE() << "no hit reached state " << to << "\n" << traceTail();
    return false;
  }
};

TEST_F(Zone3FightTest, AWholeFightFromTheGateToTheExit) {
  GM_OBJ_WORK* c = place();
  const float cx = c->pos.x, cy = c->pos.y;
  traceState();
  std::vector<int32_t> visited;
  traceColumn("visited", [&] {
    if (visited.empty() || visited.back() != state()) visited.push_back(state());
    return std::string();
  });
  form(0, {.state = 0});
  ply[0]->obj.pos.x = cx - 160.0f;
  ASSERT_TRUE(reach(1, 5));
  standClear();
  ASSERT_TRUE(reach(9, 3000));
  // The core has woken: its shards gathered and the backdrop unfolded.
  ASSERT_TRUE(reach(12, 2000));
  EXPECT_EQ(hits(), 7);
  EXPECT_EQ(gmCameraMgr.lockMode, 1);
  EXPECT_EQ(events("zoom").back(), "zoom 1.2 1.2");
  ASSERT_TRUE(reach(22, 100));
  // The first phase: seven hits, each answered by state 34.
  for (int h = 0; h < 7; ++h) {
    SCOPED_TRACE("hit " + std::to_string(h));
    ASSERT_TRUE(hitCore(23, 34));
    EXPECT_EQ(hits(), 6 - h);
    if (h < 6) { ASSERT_TRUE(reachClear(26, 2000)); }
  }
  ASSERT_TRUE(reachClear(13, 2000));
  const std::vector<int32_t> first = {22, 26, 25, 24};
  EXPECT_NE(std::search(visited.begin(), visited.end(), first.begin(), first.end()), visited.end());
  for (int32_t s : {28, 34}) EXPECT_NE(std::find(visited.begin(), visited.end(), s), visited.end()) << s;
  // The transition: the arena shifts up, the players climb above the
  // raised line and the base drops in.
  ASSERT_TRUE(reachClear(16, 4000));
  ASSERT_TRUE(reachClear(18, 200));
  // The climb is the players' own (on the falling blocks, beyond the camera
  // bounds this test world keeps a scripted player in); a carried player 1
  // on its feet counts as held instead.
  ASSERT_TRUE(runUntil(
      [&] {
        form(0, {.state = 0, .carried = true});
        put(GM_VEC3{cx - 320.0f, cy - 600.0f, 0.0f});
        return state() == 19;
      },
      200, "player 1 held"));
  EXPECT_TRUE(ply[0]->obj.flags & 0x1) << "held";
  EXPECT_EQ(events("zoom").back(), "zoom 1.5 1.5");
  ASSERT_TRUE(runUntil(
      [&] {
        form(0, {.state = 0, .carried = true});
        put(GM_VEC3{cx - 320.0f, cy - 600.0f, 0.0f});
        return state() == 22;
      },
      600, "state 22"));
  form(0, {.state = 0});
  EXPECT_EQ(gmBossZone3(c)->attackKind, 5);
  EXPECT_EQ(hits(), 1);
  // The final phase: stomps until a co-op hit on the sideways base stuns it.
  for (int i = 0; i < 8000 && state() != 35; ++i) {
    GM_OBJ_WORK* base = child(kZ3Base);
    const uint16_t a = base ? base->angle[1] : 0;
    const bool sideways = base && a >= 0xB000 && a <= 0xD000 && (gmStageObj(base)->box[0].flags & kGmHitActive);
    // The raised arena lies beyond the bounds this world holds a scripted
    // player in: the partner's hit reaches the base's box directly.
    if (sideways && i % 8 == 0) {
      form(0, {.state = 17, .coop = true, .airborne = true});
      gmPlySetAttackBox(ply[0]);
      put(GM_VEC3{base->pos.x - 60.0f, base->pos.y - 40.0f, base->pos.z});
      GM_HIT_BOX* own = &gmStageObj(base)->box[0];
      if (own->onDefence) own->onDefence(own, &ply[0]->box[kGmPlyBoxAttack]);
    }
    form(0, {.state = 0});
    gmPlyAttackBoxOff(ply[0]);
    put(GM_VEC3{cx - 320.0f, cy - 600.0f, 0.0f});
    tick();
  }
  ASSERT_EQ(state(), 35) << traceTail();
  for (const std::vector<int32_t>& run : {std::vector<int32_t>{32, 24, 33}}) {
    EXPECT_NE(std::search(visited.begin(), visited.end(), run.begin(), run.end()), visited.end()) << run[0];
  }
  // The finishing hit, from the side (any side counts in the stun), in
  // super form: the stage kind is marked cleared.
  GM_OBJ_WORK* core = child(kZ3Core);
  ASSERT_NE(core, nullptr);
  EXPECT_TRUE(gmBossPartStatus(core) & kGmBossZone3CoreAnySide);
  ASSERT_TRUE(runUntil(
      [&] {
        if (state() == 35 && !(gmBossPartStatus(core) & 0x40)) {
          form(0, {.state = 17, .super = true, .airborne = true});
          gmLeadPlayerFlags = ply[0]->status;
          gmPlySetAttackBox(ply[0]);
          put(GM_VEC3{core->pos.x + 40.0f, core->pos.y + 40.0f, core->pos.z});
          GM_HIT_BOX* own = &gmStageObj(core)->box[0];
          own->onDefence(own, &ply[0]->box[kGmPlyBoxAttack]);
          put(GM_VEC3{cx - 320.0f, cy - 600.0f, 0.0f});
        }
        return state() == 36;
      },
      400, "the finishing hit"));
  EXPECT_EQ(eventCount("trophy 2"), 1);
  EXPECT_EQ(eventCount("mark 0"), 1);
  ASSERT_TRUE(reach(37, 5));
  EXPECT_EQ(eventCount("score 0 +1000"), 1);
  GM_OBJ_WORK* body = child(kZ3Body);
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(reach(39, 2000));
  EXPECT_TRUE(gmBossPartStatus(body) & kGmBossPartDone) << "the whiteout has ended";
  EXPECT_EQ(events("zoom").back(), "zoom 1.5 1");
  EXPECT_EQ(events("track").back(), "track 0");
  ASSERT_TRUE(reach(41, 400));
  ticks(60);
  EXPECT_EQ(state(), 41);
  EXPECT_EQ(eventCount("trophy 2"), 1);
}

}  // namespace
}  // namespace bosstest
