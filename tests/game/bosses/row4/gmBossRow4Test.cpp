// Row 4's boss in the boss test world: the row's load and release, the stage
// object and its wait in the final zone, the state change and the body's
// frame, the motion and layout tables and the action choice, damage and
// contact, the arena sequence driven by the fight flags, the camera zoom and
// the presentation services, the floor prop and the effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyArchive.h"
#include "framework/kyRand.h"
#include "platform/plAudio.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmBossRow4Fixture.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace bosstest {
namespace {

using namespace gm::row4;

// Objects of the types the fight spawns that are not built here, recorded.
std::vector<std::string>& spawned() {
  static std::vector<std::string> s;
  return s;
}
GM_OBJ_WORK* recordCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  spawned().push_back(std::to_string(rec ? rec->type : 0) + " " + std::to_string(extra));
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  if (!so) return nullptr;
  so->obj.flags |= kGmObjNoCull;
  return &so->obj;
}

class Row4Test : public BossWorld {
 protected:
  // Stage 15 (a stage with a boss archive outside the final zone) with row 4
  // loaded through the stage hooks' boss slot, and built.
  // standIns: the arms, the turret and the floor are recorded stand-ins.
  void start(int stage = 15, bool archive = true, bool standIns = true) {
    bossStage(stage, archive ? row4Archive() : std::vector<uint8_t>{});
    ASSERT_TRUE(started);
    spawned().clear();
    for (uint16_t t : {kArmType, kTurretType, kFloorType}) {
      if (!standIns) break;
      const GM_OBJ_TYPE_REG row{t, recordCreate, 0};
      gmObjTypeRegister(kGmObjFamilyBoss, &row, 1);
    }
    if (archive) {
      gmBossRowLoad(kRow);
      ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1 && gmEffBankLoadPoll() == 1; }, 400, "row 4 built"));
    }
    restartRecorders();
  }
  void TearDown() override {
    if (started && gmBossFinalModels()) {
      for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
        if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
      ticks(3);
      gmBossRowRelease(kRow);
      runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "row 4 released");
    }
    BossWorld::TearDown();
  }
  // The stage object placed, its body and core spawned and linked.
  void place(float x = 1600.0f, float y = gmktest::kGmkStandY) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kStageType, .x = x, .y = y}));
    traceColumn("r4", [this] {
      GM_OBJ_WORK* b = bodyObj();
      char t[96];
      std::snprintf(t, sizeof t, "s%d hp%d bf%x ff%x", b ? gmBossFinalBody(b)->state : -1, hp(),
                    b ? gmBossFinalBody(b)->flags : 0u, s() ? w()->fightFlags : 0u);
      return std::string(t);
    });
    ticks(2);
  }
  GM_OBJ_WORK* s() const { return gmObjGet(stage); }
  GM_BOSS_FINAL_STAGE_WORK* w() const { return s() ? gmBossFinalStage(s()) : nullptr; }
  GM_OBJ_WORK* bodyObj() const { return w() ? gmObjGet(w()->body) : nullptr; }
  GM_BOSS_FINAL_WORK* b() const { return bodyObj() ? gmBossFinalBody(bodyObj()) : nullptr; }
  int32_t hp() const { return w() ? w()->hitPoints : -1; }
  int children(uint16_t kind) const {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kind && o->parent == gmObjHandle(bodyObj()) && !(o->flags & (kGmObjKill | kGmObjKillNext)))
        ++n;
    return n;
  }
  GM_OBJ_WORK* first(uint16_t type) const {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->kind == kGmObjKindPlayer || o->kind == kGmEffKind || (o->flags & (kGmObjKill | kGmObjKillNext)))
        continue;
      if (const GM_EVT_REC* r = gmStageObj(o)->rec; r && r->type == type) return o;
    }
    return nullptr;
  }

  GM_OBJ_HANDLE stage{};
};

// --- load and release ---

TEST_F(Row4Test, RowFourBindsItsSlotsAndBankRowsAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  const std::vector<std::pair<int32_t, uint32_t>> binds = {{1854, 2}, {1855, 4}, {1856, 8}, {1857, 3},
                                                           {1858, 5}, {1859, 6}, {1860, 7}};
  for (const auto& [slot, entry] : binds)
    EXPECT_EQ(gmResSlot(slot)->data, kyArchiveEntry(archive, entry, nullptr)) << slot;
  EXPECT_EQ(gmBossFinalModelCount(), 8);
  // 36 bank rows: 31 on bank model 47, four on 49 and one on 48; only the
  // latter five bind their effect models (entries 10 and 9).
  EXPECT_EQ(gmResSlot(1888)->refs & kGmResCountMask, 31);
  EXPECT_EQ(gmResSlot(1892)->refs & kGmResCountMask, 4);
  EXPECT_EQ(gmResSlot(1890)->refs & kGmResCountMask, 1);
  EXPECT_EQ(gmResSlot(1896)->data, kyArchiveEntry(archive, 10, nullptr));
  EXPECT_EQ(gmResSlot(1896)->refs & kGmResCountMask, 4);
  EXPECT_EQ(gmResSlot(1894)->data, kyArchiveEntry(archive, 9, nullptr));
  EXPECT_EQ(gmResSlot(1894)->refs & kGmResCountMask, 1);
  GM_MODEL* set = gmBossFinalModels();
  const int32_t rows = gmModelSetRows();
  gmBossRowRelease(kRow);
  EXPECT_EQ(gmBossFinalModels(), nullptr);
  for (int32_t slot = 1854; slot <= 1860; ++slot) EXPECT_EQ(gmResSlot(slot)->data, nullptr) << slot;
  ASSERT_EQ(gmModelSetRows(), rows + 1);
  EXPECT_EQ(gmModelSetRow(rows)->models, set);
  EXPECT_EQ(gmModelSetRow(rows)->state, kGmSetRelease);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "released"));
  EXPECT_EQ(gmResSlot(1888)->data, nullptr);
  EXPECT_EQ(gmResSlot(1896)->data, nullptr);
}

// --- stage object ---

TEST_F(Row4Test, InTheFinalZoneTheBodyWaitsForRowFourAndNoPendingRelease) {
  start(16, false);
  gmBbmRow = 3;
  place();
  EXPECT_EQ(hp(), kStartHitPoints);
  EXPECT_EQ(bodyObj(), nullptr);
  gmBbmRow = kRow;
  gmStageStatus |= kGmStBbmReleasing;
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr);
  gmStageStatus &= ~kGmStBbmReleasing;
  tick();
  ASSERT_NE(bodyObj(), nullptr);
  EXPECT_NE(gmBossFinalCoreOf(bodyObj()), nullptr);
  EXPECT_EQ(w()->fightFlags & kFfLinked, 0u);
  tick();
  EXPECT_EQ(w()->fightFlags & kFfLinked, kFfLinked);
  EXPECT_NE(w()->arenaStep, nullptr);
  // Linked: the body spawns its two arms and enters the intro with action 1.
  tick();
  EXPECT_EQ(spawned(), (std::vector<std::string>{"354 0", "354 1"}));
  EXPECT_EQ(b()->state, 1);
  EXPECT_EQ(b()->action, 1);
  // Fight flag 0x2 drops the body.
  GM_OBJ_HANDLE body = gmObjHandle(bodyObj());
  w()->fightFlags |= kFfDropBody;
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr);
  EXPECT_EQ(gmObjGet(body), nullptr);
}

// A body or core that finds the task pool full when its turn comes is made
// once a block is free: the fight links as it would have.
TEST_F(Row4Test, ABodyOrCoreThatFindsThePoolFullIsMadeOnceThereIsRoom) {
  start(16, false);
  for (size_t room : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(room);
    gmBbmRow = 3;
    place();
    {
      uitest::TaskPoolFill full;
      full.giveBack(room);
      tick();  // the freed blocks come back
      gmBbmRow = kRow;
      ticks(3);
      // One block: the body alone, waiting for its core.
      EXPECT_EQ(bodyObj() != nullptr, room == 1);
      if (bodyObj()) EXPECT_EQ(gmBossFinalCoreOf(bodyObj()), nullptr);
      EXPECT_EQ(w()->fightFlags & kFfLinked, 0u);
    }
    ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfLinked) != 0; }, 10, "linked"));
    ASSERT_NE(bodyObj(), nullptr);
    EXPECT_NE(gmBossFinalCoreOf(bodyObj()), nullptr);
  }
}

TEST_F(Row4Test, TheTriggerLineSetsFightFlag400000) {
  start(15, false);
  place();
  ASSERT_NE(bodyObj(), nullptr);
  EXPECT_EQ(w()->fightFlags & kFfTrigger, 0u);
  spawn(gmktest::GmkRec{.type = kGmGmkBossTriggerType, .x = ply[0]->obj.pos.x - 100.0f});
  ticks(2);
  EXPECT_EQ(w()->fightFlags & kFfTrigger, kFfTrigger);
}

// --- state change and the body's frame ---

std::vector<std::string>& probeLog() {
  static std::vector<std::string> l;
  return l;
}
void probeEnter(GM_OBJ_WORK* o) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(o);
  probeLog().push_back("enter " + std::to_string(b->state) + " result " + std::to_string(b->result) + " action " +
                       std::to_string(b->action));
}
void probeLeave(GM_OBJ_WORK* o) { probeLog().push_back("leave " + std::to_string(gmBossFinalBody(o)->state)); }

TEST_F(Row4Test, AStateChangeLeavesTheOldStateBeforeEnteringTheNew) {
  start(15, false);
  place();
  ASSERT_NE(b(), nullptr);
  const GM_BOSS_FINAL_STATE saved5 = gmBossFinalStateTable[5];
  const GM_OBJ_FUNC saved3 = gmBossFinalLeaveTable[3];
  gmBossFinalStateTable[5].enter = probeEnter;
  gmBossFinalLeaveTable[3] = probeLeave;
  probeLog().clear();
  gmBossFinalChangeState(bodyObj(), 3, 9);
  b()->result = 0;
  gmBossFinalChangeState(bodyObj(), 5, 6);
  gmBossFinalStateTable[5] = saved5;
  gmBossFinalLeaveTable[3] = saved3;
  EXPECT_EQ(probeLog(), (std::vector<std::string>{"leave 3", "enter 5 result -1 action 6"}));
  EXPECT_EQ(b()->prevState, 3);
  // A state without an enter leaves the body without a step.
  b()->step = nullptr;
  gmBossFinalChangeState(bodyObj(), gmBossFinalActionStates[0], 0);
  EXPECT_EQ(b()->step, nullptr);
}

