// The final-zone controller in stage 16, placed from a layout record: its
// creation for the fight and the race, the end of its task, the auto-run and
// the world shift, and the fight's two action tables walked with a scripted
// rival (its state entries recorded) beside the real machine and props.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalFinalStates.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

constexpr int32_t kRaceRivalFirst = 188;
constexpr int32_t kRaceRivalLast = 199;

GM_OBJ_WORK* noChild(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

void raceRivalEntry(GM_PLY_WORK* p) { BossWorld::note("rival " + std::to_string(p->state)); }

class RaceCtrlFightTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    savedFlags = gmGameFlags;
  }
  void TearDown() override {
    if (started) end();
    gmEvtFreeLayers();
    for (int32_t n = kRaceRivalFirst; n <= kRaceRivalLast; ++n)
      if (scripted) gmPlyStateEntrySet(5, n, saved[n - kRaceRivalFirst]);
    gmGameFlags = savedFlags;
    gmRaceParam = gmRaceParamTable(1);
    gmGmkScroll = GM_GMK_SCROLL{};
    gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f};
    gmCameraMgr.flags = 0;
    BossWorld::TearDown();
  }
  void scriptStates() {
    scripted = true;
    for (int32_t n = kRaceRivalFirst; n <= kRaceRivalLast; ++n) {
      saved[n - kRaceRivalFirst] = gmPlyStateEntry(5, n);
      gmPlyStateEntrySet(5, n, raceRivalEntry);
    }
  }
  GM_RACE_CTRL_WORK* start(uint16_t type = kGmRaceCtrlFightType, uint8_t byte9 = 0) {
    bossStage(16);
    if (!started) return nullptr;
    gmktest::GmkRec rec{.type = type, .x = 1000.0f, .y = gmktest::kGmkFloorY};
    rec.p[3] = byte9;
    EXPECT_NE(spawn(rec), nullptr);
    ticks(3);
    return gmRaceCtrl;
  }
  int32_t first() const { return gmRaceCtrl ? gmRaceCtrl->firstAction : -1; }
  int32_t second() const { return gmRaceCtrl ? gmRaceCtrl->secondAction : -1; }
  static GM_PLY_WORK* rival() { return gmRaceRival(); }
  static void scriptRival() {
    if (GM_PLY_WORK* r = rival()) r->obj.main = r->obj.main2 = r->obj.move = nullptr;
  }
  static void rivalIn(int32_t s) {
    if (GM_PLY_WORK* r = rival()) r->state = s;
  }
  static int32_t partState(int32_t child) {
    const GM_BOSS_WORK* w = gmBossPartOf(gmRaceChild(child));
    return w ? w->states.current : -1;
  }
  static float param(int i) { return gmRaceParam.w[i].f; }
  void placePlayers(int x1 = 8, int x2 = 9) {
    const float at[2] = {param(x1), param(x2)};
    for (int s = 0; s < 2; ++s) {
      if (!ply[s]) continue;
      put(s, gmScrollOriginX() + at[s]);
      ply[s]->obj.moveFlags = (ply[s]->obj.moveFlags & ~kGmMoveFree) | kGmMoveGround;
      ply[s]->obj.groundSpeed = gmGmkScroll.speed;
    }
  }
  // The scripted rival held at its place: screen x word 29 (+ the scroll's
  // step, as the rest row reads it).
  void holdRival(float extra = 0.0f) {
    if (GM_PLY_WORK* r = rival()) {
      r->obj.pos.x = gmScrollOriginX() + param(29) + extra;
      r->obj.groundSpeed = 0.0f;
    }
  }
  static void section(uint32_t flags) { gmGmkScroll.flags = flags; }
  uint32_t savedFlags = 0;
  bool scripted = false;
  GM_PLY_STATE_FUNC saved[kRaceRivalLast - kRaceRivalFirst + 1] = {};
};

