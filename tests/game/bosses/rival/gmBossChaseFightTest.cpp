// The zone-2 rival fight's controller (type 437) in stage 7: its creation
// from a layout record, the runner's auto-run, catch-up and world shift, the
// 19 states walked with a scripted rival (recording entries of the rival's
// state table) and a carrier stand-in with a part-state record, and the
// players' handling. The real rival states and carrier are
// gmRivalChaseTest.cpp's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkRingObj.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

constexpr int32_t kRivalFirst = 163;
constexpr int32_t kRivalLast = 199;

// The carrier stand-in: a zone-boss part with the carrier's four part
// states, each recorded when entered.
void carrierEnter(GM_OBJ_WORK* o) { BossWorld::note("carrier " + std::to_string(gmBossWork(o)->states.current)); }
const GM_OBJ_FUNC kCarrierEnter[] = {gmObjNop, carrierEnter, carrierEnter, carrierEnter};

GM_OBJ_WORK* carrierCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_WORK), 0x10F6);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->flags |= kGmObjNoCull;
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  gmBossWork(o)->states = GM_BOSS_PART_STATES{kCarrierEnter, nullptr, 4, 0};
  return o;
}

GM_OBJ_WORK* noCarrier(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

// The rival's boss states: each entry recorded.
void rivalEntry(GM_PLY_WORK* p) { BossWorld::note("rival " + std::to_string(p->state)); }

class BossChaseFightTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    for (int32_t n = kRivalFirst; n <= kRivalLast; ++n) {
      saved[n - kRivalFirst] = gmPlyStateEntry(5, n);
      gmPlyStateEntrySet(5, n, rivalEntry);
    }
  }
  void TearDown() override {
    for (int s = 0; s < 2; ++s)
      if (ply[s]) gmPlySlotSet(s, ply[s]);
    if (started) end();
    // Layers a test loaded, after the objects placed from them gave their
    // records back.
    gmEvtFreeLayers();
    for (int32_t n = kRivalFirst; n <= kRivalLast; ++n) gmPlyStateEntrySet(5, n, saved[n - kRivalFirst]);
    gmBossRivalFight = GM_BOSS_RIVAL_FIGHT{};
    gmBossChaseParam = GM_BOSS_CHASE_PARAM{};
    gmGmkScroll = GM_GMK_SCROLL{};
    gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f};
    gmOnlinePlay = 0;
    BossWorld::TearDown();
  }

  // Stage 7 with the carrier's row (or none) and the controller placed from
  // a layout record; its first frames spawn the carrier.
  GM_BOSS_CHASE_WORK* start(bool carrier = true) {
    bossStage(7);
    if (!started) return nullptr;
    // The carrier stand-in, or a carrier that cannot be made.
    const GM_OBJ_TYPE_REG row{kGmBossCarrierType, carrier ? carrierCreate : noCarrier, 0};
    gmObjTypeRegister(kGmObjFamilyBoss, &row, 1);
    GM_OBJ_WORK* o = spawn(gmktest::GmkRec{.type = kGmBossChaseType, .x = 1000.0f, .y = 1100.0f});
    EXPECT_NE(o, nullptr);
    ticks(3);
    return gmBossChaseWork();
  }
  int32_t state() {
    const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
    return c ? c->loop.state : -1;
  }
  static float param(int i) { return gmBossChaseParam.w[i].f; }
  static GM_PLY_WORK* rival() { return gmBossRivalFightRival(); }
  // The rival steered by the test alone.
  static void scriptRival() {
    if (GM_PLY_WORK* r = rival()) r->obj.main = r->obj.main2 = r->obj.move = nullptr;
  }
  static void rivalIn(int32_t s) {
    if (GM_PLY_WORK* r = rival()) r->state = s;
  }
  // Both players on the ground at their screen places, at rest.
  void placePlayers(float x1 = 0.0f, float x2 = 0.0f) {
    const float at[2] = {x1 ? x1 : param(11), x2 ? x2 : param(12)};
    for (int s = 0; s < 2; ++s) {
      if (!ply[s]) continue;
      put(s, gmScrollOriginX() + at[s]);
      ply[s]->obj.moveFlags = (ply[s]->obj.moveFlags & ~kGmMoveFree) | kGmMoveGround;
      ply[s]->obj.groundSpeed = gmGmkScroll.speed;
    }
  }
  static void section(uint32_t flags) { gmGmkScroll.flags = flags; }
  GM_PLY_STATE_FUNC saved[kRivalLast - kRivalFirst + 1] = {};
};

