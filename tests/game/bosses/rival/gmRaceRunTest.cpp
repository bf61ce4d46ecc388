// The final zone's race: the race controller (type 433) placed with its
// route from a race layout, its rows from the trigger to the act's clear,
// the waypoint test, the rubber band and the rival's pad, and the rival's
// pace (197) and finish (198) states. Most cases hold the rival's own main
// off and move it by hand; one runs the whole start for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceRoute.h"
#include "game/bosses/rival/gmRaceRows.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalRaceStates.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/writers/stages/raceLayoutWriter.h"

namespace {

using bosstest::BossWorld;

std::vector<int32_t> gRaceEffects;

// The controller at x 560 over the floor; its trigger box 560..760 from
// y 1160 down 64 (the players stand at 1203); player 2's gathering box from
// y 1200 down 5; the platform 5 x 8 below it (1200).
constexpr int32_t kCtrlX = 560;
constexpr int32_t kCtrlY = 1160;
constexpr int32_t kMarkX = 1800;
constexpr int32_t kStopX = 2400;

RaceLayout raceLayout() {
  RaceLayout l;
  l.ctrlX = kCtrlX;
  l.ctrlY = kCtrlY;
  l.bytes[0] = 0;
  l.bytes[1] = 40;
  l.bytes[2] = 200;
  l.bytes[3] = 5;
  l.markX = kMarkX;
  l.stopX = kStopX;
  l.points = {{1100, 1200, 0, 1, 0}, {1300, 1200, 0, 2, 0}, {1700, 1200, 0, 3, 0}};
  return l;
}

class RaceRunTest : public BossWorld {
 protected:
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    if (started) end();
    gmEvtFreeLayers();
    gmRaceParam = gmRaceParamTable(1);
    gmCameraMgr.zoom = 1.0f;
    gmOnlinePlay = 0;
    BossWorld::TearDown();
  }
  // The stage with the race layout loaded and placed around the players.
  GM_RACE_CTRL_WORK* place(const RaceLayout& l = raceLayout()) {
    gRaceEffects.clear();
    bossStage(16);
    if (!started) return nullptr;
    gmEffSpawnNoteSet([](char, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gRaceEffects.push_back(id); });
    layer = raceLayoutWrite(l);
    const uint8_t* objects[kGmEvtObjLayers] = {nullptr, layer.data(), nullptr};
    const uint32_t sizes[kGmEvtObjLayers] = {0, uint32_t(layer.size()), 0};
    gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, nullptr, 0);
    put(0, 300.0f);
    put(1, 260.0f);
    // The placement pass over the stretch around the controller.
    gmEvtSpawnRect(uint16_t(l.ctrlX - 64), uint16_t(l.ctrlY - 64), uint16_t(l.ctrlX + 64), uint16_t(l.ctrlY + 64));
    if (!runUntil([] { return gmRaceCtrl != nullptr; }, 60, "placed")) return nullptr;
    gmCameraMgr.zoom = 1.0f;
    return gmRaceCtrl;
  }
  // A rival whose own main is off, in the controller's hands.
  GM_PLY_WORK* rival() {
    GM_PLY_WORK* r = gmRivalSpawnFinal();
    if (!r || !gmRaceCtrl) return nullptr;
    gmRaceCtrl->rival = r->obj.handle;
    r->obj.main = r->obj.main2 = r->obj.move = nullptr;
    return r;
  }
  static void rivalFrame(GM_PLY_WORK* r) {
    if (r->stateFunc) r->stateFunc(r);
    r->obj.pos.x += r->obj.groundSpeed;
  }
  static void ground(GM_PLY_WORK* p, bool on) {
    if (on)
      p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveNoGroundXY) | kGmMoveGround;
    else
      p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveGround) | kGmMoveNoGroundXY;
  }
  static int effects(int32_t id) {
    int n = 0;
    for (int32_t e : gRaceEffects) n += e == id;
    return n;
  }
  static float param(int i) { return gmRaceParam.w[i].f; }
  static int32_t first() { return gmRaceCtrl ? gmRaceCtrl->firstAction : -1; }
  std::vector<uint8_t> layer;
};

// ---- the waypoint test ----

struct WaypointCase {
  const char* what;
  uint8_t kind;
  float cx;          // the current waypoint's x (the route's direction)
  float rx, ry;      // the rival
  bool onGround;
  int32_t expected;
};