TEST_F(RaceCtrlFightTest, FightAndRaceCreatedFromTheirRecordsAndGoneWithTheirTasks) {
  gmGameFlags &= ~0x20000u;
  GM_RACE_CTRL_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* o = &c->group.so.obj;
  EXPECT_EQ(gmRaceParam.w[29].f, 383.0f) << "the 4:3 variant";
  EXPECT_EQ(c->hitPoints, 3);
  EXPECT_EQ(c->machineMove, -1);
  EXPECT_EQ(c->firstAction, 0);
  EXPECT_EQ(c->secondAction, 0);
  EXPECT_EQ(c->firstCount, kGmRaceActions);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  EXPECT_TRUE(o->dispFlags & 0x20u);
  EXPECT_EQ(o->moveFlags & 0x2100u, 0x2100u);
  ASSERT_EQ(c->group.spawnCount, 3);
  const int32_t types[3] = {kGmRivalMachineType, kGmRivalPropAType, kGmRivalPropBType};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c->group.spawnList[i].type, types[i]);
    ASSERT_NE(gmRaceChild(i), nullptr) << i;
    EXPECT_EQ(partState(i), 0) << "hidden until shown";
    EXPECT_TRUE(gmRaceChild(i)->dispFlags & kGmDispHidden);
  }
  for (GS_SND_CUE* cue : c->cues) EXPECT_NE(cue, nullptr);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_FLOAT_EQ(p->pushLow, 0.3f);
    EXPECT_FLOAT_EQ(p->pushHigh, 2.0f);
  }
  GM_EVT_REC* rec = c->group.so.rec;
  o->flags |= kGmObjKill;
  ticks(2);
  EXPECT_EQ(gmRaceCtrl, nullptr);
  EXPECT_EQ(rec->x, 255) << "the record stays taken";

  // The race: the parameter block as it stood, the race's first row, the
  // platform from byte 9, the route builder as its child, the solid.
  gmRaceParam = gmRaceParamTable(1);
  GM_RACE_CTRL_WORK* r = start(kGmRaceCtrlRaceType, 5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(gmRaceParam.w[29].f, 480.0f) << "the race copies nothing";
  EXPECT_EQ(r->firstAction, kGmRaceRaceFirst);
  EXPECT_FLOAT_EQ(r->platformY, 40.0f + gmktest::kGmkFloorY);
  GM_OBJ_WORK* route = gmObjGet(r->route);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->parent, r->group.so.obj.handle);
  EXPECT_EQ(r->group.so.solid.boxLeft, 0);
  EXPECT_EQ(r->group.so.solid.boxTop, -256);
  EXPECT_EQ(r->group.so.solid.width, 64);
  EXPECT_EQ(r->group.so.solid.height, 256);
  for (GS_SND_CUE* cue : r->cues) EXPECT_EQ(cue, nullptr);
  ticks(5);
  EXPECT_EQ(r->firstAction, kGmRaceRaceFirst) << "the race's rows wait";
}

// The fight placed by the stage's own placement pass beside an auto-scroll
// controller and section: the scroll the stage starts starts the fight, and
// the players are held for the gathering.
TEST_F(RaceCtrlFightTest, PlacedByTheLayoutAndStartedByTheStagesScroll) {
  scriptStates();
  bossStage(16);
  ASSERT_TRUE(started);
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  desc.blocks[0] = {evtObjEntry(100, 20, kGmRaceCtrlFightType), evtObjEntry(110, 20, kGmGmkScrollCtrlType),
                    evtObjEntry(50, 20, kGmGmkScrollSectionType, 0, {0, 0, 40, 0})};
  const std::vector<uint8_t> layer0 = evtLayerWrite(desc);
  const uint8_t* objects[kGmEvtObjLayers] = {nullptr, layer0.data(), nullptr};
  const uint32_t sizes[kGmEvtObjLayers] = {0, uint32_t(layer0.size()), 0};
  gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, nullptr, 0);
  gmEvtSpawnView(kGmEvtSpawnInside);
  ASSERT_TRUE(runUntil([] { return gmRaceCtrl != nullptr; }, 60, "placed"));
  ASSERT_TRUE(runUntil([this] { return first() == 1; }, 600, "the scroll starts the fight"));
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, param(7));
  EXPECT_FLOAT_EQ(gmGmkScroll.accel, param(6));
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(gmRaceChild(i), nullptr) << i;
    EXPECT_EQ(partState(i), 0);
  }
  for (GM_PLY_WORK* p : ply) {
    EXPECT_TRUE(p->status & kGmPlyStInputLocked);
    EXPECT_FLOAT_EQ(p->targetReach, -32.0f);
  }
  ticks(2);
}