TEST_F(Row4Test, TheMainServesItsTimersTheKillingBlowAndTheWalls) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ticks(2);
  // The recent-hit timer clears 0x80 once it has run out.
  b()->flags |= kBfHitOnce;
  b()->recentHit = 2;
  ticks(2);
  EXPECT_NE(b()->flags & kBfHitOnce, 0u);
  tick();
  EXPECT_EQ(b()->flags & kBfHitOnce, 0u);
  // The action timer counts only while no wall reaction runs.
  b()->actionTimer = 10;
  b()->result = 0;
  ticks(3);
  EXPECT_EQ(b()->actionTimer, 10);
  b()->result = 2;
  ticks(3);
  EXPECT_EQ(b()->actionTimer, 7);
  // A wall met while walking forwards: the stop, "FinalBoss12", and after
  // landing and the motion the walk backwards, the action kept.
  gmBossFinalChangeState(bodyObj(), 3, 10);
  bodyObj()->moveFlags |= 0x4;
  EXPECT_EQ(gmBossFinalCheckWall(bodyObj()), 1);
  EXPECT_EQ(b()->result, 0);
  EXPECT_EQ(b()->motionRow, 18);
  EXPECT_EQ(gmBossFinalCheckWall(bodyObj()), 0);  // only while the result is -1
  ASSERT_NE(b()->step, nullptr);
  bodyObj()->moveFlags |= kGmMoveGround;
  bodyObj()->dispFlags |= kGmDispEnded;
  b()->step(bodyObj());
  EXPECT_EQ(b()->state, 4);
  EXPECT_EQ(b()->action, 10);
  // The other way round through the main: state 4 with contact 0x8.
  b()->step = nullptr;
  restartRecorders();
  bodyObj()->moveFlags |= 0x8;
  bodyObj()->mapCollide = [](GM_OBJ_WORK*) {};  // keep the contact bits as set
  tick();
  EXPECT_EQ(b()->result, 1);
  EXPECT_EQ(b()->motionRow, 19);
  EXPECT_EQ(eventCount("cue FinalBoss12"), 1);
  // The killing blow turns into the defeat with a flash.
  b()->flags |= kBfKillingBlow | kBfFlashNow;
  tick();
  EXPECT_EQ(b()->state, 11);
  EXPECT_EQ(b()->action, 0);
  EXPECT_EQ(b()->flags & (kBfKillingBlow | kBfFlashNow), 0u);
  EXPECT_NE(b()->flash.active, 0);
}

TEST_F(Row4Test, TheEngineCueAndFlamesFollowTheLayout) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ticks(2);
  // The engine sound plays on and on; the first flame restarts it should
  // it end.
  plAudioScriptCue("FinalBoss11", {kPlPlayerPreparing, kPlPlayerPlaying});
  const int before = children(kGmEffKind);
  gmBossFinalSetHitLayout(bodyObj(), 1);
  ticks(3);
  EXPECT_EQ(b()->flags & kBfEngineOn, kBfEngineOn);
  EXPECT_EQ(eventCount("cue FinalBoss11"), 1);
  EXPECT_EQ(children(kGmEffKind) - before, 8);
  plPlayerStopNow(b()->cue->player);
  tick();
  EXPECT_EQ(eventCount("cue FinalBoss11"), 2);
  // Off: a 30-frame fade-out and the stop puffs; the flames stop emitting
  // but live on to their end.
  gmBossFinalSetHitLayout(bodyObj(), 0);
  tick();
  EXPECT_EQ(b()->flags & kBfEngineOn, 0u);
  EXPECT_EQ(b()->cue->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(b()->cue->fade.length, 30);
  EXPECT_EQ(children(kGmEffKind) - before, 10);
  plAudioScriptCue("FinalBoss11", {});
}

// --- tables and choice ---

TEST(Row4Tables, LayoutsSetArmourEngineAndTheirBoxes) {
  auto* work = new GM_BOSS_FINAL_WORK{};
  GM_OBJ_WORK* body = &work->so.obj;
  for (int32_t row = 0; row < kHitLayouts; ++row) {
    gmBossFinalSetHitLayout(body, row);
    const bool armour = row == 1 || row == 4 || row == 5 || row == 9;
    const bool engine = row == 1 || row == 4 || row == 5;
    EXPECT_EQ((work->flags & kBfArmour) != 0, armour) << row;
    EXPECT_EQ((work->flags & kBfEngineWanted) != 0, engine) << row;
  }
  // Row 6 stores a second box of the standard set but never enables it.
  gmBossFinalSetHitLayout(body, 6);
  EXPECT_EQ(work->so.box[1].xMin, -16);
  EXPECT_EQ(work->so.box[1].flags & kGmHitActive, 0u);
  EXPECT_NE(work->so.box[1].flags & kGmHitDisabled, 0u);
  EXPECT_NE(work->so.box[0].flags & kGmHitActive, 0u);
  EXPECT_EQ(work->boxEnables, 0x4u);
  // During a lockout the first boxes stay off; the others go on at once.
  work->flags |= kBfLockout;
  work->so.box[0].flags &= ~kGmHitActive;
  gmBossFinalSetHitLayout(body, 3);
  EXPECT_EQ(work->boxEnables, 0x4u);
  EXPECT_EQ(work->so.box[0].flags & kGmHitActive, 0u);
  EXPECT_NE(work->so.box[1].flags & kGmHitActive, 0u);
  EXPECT_EQ(work->so.box[1].yMax, 48);
  // The lockout's end switches box 0 by the enables.
  gmBossFinalHitLockout(body);
  EXPECT_EQ(work->flags & kBfLockout, 0u);
  EXPECT_NE(work->so.box[0].flags & kGmHitActive, 0u);
  EXPECT_EQ(work->group[0][0].flags & kGmHitActive, 0u);
  // The current row unforced changes nothing; forced it plays again.
  gmBossFinalSetMotion(20, body, 0);
  body->dispFlags &= ~kGmDispLoop;
  gmBossFinalSetMotion(20, body, 0);
  EXPECT_EQ(body->dispFlags & kGmDispLoop, 0u);
  gmBossFinalSetMotion(20, body, 1);
  EXPECT_NE(body->dispFlags & kGmDispLoop, 0u);
  EXPECT_EQ(work->motionRow, 20);
  delete work;
}

TEST(Row4Tables, PicksFollowTheWeightsAndTheBehindFlag) {
  for (uint32_t seed = 1; seed < 400; seed += 7) {
    kySrand(seed);
    const float r = float(kyRand()) / 32768.0f;
    kySrand(seed);
    // Behind: the throw is left out and r is scaled to the 0.7 that remains.
    EXPECT_EQ(gmBossFinalPick(0, 1), 0.7f * r <= 0.5f ? 3 : 6) << seed;
    kySrand(seed);
    EXPECT_EQ(gmBossFinalPick(0, 0), r <= 0.5f ? 3 : (r <= 0.7f ? 6 : 7)) << seed;
    kySrand(seed);
    // A weight of 0 is never picked.
    EXPECT_EQ(gmBossFinalPick(1, 0), r <= 0.5f ? 4 : 5) << seed;
    kySrand(seed);
    EXPECT_NE(gmBossFinalPick(2, 1), 14) << seed;
  }
}

TEST_F(Row4Test, TheChoosersRunThePhasesInOrder) {
  start(15, false);
  place();
  ASSERT_NE(b(), nullptr);
  GM_OBJ_WORK* body = bodyObj();
  // Behind: left of the core while facing right, right of it facing left.
  GM_OBJ_WORK* core = gmBossFinalCoreOf(body);
  ASSERT_NE(core, nullptr);
  core->pos.x = ply[0]->obj.pos.x + 100.0f;
  body->dispFlags &= ~kGmDispMirrorX;
  EXPECT_EQ(gmBossFinalBehind(body), 1);
  body->dispFlags |= kGmDispMirrorX;
  EXPECT_EQ(gmBossFinalBehind(body), 0);
  core->pos.x = ply[0]->obj.pos.x - 100.0f;
  EXPECT_EQ(gmBossFinalBehind(body), 1);
  // The standing layout: row 0, armoured row 1 in phase two.
  gmBossFinalStandingLayout(body);
  EXPECT_EQ(b()->flags & kBfArmour, 0u);
  b()->action = 1;
  gmBossFinalNextAction1(body);
  EXPECT_EQ(b()->action, 2);
  EXPECT_EQ(b()->state, 2);
  gmBossFinalNextAction1(body);
  EXPECT_EQ(b()->action, 5);
  // Below 18: the next choice starts phase two with action 8.
  w()->fightFlags |= kFfBelow18;
  gmBossFinalNextAction1(body);
  EXPECT_NE(w()->fightFlags & kFfPhaseTwo, 0u);
  EXPECT_EQ(b()->action, 8);
  gmBossFinalStandingLayout(body);
  EXPECT_EQ(b()->flags & (kBfArmour | kBfEngineWanted), kBfArmour | kBfEngineWanted);
  EXPECT_EQ(b()->state, 10);
  gmBossFinalNextAction2(body);
  EXPECT_EQ(b()->action, 9);
  EXPECT_EQ(b()->state, 3);
  EXPECT_EQ(b()->actionTimer, 360);
  gmBossFinalNextAction2(body);
  EXPECT_EQ(b()->action, 12);
  EXPECT_EQ(b()->actionTimer, 0);
  // At one hit point the last stand comes whatever the action.
  w()->hitPoints = 1;
  gmBossFinalNextAction2(body);
  EXPECT_EQ(b()->action, 16);
  EXPECT_EQ(b()->state, 7);
}

// --- damage and contact ---