TEST(RaceWaypoint, KindsAndDirectionsPassOrReachAsTheRouteRuns) {
  // The waypoint at (1000, 500); the rival's body 16 wide, 32 high around it.
  static GM_PLY_WORK r{};
  r.obj.mapBox[0] = -8;
  r.obj.mapBox[1] = -16;
  r.obj.mapBox[2] = 8;
  r.obj.mapBox[3] = 16;
  const WaypointCase cases[] = {
      {"run right: left edge past the right edge", 0, 900, 1025, 500, true, -1},
      {"run right: edges touching overlap", 0, 900, 1024, 500, true, 1},
      {"run right: short of it", 0, 900, 900, 500, true, 0},
      {"run left: right edge before the left edge", 1, 1100, 975, 500, true, -1},
      {"run left: edges touching", 1, 1100, 976, 500, true, 1},
      {"land: rightward, below and past", 4, 900, 1030, 540, false, -1},
      {"land: rightward, past but not below", 4, 900, 1030, 500, false, 0},
      {"land: level current point, neither way", 4, 1000, 1030, 540, false, 0},
      {"land: leftward, below and past", 4, 1100, 970, 540, false, -1},
      {"jump: on the ground above it, rightward past", 2, 900, 1010, 460, true, -1},
      {"jump: in the air never passes", 2, 900, 1010, 460, false, 0},
      {"jump: level with it, overlapping", 2, 900, 1010, 500, true, 1},
      {"hold: below it, leftward past", 3, 1100, 990, 540, true, -1},
  };
  for (const WaypointCase& k : cases) {
    r.obj.pos = GM_VEC3{k.rx, k.ry, 0.0f};
    r.obj.moveFlags = k.onGround ? kGmMoveGround : 0u;
    GM_GMK_ROUTE_STEP w{};
    w.x = 1000.0f;
    w.y = 500.0f;
    w.kind = k.kind;
    GM_GMK_ROUTE_STEP c{};
    c.x = k.cx;
    c.y = 500.0f;
    EXPECT_EQ(gmRaceWaypointTest(w, &r, c), k.expected) << k.what;
  }
}

TEST(RaceWaypoint, SpringBoxMovesWithItsSpringAndIsGivenUpEitherWay) {
  static GM_PLY_WORK r{};
  r.obj.mapBox[0] = -8;
  r.obj.mapBox[1] = -16;
  r.obj.mapBox[2] = 8;
  r.obj.mapBox[3] = 16;
  // A spring of type 480 (box -8, -18, 8, 0) 10 right of the point: the
  // waypoint's box is 1002..1018 x 482..500.
  GM_EVT_REC spring{};
  spring.type = 480;
  GM_GMK_ROUTE_STEP w{};
  w.x = 1000.0f;
  w.y = 500.0f;
  w.kind = 5;
  w.launcher = &spring;
  w.launcherX = 1010.0f;
  w.launcherY = 500.0f;
  float box[4];
  gmRaceWaypointBox(w, box);
  EXPECT_FLOAT_EQ(box[0], 1002.0f);
  EXPECT_FLOAT_EQ(box[1], 482.0f);
  EXPECT_FLOAT_EQ(box[2], 1018.0f);
  EXPECT_FLOAT_EQ(box[3], 500.0f);
  struct Case {
    const char* what;
    float cx, rx, ry;
    bool onGround;
    int32_t expected;
  };
  const Case cases[] = {
      {"rightward, above the top - 36, past the point", 900, 1005, 420, true, -1},
      {"rightward, above, in the air", 900, 1005, 420, false, 0},
      {"rightward, low, 384 beyond the right edge", 900, 1018 + 384 + 8, 520, true, -1},
      {"rightward, low, short of that", 900, 1018 + 383 + 8, 520, true, 0},
      {"rightward, low, on the box", 900, 1010, 490, true, 1},
      // Leftward the rule is the mirror: the rival's right edge 384 left of
      // the box's left edge.
      {"leftward, low, 384 beyond the left edge", 1100, 1002 - 384 - 8, 520, true, -1},
      {"leftward, low, still coming from the right", 1100, 1100, 520, true, 0},
      {"leftward, low, just short", 1100, 1002 - 383 - 8, 520, true, 0},
  };
  for (const Case& k : cases) {
    r.obj.pos = GM_VEC3{k.rx, k.ry, 0.0f};
    r.obj.moveFlags = k.onGround ? kGmMoveGround : 0u;
    GM_GMK_ROUTE_STEP c{};
    c.x = k.cx;
    c.y = 500.0f;
    EXPECT_EQ(gmRaceWaypointTest(w, &r, c), k.expected) << k.what;
  }
}

// ---- route, rubber band, pad ----