TEST_F(BossChaseFightTest, CreatedFromItsRecordAndGoneWithItsTask) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* obj = &c->group.so.obj;
  EXPECT_EQ(c->hitPoints, 8);
  EXPECT_EQ(c->lastAttack, -1);
  EXPECT_EQ(c->loop.state, 0);
  EXPECT_EQ(c->loop.count, kGmBossChaseStates);
  EXPECT_TRUE(obj->flags & kGmObjNoCull);
  EXPECT_TRUE(obj->dispFlags & kGmDispHidden);
  EXPECT_EQ(gmBossChaseParam.w[20].f, (gmGameFlags & 0x20000u) ? 320.0f : 213.0f);
  for (GM_PLY_WORK* p : ply) {
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->pushLow, 0.3f);
    EXPECT_FLOAT_EQ(p->pushHigh, 0.5f);
  }
  GM_OBJ_WORK* carrier = gmBossChaseCarrier();
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(gmBossPartOf(carrier)->states.current, 0);
  GS_SND_CUE* cues[2] = {c->cues[0], c->cues[1]};
  ASSERT_NE(cues[0], nullptr);
  ASSERT_NE(cues[1], nullptr);
  EXPECT_EQ(gmBossChaseCueA(), cues[0]);
  EXPECT_EQ(gmBossRivalFightObj(), obj);
  gsSndPlayCue(cues[0], "k2_Boss2_02", 0);
  obj->flags |= kGmObjKill;
  ticks(2);
  EXPECT_EQ(gmBossChaseWork(), nullptr);
  EXPECT_EQ(gmBossChaseCueA(), nullptr);
  EXPECT_FALSE(cues[0]->flags & kGsSndCueActive) << "freed";
  EXPECT_FALSE(cues[1]->flags & kGsSndCueActive);
}

// Placement spawns the controller from stage 7's layout, and the stage's
// own auto-scroll (controller 591, section marker 588) starts the fight.
TEST_F(BossChaseFightTest, LayoutRecordAndTheStagesScrollStartTheFight) {
  bossStage(7);
  ASSERT_TRUE(started);
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  // Block (0, 0), in this world's view.
  desc.blocks[0] = {evtObjEntry(100, 20, kGmBossChaseType), evtObjEntry(110, 20, kGmGmkScrollCtrlType),
                    evtObjEntry(50, 20, kGmGmkScrollSectionType, 0, {0, 0, 40, 0})};
  const std::vector<uint8_t> layer0 = evtLayerWrite(desc);
  // Object layer 1 gives the map its size.
  const uint8_t* objects[kGmEvtObjLayers] = {nullptr, layer0.data(), nullptr};
  const uint32_t sizes[kGmEvtObjLayers] = {0, uint32_t(layer0.size()), 0};
  gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, nullptr, 0);
  gmEvtSpawnView(kGmEvtSpawnInside);  // the placement pass over the view
  ASSERT_TRUE(runUntil([] { return gmBossChaseWork() != nullptr; }, 60, "placed"));
  ASSERT_TRUE(runUntil([this] { return state() == 1; }, 600, "the scroll starts the fight"));
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollRunning);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, param(10));
  EXPECT_FLOAT_EQ(gmGmkScroll.accel, param(9));
  for (GM_PLY_WORK* p : ply) {
    EXPECT_TRUE(p->status & kGmPlyStInputLocked);
    EXPECT_FLOAT_EQ(p->targetReach, -32.0f);
  }
  ASSERT_NE(gmBossChaseCarrier(), nullptr) << "the carrier's row spawns it";
  EXPECT_EQ(gmBossPartOf(gmBossChaseCarrier())->states.current, 0) << "hidden until the rival comes";
  ticks(2);
}