TEST_F(Row4Test, ContactAndDamageRules) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ticks(2);
  GM_OBJ_WORK* body = bodyObj();
  GM_HIT_BOX* box0 = &b()->so.box[0];
  GM_HIT_BOX* plyBox = &ply[0]->box[kGmPlyBoxBody];
  // Armoured: the player is knocked back, hears the hit, the boss keeps its
  // points; the first boxes are off for 10 frames.
  gmBossFinalSetHitLayout(body, 4);
  ply[0]->obj.prevPos.x = ply[0]->obj.pos.x + 1.0f;  // moving left
  gmBossFinalOnContact(box0, plyBox);
  EXPECT_EQ(hp(), kStartHitPoints);
  EXPECT_EQ(ply[0]->obj.speed.x, 3.0f);
  EXPECT_EQ(ply[0]->springTimer, 16.0f);
  EXPECT_EQ(ply[0]->spareTimer, 10.0f);
  EXPECT_EQ(b()->hitLockout, 10);
  EXPECT_EQ(box0->flags & kGmHitActive, 0u);
  tick();
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  // Not armoured: one point; the hit in the stride starts the window, the
  // second hit in it asks for the arm poses.
  gmBossFinalSetHitLayout(body, 0);
  b()->state = 2;
  gmBossFinalOnContact(box0, plyBox);
  EXPECT_EQ(hp(), kStartHitPoints - 1);
  EXPECT_NE(b()->flags & kBfHitOnce, 0u);
  EXPECT_EQ(b()->recentHit, 120);
  gmBossFinalOnContact(box0, plyBox);
  EXPECT_NE(b()->flags & kBfHitAgain, 0u);
  // An arm costs a point even in armour and starts the recoil.
  GM_OBJ_WORK* arm = gmEvtSpawnObj(kArmType, body->pos.x, body->pos.y, 0, nullptr, 0);
  ASSERT_NE(arm, nullptr);
  gmBossFinalSetHitLayout(body, 4);
  const int32_t before = hp();
  gmBossFinalOnContact(box0, &gmStageObj(arm)->box[1]);
  EXPECT_EQ(hp(), before - 1);
  EXPECT_EQ(b()->result, 2);
  EXPECT_EQ(b()->motionRow, 36);
  tick();
  EXPECT_EQ(eventCount("cue FinalBoss15"), 1);
  // 17 or less: phase two is asked for; 8 or less: one turret per fight.
  spawned().clear();
  for (int i = 0; hp() > 1 && i < 40; ++i) gmBossFinalDamage(body);
  EXPECT_NE(w()->fightFlags & kFfBelow18, 0u);
  EXPECT_EQ(spawned(), std::vector<std::string>{"355 0"});
  // Not killable: the last point stays, with no flash asked.
  b()->flags &= ~kBfFlashNow;
  gmBossFinalDamage(body);
  EXPECT_EQ(hp(), 1);
  EXPECT_EQ(b()->flags & kBfFlashNow, 0u);
  b()->flags |= kBfKillable;
  gmBossFinalDamage(body);
  EXPECT_EQ(hp(), 0);
  EXPECT_NE(b()->flags & kBfKillingBlow, 0u);
  EXPECT_NE(body->flags & kGmObjDefeated, 0u);
}

TEST_F(Row4Test, TheReboundAfterAHomingAttackThrowsHarder) {
  start(15, false);
  place();
  ASSERT_NE(b(), nullptr);
  GM_PLY_WORK* p = ply[0];
  GM_OBJ_WORK* core = gmBossFinalCoreOf(bodyObj());
  ASSERT_NE(core, nullptr);
  core->pos.y = p->obj.pos.y - 50.0f;  // the core above the player
  form(0, PlyForm{.state = 19, .airborne = true});
  p->obj.prevPos.x = p->obj.pos.x - 1.0f;  // moving right
  gmPlyBossRebound(p, bodyObj());
  ASSERT_EQ(p->state, 20);
  EXPECT_EQ(p->obj.speed.x, -5.0f);
  EXPECT_EQ(p->obj.speed.y, 4.0f);
  EXPECT_EQ(p->springTimer, 25.0f);
  EXPECT_EQ(p->status & 0xAFu, 0xA1u);
}

TEST_F(Row4Test, TheRecoilWaitsForAnArmAndChoosesInPhaseTwo) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ticks(2);
  GM_OBJ_WORK* body = bodyObj();
  b()->action = 8;
  b()->flags |= kBfArm0Thrown | kBfArm1Thrown;
  gmBossFinalRecoil(body);
  ASSERT_TRUE(runUntil([&] { return b()->motionRow == 37; }, 60, "recoil loop"));
  ticks(239);
  EXPECT_EQ(b()->flags & kBfRecallArms, 0u);
  tick();
  EXPECT_EQ(b()->flags & kBfRecallArms, kBfRecallArms);
  b()->flags |= kBfArm0Back | kBfArm1Back;
  tick();
  EXPECT_EQ(b()->flags & (kBfArm0Back | kBfArm0Thrown | kBfArm1Thrown), 0u);
  EXPECT_NE(b()->flags & kBfArm1Back, 0u);
  EXPECT_EQ(b()->motionRow, 38);
  ASSERT_TRUE(runUntil([&] { return b()->action == 9; }, 60, "next action"));
  EXPECT_EQ(b()->state, 3);
}

// --- the arena ---

TEST_F(Row4Test, TheArenaRunsByTheFightFlags) {
  start(15, false);
  // The HUD's work, which the white fade hides.
  static GM_FIX_WORK fix{};
  struct Restore {
    GM_FIX_WORK* saved;
    ~Restore() { gmFixWork = saved; }
  } restore{gmFixWork};
  gmFixWork = &fix;
  place();
  ASSERT_NE(b(), nullptr);
  ASSERT_NE(w()->arenaStep, nullptr);
  // Walked in once the body is at its start and the lead passed the line.
  w()->playerTargetX = 1472.0f;
  w()->fightFlags |= kFfAtStart;
  gmStageStatus |= kGmStActTimer;
  ticks(2);
  EXPECT_NE(gmStageStatus & kGmStActTimer, 0u);
  w()->fightFlags |= kFfTrigger;
  tick();
  EXPECT_EQ(gmStageStatus & kGmStActTimer, 0u);
  EXPECT_NE(ply[0]->status & kGmPlyStRunToX, 0u);
  // The roar hands control back and starts the zoom.
  w()->fightFlags |= kFfRoared;
  tick();
  EXPECT_NE(gmStageStatus & kGmStActTimer, 0u);
  EXPECT_EQ(ply[0]->status & 0x40400000u, 0u);
  EXPECT_EQ(ply[0]->state, 0);
  EXPECT_NE(w()->fightFlags & kFfZoom, 0u);
  // The last stand: the breaking floor, linked to the stage object; the
  // lead's control byte cleared.
  spawned().clear();
  ply[0]->controlByte = 0x5A;
  w()->fightFlags |= kFfLastStand;
  tick();
  EXPECT_EQ(spawned(), std::vector<std::string>{"366 0"});
  ASSERT_NE(first(kFloorType), nullptr);
  EXPECT_EQ(first(kFloorType)->parent, stage);
  EXPECT_EQ(ply[0]->controlByte, 0);
  // Beaten: the zoom off, status 0x100000, 120 frames, the scroll released;
  // the rumble runs both motors at 0x4000 until stopped, held by a strength
  // of 0xC000 against the stronger motors of a later request.
  w()->fightFlags |= kFfBeaten;
  tick();
  EXPECT_EQ(w()->fightFlags & kFfZoom, 0u);
  EXPECT_NE(gmStageStatus & 0x100000u, 0u);
  tick();
  EXPECT_EQ(motors(0).low, 0x4000);
  EXPECT_EQ(motors(0).high, 0x4000);
  gmBossFinalRumble(30.0f, 0x8000, 0x8000);
  tick();
  EXPECT_EQ(motors(0).low, 0x4000) << "the weaker strength does not take over";
  const int32_t right = gmCameraBounds().right;
  ticks(121);
  EXPECT_GT(gmCameraBounds().right, right);
  // The fallen body gone: debris, then the white fade of 300 frames, and 60
  // frames after it the act is cleared.
  w()->fightFlags |= kFfBodyLeft;
  ticks(2);
  EXPECT_EQ(w()->debris[0].kind, 0);
  EXPECT_EQ(w()->debris[1].kind, 2);
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfWhiteDone) != 0; }, 600, "white done"));
  EXPECT_NE(gmFixWork->flags & kGmFixHidden, 0u);
  EXPECT_EQ(gmStageStatus & kGmStCleared, 0u);
  ASSERT_TRUE(runUntil([] { return (gmStageStatus & kGmStCleared) != 0; }, 70, "cleared"));
  EXPECT_EQ(w()->arenaStep, nullptr);
}

TEST_F(Row4Test, TheZoomFollowsTheDistanceAndHoldsNearABound) {
  start(15, false);
  place();
  ASSERT_NE(bodyObj(), nullptr);
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  // Off: the plain view.
  tick();
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  EXPECT_EQ(gmMapViewCells[0], 6);
  w()->fightFlags |= kFfZoom;
  bodyObj()->pos.y = ply[0]->obj.pos.y;
  bodyObj()->pos.x = ply[0]->obj.pos.x + 250.0f;
  GM_MAP_COLL& bounds = gmCameraBounds();
  const int32_t left = bounds.left, right = bounds.right;
  bounds.left = int32_t(cam->base.x) - 4000;
  bounds.right = int32_t(cam->base.x) + 4000;
  ply[0]->obj.moveFlags |= kGmMoveNoMap;
  tick();
  EXPECT_NEAR(gmCameraMgr.zoomTarget, 200.0f / std::fabs(ply[0]->obj.pos.x - bodyObj()->pos.x), 0.01f);
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.008f);
  EXPECT_EQ(gmMapViewExtra, 1);
  // Nearer a bound than half the view at that zoom: the zoom holds.
  bounds.left = int32_t(cam->base.x) - 10;
  tick();
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.0f);
  bounds.left = left;
  bounds.right = right;
}

TEST_F(Row4Test, TheScrollReleaseMovesTheRightBoundAUnitAFrameToTheMapsEnd) {
  start(15, false);
  GM_MAP_COLL& bounds = gmCameraBounds();
  const int32_t end = int32_t(bounds.width) * 64;
  ASSERT_GT(end, 8);
  bounds.right = end - 5;
  GM_OBJ_WORK* rel = gmBossFinalScrollReleaseCreate();
  ASSERT_NE(rel, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(rel);
  std::vector<int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    tick();
    seen.push_back(bounds.right);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{end - 4, end - 3, end - 2, end - 1, end, end, end, end}));
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST(Row4Arena, ZoomAndExtent) {
  struct Case {
    float px, py, bx, by, zoom;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1.0f},        // no distance
      {0, 0, 100, 0, 1.0f},      // 2.0 clamped
      {0, 0, 250, 0, 0.8f},      // 200 / 250
      {0, 0, -1000, 0, 0.7f},    // clamped below
      {0, 150, 1000, 40, 1.0f},  // the player more than 100 below the body
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(gmBossFinalZoomFor(c.px, c.py, c.bx, c.by), c.zoom);
  EXPECT_EQ(gmBossFinalExtentFor(1.0f), 8);
  EXPECT_EQ(gmBossFinalExtentFor(0.7f), 6);
  EXPECT_EQ(gmBossFinalExtentFor(0.8f), 6);
  EXPECT_EQ(gmBossFinalExtentFor(0.9f), 7);
}