TEST_F(RaceRunTest, RouteSkipsPassedPointsAndKeepsTheLastCurrentOne) {
  RaceLayout l = raceLayout();
  l.points = {{1000, 1200, 0, 1, 0}, {1100, 1200, 0, 2, 2}, {1200, 1200, 0, 3, 0}, {1300, 1200, 0, 4, 1}};
  GM_RACE_CTRL_WORK* c = place(l);
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  r->obj.mapBox[0] = -8;
  r->obj.mapBox[1] = -16;
  r->obj.mapBox[2] = 8;
  r->obj.mapBox[3] = 16;
  gmRaceRouteStart(&c->group.so.obj);
  EXPECT_FLOAT_EQ(c->curWaypoint.x, 1000.0f);
  EXPECT_FLOAT_EQ(c->nextWaypoint.x, 1100.0f);
  // Past the jump point on the ground, short of 1200: the jump is dropped
  // without its action, 1200 is next.
  r->obj.pos = GM_VEC3{1150.0f, 1160.0f, 0.0f};
  r->obj.moveFlags |= kGmMoveGround;
  gmRaceCtrlFlags(c) |= kGmRaceStarted | kGmRaceOver;
  gmRaceAdvance(c, r);
  EXPECT_FLOAT_EQ(c->curWaypoint.x, 1000.0f);
  EXPECT_EQ(c->nextWaypoint.kind, 0);
  EXPECT_FLOAT_EQ(c->nextWaypoint.x, 1200.0f);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & kGmRaceStarted) << "nothing reached";
  // On 1200: it is current, its action not started.
  r->obj.pos.x = 1200.0f;
  r->obj.pos.y = 1200.0f;
  gmRaceAdvance(c, r);
  EXPECT_FLOAT_EQ(c->curWaypoint.x, 1200.0f);
  EXPECT_FLOAT_EQ(c->nextWaypoint.x, 1300.0f);
  EXPECT_FALSE(gmRaceCtrlFlags(c) & (kGmRaceStarted | kGmRaceOver));
  // The route is spent once 1300 is next: on that point nothing is tested,
  // so it never becomes current (nor runs its action) and 1200 stays in
  // force with its action going on.
  gmRaceCtrlFlags(c) |= kGmRaceStarted;
  r->obj.pos.x = 1300.0f;
  gmRaceAdvance(c, r);
  EXPECT_FLOAT_EQ(c->curWaypoint.x, 1200.0f);
  EXPECT_FLOAT_EQ(c->nextWaypoint.x, 1300.0f);
  EXPECT_EQ(c->nextLive, 0);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & kGmRaceStarted) << "the empty route keeps the action going";
  r->obj.pos.x = 1600.0f;
  gmRaceAdvance(c, r);
  EXPECT_FLOAT_EQ(c->curWaypoint.x, 1200.0f);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & kGmRaceStarted);
}

TEST_F(RaceRunTest, RubberBandScalesTheRivalByItsLead) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  const GM_PLY_PARAM& base = gmPlyParam(r->kind, r->form);
  // The mark far away, unless a case says otherwise.
  gmGmkRoutePointA.x = 100000.0f;
  ply[0]->obj.pos.x = 1000.0f;
  struct Case {
    const char* what;
    int8_t speedByte;
    float lead;
    bool carried;
    float s, a, d;
    bool far;
  };
  const Case cases[] = {
      {"speed byte 7: normal", 7, 0, false, 1.0f, 1.0f, 1.0f, false},
      {"speed byte 14: double, no deceleration", 14, 0, false, 2.0f, 1.0f, 0.0f, false},
      {"far behind", 0, -200, false, 1.8f, 1.8f, 1.0f, false},
      {"half of -110", 0, -55, false, 1.46f, 1.46f, 1.0f, false},
      {"level", 0, 0, false, 1.12f, 1.12f, 1.0f, false},
      {"400 ahead", 0, 400, false, 0.885f, 0.885f, 1.0f, false},
      {"800 ahead: no steering", 0, 800, false, 0.65f, 0.65f, 1.0f, true},
      {"player 1 carried", 0, 400, true, 2.5f, 2.5f, 1.0f, false},
  };
  for (const Case& k : cases) {
    GM_GMK_ROUTE_STEP cur{};
    cur.byte0 = uint8_t(k.speedByte);
    r->obj.pos.x = 1000.0f + k.lead;
    ply[0]->status = k.carried ? (ply[0]->status | kGmPlyStCarried) : (ply[0]->status & ~kGmPlyStCarried);
    gmRaceRubberBand(c, r, cur);
    EXPECT_NEAR(r->dashBase, base.dashBase * k.s, 1e-4f) << k.what;
    EXPECT_NEAR(r->runAccel, base.runAccel * k.a, 1e-5f) << k.what;
    EXPECT_NEAR(r->runDecel, base.runDecel * k.d, 1e-5f) << k.what;
    EXPECT_EQ((gmRaceCtrlFlags(c) & kGmRaceFarAhead) != 0, k.far) << k.what;
  }
  ply[0]->status &= ~kGmPlyStCarried;
  // Within 2240 of the mark the rival never runs slower than normal.
  gmGmkRoutePointA.x = 1800.0f + 2240.0f;
  r->obj.pos.x = 1800.0f;
  gmRaceRubberBand(c, r, GM_GMK_ROUTE_STEP{});
  EXPECT_NEAR(r->dashBase, base.dashBase, 1e-4f);
  EXPECT_FALSE(gmRaceCtrlFlags(c) & kGmRaceFarAhead);
}