TEST_F(RaceCtrlFightTest, AutoRunCatchUpAndWorldShift) {
  GM_RACE_CTRL_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* p2 = ply[1];
  ASSERT_NE(p2, nullptr);
  c->autoRunSpeed[0] = 5.0f;
  c->autoRunSpeed[1] = 4.0f;
  const float left = gmScrollOriginX();
  ply[0]->obj.flags |= kGmObjLayer1;
  p2->obj.flags &= ~kGmObjLayer1;
  put(1, left - 100.0f, 1100.0f);
  section(kGmGmkScrollCamera);
  tick();
  EXPECT_TRUE(ply[0]->status & kGmPlyStPush);
  EXPECT_FLOAT_EQ(p2->pushValue, 4.0f);
  EXPECT_FLOAT_EQ(p2->obj.pos.x, left - 8.0f);
  EXPECT_FLOAT_EQ(p2->obj.pos.y, 1092.0f);
  EXPECT_TRUE(p2->obj.flags & kGmObjLayer1) << "player 1's lane";
  section(0);
  tick();
  EXPECT_FALSE(ply[0]->status & kGmPlyStPush);
  // A shift moves the rival and every child not in part state 0.
  GM_PLY_WORK* r = gmRivalSpawnFinal();
  ASSERT_NE(r, nullptr);
  c->rival = r->obj.handle;
  scriptRival();
  gmBossPartSetState(gmRaceChild(0), kGmRivalMachineEntry);
  const float rx = r->obj.pos.x, mx = gmRaceChild(0)->pos.x, ax = gmRaceChild(1)->pos.x;
  section(kGmGmkScrollCamera);
  gmGmkScroll.shift = -640.0f;
  c->group.step(&c->group.so.obj);
  gmGmkScroll.shift = 0.0f;
  EXPECT_FLOAT_EQ(r->obj.pos.x, rx - 640.0f);
  EXPECT_FLOAT_EQ(gmRaceChild(0)->pos.x, mx - 640.0f);
  EXPECT_FLOAT_EQ(gmRaceChild(1)->pos.x, ax) << "a hidden prop stays";
}

TEST_F(RaceCtrlFightTest, FightTablesWithAScriptedRivalAndTheRealMachine) {
  scriptStates();
  GM_RACE_CTRL_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmRandSeed = 11;
  // 0 -> 1 once the scroll runs in a section and no player holds the other.
  section(kGmGmkScrollCamera | kGmGmkScrollRunning | kGmGmkScrollEndReq);
  tick();
  EXPECT_EQ(first(), 0);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  tick();
  ASSERT_EQ(first(), 1);
  EXPECT_EQ(second(), 1);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 6.0f);
  EXPECT_FLOAT_EQ(gmGmkScroll.accel, 0.2f);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_TRUE(p->status & kGmPlyStInputLocked);
    EXPECT_TRUE(p->mode & 0x200000u);
    EXPECT_FLOAT_EQ(p->targetReach, -32.0f);
  }
  // 1 -> 2: top speed and both players at 64 and 32.
  gmGmkScroll.speed = 5.0f;
  placePlayers();
  tick();
  EXPECT_EQ(first(), 1);
  gmGmkScroll.speed = 6.0f;
  placePlayers();
  tick();
  ASSERT_EQ(first(), 2);
  EXPECT_EQ(c->baseY, gmScrollOriginY());
  ASSERT_NE(rival(), nullptr);
  scriptRival();
  EXPECT_EQ(eventCount("rival 188"), 1);
  // The second machine shows the three children; the machine flies in and
  // hovers, the props follow it.
  tick();
  EXPECT_EQ(second(), 2);
  EXPECT_EQ(partState(0), kGmRivalMachineEntry);
  EXPECT_EQ(partState(1), 1);
  EXPECT_EQ(partState(2), 1);
  EXPECT_EQ(gmRaceChild(1)->parent, gmRaceChild(0)->handle);
  EXPECT_EQ(gmRaceChild(2)->parent, gmRaceChild(1)->handle);
  rivalIn(189);
  ASSERT_TRUE(runUntil([] { return partState(0) == kGmRivalMachineHover; }, 900, "machine hovers"));
  tick();
  EXPECT_EQ(partState(1), 2);
  EXPECT_EQ(partState(2), 2);
  // 2 -> 3: the rival stands and the machine hovers.
  ASSERT_EQ(first(), 3);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollEndReq);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 8.0f);
  // 3 -> 4 when the next section runs and the rival is at 480 / 383.
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  holdRival(0.5f);
  tick();
  EXPECT_EQ(first(), 3);
  holdRival();
  tick();
  ASSERT_EQ(first(), 4);
  EXPECT_EQ(eventCount("rival 189"), 1);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_FALSE(p->status & kGmPlyStInputLocked);
    EXPECT_EQ(p->state, 1);
  }
  // 4 -> 5 after the rest (300 frames at 3 hit points).
  int rested = 0;
  for (; rested < 400 && first() == 4; ++rested) {
    holdRival(gmGmkScroll.speed);
    tick();
  }
  ASSERT_EQ(first(), 5);
  EXPECT_GE(rested, 299);
  EXPECT_EQ(eventCount("rival 190"), 1);
  // 5 -> 6 once motion 168 has ended: the halt (191).
  rival()->motion = 168;
  rival()->obj.dispFlags |= kGmDispEnded;
  tick();
  ASSERT_EQ(first(), 6);
  EXPECT_EQ(eventCount("rival 191"), 1);
  // While the rival throws, the machine takes the route as soon as it can.
  ASSERT_TRUE(runUntil([this] { return second() == 11; }, 600, "route row"));
  EXPECT_EQ(partState(0), kGmRivalMachineRoute);
  ASSERT_TRUE(runUntil([] { return gmRaceMachineRouteDone() == 1; }, 600, "route run"));
  rivalIn(189);
  tick();
  EXPECT_EQ(first(), 4);
  EXPECT_EQ(second(), 12);
  EXPECT_EQ(partState(0), kGmRivalMachineDrop);
  ASSERT_TRUE(runUntil([this] { return second() == 4; }, 600, "drop ends"));
  // A hit: hurt (194), prop B closes, then back to rest with 2 hit points.
  gmRaceHitRival(0);
  tick();
  ASSERT_EQ(first(), 7);
  EXPECT_EQ(eventCount("rival 194"), 1);
  EXPECT_EQ(partState(2), 8);
  rivalIn(189);
  tick();
  ASSERT_EQ(first(), 4);
  EXPECT_EQ(c->hitPoints, 2);
  EXPECT_EQ(gmRaceRestTime(), 0.0f) << "right after a hit";
  // The last hit: 13, the escape; the machine leaves once the first is at 13.
  gmCameraMgr.flags = kGmCamMgrRange | kGmCamMgrRangeFollows;
  c->hitPoints = 1;
  gmRaceHitRival(1);
  tick();
  rivalIn(189);
  tick();
  ASSERT_EQ(first(), 13);
  EXPECT_EQ(c->hitPoints, 0);
  EXPECT_EQ(eventCount("rival 195"), 1);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 8.0f);
  for (GM_PLY_WORK* p : ply) EXPECT_TRUE(p->status & kGmPlyStInputLocked);
  // The machine chooses only from its rest window (this world's view does
  // not scroll, so the test holds it there).
  ASSERT_TRUE(runUntil(
      [this] {
        if (GM_OBJ_WORK* m = gmRaceChild(0)) m->pos.x = gmScrollOriginX() + param(30) + gmGmkScroll.speed + 4.0f;
        return second() == 13;
      },
      600, "machine leaves"));
  EXPECT_EQ(partState(0), kGmRivalMachineLeave);
  // 13 -> 14 once the rival has escaped: camera limit 14 and the zoom.
  rivalIn(199);
  tick();
  ASSERT_EQ(first(), 14);
  EXPECT_EQ(second(), 14);
  EXPECT_EQ(partState(0), kGmRivalMachineHidden);
  EXPECT_GE(eventCount("limit"), 1);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.05f);
  EXPECT_EQ(gmCameraMgr.flags & (kGmCamMgrRange | kGmCamMgrRangeFollows), 0u);
  for (GM_PLY_WORK* p : ply) EXPECT_FALSE(p->status & kGmPlyStInputLocked);
  ticks(29);
  EXPECT_EQ(first(), 14);
  tick();
  ASSERT_EQ(first(), 24);
  EXPECT_EQ(c->done, 1);
  GM_PLY_WORK* r = rival();
  tick();
  EXPECT_TRUE(r->obj.flags & (kGmObjKillNext | kGmObjKill));
  ticks(4);
  EXPECT_EQ(gmRaceCtrl, nullptr) << "the encounter released";
}