TEST_F(Row4Test, CameraOffsetsAreSavedOnceAndAlarmCuesRepeat) {
  start(15, false);
  place();
  ASSERT_NE(w(), nullptr);
  ply[0]->cameraShift[0] = 3;
  ply[0]->cameraShift[1] = 5;
  gmBossFinalCamOffsetDown(s());
  gmBossFinalCamOffsetDown(s());
  EXPECT_EQ(ply[0]->cameraShift[1], 92);
  gmBossFinalCamOffsetRestore(s());
  EXPECT_EQ(ply[0]->cameraShift[0], 3);
  EXPECT_EQ(ply[0]->cameraShift[1], 5);
  EXPECT_EQ(w()->fightFlags & kFfCamSaved, 0u);
  // The alarm: "FinalBoss10" at once, then every 120 frames; every 60 once
  // the last stand has begun.
  gmBossFinalAlarmStart(s());
  gmBossFinalAlarmStart(s());
  GM_OBJ_WORK* alarm = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmFadeObjKind && o->parent == stage) alarm = o;
  ASSERT_NE(alarm, nullptr);
  // The first pulse: from clear red to (204, 0, 0, 63) over 40 frames.
  const DM_FADE* fade = gmFadeObjectFade(alarm);
  EXPECT_FLOAT_EQ(fade->start[0], 255.0f);
  EXPECT_FLOAT_EQ(fade->start[3], 0.0f);
  EXPECT_FLOAT_EQ(fade->end[0], 204.0f);
  EXPECT_FLOAT_EQ(fade->end[3], 63.0f);
  EXPECT_FLOAT_EQ(fade->length, 40.0f);
  tick();
  EXPECT_EQ(eventCount("cue FinalBoss10"), 1);
  ticks(120);
  EXPECT_EQ(eventCount("cue FinalBoss10"), 2);
  w()->finalMode = 1;
  tick();
  EXPECT_EQ(eventCount("cue FinalBoss10"), 3);
  ticks(60);
  EXPECT_EQ(eventCount("cue FinalBoss10"), 4);
  // The alarm ends with its flag.
  w()->fightFlags &= ~kFfAlarm;
  ticks(61);
  EXPECT_EQ(eventCount("cue FinalBoss10"), 4);
}

TEST(Row4Arena, AnEmitterWaitsItsDelayAndPlaysItsCueByTheRate) {
  GM_BOSS_FINAL_EMITTER e{};
  e.kind = 7;  // no effect, only the timing
  e.minDelay = 4;
  e.maxDelay = 4;
  e.cueRate = 0.25f;
  for (int i = 0; i < 3; ++i) gmBossFinalEmitterStep(&e);
  EXPECT_FLOAT_EQ(e.cueAcc, 0.25f);
  EXPECT_EQ(e.delay, 2);
  for (int i = 0; i < 5 * 3; ++i) gmBossFinalEmitterStep(&e);
  EXPECT_FLOAT_EQ(e.cueAcc, 0.0f);  // the fourth emission marked a cue
}

// --- floor prop and effects ---

TEST_F(Row4Test, ThePropFallsAfterTheRiseAndSignalsBelowTheGround) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  // The intro lays it over the pit it sinks into.
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfAtStart) != 0; }, 300, "landed"));
  GM_OBJ_WORK* prop = first(kPropType);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->pos.y, b()->groundY);
  ticks(5);
  EXPECT_EQ(prop->pos.y, b()->groundY);
  // From the roar on it shakes: one unit up and down, a third of that
  // sideways.
  EXPECT_EQ(prop->drawOffset.x, 0.0f);
  w()->fightFlags |= kFfRoared;
  float most[2] = {0.0f, 0.0f};
  for (int i = 0; i < 40; ++i) {
    tick();
    most[0] = std::max(most[0], std::fabs(prop->drawOffsetPrev.x));
    most[1] = std::max(most[1], std::fabs(prop->drawOffsetPrev.y));
  }
  EXPECT_FLOAT_EQ(most[0], 86.0f / 256.0f);
  EXPECT_FLOAT_EQ(most[1], 1.0f);
  EXPECT_EQ(prop->pos.y, b()->groundY) << "the shake moves only the drawing";
  w()->fightFlags |= kFfGrounded;
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfPropGone) != 0; }, 200, "prop gone"));
  EXPECT_EQ(first(kPropType), nullptr);
}

TEST_F(Row4Test, EffectsTakeNoSlotBeyondTheTable) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  GM_EFF_WORK* e = gmBossFinalEffect(0, bodyObj(), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(gmResSlot(1861)->data, nullptr);
  EXPECT_EQ(gmBossFinalEffect(kEffects, bodyObj(), 0), nullptr);
}

TEST_F(Row4Test, TheJumpDustHurtsForItsFramesAndStopsOnceWithItsFlag) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ticks(2);
  b()->flags |= kBfJumpDust;
  GM_OBJ_WORK* dust = gmBossFinalDustA(bodyObj());
  ASSERT_NE(dust, nullptr);
  ASSERT_NE(dust->boxes, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(dust);
  ticks(49);
  EXPECT_EQ(eventCount("cue FinalBoss04"), 0);
  tick();
  EXPECT_EQ(eventCount("cue FinalBoss04"), 1);
  ticks(14);
  EXPECT_NE(dust->boxes[1].flags & kGmHitActive, 0u);
  tick();
  EXPECT_EQ(dust->boxes[1].flags & kGmHitActive, 0u);
  // The flag cleared: it stops emitting and lives on to its motion's end.
  b()->flags &= ~kBfJumpDust;
  tick();
  EXPECT_NE(gmObjGet(h), nullptr);
  dust->dispFlags |= kGmDispEnded;
  ticks(2);
  EXPECT_EQ(gmObjGet(h), nullptr);
  // The shockwave's box is on for 8 frames.
  GM_OBJ_WORK* wave = gmBossFinalShockwave(bodyObj());
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(wave->boxes, nullptr);
  ticks(7);
  EXPECT_NE(wave->boxes[1].flags & kGmHitActive, 0u);
  tick();
  EXPECT_EQ(wave->boxes[1].flags & kGmHitActive, 0u);
}

TEST_F(Row4Test, AnArmJetWatchesItsOwnersFlagAndFadesItsCue) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  plAudioScriptCue("FinalBoss11", {kPlPlayerPreparing, kPlPlayerPlaying});
  static uint32_t armFlags = 0x4;
  armFlags = 0x4;
  GM_OBJ_WORK* jet = gmBossFinalArmJet(bodyObj(), &armFlags, 0x4);
  ASSERT_NE(jet, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(jet);
  ticks(3);
  EXPECT_EQ(eventCount("cue FinalBoss11"), 1);
  EXPECT_FLOAT_EQ(jet->pos.z, bodyObj()->pos.z + 64.0f);
  armFlags = 0;
  ticks(3);
  // Stopped with nothing to play, its end has come at once.
  EXPECT_EQ(gmObjGet(h), nullptr);
  plAudioScriptCue("FinalBoss11", {});
}

TEST(Row4Marks, MarkersBlinkByTheirScale) {
  // Scale 1: a period of 20, shown for 10.
  EXPECT_TRUE(gmBossFinalMarkShown(0, 1.0f));
  EXPECT_TRUE(gmBossFinalMarkShown(9, 1.0f));
  EXPECT_FALSE(gmBossFinalMarkShown(10, 1.0f));
  EXPECT_TRUE(gmBossFinalMarkShown(20, 1.0f));
  // Scale 2: a period of 10, shown for 5.
  EXPECT_TRUE(gmBossFinalMarkShown(14, 2.0f));
  EXPECT_FALSE(gmBossFinalMarkShown(15, 2.0f));
}

TEST(Row4Marks, TheDropSweepStartsOnItsSideStaysInsideAndEndsOnTheTarget) {
  const float centre = 1000.0f;
  for (int32_t side : {0, 1}) {
    for (float target : {800.0f, 900.0f, 1000.0f, 1180.0f, 1400.0f}) {
      EXPECT_FLOAT_EQ(gmBossFinalDropMarkX(centre, target, side, 0, 240), side ? 1256.0f : 744.0f);
      for (int32_t f = 0; f <= 240; ++f) {
        const float x = gmBossFinalDropMarkX(centre, target, side, f, 240);
        ASSERT_GE(x, 744.0f);
        ASSERT_LE(x, 1256.0f);
      }
      const float settled = target < 744.0f ? 744.0f : (target > 1256.0f ? 1256.0f : target);
      EXPECT_NEAR(gmBossFinalDropMarkX(centre, target, side, 240, 240), settled, 0.01f) << side << " " << target;
    }
  }
}

TEST_F(Row4Test, SparksBurnThenComeBackAfterAPause) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  static std::vector<int32_t> lit;
  lit.clear();
  gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) {
    if (bank == 'b' && id == 2) lit.push_back(gBossWorld->frameCount());
  });
  seed(1, 77);
  gmBossFinalSpark(bodyObj(), 1);
  ticks(1000);
  gmEffSpawnNoteSet(nullptr);
  ASSERT_GE(lit.size(), 3u);
  // Each burns 120 to 239 frames and the next lights 60 to 119 frames after
  // the last one ended (one without an effect ends at once).
  for (size_t i = 1; i < lit.size(); ++i) {
    EXPECT_GE(lit[i] - lit[i - 1], 180) << i;
    EXPECT_LE(lit[i] - lit[i - 1], 360) << i;
  }
}

TEST_F(Row4Test, AMarkerBlinksWhileTheBodyAimsThenFlashes) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  b()->flags |= kBfAiming;
  GM_OBJ_WORK* mark = gmBossFinalMark(bodyObj(), 32, 35, bodyObj()->pos);
  ASSERT_NE(mark, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(mark);
  int shown = 0;
  for (int i = 0; i < 40; ++i) {
    tick();
    if (!(mark->dispFlags & kGmDispHidden)) ++shown;
  }
  EXPECT_EQ(shown, 20);
  b()->flags &= ~kBfAiming;
  ticks(2);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(Row4Test, TheTargetMarkerFollowsTheTrailThenGrowsUntilTheAimEnds) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  GM_OBJ_WORK* body = bodyObj();
  // The trail reads entry 0 until more than 10 positions are in, then the one
  // 10 pushes back.
  ply[0]->obj.pos.x = 1000.0f;
  gmBossFinalTrailInit(body);
  for (int i = 1; i <= 12; ++i) {
    ply[0]->obj.pos.x = 1000.0f + float(i);
    gmBossFinalTrailPush(body);
  }
  GM_VEC3 at{};
  ASSERT_TRUE(gmBossFinalTrailRead(body, &at));
  EXPECT_FLOAT_EQ(at.x, 1002.0f);
  b()->flags |= kBfAiming;
  GM_OBJ_WORK* mark = gmBossFinalTargetMark(body);
  ASSERT_NE(mark, nullptr);
  const GM_OBJ_HANDLE first = gmObjHandle(mark);
  ticks(60);
  EXPECT_NEAR(mark->scale.x, 0.75f, 0.01f);
  EXPECT_FLOAT_EQ(mark->pos.x, 1002.0f);
  ticks(62);
  EXPECT_EQ(gmObjGet(first), nullptr);
  GM_OBJ_WORK* second = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->scale.x > 0.8f && o->scale.x < 0.9f) second = o;
  ASSERT_NE(second, nullptr);
  const GM_OBJ_HANDLE h2 = gmObjHandle(second);
  b()->flags &= ~kBfAiming;
  ticks(2);
  EXPECT_EQ(gmObjGet(h2), nullptr);
}