TEST_F(RaceRunTest, RivalPadRunsJumpsHoldsAndFreesItself) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_PLY_RAW_INPUT pad{};
  uint32_t& flags = gmRaceCtrlFlags(c);
  r->obj.pos = GM_VEC3{1000.0f, 1200.0f, 0.0f};
  ground(r, true);
  GM_GMK_ROUTE_STEP cur{}, next{};
  cur.x = 1000.0f;
  cur.y = 1200.0f;
  next.x = 1400.0f;
  next.y = 1200.0f;

  // Run left / right.
  cur.kind = 1;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_EQ(pad.dirBits, kGmRacePadLeft);
  EXPECT_EQ(pad.stickX, -0x7000);
  EXPECT_EQ(flags & 0x38u, 0x38u);

  // Hold a jump: press on the ground, then in the jump state hold it for 8
  // frames, steering toward the next point on the right.
  flags &= ~0x1F8u;
  cur.kind = 3;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_EQ(pad.buttons, kGmRacePadJump);
  EXPECT_EQ(pad.dirBits, kGmRacePadRight);
  EXPECT_TRUE(flags & kGmRaceNextRight);
  EXPECT_FLOAT_EQ(c->jumpHoldTimer, 8.0f);
  ground(r, false);
  r->state = 16;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_FALSE(flags & kGmRaceStarted) << "not in the jump: again";
  ground(r, true);
  gmRaceRivalPad(c, r, &pad, cur, next);
  r->state = 17;
  ground(r, false);
  int held = 0;
  for (int f = 0; f < 20 && !(flags & kGmRaceOver); ++f) {
    gmRaceRivalPad(c, r, &pad, cur, next);
    held += pad.buttons == kGmRacePadJump;
    EXPECT_EQ(pad.stickX, 0x7000);
  }
  EXPECT_TRUE(flags & kGmRaceOver);
  EXPECT_EQ(held, 7) << "the frame the hold starts, then until the timer runs out";

  // Far ahead: no steering once the action is over.
  flags |= kGmRaceFarAhead;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_EQ(pad.dirBits, 0);
  flags &= ~kGmRaceFarAhead;

  // A spring point whose spring has no live object: the rival is launched
  // from the spring itself.
  GM_EVT_REC spring{};
  spring.type = 482;
  spring.param[0] = 20;
  flags &= ~0x1F8u;
  cur.kind = 5;
  cur.launcher = &spring;
  cur.launcherX = 1000.0f;
  cur.launcherY = 1200.0f;
  ground(r, true);
  r->state = 0;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_EQ(r->state, 101);
  EXPECT_FLOAT_EQ(r->obj.speed.x, 15.0f);
  EXPECT_TRUE(flags & kGmRaceStarted);
  // In the spring state: the race contact box; landing below the spring's
  // top - 36 tries again, above it the action is over.
  ground(r, false);
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_TRUE(flags & kGmRaceJumped);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].hitGroups, 3);
  float box[4];
  gmRaceWaypointBox(cur, box);
  ground(r, true);
  r->obj.mapBox[3] = 16;
  r->obj.pos.y = box[1] - 36.0f - 16.0f + 1.0f;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_FALSE(flags & kGmRaceJumped) << "short of the top: again";
  flags |= kGmRaceJumped;
  r->obj.pos.y = box[1] - 36.0f - 16.0f;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_TRUE(flags & kGmRaceOver);
  // A spring whose object lives (its record taken): the plain contact box.
  spring.x = 0xFF;
  flags &= ~0x1F8u;
  r->state = 0;
  r->box[kGmPlyBoxTouch].hitGroups = 0;
  gmRaceRivalPad(c, r, &pad, cur, next);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].hitGroups, 0x44);

  // Held in state 18 for more than 16 frames: a jump.
  flags |= 0x38u;
  cur.kind = 0;
  r->state = 18;
  int jumps = 0;
  for (int f = 0; f < 18; ++f) {
    gmRaceRivalPad(c, r, &pad, cur, next);
    jumps += (pad.buttons & kGmRacePadJump) != 0;
  }
  EXPECT_EQ(jumps, 1);
}

// ---- the rows ----

TEST_F(RaceRunTest, TriggerTakesPlayerOneInItsBoxOnly) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(first(), 15);
  struct Case {
    const char* what;
    float x, y;
    int32_t state;
    bool carried;
    int32_t expected;
  };
  const Case cases[] = {
      {"left edge", kCtrlX, 1203, 0, false, 16},
      {"right edge", kCtrlX + 200, 1203, 0, false, 16},
      {"past the right edge", kCtrlX + 201, 1203, 0, false, -1},
      {"above the box", kCtrlX + 50, kCtrlY - 1, 0, false, -1},
      {"bottom edge", kCtrlX + 50, kCtrlY + 64, 0, false, 16},
      {"carried", kCtrlX + 50, 1203, 0, true, -1},
      {"state 31", kCtrlX + 50, 1203, 31, false, -1},
      {"state 73", kCtrlX + 50, 1203, 73, false, -1},
  };
  for (const Case& k : cases) {
    put(0, k.x, k.y);
    ply[0]->state = k.state;
    ply[0]->status = k.carried ? (ply[0]->status | kGmPlyStCarried) : (ply[0]->status & ~kGmPlyStCarried);
    EXPECT_EQ(gmRaceTriggerWait(nullptr), k.expected) << k.what;
  }
  // Player 2 alone in the box counts only online below stage 28.
  ply[0]->state = 0;
  ply[0]->status &= ~kGmPlyStCarried;
  put(0, 100.0f);
  put(1, kCtrlX + 50);
  EXPECT_EQ(gmRaceTriggerWait(nullptr), -1);
  gmOnlinePlay = 1;
  EXPECT_EQ(gmRaceTriggerWait(nullptr), 16);
  EXPECT_EQ(c->triggerPlayer, 1);
}