TEST_F(BossChaseFightTest, RunnerGivesAutoRunCatchesPlayer2UpOncePerStartAndFollowsWorldShifts) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* p2 = ply[1];
  ASSERT_NE(p2, nullptr);
  c->playerSpeed[0] = 5.0f;
  c->playerSpeed[1] = 4.0f;
  const float left = gmScrollOriginX();
  p2->obj.flags |= kGmObjLayer1;
  put(1, left - 100.0f, 1100.0f);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  tick();
  EXPECT_TRUE(ply[0]->status & kGmPlyStPush);
  EXPECT_FLOAT_EQ(ply[0]->pushValue, 5.0f);
  EXPECT_FLOAT_EQ(p2->pushValue, 4.0f);
  EXPECT_FLOAT_EQ(p2->obj.pos.x, left - 8.0f);
  EXPECT_FLOAT_EQ(p2->obj.pos.y, 1092.0f);
  EXPECT_FALSE(p2->obj.flags & kGmObjLayer1);
  EXPECT_FLOAT_EQ(p2->obj.pos.z, gmDepthPlayfieldBack());
  put(1, left - 100.0f, 1100.0f);
  tick();
  EXPECT_LT(p2->obj.pos.x, left - 50.0f) << "once per scroll start";
  section(0);
  tick();
  EXPECT_FALSE(ply[0]->status & kGmPlyStPush);
  EXPECT_EQ(p2->pushValue, 0.0f);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  tick();
  EXPECT_FLOAT_EQ(p2->obj.pos.x, left - 8.0f) << "the next start catches up again";
  gmOnlinePlay = 1;
  section(0);
  tick();
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  put(1, left - 100.0f, 1100.0f);
  tick();
  EXPECT_LT(p2->obj.pos.x, left - 50.0f) << "online: never";
  gmOnlinePlay = 0;

  // A world shift: rings and back-layer ring objects restored, the carrier
  // (flying) and the rival moved by the shift, course blocks 613-616 near the
  // section's end by the whole-block shift.
  GM_PLY_WORK* r = gmRivalChaseSpawn();
  ASSERT_NE(r, nullptr);
  scriptRival();
  GM_OBJ_WORK* carrier = gmBossChaseCarrier();
  ASSERT_NE(carrier, nullptr);
  gmBossPartSetState(carrier, 1);
  const std::vector<uint8_t> ringLayer =
      evtLayerWrite(EvtLayerDesc{.w = 2, .h = 1, .blocks = {{1, {evtRingEntry(131, 5)}}}});
  EvtLayerDesc objDesc;
  objDesc.w = 2;
  objDesc.blocks[1] = {evtObjEntry(20, 5, uint16_t(kGmGmkRingObj2Type))};
  const std::vector<uint8_t> objLayer = evtLayerWrite(objDesc);
  const uint8_t* objects[kGmEvtObjLayers] = {objLayer.data(), nullptr, nullptr};
  const uint32_t sizes[kGmEvtObjLayers] = {uint32_t(objLayer.size()), 0, 0};
  gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, ringLayer.data(), uint32_t(ringLayer.size()));
  gmEvtTakeAllRings();
  uint8_t* e = nullptr;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 1, 0, &e), 1u);
  e[0] = 255;  // the ring object taken
  c->sectionRight = 4000.0f;
  gmGmkScroll.viewWidth = 383.0f;
  struct Block {
    uint16_t type;
    float x;
    bool moves;
  };
  const Block blocks[] = {{613, 3600.0f, true}, {616, 4060.0f, true}, {614, 3500.0f, false},
                          {615, 4100.0f, false}, {612, 3800.0f, false}};
  std::vector<GM_OBJ_WORK*> made;
  for (const Block& b : blocks) {
    GM_EVT_REC& rec = keptRec();
    rec.type = b.type;
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&rec, b.x, 1100.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    ASSERT_NE(so, nullptr);
    so->obj.flags |= kGmObjNoCull;
    made.push_back(&so->obj);
  }
  // The scroll runs between sections (a running section would set the
  // section's right edge from the scroll's own section, none here).
  section(kGmGmkScrollCamera);
  const float rivalX = r->obj.pos.x, carrierX = carrier->pos.x, p1X = ply[0]->obj.pos.x;
  gmGmkScroll.shift = -650.0f;
  gmGmkScroll.shift64 = -640.0f;
  c->group.step(&c->group.so.obj);
  gmGmkScroll.shift = gmGmkScroll.shift64 = 0.0f;
  EXPECT_FLOAT_EQ(r->obj.pos.x, rivalX - 650.0f);
  EXPECT_FLOAT_EQ(carrier->pos.x, carrierX - 650.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, p1X - 650.0f) << "the shift itself moves the players";
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_FLOAT_EQ(made[i]->pos.x, blocks[i].x + (blocks[i].moves ? -640.0f : 0.0f)) << blocks[i].type;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtRingLayer(), 1, 0, &e), 1u);
  EXPECT_EQ(e[0], 131) << "rings restored";
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 1, 0, &e), 1u);
  EXPECT_EQ(e[0], 20) << "ring object restored";
  // A hidden carrier stays where it is.
  gmBossPartSetState(carrier, 0);
  const float hiddenX = carrier->pos.x;
  gmGmkScroll.shift = -100.0f;
  c->group.step(&c->group.so.obj);
  gmGmkScroll.shift = 0.0f;
  EXPECT_FLOAT_EQ(carrier->pos.x, hiddenX);
  for (GM_OBJ_WORK* o : made) o->flags |= kGmObjKill;
}