// A turret stand-in that keeps a beam link.
struct BeamParent {
  GM_STAGE_OBJ_WORK so;
  GM_BOSS_FINAL_BEAM_LINK link;
};

TEST_F(Row4Test, TheBeamChargesGrowsHoldsAndFades) {
  start();
  place();
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 1600.0f, 100.0f, sizeof(BeamParent), 0x1500);
  ASSERT_NE(so, nullptr);
  so->obj.flags |= kGmObjNoCull;
  so->obj.moveFlags |= kGmMoveNoMap;
  auto* parent = reinterpret_cast<BeamParent*>(so);
  parent->link = GM_BOSS_FINAL_BEAM_LINK{0, 0, 1600.0f, 100.0f, 0.0f, 250.0f};
  GM_OBJ_WORK* beam = gmBossFinalBeam(&so->obj, &parent->link);
  ASSERT_NE(beam, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(beam);
  // No width until the charge is over; then it reaches the target's height
  // in 15 steps.
  ticks(43);
  EXPECT_EQ(parent->link.flags, 0u);
  ticks(15);
  EXPECT_EQ(parent->link.flags & kBeamReached, 0u);
  ticks(2);
  EXPECT_EQ(parent->link.flags & kBeamReached, kBeamReached);
  // The tip's box rides the tip, 14 towards the target side.
  GM_OBJ_WORK* tipBox = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->boxes && o->pos.y == 250.0f) tipBox = o;
  ASSERT_NE(tipBox, nullptr);
  EXPECT_FLOAT_EQ(tipBox->pos.x, 1600.0f - 14.0f);
  const GM_OBJ_HANDLE tipHandle = gmObjHandle(tipBox);
  // A quad needs a length.
  const GM_VEC3 tip{1600.0f, 250.0f, 0.0f};
  EXPECT_EQ(gmBossFinalBeamDrawQuad(8.0f, 0.0f, &tip, &so->obj.pos), 1);
  EXPECT_EQ(gmBossFinalBeamDrawQuad(8.0f, 0.0f, &so->obj.pos, &so->obj.pos), 0);
  parent->link.flags |= kBeamEnd;
  ticks(2);
  EXPECT_EQ(gmObjGet(tipHandle), nullptr);
  ticks(17);
  EXPECT_NE(gmObjGet(h), nullptr);
  EXPECT_TRUE(runUntil([&] { return gmObjGet(h) == nullptr; }, 6, "beam gone"));
}

// --- intro, stride and walk ---

TEST_F(Row4Test, TheIntroSinksWaitsForTheFigureRisesThroughTheFloorAndRoars) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  ASSERT_TRUE(runUntil([&] { return b()->state == 1; }, 60, "intro"));
  GM_OBJ_WORK* body = bodyObj();
  EXPECT_EQ(b()->motionRow, 0);
  EXPECT_NE(body->dispFlags & kGmDispMirrorX, 0u);
  EXPECT_EQ(b()->boxEnables, 0u);  // no boxes while it comes in
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfAtStart) != 0; }, 300, "landed"));
  EXPECT_FLOAT_EQ(body->pos.y, b()->groundY + 104.0f);
  EXPECT_FLOAT_EQ(w()->playerTargetX, body->pos.x - 128.0f);
  // Under the floor it waits for as long as the figure takes.
  ticks(300);
  EXPECT_EQ(w()->fightFlags & (kFfRoared | kFfIntroCam | kFfGrounded), 0u);
  EXPECT_FLOAT_EQ(body->pos.y, b()->groundY + 104.0f);
  EXPECT_EQ(b()->lidFrac, 0.0f);
  w()->fightFlags |= kFfBoarded;
  tick();
  EXPECT_NE(w()->fightFlags & kFfIntroCam, 0u);
  ticks(5);
  EXPECT_EQ(b()->lidFrac, 0.0f);
  b()->flags |= kBfBoarded;
  restartRecorders();
  // The lid opens ever faster (0.001 more a frame), then the roar.
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfRoared) != 0; }, 100, "roar"));
  EXPECT_EQ(b()->flags & kBfBoarded, 0u);
  EXPECT_FLOAT_EQ(b()->lidFrac, 1.0f);
  EXPECT_NEAR(b()->lidRate, 0.001f * float(frameCount() - 1), 0.0011f);
  EXPECT_EQ(eventCount("cue FinalBoss01"), 1);
  // 30 frames later it rises at 2.0 with a side shake that is largest half-way.
  const int32_t roar = frameCount();
  ASSERT_TRUE(runUntil([&] { return body->speed.y < 0.0f; }, 60, "rising"));
  EXPECT_NEAR(frameCount() - roar, 30, 1);
  EXPECT_FLOAT_EQ(body->speed.y, -2.0f);
  // The side shake by the share t still to rise, every fourth frame: 0 at
  // both ends, 2 half-way.
  const float groundY = b()->groundY;
  for (float t : {1.0f, 0.5f, 0.0f}) {
    gmCameraShakeState.disp = GM_VEC3{};
    body->pos.y = groundY + 104.0f * t;
    b()->riseShake = 0;
    gmBossFinalRiseShake(body);
    EXPECT_NEAR(gmCameraShakeState.disp.x, 2.0f * std::sin(t * 3.14159265f), 0.01f) << t;
    EXPECT_EQ(b()->riseShake, 3);
    gmCameraShakeState.disp.x = 9.0f;
    for (int i = 0; i < 3; ++i) gmBossFinalRiseShake(body);
    EXPECT_EQ(gmCameraShakeState.disp.x, 9.0f);
  }
  body->pos.y = groundY + 40.0f;
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfGrounded) != 0; }, 60, "grounded"));
  EXPECT_LE(body->pos.y, groundY);
  EXPECT_EQ(body->speed.y, 0.0f);
  // Once the prop has fallen away and 30 frames more, the stride.
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfPropGone) != 0; }, 300, "prop gone"));
  ASSERT_TRUE(runUntil([&] { return b()->state == 2; }, 40, "stride"));
  EXPECT_EQ(b()->action, 2);
  EXPECT_FLOAT_EQ(body->pos.z, gmDepthLayer(28));
  EXPECT_EQ(b()->flags & kBfNoTarget, 0u);
}

TEST_F(Row4Test, TheStrideStepsOnItsBandsAndStopsOnceThePlayerWasBehind) {
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  // The lead far in front, the bound far ahead: the whole stride.
  body->dispFlags &= ~kGmDispMirrorX;
  ply[0]->obj.pos.x = body->pos.x + 400.0f;
  gmBossFinalChangeState(body, 2, 2);
  restartRecorders();
  ASSERT_TRUE(runUntil([&] { return b()->state != 2; }, 400, "stride over"));
  std::vector<int32_t> steps;
  for (const BossEvent& e : eventLog())
    if (e.text == "cue FinalBoss03") steps.push_back(e.frame);
  ASSERT_EQ(steps.size(), 5u);
  const int32_t at[5] = {0, 59, 140, 220, 298};
  for (int i = 1; i < 5; ++i) EXPECT_NEAR(steps[i] - steps[0], at[i], 1) << i;
  EXPECT_EQ(b()->action, 5);
  // Again, and the lead steps behind for a frame only: it stops at the next
  // band and settles with its foot planted.
  gmBossFinalChangeState(body, 2, 2);
  ticks(10);
  const float x = ply[0]->obj.pos.x;
  ply[0]->obj.pos.x = body->pos.x - 400.0f;
  tick();
  ply[0]->obj.pos.x = x;
  ASSERT_TRUE(runUntil([&] { return b()->motionRow == 3; }, 80, "stop"));
  EXPECT_GE(body->model->motionFrame[0], 0.0f);
  EXPECT_EQ(b()->state, 2);
  EXPECT_EQ(b()->compOn, 1);
  EXPECT_EQ(b()->compFoot, 0);  // the band of frame 59 stands on foot 0
  ASSERT_TRUE(runUntil([&] { return b()->state != 2; }, 80, "settled"));
}

TEST_F(Row4Test, PlantingMovesTheBodyByTheFootsSlideAndTheStopNearsTheBound) {
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1; }, 60, "intro"));
  GM_OBJ_WORK* body = bodyObj();
  // (B - A) x rate a frame: subtracted facing right, added mirrored.
  b()->footA[1] = 10.0f;
  b()->footB[1] = 30.0f;
  b()->compOn = 1;
  b()->compRow = 3;  // rate 0.05
  b()->compFoot = 1;
  const float x = body->pos.x;
  body->dispFlags &= ~kGmDispMirrorX;
  gmBossFinalPlantStep(body);
  EXPECT_FLOAT_EQ(body->pos.x, x - 1.0f);
  body->dispFlags |= kGmDispMirrorX;
  gmBossFinalPlantStep(body);
  gmBossFinalPlantStep(body);
  EXPECT_FLOAT_EQ(body->pos.x, x + 1.0f);
  // The stop test: only a changed band 0 to 3, with the player seen behind
  // or within 96 of the bound ahead.
  body->dispFlags &= ~kGmDispMirrorX;
  ply[0]->obj.pos.x = body->pos.x + 1000.0f;
  b()->stopBand = -1;
  b()->stopSeen = 0;
  body->pos.x = float(gmCameraBounds().right) - 97.0f;
  int32_t foot = -1;
  body->model->motionFrame[0] = 0.0f;
  EXPECT_EQ(gmBossFinalStopTest(body, &foot), 0);
  EXPECT_EQ(foot, 1);
  body->pos.x += 1.0f;
  body->model->motionFrame[0] = 59.0f;
  EXPECT_EQ(gmBossFinalStopTest(body, &foot), 1);
  EXPECT_EQ(foot, 0);
  EXPECT_EQ(gmBossFinalStopTest(body, &foot), 0);  // the same band
  body->model->motionFrame[0] = 298.0f;
  b()->stopSeen = 1;
  EXPECT_EQ(gmBossFinalStopTest(body, &foot), 0);  // the last footstep never stops
}