TEST_F(RaceRunTest, DecisionGoesToThePlayersOnATie) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  gmRaceRouteStart(&c->group.so.obj);
  struct Case {
    float leader, rival;
    int32_t expected;
  };
  for (const Case& k : {Case{kMarkX - 10, kMarkX - 10, -1}, Case{kMarkX + 1, kMarkX - 10, 22},
                        Case{kMarkX - 10, kMarkX + 1, 20}, Case{kMarkX + 1, kMarkX + 1, 22}}) {
    put(0, k.leader);
    r->obj.pos.x = k.rival;
    EXPECT_EQ(gmRaceRun(nullptr), k.expected) << k.leader << " " << k.rival;
  }
  // Player 1 coming back into play: only the rival can end it.
  ply[0]->state = 33;
  put(0, kMarkX + 1);
  r->obj.pos.x = kMarkX - 10;
  EXPECT_EQ(gmRaceRun(nullptr), -1);
}

TEST_F(RaceRunTest, GatheringSettlesThePlayersAndBringsTheRivalIn) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  // Player 1 in the trigger box in the air, player 2 outside player 2's box.
  put(0, kCtrlX + 20.0f);
  put(1, kCtrlX - 300.0f);
  ground(ply[0], false);
  ply[0]->obj.speed.x = 3.0f;
  ply[0]->state = 0;
  c->triggerPlayer = 0;
  gmRaceSwitchFirst(c, 16);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_TRUE(p->status & kGmPlyStInputLocked);
    EXPECT_TRUE(p->extra & 0x8000u);
    EXPECT_TRUE(p->mode & 0x200000u);
  }
  EXPECT_EQ(ply[0]->state, 16);
  EXPECT_EQ(ply[1]->state, 32) << "outside: back into the view";
  // In the air it is slowed by 0.05 a frame and has not settled.
  ground(ply[0], false);
  ply[0]->obj.speed.x = 3.0f;
  EXPECT_EQ(gmRaceSettle(nullptr), -1);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, 2.95f);
  // On the ground it stops and settles; player 2 in state 32 counts as settled.
  ground(ply[0], true);
  ply[0]->obj.groundSpeed = 4.0f;
  restartRecorders();
  gmRaceSwitchFirst(c, gmRaceSettle(nullptr));
  EXPECT_EQ(first(), 17);
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, 0.0f);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_FALSE(p->status & kGmPlyStInputLocked);
    EXPECT_FALSE(p->extra & 0x8000u);
  }
  GM_PLY_WORK* r = gmRaceRival();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, kGmRivalStRaceIn);
  EXPECT_FLOAT_EQ(r->obj.pos.x, kCtrlX - 384.0f);
  tick();
  // W = 383 at base zoom: bytes 6 = -95 and 8 = 191.
  EXPECT_EQ(eventCount("limit 762 0x5 -95 0 191 0"), 1);
  EXPECT_GE(eventCount("music"), 1);
  EXPECT_EQ(first(), 17);
  // The rival in the player's state 0: the start opens the camera (edges 31)
  // and lets the players go.
  r->obj.main = r->obj.main2 = r->obj.move = nullptr;
  r->state = 0;
  restartRecorders();
  ticks(3);
  EXPECT_EQ(first(), 19);
  EXPECT_EQ(eventCount("limit 763"), 1);
  for (GM_PLY_WORK* p : ply) EXPECT_FALSE(p->mode & 0x200000u);
}

TEST_F(RaceRunTest, SettleSendsLostAndHighPlayersBackIntoTheView) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  put(0, kCtrlX + 20.0f);
  put(1, kCtrlX + 40.0f);
  c->triggerPlayer = 0;
  gmRaceSwitchFirst(c, 16);
  // Player 2 more than 64 above player 1 goes back into the view; player 1
  // in state 34 too.
  for (GM_PLY_WORK* p : ply) ground(p, false);
  put(1, kCtrlX + 40.0f, 1203.0f - 65.0f);
  EXPECT_EQ(gmRaceSettle(nullptr), -1);
  EXPECT_EQ(ply[1]->state, 32);
  ply[0]->state = 34;
  EXPECT_EQ(gmRaceSettle(nullptr), 17) << "both back into the view count as settled";
  EXPECT_EQ(ply[0]->state, 32);
}

TEST_F(RaceRunTest, SuperFormFallsBackToTheNormalFormsValuesDuringTheEndRuns) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(rival(), nullptr);
  put(0, kMarkX + 10.0f);
  ground(ply[0], true);
  ply[0]->state = 162;
  ply[0]->status |= kGmPlyStSuper;
  const GM_PLY_PARAM& n = gmPlyParam(ply[0]->kind, 0);
  ply[0]->runAccel = n.runAccel + 0.015f;
  ply[0]->runTop = n.runTop + 0.3f;
  ply[0]->runDecel = n.runDecel + 0.005f;
  c->firstAction = 21;
  gmRaceLostRun(nullptr);
  EXPECT_NEAR(ply[0]->runAccel, n.runAccel + 0.005f, 1e-6f);
  EXPECT_NEAR(ply[0]->runTop, n.runTop + 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(ply[0]->runDecel, n.runDecel);
  EXPECT_FLOAT_EQ(ply[0]->runThreshold[4], ply[0]->runTop * 0.5f);
  gmRaceLostRun(nullptr);
  EXPECT_FLOAT_EQ(ply[0]->runAccel, n.runAccel);
  EXPECT_FLOAT_EQ(ply[0]->runTop, n.runTop);
  ply[0]->status &= ~kGmPlyStSuper;
}