// Children that could not be made: a missing machine counts as hovering,
// ready and done with its route; missing props are skipped.
TEST_F(RaceCtrlFightTest, MissingChildrenDoNotHoldTheFightUp) {
  scriptStates();
  bossStage(16);
  ASSERT_TRUE(started);
  for (int32_t type : {kGmRivalMachineType, kGmRivalPropAType, kGmRivalPropBType}) {
    const GM_OBJ_TYPE_REG row{uint16_t(type), noChild, 0};
    gmObjTypeRegister(kGmObjFamilyBoss, &row, 1);
  }
  ASSERT_NE(spawn(gmktest::GmkRec{.type = kGmRaceCtrlFightType, .x = 1000.0f, .y = gmktest::kGmkFloorY}), nullptr);
  ticks(3);
  GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gmRaceChild(0), nullptr);
  EXPECT_EQ(gmRaceMachineState(), kGmRivalMachineHover);
  EXPECT_EQ(gmRaceMachineReady(), 1);
  EXPECT_EQ(gmRaceMachineRouteDone(), 1);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  tick();
  ASSERT_EQ(first(), 1);
  gmGmkScroll.speed = 6.0f;
  placePlayers();
  tick();
  ASSERT_EQ(first(), 2);
  scriptRival();
  rivalIn(189);
  tick();
  EXPECT_EQ(first(), 3);
  EXPECT_EQ(second(), 3);
  tick();
  EXPECT_EQ(second(), 4);
  // The throw: the route row and the drop pass through at once.
  gmRaceSwitchFirst(c, 6);
  tick();
  EXPECT_EQ(second(), 11);
  gmRaceHitRival(0);
  tick();
  EXPECT_EQ(first(), 7) << "the hit is taken without prop B";
}

}  // namespace