TEST_F(Row4Test, TwoQuickHitsPlayAllNinePosesBeforeTheStrideCanStop) {
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  body->dispFlags &= ~kGmDispMirrorX;
  ply[0]->obj.pos.x = body->pos.x + 400.0f;
  gmBossFinalChangeState(body, 2, 2);
  ticks(2);
  b()->flags |= kBfHitAgain;
  tick();
  EXPECT_EQ(b()->flags & (kBfPoseRun | kBfArmStrike | kBfPoseOverride | kBfHitAgain),
            kBfPoseRun | kBfArmStrike | kBfPoseOverride);
  // The lead gets behind at once; the stop waits for the poses.
  ply[0]->obj.pos.x = body->pos.x - 400.0f;
  int32_t most = 0;
  int frames = 0;
  while ((b()->flags & kBfPoseRun) && frames < 400) {
    most = std::max(most, b()->poseSteps);
    EXPECT_EQ(b()->state, 2);
    tick();
    ++frames;
  }
  EXPECT_EQ(most, 8);
  // Blends of 20, 5, 5, 2, 2, 2 and 20 frames, holds of 10 and 60.
  EXPECT_NEAR(frames, 128, 4);
  EXPECT_EQ(b()->flags & kBfPoseOverride, 0u);
  ASSERT_TRUE(runUntil([&] { return b()->state != 2; }, 120, "stride stopped"));
}

TEST_F(Row4Test, TheWalkHopsForwardsAndAtThreeQuartersBackwardsUntilItsTimer) {
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  body->dispFlags &= ~kGmDispMirrorX;
  for (int32_t state : {3, 4}) {
    SCOPED_TRACE(state);
    b()->actionTimer = 360;
    gmBossFinalChangeState(body, state, 9);
    const float sign = state == 3 ? 1.0f : -0.75f;
    ASSERT_TRUE(runUntil([&] { return body->speed.x != 0.0f; }, 60, "walking"));
    EXPECT_FLOAT_EQ(body->speed.x, 10.0f * sign);
    ASSERT_TRUE(runUntil([&] { return body->speed.y < 0.0f; }, 60, "hop"));
    EXPECT_FLOAT_EQ(body->speed.x, 5.0f * sign);
    EXPECT_NEAR(body->speed.y, -2.0f, body->gravity + 0.001f);  // one move after the hop
    restartRecorders();
    ASSERT_TRUE(runUntil([&] { return (body->moveFlags & kGmMoveGround) && body->speed.y == 0.0f; }, 120, "down"));
    const int32_t landed = frameCount();
    ASSERT_TRUE(runUntil([&] { return eventCount("cue FinalBoss03") > 0; }, 60, "thump"));
    EXPECT_GE(frameCount() - landed, 6);
  }
  // The walk ends with its timer: the next action comes from the chooser.
  b()->actionTimer = 1;
  ASSERT_TRUE(runUntil([&] { return b()->action != 9; }, 200, "walk over"));
  EXPECT_EQ(b()->action, 12);
}

// --- jump and throw ---

TEST_F(Row4Test, TheJumpAimsOffScreenWithAQuickeningBeepAndDropsWhereTheLeadStood) {
  // What the boss picks after the landing is drawn at random: the run takes
  // a seed of its own, whatever tests ran before (with this seed the pick
  // ends the jump within the bound below).
  kySrand(2);
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  const GM_MAP_COLL& bounds = gmCameraBounds();
  gmBossFinalChangeState(body, 5, 5);
  restartRecorders();
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfAiming) != 0; }, 400, "off screen"));
  EXPECT_LE(body->pos.y, float(bounds.top) - 8.0f);
  EXPECT_EQ(b()->timer, 240);
  // The lead walks, then stands still for the last 20 frames.
  const int32_t start = frameCount();
  for (int i = 0; i < 220; ++i) {
    ply[0]->obj.pos.x = float(bounds.left) + 200.0f + float(i);
    tick();
  }
  const float stood = ply[0]->obj.pos.x;
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfAiming) == 0; }, 40, "drop"));
  EXPECT_NEAR(frameCount() - start, 240, 1);
  EXPECT_FLOAT_EQ(body->pos.x, stood);
  std::vector<int32_t> beeps;
  for (const BossEvent& e : eventLog())
    if (e.text == "cue FinalBoss05") beeps.push_back(e.frame);
  ASSERT_GE(beeps.size(), 6u);
  EXPECT_NEAR(beeps[1] - beeps[0], 60, 1);
  EXPECT_EQ(beeps.back() - beeps[beeps.size() - 2], 10);
  ASSERT_TRUE(runUntil([&] { return eventCount("cue FinalBoss06") == 1; }, 400, "landed"));
  EXPECT_NE(body->moveFlags & kGmMoveGround, 0u);
  ASSERT_TRUE(runUntil([&] { return b()->state != 5; }, 100, "jump over"));
}

TEST(Row4Jump, TheDropStaysInsideTheBoundsAndFacesTheLead) {
  GM_MAP_COLL saved = gmCameraBounds();
  gmCameraBounds().left = 1000;
  gmCameraBounds().right = 2000;
  EXPECT_FLOAT_EQ(gmBossFinalClampX(1010.0f), 1032.0f);
  EXPECT_FLOAT_EQ(gmBossFinalClampX(1990.0f), 1968.0f);
  EXPECT_FLOAT_EQ(gmBossFinalClampX(1500.0f), 1500.0f);
  EXPECT_EQ(gmBossFinalFaceChoice(1096.0f), 1);
  EXPECT_EQ(gmBossFinalFaceChoice(1904.0f), 0);
  gmCameraBounds() = saved;
}

TEST_F(Row4Test, TheThrowSendsBothArmsAndEndsWhenBothAreBack) {
  kySrand(1);  // the wind-up's length and the state after the throw are drawn
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  spawned().clear();
  gmBossFinalChangeState(body, 8, 7);
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfArm0Thrown) != 0; }, 60, "arm 0"));
  EXPECT_EQ(spawned(), (std::vector<std::string>{"354 0"}));
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfLaunchArm0) != 0; }, 120, "launch 0"));
  EXPECT_GT(body->model->motionFrame[0], 10.0f);
  EXPECT_TRUE(gmBossFinalInRecall(body));
  // Arm 1 goes once the wind-up has ended, arm 0 still out.
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfArm1Thrown) != 0; }, 60, "arm 1"));
  EXPECT_EQ(spawned(), (std::vector<std::string>{"354 0", "354 1"}));
  ticks(20);
  EXPECT_EQ(b()->state, 8);
  b()->flags |= kBfArm0Back;
  tick();
  EXPECT_NE(b()->flags & kBfTurretHold, 0u);
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfLaunchArm1) != 0; }, 60, "launch 1"));
  ticks(30);
  EXPECT_EQ(b()->state, 8);
  b()->flags |= kBfArm1Back;
  ASSERT_TRUE(runUntil([&] { return b()->state != 8; }, 60, "throw over"));
  EXPECT_EQ(b()->flags & (kBfArm0Thrown | kBfArm1Thrown | kBfLaunchArm0 | kBfLaunchArm1 | kBfTurretHold), 0u);
}

// --- phase two ---

TEST_F(Row4Test, ThePhaseTwoChangeChargesSpinsUpStartsTheAlarmTurnsAndStamps) {
  start();
  place();
  ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                       "standing"));
  GM_OBJ_WORK* body = bodyObj();
  body->dispFlags &= ~kGmDispMirrorX;
  w()->fightFlags |= kFfPhaseTwo;
  gmDecoFlags = 0;
  gmBossFinalChangeState(body, 10, 8);
  EXPECT_EQ(b()->flags & kBfArmour, kBfArmour);
  restartRecorders();
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfCharge) != 0; }, 100, "charge"));
  EXPECT_NEAR(frameCount(), 90, 1);
  ASSERT_TRUE(runUntil([&] { return eventCount("cue FinalBoss08") == 1; }, 400, "roar"));
  EXPECT_FLOAT_EQ(b()->spinFrac, 1.0f);
  EXPECT_EQ(gmDecoFlags, 1u);
  EXPECT_NE(w()->fightFlags & kFfAlarm, 0u);
  EXPECT_EQ(w()->finalMode, 0);
  // 75 degrees in 10 frames.
  ticks(10);
  EXPECT_EQ(body->angle[1], uint16_t(int32_t(75.0f * 182.04443f)));
  ASSERT_TRUE(runUntil([&] { return b()->state != 10; }, 900, "phase two over"));
  EXPECT_EQ(b()->action, 9);
  EXPECT_EQ(b()->state, 3);
  EXPECT_EQ(body->angle[1], 0x3FFF);
}


// --- last stand, defeat and the pieces outside the body ---

TEST(Row4Pieces, TheLastStandDropsByTheActTimesLastDigit) {
  const float want[10] = {0, 0, 0, 256, -256, 256, -256, 256, -256, 256};
  for (int32_t t : {0, 7, 1234, 35999, 50000}) {
    const int32_t d = std::min(t, 35999) % 10;
    EXPECT_EQ(gmBossFinalArenaOffset(t), want[d]) << t;
  }
  for (int32_t d = 0; d < 10; ++d) EXPECT_EQ(gmBossFinalArenaOffset(600 + d), want[d]) << d;
}

TEST(Row4Pieces, TheHoverTimeFollowsTheHitPointRowAndItsWeights) {
  struct Case {
    int32_t hp;
    float r;
    int32_t frames;
  };
  const Case cases[] = {{3, 0.0f, 60},  {3, 0.59f, 60}, {3, 0.61f, 30}, {3, 0.999f, 30}, {6, 0.49f, 120},
                        {6, 0.79f, 60}, {6, 0.81f, 30}, {17, 0.9f, 150}, {18, 0.1f, 0},   {33, 0.5f, 0}};
  for (const Case& c : cases) EXPECT_EQ(gmBossFinalArmHoverFor(c.hp, c.r), c.frames) << c.hp << " " << c.r;
}