TEST_F(BossChaseFightTest, NineteenStatesWithAScriptedRival) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmRandSeed = 7;
  // 0 -> 1: the scroll runs with a bound section.
  section(kGmGmkScrollCamera | kGmGmkScrollRunning | kGmGmkScrollEndReq);
  tick();
  EXPECT_EQ(state(), 0) << "not while the section ends";
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  tick();
  ASSERT_EQ(state(), 1);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 6.0f);
  for (GM_PLY_WORK* p : ply) EXPECT_TRUE(p->mode & 0x200000u);
  // 1 -> 2: top speed and both players placed.
  gmGmkScroll.speed = 5.0f;
  placePlayers();
  tick();
  EXPECT_EQ(state(), 1);
  for (GM_PLY_WORK* p : ply) EXPECT_EQ(p->state, 162) << "put into running";
  gmGmkScroll.speed = 6.0f;
  placePlayers();
  tick();
  ASSERT_EQ(state(), 2);
  ASSERT_NE(rival(), nullptr);
  scriptRival();
  EXPECT_EQ(eventCount("carrier 1"), 1);
  EXPECT_EQ(eventCount("rival 163"), 1);
  // 2: the carrier leaves once it holds and the rival jumps off; 3 once the
  // rival chases.
  GM_OBJ_WORK* carrier = gmBossChaseCarrier();
  gmBossPartSetState(carrier, 2);
  rival()->motion = 181;
  tick();
  EXPECT_EQ(gmBossPartOf(carrier)->states.current, 3);
  rivalIn(164);
  tick();
  ASSERT_EQ(state(), 3);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollEndReq);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 8.0f);
  EXPECT_FLOAT_EQ(ply[0]->pushHigh, 2.0f);
  // 3 -> 8: the next section runs and the rival holds its pace place.
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  rival()->obj.groundSpeed = 0.0f;
  rival()->obj.pos.x = gmScrollOriginX() + param(45) + 0.5f;
  tick();
  EXPECT_EQ(state(), 3);
  rival()->obj.pos.x = gmScrollOriginX() + param(45);
  tick();
  ASSERT_EQ(state(), 8);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_EQ(p->state, 1);
    EXPECT_FALSE(p->status & kGmPlyStInputLocked);
  }
  // 8 -> 9 after the pause (120 at 8 hit points), 9 -> 10 once the charge's
  // last motion has ended (8 hit points: always attack 0).
  ASSERT_TRUE(runUntil([this] { return state() == 9; }, 130, "pause"));
  EXPECT_EQ(c->loop.prevState, 8);
  EXPECT_EQ(eventCount("rival 169"), 1);
  rival()->motion = 168;
  tick();
  EXPECT_EQ(state(), 9);
  rival()->obj.dispFlags |= kGmDispEnded;
  tick();
  ASSERT_EQ(state(), 10);
  EXPECT_EQ(c->lastAttack, 10);
  EXPECT_EQ(eventCount("rival 170"), 1);
  // A hit during an attack wins over the update's result.
  rivalIn(164);
  gmBossChaseHit(0);
  tick();
  ASSERT_EQ(state(), 15);
  EXPECT_EQ(eventCount("rival 185"), 1);
  rivalIn(164);
  tick();
  ASSERT_EQ(state(), 8) << "7 hit points: back to the chase";
  EXPECT_EQ(gmBossChaseAttackPause(), 0.0f) << "right after a hit";
  // The first phase change at 6: 15 waits for the blink, then 4 and 5.
  gmBossChaseHit(0);
  tick();
  ASSERT_EQ(state(), 15);
  rivalIn(164);
  rival()->hurtTimer = 3.0f;
  tick();
  EXPECT_EQ(state(), 15);
  rival()->hurtTimer = 1.0f;
  tick();
  ASSERT_EQ(state(), 4);
  EXPECT_TRUE(gmBossRivalFightFlags() & kGmBossRivalFightLate);
  EXPECT_EQ(eventCount("rival 165"), 1);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, param(39));
  tick();
  EXPECT_TRUE(ply[0]->obj.moveFlags & kGmMoveKeepSpeed) << "rival away: walls keep speed";
  rivalIn(164);
  tick();
  EXPECT_TRUE(gmBossChaseFlags(c) & kGmBossChaseForced);
  EXPECT_EQ(state(), 4);
  tick();
  ASSERT_EQ(state(), 5);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  gmGmkScroll.speed = 8.0f;
  rival()->mode |= kGmRivalNoHoming;
  for (int i = 0; i < 12 && state() == 5; ++i) {
    placePlayers();
    tick();
  }
  ASSERT_EQ(state(), 8);
  EXPECT_FALSE(gmBossRivalFightFlags() & kGmBossRivalFightLate);
  EXPECT_FALSE(rival()->mode & kGmRivalNoHoming) << "vulnerable";
  // The last phase at 1 (a double hit at 2 takes one point): 6, 7, then 14
  // over and over.
  c->hitPoints = 2;
  gmBossChaseHit(1);
  EXPECT_EQ(c->hitPoints, 1);
  tick();
  rivalIn(164);
  rival()->hurtTimer = 0.0f;
  tick();
  ASSERT_EQ(state(), 6);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);  // the next section
  rivalIn(164);
  tick();  // forced running
  for (int i = 0; i < 12 && state() == 6; ++i) {
    placePlayers();
    tick();
  }
  ASSERT_EQ(state(), 7);
  EXPECT_EQ(eventCount("rival 181"), 1);
  rivalIn(164);
  for (int i = 0; i < 12 && state() == 7; ++i) {
    placePlayers();
    tick();
  }
  ASSERT_EQ(state(), 14);
  EXPECT_EQ(eventCount("rival 182"), 1);
  EXPECT_TRUE(c->finalDelay == 15.0f || c->finalDelay == 30.0f || c->finalDelay == 5.0f);
  ticks(3);
  EXPECT_EQ(eventCount("rival 182"), 1);
  rivalIn(164);
  tick();
  EXPECT_EQ(state(), 14);
  EXPECT_EQ(c->loop.frames, 0) << "14 entered again";
  EXPECT_EQ(eventCount("rival 182"), 2);
  // The last hit: 16 (the stage kind, trophy 2), 17, 18.
  gmBossChaseHit(0);
  tick();
  ASSERT_EQ(state(), 16);
  EXPECT_EQ(eventCount("trophy 2"), 1);
  EXPECT_EQ(eventCount("rival 186"), 1);
  for (GM_PLY_WORK* p : ply) EXPECT_TRUE(p->status & kGmPlyStInputLocked);
  rivalIn(187);
  tick();
  ASSERT_EQ(state(), 17);
  EXPECT_FLOAT_EQ(gmGmkScroll.accel, -0.1f);
  for (GM_PLY_WORK* p : ply) {
    EXPECT_EQ(p->state, 1);
    EXPECT_EQ(p->targetReach, 0.0f);
  }
  tick();
  ASSERT_EQ(state(), 18);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollGiveBack);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollEndReq);
  ASSERT_EQ(eventCount("limit"), 1);
  EXPECT_NE(events("limit")[0].find(" 0x4 "), std::string::npos) << "edges 4 open: " << events("limit")[0];
  for (GM_PLY_WORK* p : ply) EXPECT_FALSE(p->mode & 0x200000u);
  ticks(3);
  EXPECT_EQ(state(), 18);
  // A late hit after the defeat changes nothing.
  gmBossChaseHit(1);
  tick();
  EXPECT_EQ(state(), 18);
  EXPECT_EQ(eventCount("trophy 2"), 1);
  EXPECT_FALSE(gmBossChaseFlags(c) & kGmBossChaseHitPending);
}