TEST_F(RaceRunTest, LostRunHaltsTheLeaderClosesTheShutterAndKeepsPlayerTwoBehind) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  r->obj.pos.x = kMarkX + 100.0f;
  // The leader short of the mark: the row waits.
  put(0, kMarkX - 10.0f);
  put(1, kMarkX - 30.0f);
  gmRaceSwitchFirst(c, 20);
  EXPECT_EQ(r->state, kGmRivalStPace);
  EXPECT_EQ(r->obj.word[1].i, 1) << "not more than 300 ahead of the leader";
  EXPECT_EQ(gmRaceRivalWonWait(nullptr), -1);
  // Past it, running on the ground: stopped into state 0 at its speed;
  // player 2, within 64 of the mark, is left alone offline.
  put(0, kMarkX + 4.0f);
  ground(ply[0], true);
  ply[0]->obj.groundSpeed = 7.0f;
  ply[0]->state = 3;
  ground(ply[1], true);
  ply[1]->state = 3;
  EXPECT_EQ(gmRaceRivalWonWait(nullptr), 21);
  EXPECT_TRUE(ply[0]->state == 0 || ply[0]->state == 1) << "state 0, which a moving player leaves for 1 at once";
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, 7.0f);
  EXPECT_EQ(ply[1]->state, 3);
  for (GM_PLY_WORK* p : ply) EXPECT_TRUE(p->status & kGmPlyStInputLocked);

  // The lost run: the shutter once, the players in the boss run; player 2
  // carried gets its out effect and cue once.
  gmRaceSwitchFirst(c, 21);
  EXPECT_EQ(ply[0]->state, 162);
  gmGmkShutterState = GM_GMK_SHUTTER_STATE{};
  restartRecorders();
  gmRaceLostRun(nullptr);
  EXPECT_EQ(gmGmkShutterState.trigger, 1);
  EXPECT_FLOAT_EQ(gmGmkShutterState.speedOverride, 14.0f);
  gmGmkShutterState.trigger = 0;
  gmRaceLostRun(nullptr);
  EXPECT_EQ(gmGmkShutterState.trigger, 0) << "once";
  // Player 2 follows 48 behind player 1: too close, it slows (not below
  // player 1's speed - 5); too far, it speeds up.
  ply[1]->state = 162;
  ground(ply[1], true);
  ply[0]->runTop = 10.0f;
  ply[0]->runAccel = 0.0f;
  ply[0]->obj.groundSpeed = 8.0f;
  put(1, ply[0]->obj.pos.x - 20.0f);
  ply[1]->obj.groundSpeed = 8.0f;
  gmRaceLostRun(nullptr);
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, 7.5f);
  ply[1]->obj.groundSpeed = 2.9f;
  gmRaceLostRun(nullptr);
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, 2.9f) << "already below 8 - 5";
  put(1, ply[0]->obj.pos.x - 100.0f);
  ply[1]->obj.groundSpeed = 8.0f;
  gmRaceLostRun(nullptr);
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, 8.5f);
  put(1, ply[0]->obj.pos.x - 48.0f);
  ply[1]->obj.groundSpeed = 9.8f;
  gmRaceLostRun(nullptr);
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, 9.3f);
  // Carried: effect 174 and the cue once.
  ply[1]->status |= kGmPlyStCarried;
  gRaceEffects.clear();
  gmRaceLostRun(nullptr);
  gmRaceLostRun(nullptr);
  tick();
  EXPECT_EQ(effects(174), 1);
  EXPECT_EQ(eventCount("cue k2_BossM_09"), 1);
  ply[1]->status &= ~kGmPlyStCarried;
  // A player against the closing door is killed.
  GM_OBJ_WORK* door = gmEvtSpawnObj(kGmGmkShutterCrusherType, ply[0]->obj.pos.x + 20.0f, 1100.0f, 0, nullptr, 0);
  ASSERT_NE(door, nullptr);
  ply[0]->obj.rideX = door->handle;
  gmRaceLostRun(nullptr);
  EXPECT_EQ(ply[0]->state, 23);
}