TEST_F(Row4Test, TheFloorLaysItsBlocksOverTheMarkerOrIsNotMade) {
  start(15, true, false);
  place();
  // No marker: no floor.
  EXPECT_EQ(gmEvtSpawnObj(kFloorType, 0.0f, 0.0f, 0, nullptr, 0), nullptr);
  spawn(gmktest::GmkRec{.type = kGmGmkBossMarkerType, .x = 1200.0f, .p = {0, 0, 24, 0}});
  GM_OBJ_WORK* floor = gmEvtSpawnObj(kFloorType, 0.0f, 0.0f, 0, nullptr, 0);
  ASSERT_NE(floor, nullptr);
  floor->parent = stage;
  EXPECT_FLOAT_EQ(floor->pos.x, 1200.0f);
  EXPECT_EQ(gmStageObj(floor)->solid.owner, floor);
  EXPECT_EQ(gmStageObj(floor)->solid.width, 192);
  std::vector<float> xs;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->parent == gmObjHandle(floor)) xs.push_back(o->parentOffset.x);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{29.0f, 93.0f, 157.0f}));
  // The crash's end shakes them; the last stand's end breaks the floor and
  // they fly off upward.
  w()->fightFlags |= kFfCrashEnded;
  ticks(3);
  w()->fightFlags |= kFfLastStandOver;
  ticks(3);
  EXPECT_EQ(gmStageObj(floor)->solid.owner, nullptr);
  int flying = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->parent == gmObjHandle(floor) && !(o->flags & kGmObjFollowParent) &&
        (o->moveFlags & kGmMoveGravity))
      ++flying;
  EXPECT_EQ(flying, 3);
}

TEST_F(Row4Test, TheFigureRunsAheadJumpsAndDropsIntoTheBody) {
  start(15, true, false);
  place();
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfAtStart) != 0; }, 300, "at start"));
  GM_OBJ_WORK* figure = first(kBoarderType);
  ASSERT_NE(figure, nullptr);
  // Before the trigger it stays where it was made.
  const float x0 = figure->pos.x;
  ticks(30);
  EXPECT_FLOAT_EQ(figure->pos.x, x0);
  // The lead walks on; the figure keeps ahead of it once in view.
  w()->fightFlags |= kFfTrigger;
  ASSERT_TRUE(runUntil([&] {
    ply[0]->obj.pos.x += 2.0f;
    return (w()->fightFlags & kFfBoarded) != 0;
  }, 2000, "jumped"));
  // The jump turns its rise into a fall towards the body; it is never sent
  // upward for ever, even when the take-off carried it to the node.
  EXPECT_GT(figure->accel.y, 0.0f);
  EXPECT_FALSE(std::isinf(figure->accel.y));
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfBoarded) != 0 || b()->step == nullptr || b()->lidFrac > 0.0f; },
                       600, "inside"));
  EXPECT_EQ(first(kBoarderType), nullptr);
}

class Row4StandTest : public Row4Test {
 protected:
  // The last stand from a standing body up to its crash, the lead on the
  // floor or held in the air.
  void toCrash(bool grounded) {
    start(15, true, false);
    place();
    ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                         "standing"));
    w()->hitPoints = 1;
    gmBossFinalChangeState(bodyObj(), 7, 16);
    EXPECT_NE(b()->flags & kBfKillable, 0u);
    EXPECT_EQ(w()->finalMode, 1);
    ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfLastStand) != 0; }, 600, "above"));
    EXPECT_EQ(b()->timer, 300);
    ASSERT_TRUE(runUntil([&] { return b()->motionRow == 29; }, 400, "drop"));
    EXPECT_NE(b()->flags & kBfAiming, 0u);
    EXPECT_EQ(bodyObj()->pos.x, (gmCameraBounds().left + gmCameraBounds().right) / 2.0f + b()->xOffset);
    // Layout 5: armoured, no player's touch counts.
    EXPECT_NE(b()->flags & kBfArmour, 0u);
    if (!grounded) ply[0]->obj.moveFlags |= kGmMoveNoMap;
    ASSERT_TRUE(runUntil([&] {
      if (!grounded) {
        ply[0]->obj.moveFlags &= ~kGmMoveGround;
        ply[0]->obj.speed = GM_VEC3{};
      }
      return b()->motionRow == 30;
    }, 400, "crash"));
    EXPECT_EQ(ply[0]->state == 133, grounded);
    EXPECT_EQ(b()->flags & kBfArmour, 0u);
    ply[0]->obj.moveFlags &= ~kGmMoveNoMap;
  }
};

TEST_F(Row4StandTest, AnAirborneLeadIsNotStunnedAndThePassedWindowLeavesTheBodyInert) {
  toCrash(false);
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfLastStandOver) != 0; }, 600, "over"));
  EXPECT_NE(w()->fightFlags & kFfCrashEnded, 0u);
  EXPECT_NE(bodyObj()->flags & kGmObjDefeated, 0u);
  EXPECT_EQ(b()->boxEnables, 0u);
  EXPECT_EQ(hp(), 1);
}

// The window passed: the body falls out of sight through where the floor
// was, then comes back from above the view for its last hit point, and a
// touch in the new window is the killing blow.
TEST_F(Row4StandTest, APassedWindowsBodyFallsOutOfSightAndComesBackForItsLastHitPoint) {
  toCrash(false);
  ASSERT_TRUE(runUntil([&] { return (w()->fightFlags & kFfLastStandOver) != 0; }, 600, "over"));
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfAiming) != 0; }, 600, "back above"));
  EXPECT_LT(bodyObj()->pos.y, float(gmCameraBounds().top));
  EXPECT_EQ(bodyObj()->flags & kGmObjDefeated, 0u);
  EXPECT_EQ(hp(), 1);
  ASSERT_TRUE(runUntil([&] { return b()->motionRow == 29; }, 400, "drop again"));
  EXPECT_EQ(bodyObj()->pos.x, (gmCameraBounds().left + gmCameraBounds().right) / 2.0f + b()->xOffset);
  ASSERT_TRUE(runUntil([&] { return b()->motionRow == 30; }, 400, "crash again"));
  EXPECT_EQ(b()->flags & kBfArmour, 0u);
  gmBossFinalOnContact(&gmStageObj(bodyObj())->box[0], &ply[0]->box[kGmPlyBoxBody]);
  EXPECT_EQ(hp(), 0);
  ASSERT_TRUE(runUntil([&] { return b()->state == 11; }, 5, "defeat"));
  EXPECT_NE(w()->fightFlags & kFfBeaten, 0u);
}

TEST_F(Row4StandTest, AGroundedLeadIsStunnedAndTheKillingBlowLoosensSixParts) {
  toCrash(true);
  // The killing blow: a touch of the open body.
  gmBossFinalOnContact(&gmStageObj(bodyObj())->box[0], &ply[0]->box[kGmPlyBoxBody]);
  EXPECT_EQ(hp(), 0);
  ASSERT_TRUE(runUntil([&] { return b()->state == 11; }, 5, "defeat"));
  EXPECT_NE(w()->fightFlags & kFfBeaten, 0u);
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfPartsLoose) != 0; }, 60, "loose"));
  const GM_BOSS_NODE_OVERRIDE& ov = b()->nodeB;
  int on = 0, off = 0;
  for (int32_t i = 0; i < kLooseNodes; ++i) {
    ASSERT_GE(b()->looseIndex[i], 0);
    (ov.entries[b()->looseIndex[i]].enabled ? on : off) += 1;
  }
  EXPECT_EQ(on, 16);
  EXPECT_EQ(off, 6);
  // The wreck falls and bounces on the floor.
  ASSERT_TRUE(runUntil([&] { return (b()->flags & kBfLanded) != 0; }, 400, "landed"));
  ASSERT_TRUE(runUntil([&] { return b()->bounces == 0; }, 20, "bounced"));
}

class Row4FightTest : public Row4Test {
 protected:
  void hitBody() {
    GM_OBJ_WORK* body = bodyObj();
    if (!body || (b()->flags & kBfLockout)) return;
    GM_HIT_BOX* boxes[3] = {&gmStageObj(body)->box[0], &b()->group[0][0], &b()->group[1][0]};
    for (GM_HIT_BOX* box : boxes) {
      if (!(box->flags & kGmHitActive) || (box->flags & kGmHitDisabled) || !box->onDefence) continue;
      box->onDefence(box, &ply[0]->box[kGmPlyBoxBody]);
      return;
    }
  }
  void strikeArms() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->kind == kGmObjKindPlayer || o->kind == kGmEffKind || o->workSize < sizeof(GM_STAGE_OBJ_WORK) ||
          (o->flags & (kGmObjKill | kGmObjKillNext)))
        continue;
      const GM_EVT_REC* r = gmStageObj(o)->rec;
      if (!r || r->type != kArmType || !(o->moveFlags & kGmMoveGround)) continue;
      GM_HIT_BOX* strike = &gmStageObj(o)->box[0];
      if ((strike->flags & kGmHitDisabled) || !strike->onDefence) continue;
      const uint32_t saved = ply[0]->obj.moveFlags;
      ply[0]->obj.moveFlags &= ~kGmMoveGround;
      strike->onDefence(strike, &ply[0]->box[kGmPlyBoxBody]);
      ply[0]->obj.moveFlags = saved;
    }
  }
  int turrets() const {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer && o->kind != kGmEffKind && o->workSize >= sizeof(GM_STAGE_OBJ_WORK) &&
          gmStageObj(o)->rec &&
          gmStageObj(o)->rec->type == kTurretType && !(o->flags & kGmObjKill))
        ++n;
    return n;
  }
};

class Row4ArmTest : public Row4FightTest {
 protected:
  void standing() {
    start(15, true, false);
    place();
    ASSERT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                         "standing"));
  }
  std::vector<GM_OBJ_WORK*> arms() const {
    std::vector<GM_OBJ_WORK*> v;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer && o->kind != kGmEffKind && o->workSize >= sizeof(GM_STAGE_OBJ_WORK) &&
          gmStageObj(o)->rec && gmStageObj(o)->rec->type == kArmType && !(o->flags & (kGmObjKill | kGmObjKillNext)))
        v.push_back(o);
    return v;
  }
  GM_OBJ_WORK* lyingArm() const {
    for (GM_OBJ_WORK* a : arms())
      if ((a->moveFlags & kGmMoveGround) && !(gmStageObj(a)->box[0].flags & kGmHitDisabled)) return a;
    return nullptr;
  }
  void strike(GM_OBJ_WORK* arm, bool airborne) {
    GM_HIT_BOX* box = &gmStageObj(arm)->box[0];
    const uint32_t saved = ply[0]->obj.moveFlags;
    ply[0]->obj.moveFlags = airborne ? (saved & ~kGmMoveGround) : (saved | kGmMoveGround);
    box->onDefence(box, &ply[0]->box[kGmPlyBoxBody]);
    ply[0]->obj.moveFlags = saved;
  }
};