// Forced running: who is steered, who is held back, who is left alone.
TEST_F(BossChaseFightTest, ForcedRunningSteersFreePlayersOnly) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* ctrl = &c->group.so.obj;
  ASSERT_NE(gmRivalChaseSpawn(), nullptr);
  scriptRival();
  struct Who {
    bool left = false, air = false, paired = false, carried = false;
  };
  struct Want {
    int32_t state;   // -1: unchanged (0)
    int facingLeft;  // -1: not checked (the turn state turns the player itself)
    bool forced, stayBack;
  };
  struct Case {
    const char* name;
    int32_t s;
    Who p[2];
    Want want[2];
  };
  const Case cases[] = {
      {"1: facing left turns, in the air a skid turn", 1, {{.left = true}, {.left = true, .air = true}},
       {{2, -1, true, false}, {-1, 0, true, false}}},
      {"1: a paired player holds both back", 1, {{.paired = true}, {}}, {{-1, false, true, false}, {-1, false, true, true}}},
      {"1: a carried player is left alone", 1, {{}, {.carried = true}}, {{162, false, true, false}, {-1, false, false, false}}},
      {"16: a carried player runs too", 16, {{}, {.carried = true}}, {{162, false, true, false}, {162, false, true, false}}},
      {"4: each tested alone", 4, {{.paired = true}, {}}, {{-1, false, true, false}, {162, false, true, false}}},
      {"6: player 2 paired stays back", 6, {{}, {.paired = true}}, {{162, false, true, false}, {-1, false, true, true}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (int i = 0; i < 2; ++i) {
      GM_PLY_WORK* p = ply[i];
      gmPlySwitchState(p, 0);
      p->status &= ~(kGmPlyStInputLocked | kGmPlyStCarried);
      p->mode &= ~(0x4u | 0x40000u | 0x200000u);
      if (k.p[i].paired) p->mode |= 0x4u;
      if (k.p[i].carried) p->status |= kGmPlyStCarried;
      p->obj.dispFlags = k.p[i].left ? (p->obj.dispFlags | kGmDispMirrorX) : (p->obj.dispFlags & ~kGmDispMirrorX);
      p->obj.moveFlags = k.p[i].air ? (p->obj.moveFlags | kGmMoveFree) & ~kGmMoveGround
                                    : (p->obj.moveFlags & ~kGmMoveFree) | kGmMoveGround;
    }
    if (k.s == 4 || k.s == 6) {
      c->loop.state = k.s;
      gmBossChaseFlags(c) &= ~kGmBossChaseForced;
      rivalIn(164);
      gmBossChaseStateTable[k.s].update(nullptr);
      EXPECT_TRUE(gmBossChaseFlags(c) & kGmBossChaseForced);
    } else {
      gmBossChaseStateTable[k.s].enter(ctrl);
    }
    for (int i = 0; i < 2; ++i) {
      const GM_PLY_WORK* p = ply[i];
      EXPECT_EQ(p->state, k.want[i].state < 0 ? 0 : k.want[i].state) << i;
      if (k.want[i].facingLeft >= 0) { EXPECT_EQ(gmPlyFacingLeft(p), k.want[i].facingLeft != 0) << i; }
      EXPECT_EQ((p->status & kGmPlyStInputLocked) != 0, k.want[i].forced) << i;
      EXPECT_EQ((p->mode & 0x40000u) != 0, k.want[i].stayBack) << i;
      EXPECT_EQ((p->mode & 0x200000u) != 0, k.want[i].forced && k.s != 16) << i;
    }
  }
  for (GM_PLY_WORK* p : ply) p->status &= ~kGmPlyStCarried;
}

// The phase changes' end of the course: players behind the camera's left
// edge die once it has reached the line; the front lane ends in the last
// phase and the back lane closes in.
TEST_F(BossChaseFightTest, PhaseChangesKillTheLaggardsAndCloseTheLane) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(gmRivalChaseSpawn(), nullptr);
  scriptRival();
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  struct Case {
    int32_t s;
    float cameraLeft;
    float edge;  // the body's leading edge
    bool dies;
  };
  const Case cases[] = {{4, 10272.0f, 10271.0f, true}, {4, 10272.0f, 10272.0f, false},
                        {4, 10271.0f, 10000.0f, false}, {6, 17952.0f, 17951.0f, true},
                        {6, 17951.0f, 17000.0f, false}};
  GM_PLY_WORK* p1 = ply[0];
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.s) + " " + std::to_string(k.edge));
    gmPlySwitchState(p1, 1);
    p1->status &= ~(kGmPlyStCarried | kGmPlyStActDone);  // back in play
    p1->obj.dispFlags &= ~kGmDispMirrorX;
    p1->obj.pos.x = k.edge - float(p1->box[kGmPlyBoxBody].xMax);
    ply[1]->obj.pos.x = k.cameraLeft + 100.0f;
    gmPlySwitchState(ply[1], 1);
    cam->base.x = k.cameraLeft + gmCameraViewWidth() * 0.5f;
    c->loop.state = k.s;
    rivalIn(165);
    EXPECT_EQ(gmBossChaseStateTable[k.s].update(nullptr), kGmBossActionStay);
    EXPECT_EQ(p1->state == 23, k.dies);
    EXPECT_EQ(ply[1]->state, 1);
    EXPECT_TRUE(p1->obj.moveFlags & kGmMoveKeepSpeed) << "rival away";
  }
  gmPlySwitchState(p1, 1);
  // The lane: state 6 only.
  GM_PLY_WORK* p2 = ply[1];
  cam->base.x = 0.0f;
  const float back = gmDepthPlayfieldBack() - 32.0f;
  for (int32_t s : {4, 6}) {
    c->loop.state = s;
    p2->obj.flags |= kGmObjLayer1;
    p2->obj.pos.x = 17216.0f;
    p2->obj.pos.z = back - 10.0f;
    std::vector<float> zs;
    for (int i = 0; i < 4; ++i) {
      gmBossChaseStateTable[s].update(nullptr);
      zs.push_back(p2->obj.pos.z);
    }
    if (s == 4) {
      EXPECT_TRUE(p2->obj.flags & kGmObjLayer1);
      EXPECT_FLOAT_EQ(zs.back(), back - 10.0f);
    } else {
      EXPECT_FALSE(p2->obj.flags & kGmObjLayer1);
      EXPECT_EQ(zs, (std::vector<float>{back - 6.0f, back - 2.0f, back, back}));
    }
  }
  p2->obj.pos.x = 17215.0f;
  p2->obj.flags |= kGmObjLayer1;
  gmBossChaseStateTable[6].update(nullptr);
  EXPECT_TRUE(p2->obj.flags & kGmObjLayer1) << "short of the lane's end";
}