TEST_F(RaceRunTest, WonRunBrakesThePlayersAtTheStopMarkAndClearsTheAct) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  put(0, kMarkX + 4.0f);
  put(1, kMarkX - 20.0f);
  for (GM_PLY_WORK* p : ply) {
    ground(p, true);
    p->obj.groundSpeed = 10.0f;
    p->state = 3;
  }
  r->obj.pos.x = kMarkX - 150.0f;
  gmRaceSwitchFirst(c, 22);
  EXPECT_EQ(r->state, kGmRivalStFinish);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_EQ(p->state, 162);
    EXPECT_EQ(p->inputHook, gmRivalRacePlayerPad);
    EXPECT_TRUE(p->obj.flags & 0x2u);
  }
  // Running: the pads push right until the braking distance reaches the
  // stop mark (+ 32 for player 2).
  gmRaceWonRun(nullptr);
  EXPECT_EQ(c->playerPad[0].dirBits, kGmRacePadRight);
  EXPECT_EQ(c->playerPad[1].stickX, 0x7000);
  const uint32_t braking0 = gmRaceBraking(0), braking1 = gmRaceBraking(1);
  auto reach = [](const GM_PLY_WORK* p) {
    const float v = p->obj.groundSpeed;
    return v * (v / (1.3f * p->runDecel + p->runAccel)) / 2.0f;
  };
  put(0, kStopX - reach(ply[0]) + 1.0f);
  put(1, kStopX + 32.0f - reach(ply[1]) - 1.0f);
  gmRaceWonRun(nullptr);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & braking0);
  EXPECT_EQ(ply[0]->state, 9);
  EXPECT_EQ(c->playerPad[0].dirBits, kGmRacePadLeft);
  EXPECT_FALSE(gmRaceCtrlFlags(c) & braking1) << "player 2 stops 32 further on";
  put(1, kStopX + 32.0f - reach(ply[1]) + 1.0f);
  gmRaceWonRun(nullptr);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & braking1);
  // Stopped, they turn to watch the crash.
  ply[0]->obj.groundSpeed = 0.0f;
  gmRaceWonRun(nullptr);
  EXPECT_TRUE(gmRaceCtrlFlags(c) & gmRaceStopped(0));
  r->motion = 37;
  gmRaceWonRun(nullptr);
  EXPECT_EQ(ply[0]->state, 2);
  // The shutter: once the rival's x + speed reaches stop x - 160.
  gmGmkShutterState = GM_GMK_SHUTTER_STATE{};
  r->obj.pos.x = kStopX - 170.0f;
  r->obj.groundSpeed = 9.0f;
  gmRaceWonRun(nullptr);
  EXPECT_EQ(gmGmkShutterState.trigger, 0);
  r->obj.groundSpeed = 10.0f;
  gmRaceWonRun(nullptr);
  EXPECT_EQ(gmGmkShutterState.trigger, 1);
  // The rival gone: a player facing left raises the end timer to 120; at
  // 180 the act is cleared.
  r->state = 199;
  ply[0]->obj.dispFlags |= kGmDispMirrorX;
  gmRaceWonRun(nullptr);
  EXPECT_FLOAT_EQ(c->endTimer, 121.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, 0.0f);
  gmStageStatus &= ~0x4u;
  int calls = 1;
  while (calls < 100) {
    ++calls;
    if (gmRaceWonRun(nullptr) == 23) break;
  }
  EXPECT_EQ(calls, 60) << "from 120 to 180";
  gmRaceSwitchFirst(c, 23);
  EXPECT_TRUE(gmStageStatus & 0x4u);
}

// ---- the rival's states 197 and 198 ----

TEST_F(RaceRunTest, PaceWaitsAtTheMarkThenKeepsBesideTheLeaderAndBrakesAtTheStop) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  put(0, kMarkX - 500.0f);
  ground(ply[0], true);
  r->obj.pos.x = kMarkX + 100.0f;
  r->obj.groundSpeed = 12.0f;
  gmPlyChangeState(r, kGmRivalStPace);
  EXPECT_EQ(r->obj.word[1].i, 0) << "more than 300 ahead";
  EXPECT_FLOAT_EQ(r->obj.pos.x, kMarkX + 300.0f);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 0.0f);
  EXPECT_TRUE(r->obj.flags & kGmObjDefeated);
  rivalFrame(r);
  EXPECT_EQ(r->obj.word[1].i, 0);
  ground(r, false);  // no braking test in the air
  // The leader at the mark: the rival takes its speed and keeps 144 ahead.
  put(0, kMarkX);
  ply[0]->obj.groundSpeed = 8.0f;
  rivalFrame(r);
  EXPECT_EQ(r->obj.word[1].i, 1);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 8.0f);
  r->obj.pos.x = kMarkX + 300.0f;
  rivalFrame(r);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 7.5f) << "too far ahead: slower";
  r->obj.pos.x = kMarkX + 100.0f;
  r->obj.groundSpeed = 12.8f;
  rivalFrame(r);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 13.0f) << "too close: faster, at most 8 + 5";
  // At the stop: it brakes, stops and turns to watch.
  r->obj.pos.x = kStopX - 5.0f;
  ground(r, true);
  r->obj.groundSpeed = 6.0f;
  rivalFrame(r);
  EXPECT_EQ(r->obj.word[1].i, 2);
  for (int f = 0; f < 300 && r->obj.word[1].i == 2; ++f) rivalFrame(r);
  EXPECT_EQ(r->obj.word[1].i, 3);
  EXPECT_EQ(r->motion, 10);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 0.0f);
}