TEST_F(Row4ArmTest, ThePhaseOneThrowEndsWhenBothRealArmsAreBack) {
  kySrand(1);
  standing();
  EXPECT_EQ(arms().size(), 2u);
  gmBossFinalChangeState(bodyObj(), 8, 7);
  ASSERT_TRUE(runUntil([&] { return arms().size() == 3; }, 60, "thrown"));
  // The attached arm of the thrown side hides.
  int hidden = 0;
  for (GM_OBJ_WORK* a : arms()) hidden += (a->dispFlags & kGmDispHidden) ? 1 : 0;
  EXPECT_EQ(hidden, 1);
  ASSERT_TRUE(runUntil([&] { return b()->state != 8; }, 900, "throw over"));
  ticks(2);
  EXPECT_EQ(arms().size(), 2u);
  for (GM_OBJ_WORK* a : arms()) EXPECT_EQ(a->dispFlags & kGmDispHidden, 0u);
}

TEST_F(Row4ArmTest, ALyingArmTakesTwoStrikesFromTheAirAndTheThirdKnocksItIntoTheCore) {
  kySrand(3);
  standing();
  w()->hitPoints = 6;
  w()->fightFlags |= kFfPhaseTwo;
  gmBossFinalChangeState(bodyObj(), 9, 14);
  ASSERT_TRUE(runUntil([&] { return lyingArm() != nullptr; }, 1500, "lying"));
  tick();  // the ground it met in the last move: it lies from its next step
  GM_OBJ_WORK* arm = lyingArm();
  ASSERT_NE(arm, nullptr);
  restartRecorders();
  const int32_t score = ply[0]->score;
  // From the ground: nothing.
  strike(arm, false);
  EXPECT_EQ(gmStageObj(arm)->box[0].flags & kGmHitDisabled, 0u);
  const uint16_t lying = arm->angle[2];
  strike(arm, true);
  EXPECT_NE(gmStageObj(arm)->box[0].flags & kGmHitDisabled, 0u);
  tick();
  EXPECT_NE(arm->angle[2], lying);  // the rattle
  ticks(11);
  EXPECT_EQ(gmStageObj(arm)->box[0].flags & kGmHitDisabled, 0u);
  strike(arm, true);
  ticks(12);
  EXPECT_EQ(ply[0]->score, score);
  strike(arm, true);
  EXPECT_EQ(ply[0]->score, score + 100);
  EXPECT_NEAR(std::hypot(arm->speed.x, arm->speed.y), 12.0f, 0.01f);
  // It rams the body: a hit point and the recoil, armour or not.
  ASSERT_TRUE(runUntil([&] { return hp() == 5; }, 120, "rammed"));
  EXPECT_EQ(eventCount("cue FinalBoss15"), 1);
}

// A knocked arm that meets another box of the body first (a foot, the
// hurting box round the core) flies on: only a contact box takes its hit.
// Bounced off another box it went uncounted, the recoil's recall never came
// and the throw waited for the arm for ever.
TEST_F(Row4ArmTest, AKnockedArmBouncesOnlyOffTheBodysContactBox) {
  kySrand(3);
  standing();
  w()->hitPoints = 6;
  w()->fightFlags |= kFfPhaseTwo;
  gmBossFinalChangeState(bodyObj(), 9, 14);
  ASSERT_TRUE(runUntil([&] { return lyingArm() != nullptr; }, 1500, "lying"));
  tick();
  GM_OBJ_WORK* arm = lyingArm();
  ASSERT_NE(arm, nullptr);
  for (int i = 0; i < 2; ++i) {
    strike(arm, true);
    ticks(12);
  }
  strike(arm, true);
  GM_HIT_BOX& touch = gmStageObj(arm)->box[1];
  ASSERT_NE(touch.onAttack, nullptr);
  GM_HIT_BOX* others[] = {&gmStageObj(bodyObj())->box[1], &b()->group[0][1], &b()->group[1][1]};
  for (GM_HIT_BOX* other : others) {
    touch.onAttack(&touch, other);
    EXPECT_EQ(hp(), 6);
    EXPECT_EQ(arm->flags & kGmObjDefeated, 0u) << "the arm bounced off a box that is not a contact box";
  }
  ASSERT_TRUE(runUntil([&] { return hp() == 5; }, 120, "rammed"));
}

class Row4TurretTest : public Row4Test {
 protected:
  GM_OBJ_WORK* standWithTurret(int32_t hitPoints) {
    start(15, true, false);
    place();
    EXPECT_TRUE(runUntil([&] { return b() && b()->state == 1 && (bodyObj()->moveFlags & kGmMoveGround); }, 300,
                         "standing"));
    // Idle: the intro's own lid pose leaves the lid's override to the turret.
    gmBossFinalChangeState(bodyObj(), 0, 0);
    b()->step = nullptr;
    w()->hitPoints = hitPoints;
    restartRecorders();
    return gmBossFinalTurretSpawn(bodyObj());
  }
  const GM_BOSS_NODE_OVERRIDE_ENTRY& entry(int slot) const { return b()->nodeB.entries[b()->overrideIndex[slot]]; }
  float lid() const { return entry(kO29).matrix.m[13] + 12.5f; }
  std::vector<int32_t> shots() const {
    std::vector<int32_t> f;
    for (const BossEvent& e : eventLog())
      if (e.text == "cue FinalBoss14") f.push_back(e.frame);
    return f;
  }
};

TEST_F(Row4TurretTest, AVolleyOfThreeGoes41FramesApartThenTheTableWait) {
  ASSERT_NE(standWithTurret(6), nullptr);
  // The first cycle starts at once: the hatch opens 0.07 a frame, the lid
  // rises 2 a frame to 16.
  ASSERT_TRUE(runUntil([&] { return entry(kO25).enabled != 0; }, 3, "hatch"));
  ASSERT_TRUE(runUntil([&] { return lid() >= 16.0f; }, 40, "lid up"));
  ASSERT_TRUE(runUntil([&] { return shots().size() == 3; }, 200, "volley"));
  const std::vector<int32_t> f = shots();
  EXPECT_EQ(f[1] - f[0], 41);
  EXPECT_EQ(f[2] - f[1], 41);
  ASSERT_TRUE(runUntil([&] { return entry(kO25).enabled == 0; }, 100, "closed"));
  EXPECT_FLOAT_EQ(lid(), 0.0f);
  const int32_t closed = frameCount();
  ASSERT_TRUE(runUntil([&] { return entry(kO25).enabled != 0; }, 600, "again"));
  EXPECT_NEAR(frameCount() - closed, 481, 1);
  EXPECT_EQ(shots().size(), 3u);
}

TEST_F(Row4TurretTest, TheHoldBreaksOffAndTheLidGoesDownOnEveryExit) {
  ASSERT_NE(standWithTurret(3), nullptr);
  ASSERT_TRUE(runUntil([&] { return lid() >= 16.0f; }, 60, "lid up"));
  // Held while it aims: no shot, the lid lowers and the hatch closes.
  b()->flags |= kBfTurretHold;
  ASSERT_TRUE(runUntil([&] { return entry(kO25).enabled == 0; }, 100, "closed"));
  EXPECT_FLOAT_EQ(lid(), 0.0f);
  EXPECT_TRUE(shots().empty());
  // Held, it stays idle; released, it fires after the table's 300 frames.
  ticks(400);
  EXPECT_EQ(entry(kO25).enabled, 0);
  b()->flags &= ~kBfTurretHold;
  ASSERT_TRUE(runUntil([&] { return shots().size() == 1; }, 500, "fires again"));
  EXPECT_EQ(lid(), 16.0f);
}

TEST_F(Row4TurretTest, AtTwoHitPointsItSweepsABeamAndWithOneItStaysDown) {
  GM_OBJ_WORK* t = standWithTurret(2);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(runUntil([&] { return lid() >= 16.0f; }, 60, "lid up"));
  ticks(400);
  EXPECT_TRUE(shots().empty());
  ASSERT_TRUE(runUntil([&] { return entry(kO25).enabled == 0; }, 200, "closed"));
  EXPECT_FLOAT_EQ(lid(), 0.0f);
  w()->hitPoints = 1;
  ticks(700);
  EXPECT_EQ(entry(kO25).enabled, 0);
}

// --- the whole fight ---

// The lead's hits: a touch of every enabled box of the body, and a strike
// from the air of every arm that lies on the floor (the boxes' own callbacks,
// as the hit pass calls them).
TEST_F(Row4FightTest, AWholeFightRunsThroughItsFlagsToTheClearedAct) {
  kySrand(7);
  start(15, true, false);
  static GM_FIX_WORK fix{};
  struct Restore {
    GM_FIX_WORK* saved;
    ~Restore() { gmFixWork = saved; }
  } restore{gmFixWork};
  gmFixWork = &fix;
  const float x = ply[0]->obj.pos.x;
  spawn(gmktest::GmkRec{.type = kGmGmkBossMarkerType, .x = x + 300.0f, .p = {0, 0, 24, 0}});
  place(x + 700.0f);
  ASSERT_NE(b(), nullptr);
  spawn(gmktest::GmkRec{.type = kGmGmkBossTriggerType, .x = x - 100.0f});
  // The order the fight flags come in.
  const uint32_t order[] = {kFfLinked, kFfAtStart, kFfRoared, kFfPhaseTwo, kFfLastStand, kFfBeaten, kFfBodyLeft,
                            kFfWhiteDone};
  std::vector<uint32_t> seen;
  int32_t lowest = kStartHitPoints;
  bool heldAtOne = true;
  auto watch = [&] {
    if (!w()) return;
    for (uint32_t f : order)
      if ((w()->fightFlags & f) && std::find(seen.begin(), seen.end(), f) == seen.end()) seen.push_back(f);
    lowest = std::min(lowest, hp());
    if (hp() == 0 && !(w()->fightFlags & kFfLastStand)) heldAtOne = false;
  };
  ASSERT_TRUE(runUntil([&] { watch(); return (w()->fightFlags & kFfRoared) != 0; }, 3000, "roar"));
  ASSERT_TRUE(runUntil([&] {
    watch();
    if (b() && b()->state >= 2) {
      hitBody();
      strikeArms();
    }
    return w() && (w()->fightFlags & kFfBeaten) != 0;
  }, 60000, "beaten"));
  EXPECT_EQ(turrets(), 1);
  // The lead walks off to the right, leaving the fallen body behind.
  ASSERT_TRUE(runUntil([&] {
    watch();
    ply[0]->obj.pos.x += 2.0f;
    return (gmStageStatus & kGmStCleared) != 0;
  }, 3000, "cleared"));
  EXPECT_EQ(seen, std::vector<uint32_t>(std::begin(order), std::end(order)));
  EXPECT_TRUE(heldAtOne);
  EXPECT_EQ(lowest, 0);
}

}  // namespace
}  // namespace bosstest