TEST_F(BossChaseFightTest, LaunchersOffViewGoAndNoneComeWhileAnAttackRuns) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmObjSys.sysFlags |= kGmSysCulling;
  GM_OBJ_WORK* near = spawn(gmktest::GmkRec{.type = 604, .x = gmScrollOriginX() + 100.0f, .y = gmScrollOriginY() + 100.0f});
  GM_OBJ_WORK* far = spawn(gmktest::GmkRec{.type = 605, .x = gmScrollOriginX() + 3000.0f, .y = gmScrollOriginY() + 100.0f});
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  gmBossChaseClearOffView();
  EXPECT_FALSE(near->flags & (kGmObjKill | kGmObjKillNext));
  EXPECT_TRUE(far->flags & kGmObjKillNext);
  gmBossChaseFlags(c) |= kGmBossChaseAttacking;
  EXPECT_EQ(spawn(gmktest::GmkRec{.type = 604, .x = gmScrollOriginX() + 120.0f, .y = gmScrollOriginY() + 100.0f}), nullptr);
  gmBossChaseFlags(c) &= ~kGmBossChaseAttacking;
  near->flags |= kGmObjKill;
}

// A player the task pool could not make, and a carrier that could not be
// spawned, hold nothing up.
TEST_F(BossChaseFightTest, MissingPlayerAndCarrierAreSkipped) {
  GM_BOSS_CHASE_WORK* c = start(false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gmBossChaseCarrier(), nullptr);
  gmPlySlotSet(1, nullptr);
  section(kGmGmkScrollCamera | kGmGmkScrollRunning);
  gmGmkScroll.speed = 6.0f;
  tick();
  ASSERT_EQ(state(), 1);
  placePlayers();
  tick();
  ASSERT_EQ(state(), 2) << "the missing player counts as placed";
  ASSERT_NE(rival(), nullptr);
  EXPECT_EQ(eventCount("rival 163"), 1);
  scriptRival();
  ticks(2);
  rivalIn(164);
  tick();
  EXPECT_EQ(state(), 3);
  gmBossChasePickTarget(c);
  EXPECT_EQ(c->target, 0);
  gmPlySlotSet(1, ply[1]);
}