TEST_F(RaceRunTest, FinishCatchesUpOnlyAtBaseZoomAndCrashesIntoTheDoor) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  put(0, kMarkX + 600.0f);
  ground(ply[0], true);
  ply[0]->obj.groundSpeed = 9.0f;
  ply[0]->state = 162;
  r->obj.pos.x = kMarkX - 200.0f;
  // Zoomed: never moved forward, the test repeated each frame.
  gmCameraMgr.zoom = 1.2f;
  gmPlyChangeState(r, kGmRivalStFinish);
  rivalFrame(r);
  rivalFrame(r);
  EXPECT_LT(r->obj.pos.x, kMarkX);
  EXPECT_EQ(r->obj.word[0].i, 0);
  // At base zoom, once: 48 + 300 behind the leader, at its speed.
  gmCameraMgr.zoom = 1.0f;
  r->obj.groundSpeed = 0.0f;
  rivalFrame(r);
  EXPECT_EQ(r->obj.word[0].i, 1);
  EXPECT_FLOAT_EQ(r->obj.prevPos.x, kMarkX + 600.0f - 48.0f - 300.0f);
  EXPECT_FALSE(gmPlyFacingLeft(r));

  // The crash on a closing door while the controller is not at action 22:
  // no stage mark, no trophy, the bonus all the same.
  GM_OBJ_WORK* door = gmEvtSpawnObj(kGmGmkShutterCrusherType, r->obj.pos.x + 30.0f, 1100.0f, 0, nullptr, 0);
  ASSERT_NE(door, nullptr);
  gmStageStatus |= 0x400u;
  const int32_t score = ply[0]->score;
  gRaceEffects.clear();
  r->obj.rideX = door->handle;
  rivalFrame(r);
  EXPECT_EQ(r->motion, 37);
  EXPECT_EQ(effects(174), 1);
  EXPECT_EQ(ply[0]->score, score + 1000);
  EXPECT_FALSE(gmStageStatus & 0x400u);
  EXPECT_FLOAT_EQ(r->obj.speed.y, -r->jumpSpeed);
  tick();
  EXPECT_EQ(eventCount("trophy"), 0);
  EXPECT_EQ(eventCount("mark"), 0);
  EXPECT_EQ(eventCount("cue k2_BossM_09"), 1);
  // 199 only after 120 frames and with both players standing.
  for (GM_PLY_WORK* p : ply) p->state = 0;
  int frames = 0;
  while (frames < 200 && r->state != 199) {
    rivalFrame(r);
    ++frames;
  }
  EXPECT_EQ(frames, 121);

  // At action 22 the crash counts for the stage and the trophy.
  c->firstAction = 22;
  gmPlyChangeState(r, kGmRivalStFinish);
  r->obj.rideX = door->handle;
  restartRecorders();
  rivalFrame(r);
  tick();
  EXPECT_EQ(eventCount("trophy 2"), 1);
}

// Placed by the stage's layout and started by player 1 walking into the
// trigger: the gathering, the rival's run-in with its own main, its start as
// a racer on the controller's pad, and the rival's win at the mark.
TEST_F(RaceRunTest, PlacedByTheLayoutAndStartedByAPlayerInTheTrigger) {
  GM_RACE_CTRL_WORK* c = place();
  ASSERT_NE(c, nullptr);
  playerSteps(true);
  put(0, kCtrlX + 40.0f);
  put(1, kCtrlX + 10.0f);
  ASSERT_TRUE(runUntil([] { return first() == 17; }, 120, "gathered"));
  GM_PLY_WORK* r = gmRaceRival();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, kGmRivalStRaceIn);
  // The test world has no motion data for the rival: each of its motions
  // ends after a frame.
  auto shortMotions = [r] { r->obj.dispFlags |= kGmDispEnded; };
  traceColumn("rival", [r] {
    char b[128];
    std::snprintf(b, sizeof b, "s%d st%d m%d e%d x%.1f y%.1f g%.2f mf%x", r->state, r->obj.word[1].i, r->motion,
                  (r->obj.dispFlags & kGmDispEnded) ? 1 : 0, r->obj.pos.x, r->obj.pos.y, r->obj.groundSpeed,
                  r->obj.moveFlags);
    return std::string(b);
  });
  ASSERT_TRUE(runUntil(
      [&] {
        shortMotions();
        return first() == 19;
      },
      600, "the rival's run-in"));
  EXPECT_EQ(r->inputHook, gmRivalRacePad);
  EXPECT_EQ(r->obj.main, gmRivalRaceMain);
  std::vector<uint16_t> pads;
  ASSERT_TRUE(runUntil(
      [&] {
        shortMotions();
        pads.push_back(c->rivalPad.dirBits);
        return first() == 20;
      },
      600, "the rival past the mark"));
  EXPECT_NE(std::find(pads.begin(), pads.end(), kGmRacePadRight), pads.end());
  EXPECT_GT(r->obj.pos.x, float(kMarkX));
  EXPECT_EQ(r->state, kGmRivalStPace);
}

}  // namespace