// A player's attack on the rival's body through the hit pass: one point,
// the blink, the rebound and the pad burst, and the fight goes to 15.
TEST_F(BossChaseFightTest, APlayersAttackThroughTheHitPassSendsTheFightTo15) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = gmRivalChaseSpawn();
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{ply[0]->obj.pos.x + 60.0f, ply[0]->obj.pos.y, ply[0]->obj.pos.z};
  r->obj.flags = (r->obj.flags & ~kGmObjLayer1) | (ply[0]->obj.flags & kGmObjLayer1);
  gmRivalSetVulnerable(r);
  c->loop.state = 8;
  gmGmkScroll.speed = 6.0f;
  ASSERT_NE(gmPadVibWork, nullptr);
  ASSERT_TRUE(gmGameFlags & kGmGfVibration);
  GM_PAD_VIB* vib = &gmPadVibWork->rec[0];
  *vib = GM_PAD_VIB{};
  vib->pad = 0;
  ASSERT_TRUE(attack(0, &r->box[kGmPlyBoxBody], bosstest::BossSide::Left));
  ASSERT_TRUE(runUntil([this] { return state() == 15; }, 6, "the hit"));
  EXPECT_EQ(c->hitPoints, 7);
  EXPECT_GT(r->hurtTimer, 170.0f);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  EXPECT_EQ(vib->strength[0], 0x2000);
  EXPECT_EQ(vib->strength[1], 0x2000);
  EXPECT_EQ(vib->duration, 30.0f);
}

}  // namespace
