// The zone-2 rival's states, its carrier and its effects, in stage 7 with the
// real controller (type 437) placed from a layout record and its carrier
// (type 748) spawned through the type table. The rival's motions have no
// clips here: a test ends a motion or moves its frame by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossCarrier.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

std::vector<std::pair<char, int32_t>> gRczEffects;

class RivalChaseTest : public BossWorld {
 protected:
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    for (int s = 0; s < 2; ++s)
      if (ply[s]) gmPlySlotSet(s, ply[s]);
    if (started) end();
    gmEvtFreeLayers();
    gmRivalAttached = GM_OBJ_HANDLE{};
    gmBossRivalFight = GM_BOSS_RIVAL_FIGHT{};
    gmBossChaseParam = GM_BOSS_CHASE_PARAM{};
    gmGmkScroll = GM_GMK_SCROLL{};
    gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f};
    gmStageFlags &= ~kGmStBoundsMoving;
    BossWorld::TearDown();
  }

  // The carrier's model: nodes 2 to 10 placed (node 10, the seat, 20 above
  // the root and 30 ahead).
  static std::vector<uint8_t> carrierArchive() {
    std::vector<BossNodeDesc> nodes;
    for (int16_t id = 2; id <= 9; ++id) nodes.push_back({.id = id, .parent = 0, .at = {float(id), 4.0f, 0.0f}});
    nodes.push_back({.id = 10, .parent = 0, .at = {30.0f, 20.0f, 0.0f}});
    return bossArchive(bossModelArchive({bossModelFile(11, nodes)}), {});
  }

  // Stage 7 with the controller placed and its carrier spawned.
  GM_BOSS_CHASE_WORK* start() {
    gRczEffects.clear();
    bossStage(7, carrierArchive());
    if (!started) return nullptr;
    gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gRczEffects.push_back({bank, id}); });
    GM_OBJ_WORK* o = spawn(gmktest::GmkRec{.type = kGmBossChaseType, .x = 1000.0f, .y = 1100.0f});
    EXPECT_NE(o, nullptr);
    ticks(3);
    return gmBossChaseWork();
  }
  static float param(int i) { return gmBossChaseParam.w[i].f; }
  static GM_PLY_WORK* rival() { return gmBossRivalFightRival(); }
  static float left() { return gmRivalViewLeft(); }
  static float topLine() { return gmBossChaseTopLine(); }
  static int32_t carrierState() { return gmBossCarrierState(gmBossChaseCarrier()); }
  // The controller put into state n (its enter run).
  static void ctrlTo(GM_BOSS_CHASE_WORK* c, int32_t n) {
    c->loop.state = n;
    c->loop.frames = 0;
    if (gmBossChaseStateTable[n].enter) gmBossChaseStateTable[n].enter(&c->group.so.obj);
  }
  // The rival's motion played to its end, or to a frame.
  static void endMotion(GM_PLY_WORK* r) { r->obj.dispFlags |= kGmDispEnded; }
  static void atFrame(GM_PLY_WORK* r, float f) {
    ASSERT_NE(r->obj.model, nullptr);
    r->obj.model->motionFrame[0] = f;
  }
  static GM_PAD_VIB* pad(int slot) {
    GM_PAD_VIB* v = &gmPadVibWork->rec[slot];
    return v;
  }
  static void padsReady() {
    for (int s = 0; s < 2; ++s) {
      *pad(s) = GM_PAD_VIB{};
      pad(s)->pad = s;
    }
  }
  // The rival spawned by the fight, in state n.
  GM_PLY_WORK* rivalIn(int32_t n) {
    GM_PLY_WORK* r = rival() ? rival() : gmRivalChaseSpawn();
    if (!r) return nullptr;
    r->obj.moveFlags &= ~(kGmMoveNoMoveCb | kGmMoveNoMap);
    gmPlyChangeState(r, n);
    return r;
  }
  // The rival 300 into the view with the scroll stopped, winding up a throw
  // (state 176, motion 177) where it stands.
  GM_PLY_WORK* rivalStandingToThrow() {
    GM_PLY_WORK* r = rivalIn(164);
    if (!r) return nullptr;
    gmGmkScroll.speed = 0.0f;
    r->obj.pos = GM_VEC3{left() + 300.0f, gmktest::kGmkStandY - 60.0f, gmPlyLaneDepth(0)};
    windUp(r);
    return r;
  }
  static void windUp(GM_PLY_WORK* r) {
    gmPlyChangeState(r, 176);
    r->obj.moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
    r->motion = 177;
  }
};

// The carrier flies in to its hold point, holds, flies off and hides; its
// cue follows it across the view and both pads pulse while it is out.
TEST_F(RivalChaseTest, CarrierFliesInHoldsAndLeaves) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* k = gmBossChaseCarrier();
  ASSERT_NE(gmBossPartOf(k), nullptr) << "type 748 is the carrier";
  EXPECT_EQ(carrierState(), 0);
  EXPECT_TRUE(k->dispFlags & kGmDispHidden);
  const std::vector<std::pair<char, int32_t>> want = {{'x', 121}, {'x', 121}, {'x', 120}, {'x', 120},
                                                      {'x', 120}, {'x', 120}, {'x', 120}, {'x', 120}};
  EXPECT_EQ(gRczEffects, want) << "eight node effects";
  padsReady();
  gmBossPartSetState(k, kGmBossCarrierAppear);
  EXPECT_FLOAT_EQ(k->pos.x, left() - 64.0f);
  EXPECT_FLOAT_EQ(k->pos.y, topLine() + 46.0f);
  EXPECT_FLOAT_EQ(k->pos.z, 256.0f);
  EXPECT_FALSE(k->dispFlags & kGmDispHidden);
  ASSERT_NE(k->cue, nullptr);
  GS_SND_CUE* first = k->cue;
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(pad(s)->kind, kGmPadVibPulse);
    EXPECT_EQ(pad(s)->duration, -1.0f);
    EXPECT_EQ(pad(s)->onTime, 15.0f);
    EXPECT_EQ(pad(s)->offTime, 15.0f);
    EXPECT_EQ(pad(s)->strength[0], 0x2000);
  }
  EXPECT_EQ(eventCount("cue k2_Boss2_01"), 0) << "recorded at the frame's end";
  ASSERT_TRUE(runUntil([] { return carrierState() == kGmBossCarrierHold; }, 300, "the hold point"));
  EXPECT_EQ(k->pos.x - left(), param(20)) << "the smallest step makes the arrival exact";
  EXPECT_EQ(k->pos.y - topLine(), param(21));
  EXPECT_EQ(k->pos.z, param(22));
  EXPECT_EQ(eventCount("cue k2_Boss2_01"), 1);
  ticks(5);
  EXPECT_EQ(k->pos.x - left(), param(20)) << "held there";

  // The cue's volume across the view.
  struct Case {
    float dx, volume;
  };
  const float w = gmCameraViewWidth();
  const Case cases[] = {{16.0f, 1.0f},          {w + 100.0f, 1.0f},         {16.0f - 40.0f, 0.5f},
                        {16.0f - 80.0f, 0.0f},  {w + 100.0f + 296.0f, 0.5f}, {w + 100.0f + 700.0f, 0.0f}};
  const float kept = k->pos.x;
  for (const Case& cs : cases) {
    k->pos.x = left() + cs.dx;
    gmBossCarrierCueVolume(k);
    EXPECT_NEAR(k->cue->fade.baseVolume, cs.volume, 1e-5f) << cs.dx;
  }
  k->pos.x = kept;

  gmBossPartSetState(k, kGmBossCarrierLeave);
  float lastX = k->pos.x - left();
  ASSERT_TRUE(runUntil(
      [&] {
        if (carrierState() != kGmBossCarrierLeave) return true;
        lastX = k->pos.x - left();
        return false;
      },
      600, "the departure point"));
  EXPECT_EQ(carrierState(), 0);
  EXPECT_NEAR(lastX, param(23), 8.0f);
  EXPECT_EQ(k->cue, nullptr) << "cue player freed";
  EXPECT_FALSE(first->flags & kGsSndCueActive);
  for (int s = 0; s < 2; ++s) EXPECT_EQ(pad(s)->priority, 0) << "pads stopped";
  ticks(1);
  EXPECT_TRUE(k->dispFlags & kGmDispHidden);

  gmBossPartSetState(k, kGmBossCarrierAppear);
  EXPECT_FLOAT_EQ(k->pos.x, left() - 64.0f) << "a second appearance starts over";
  EXPECT_NE(k->cue, nullptr) << "with a fresh cue player";
  ticks(1);
}

// The arrival: the rival rides the carrier's seat until frame 22 of its
// jump-off motion, jumps, falls, lands and goes into the chase; the
// controller sends the carrier away when the rival falls.
TEST_F(RivalChaseTest, ArrivalRidesTheCarrierThenJumpsIntoTheChase) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* k = gmBossChaseCarrier();
  ASSERT_NE(k, nullptr);
  ctrlTo(c, 2);
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, 163);
  EXPECT_EQ(r->motion, 178);
  EXPECT_TRUE(r->action & kGmPlyAcPose) << "drawn by its own matrix while it rides";
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  auto seatCheck = [&](const char* what) {
    GM_VEC3 seat;
    ASSERT_TRUE(gmBossCarrierSeat(k, &seat));
    EXPECT_FLOAT_EQ(r->obj.pos.x, seat.x) << what;
    EXPECT_FLOAT_EQ(r->obj.pos.y, seat.y - 15.0f) << what;
    EXPECT_FLOAT_EQ(r->obj.pos.z, seat.z) << what;
    EXPECT_EQ(r->obj.angle[1], k->angle[1]) << what;
  };
  ticks(4);
  EXPECT_EQ(r->motion, 178) << "waits while the carrier flies";
  ASSERT_TRUE(runUntil([&] { return r->motion == 179; }, 300, "the carrier holds"));
  EXPECT_EQ(carrierState(), kGmBossCarrierHold);
  ticks(1);
  seatCheck("ready");
  endMotion(r);
  ticks(1);
  ASSERT_EQ(r->motion, 180);
  atFrame(r, 21.0f);
  ticks(2);
  seatCheck("before the jump frame");
  atFrame(r, 22.0f);
  const float scroll = gmGmkScroll.speed;
  tick();
  EXPECT_EQ(eventCount("cue RV_Jump"), 1);
  EXPECT_TRUE(r->obj.moveFlags & kGmMoveGravity);
  EXPECT_FALSE(r->obj.moveFlags & kGmMoveNoMoveCb);
  EXPECT_NEAR(r->obj.speed.x, scroll - 0.3f, 0.2f);
  ASSERT_TRUE(runUntil([&] { return r->motion == 181; }, 60, "the top of the jump"));
  EXPECT_GE(r->obj.speed.y, -0.5f);
  ASSERT_TRUE(runUntil([&] { return r->motion == 182; }, 600, "the landing"));
  EXPECT_NE(carrierState(), kGmBossCarrierHold) << "the controller sent the carrier off";
  endMotion(r);
  ticks(1);
  EXPECT_EQ(r->state, 164);
  EXPECT_FALSE(r->action & kGmPlyAcPose);
  EXPECT_EQ(r->motion, 169);
  EXPECT_TRUE(gmPlyFacingLeft(r));
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1) << "vulnerable in the chase";
  EXPECT_TRUE(r->box[kGmPlyBoxAttack].flags & kGmHitActive) << "its attack box armed";
}

// Without a carrier the arrival does not wait for one and rides nothing.
TEST_F(RivalChaseTest, ArrivalWithoutACarrierTakesItAsHolding) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmBossChaseCarrier()->flags |= kGmObjKill;
  ticks(2);
  ASSERT_EQ(gmBossChaseCarrier(), nullptr);
  GM_PLY_WORK* r = gmRivalChaseSpawn();
  ASSERT_NE(r, nullptr);
  gmPlyChangeState(r, 163);
  r->obj.pos = GM_VEC3{left() + 100.0f, topLine() + 50.0f, 0.0f};
  tick();
  EXPECT_EQ(r->motion, 179);
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + 100.0f) << "rides nothing";
}

// The charge: vulnerable while it winds up and holds, guarded from the
// burst; the burst at frame 24 stops cue player A, the streak follows at 30.
TEST_F(RivalChaseTest, ChargeIsVulnerableUntilTheBurst) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(169);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->motion, 166);
  EXPECT_TRUE(gmPlyFacingLeft(r));
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1);
  endMotion(r);
  tick();
  ASSERT_EQ(r->motion, 167);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1);
  ASSERT_TRUE(runUntil([&] { return r->motion == 168; }, 400, "the hold's end"));
  const GM_HIT_BOX& atk = r->box[kGmPlyBoxAttack];
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255) << "guarded from the burst";
  EXPECT_EQ(atk.strength, 4);
  EXPECT_EQ(atk.xMin, -16);
  EXPECT_EQ(atk.xMax, 16);
  EXPECT_EQ(atk.yMin, -19);
  EXPECT_EQ(atk.yMax, 13);
  atFrame(r, 23.0f);
  tick();
  EXPECT_EQ(eventCount("cue k2_Boss2_08"), 0);
  atFrame(r, 24.0f);
  tick();
  EXPECT_EQ(eventCount("cue k2_Boss2_08"), 1);
  EXPECT_EQ(eventCount("cue k2_Boss2_02"), 1) << "on cue player A";
  EXPECT_EQ(r->obj.word[0].i & 0x2, 0) << "no streak before frame 30";
  atFrame(r, 30.0f);
  tick();
  EXPECT_EQ(r->obj.word[0].i & 0x3, 0x3);
  atFrame(r, 31.0f);
  tick();
  EXPECT_EQ(eventCount("cue k2_Boss2_08"), 1) << "once";
}

// Leaving at a phase change: the rival comes back only after a camera limit
// has started, ended and started again, and it parks past far x - 8.
TEST_F(RivalChaseTest, LeaveParksAndComesBackOnTheSecondCameraLimit) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + 200.0f, gmktest::kGmkStandY, r->obj.pos.z};
  gmPlyChangeState(r, 165);
  EXPECT_EQ(r->motion, 173) << "turns to the right";
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  endMotion(r);
  tick();
  EXPECT_EQ(r->motion, 22);
  EXPECT_FALSE(gmPlyFacingLeft(r));
  r->obj.pos.x = left() + param(32) - 7.0f;
  tick();
  EXPECT_TRUE(r->obj.dispFlags & kGmDispHidden) << "parked";
  EXPECT_TRUE(r->obj.flags & kGmObjDefeated) << "out of play";
  const uint32_t limit = kGmStBoundsMoving;
  gmStageFlags |= limit;
  ticks(2);
  EXPECT_EQ(r->state, 165) << "the first limit only starts the count";
  gmStageFlags &= ~limit;
  ticks(2);
  EXPECT_EQ(r->state, 165);
  gmStageFlags |= limit;
  tick();
  EXPECT_EQ(r->state, 167) << "back on the second";
  gmStageFlags &= ~limit;
  EXPECT_FALSE(r->obj.dispFlags & kGmDispHidden);
  EXPECT_FALSE(r->obj.flags & kGmObjDefeated);
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + param(32));
  EXPECT_EQ(r->motion, 22);
  EXPECT_FALSE(r->box[kGmPlyBoxAttack].flags & kGmHitActive) << "the attack box ends disabled";
  EXPECT_EQ(r->box[kGmPlyBoxTouch].onAttack, nullptr);
  EXPECT_EQ(r->box[kGmPlyBoxTouch].yMax, 13);
}

// The hit reaction and the defeat: the hurt bounce lands back in the chase;
// the defeat flight re-aims every frame and ends within 5 units of its
// point, then the tumble and, once far outside the view, the parked state.
TEST_F(RivalChaseTest, HitThenDefeatFlightAndPark) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + 200.0f, gmktest::kGmkStandY - 40.0f, r->obj.pos.z};
  gmGmkScroll.speed = 0.0f;
  gmPlyChangeState(r, 185);
  EXPECT_EQ(r->motion, 36);
  EXPECT_FLOAT_EQ(r->obj.speed.x, 1.5f);
  EXPECT_FLOAT_EQ(r->obj.speed.y, -3.0f);
  EXPECT_EQ(r->hurtTimer, 180.0f);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  ASSERT_TRUE(runUntil([&] { return r->state == 164; }, 300, "lands back in the chase"));
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);

  const int32_t score = gmPlyOfSlot(0)->score;
  gmPlyChangeState(r, 186);
  EXPECT_TRUE(r->obj.flags & kGmObjDefeated);
  EXPECT_EQ(r->motion, 22);
  float nearest = 1e9f;
  ASSERT_TRUE(runUntil(
      [&] {
        const float dx = r->obj.pos.x - left() - param(128);
        const float dy = r->obj.pos.y - topLine() - param(129);
        nearest = std::min(nearest, dx * dx + dy * dy);
        return r->motion == 37;
      },
      900, "the defeat point"));
  EXPECT_LE(nearest, 25.0f) << "ends within 5 units";
  EXPECT_FLOAT_EQ(r->obj.gravity, 0.05f);
  EXPECT_EQ(gmPlyOfSlot(0)->score, score + 1000);
  ticks(1);
  EXPECT_EQ(eventCount("cue Boss0_03"), 1);
  const uint32_t sys = gmObjSys.sysFlags;
  gmObjSys.sysFlags |= kGmSysCulling;  // outside the view counts only while culling is on
  r->obj.pos.x = left() + float(gmObjSys.viewW) + 200.0f;
  tick();
  gmObjSys.sysFlags = sys;
  EXPECT_EQ(r->state, 187);
  EXPECT_TRUE(r->obj.dispFlags & kGmDispHidden);
  EXPECT_TRUE(r->obj.moveFlags & kGmMoveNoMoveCb);
}

// The defeat flight straight up or down: no horizontal part, no division
// by zero, the first cue's wait is 0.
TEST_F(RivalChaseTest, DefeatStraightAboveHasNoWait) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  gmGmkScroll.speed = 0.0f;
  r->obj.pos = GM_VEC3{left() + param(128), topLine() + param(129) + 100.0f, param(130)};
  gmPlyChangeState(r, 186);
  EXPECT_EQ(r->obj.word[2].f, 0.0f);
  EXPECT_TRUE(std::isfinite(r->obj.speed.z));
  EXPECT_TRUE(std::isfinite(r->obj.speed.x));
}

// The homing wait meets the course's 128-unit rhythm: never negative, a
// wait of a period or more left alone; a view that does not move forward
// or a dash without vertical speed dashes at once.
TEST_F(RivalChaseTest, HomingLeadWaitsForTheRhythm) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + param(45), topLine() + param(94), r->obj.pos.z};
  gmRivalSetBody(r, 0);
  for (float scroll : {1.0f, 2.0f, 3.5f, 6.0f}) {
    gmGmkScroll.speed = scroll;
    for (float dx : {0.0f, 16.0f, 40.0f, 100.0f}) {
      r->obj.pos.x = left() + param(45) + dx;
      float lead = 0.0f;
      const float v = gmRivalHomingLead(r, &lead);
      EXPECT_GE(v, 0.0f) << scroll << " " << dx;
      EXPECT_TRUE(std::isfinite(lead));
    }
  }
  for (float scroll : {0.0f, -2.0f}) {
    gmGmkScroll.speed = scroll;
    float lead = 5.0f;
    EXPECT_EQ(gmRivalHomingLead(r, &lead), 0.0f) << scroll;
    EXPECT_EQ(lead, 0.0f);
  }
}

// Leap A against a front-lane target drops into the front lane and dashes
// to the front lane's stop x; leap C always drops into the back lane with
// gravity on from the leap.
TEST_F(RivalChaseTest, LeapsDropInTheTargetsLane) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;
  c->targetLane = 1;
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
  gmPlyChangeState(r, 170);
  EXPECT_EQ(r->motion, 39);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  ASSERT_TRUE(runUntil([&] { return r->obj.word[1].i == 2; }, 200, "the drop"));
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + param(58));
  EXPECT_TRUE(r->obj.flags & kGmObjLayer1);
  EXPECT_EQ(eventCount("cue RV_Jump"), 1);
  ASSERT_TRUE(runUntil([&] { return r->state == 171; }, 200, "lands and dashes"));
  EXPECT_FLOAT_EQ(r->obj.pos.z, gmPlyLaneDepth(1));
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, -1.2f);
  EXPECT_EQ(r->box[kGmPlyBoxAttack].strength, 4);
  r->obj.pos.x = left() + param(59) + 0.5f;
  ASSERT_TRUE(runUntil([&] { return r->obj.word[1].i == 1; }, 30, "the stop x"));
  ASSERT_TRUE(runUntil([&] { return r->state == 172; }, 120, "the wait"));
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + param(76));
  // Its own states place its depth: the players' lane keeping leaves it.
  EXPECT_FLOAT_EQ(r->obj.pos.z, 256.0f) << "behind the back lane";
  EXPECT_FALSE(r->obj.flags & kGmObjLayer1);
  uint16_t yaw = uint16_t(r->obj.word[0].u);
  ASSERT_TRUE(runUntil(
      [&] {
        // The arrival at the pace x puts the pose straight at once.
        if (r->motion == 174) return true;
        const uint16_t now = uint16_t(r->obj.word[0].u);
        EXPECT_LE(std::abs(int16_t(uint16_t(now - yaw))), 256);
        yaw = now;
        return false;
      },
      200, "the sweep ends at the pace x"));
  EXPECT_NEAR(r->obj.pos.x - left(), param(45), 1.0f);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1);

  gmPlyChangeState(r, 182);
  ASSERT_TRUE(runUntil([&] { return r->obj.word[1].i == 1; }, 100, "leap C leaves"));
  EXPECT_TRUE(r->obj.moveFlags & kGmMoveGravity);
  ASSERT_TRUE(runUntil([&] { return r->obj.word[1].i == 2; }, 200, "leap C drops"));
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + param(112));
  EXPECT_FALSE(r->obj.flags & kGmObjLayer1) << "always the back lane";
}

// The attached effect turns at most 1024 a frame; the burst's effect turns
// toward 9102 or 56434 by the travel against the scroll, and when its
// phase is over it hands over to effect 1.
TEST_F(RivalChaseTest, AttachedEffectsTurnAndHandOver) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  gmGmkScroll.speed = 2.0f;
  GM_OBJ_WORK* e = gmObjCreate(0x1200, 0, 0, sizeof(GM_EFF_WORK));
  ASSERT_NE(e, nullptr);
  e->parent = r->obj.handle;
  e->word[0].i = 6;
  gmRivalAttached = e->handle;
  r->state = 181;
  struct Case {
    float dx;
    uint16_t target;
  };
  for (const Case& cs : {Case{1.0f, 9102}, Case{3.0f, 56434}}) {
    e->angle[2] = 0;
    r->obj.moveDisp.x = cs.dx;
    int steps = 0;
    while (e->angle[2] != cs.target && steps < 100) {
      const uint16_t before = e->angle[2];
      gmRivalAttachedMain(e);
      EXPECT_LE(std::abs(int16_t(uint16_t(e->angle[2] - before))), 1024);
      ++steps;
    }
    EXPECT_EQ(e->angle[2], cs.target) << cs.dx;
  }
  gRczEffects.clear();
  r->state = 164;
  gmRivalAttachedMain(e);
  ASSERT_EQ(gRczEffects.size(), 1u);
  EXPECT_EQ(gRczEffects[0], std::make_pair('x', int32_t(108))) << "effect 1 takes over";
  EXPECT_NE(gmObjGet(gmRivalAttached), e);
  // No longer the current effect: killed at once.
  gmRivalAttachedMain(e);
  EXPECT_TRUE(e->flags & kGmObjKill);
  // A rival that is gone ends its effects.
  GM_OBJ_WORK* orphan = gmObjCreate(0x1200, 0, 0, sizeof(GM_EFF_WORK));
  ASSERT_NE(orphan, nullptr);
  orphan->word[0].i = 2;
  gmRivalAttachedMain(orphan);
  EXPECT_TRUE(orphan->flags & kGmObjKill);
  ticks(2);
}

// Ground fires: the pattern's boxes (a one-box pattern leaves the second
// inactive), the wait of 8 frames, the run at scroll - 2, and all of them
// put out when the controller enters its hit state.
TEST_F(RivalChaseTest, FiresWaitRunAndGoOutOnAHit) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  gmGmkScroll.speed = 3.0f;
  std::vector<GM_OBJ_WORK*> fires;
  for (int32_t p = 0; p < 4; ++p) {
    GM_OBJ_WORK* f = gmRivalSpawnFire(r, p, left() + 200.0f + 40.0f * float(p), gmktest::kGmkStandY, false);
    ASSERT_NE(f, nullptr);
    fires.push_back(f);
  }
  ASSERT_EQ(fires[0]->boxCount, 2u);
  EXPECT_EQ(fires[0]->boxes[0].yMin, -40);
  EXPECT_EQ(fires[0]->boxes[1].xMin, 0) << "one box: the second stays undefined";
  EXPECT_EQ(fires[2]->boxes[1].yMin, -256);
  EXPECT_EQ(fires[0]->boxes[0].strength, 3);
  EXPECT_EQ(fires[0]->boxes[0].resistance, 255);
  for (GM_OBJ_WORK* f : fires) EXPECT_FALSE(f->boxes[0].flags & kGmHitActive);
  ticks(9);
  for (GM_OBJ_WORK* f : fires) {
    EXPECT_TRUE(f->boxes[0].flags & kGmHitActive);
    EXPECT_FLOAT_EQ(f->groundSpeed, param(91) + 3.0f);
  }
  EXPECT_FALSE(fires[0]->boxes[1].flags & kGmHitActive);
  EXPECT_TRUE(fires[2]->boxes[1].flags & kGmHitActive);
  r->state = 185;  // the controller stays in its hit state while the rival reacts
  c->loop.state = 15;
  tick();
  for (GM_OBJ_WORK* f : fires) {
    EXPECT_TRUE((f->flags & kGmObjKill) || f->main2 == gmObjKillAfterMotion) << "put out";
    EXPECT_TRUE(f->flags & kGmObjDefeated) << "out of play";
  }
}

// The shot rides the rival's hand until frame 29 of the throw, then falls
// straight; on landing it explodes (x 0..96, y -48..0), and a kind-1 shot
// makes its fire at once, other kinds two frames later.
TEST_F(RivalChaseTest, ShotIsThrownAndBurnsOnLanding) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalStandingToThrow();
  ASSERT_NE(r, nullptr);
  for (int32_t kind : {1, 2}) {
    windUp(r);
    gRczEffects.clear();
    GM_OBJ_WORK* s = gmRivalSpawnShot(r, kind);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(gRczEffects[0].second, 117);
    qxMatrixTranslation(&r->rivalNode[1], r->obj.pos.x, -r->obj.pos.y, r->obj.pos.z);
    atFrame(r, 28.0f);
    tick();
    EXPECT_NEAR(s->pos.x, r->obj.pos.x - 3.0f, 0.01f) << "in the hand";
    EXPECT_EQ(eventCount("cue k2_Boss2_03"), kind == 1 ? 0 : 1);
    atFrame(r, 29.0f);
    tick();
    EXPECT_EQ(eventCount("cue k2_Boss2_03"), kind == 1 ? 1 : 2) << "thrown";
    EXPECT_FLOAT_EQ(s->speed.y, 8.0f);
    r->motion = 164;
    gRczEffects.clear();
    ASSERT_TRUE(runUntil([&] { return s->boxes && (s->boxes[1].flags & kGmHitActive); }, 60, "the landing"));
    EXPECT_EQ(s->boxes[1].xMax, 96);
    EXPECT_EQ(s->boxes[1].yMin, -48);
    EXPECT_EQ(s->boxes[1].strength, 3);
    const auto fires = [] {
      int n = 0;
      for (const auto& e : gRczEffects) n += e.second >= 102 && e.second <= 105;
      return n;
    };
    EXPECT_EQ(fires(), kind == 1 ? 1 : 0) << kind;
    ticks(2);
    EXPECT_EQ(fires(), 1) << kind;
    ticks(1);
  }
}

// The rival model here has neither node 52 nor 28: the shot rides the
// rival's own place, not the world origin.
TEST_F(RivalChaseTest, AShotOnARivalModelWithoutItsHandNodesStaysWithTheRival) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalStandingToThrow();
  ASSERT_NE(r, nullptr);
  r->rivalNode[0] = QX_MATRIX{};
  r->rivalNode[1] = QX_MATRIX{};
  GM_OBJ_WORK* s = gmRivalSpawnShot(r, 1);
  ASSERT_NE(s, nullptr);
  for (float f : {27.0f, 28.0f}) {
    atFrame(r, f);
    tick();
    EXPECT_NEAR(s->pos.x, r->obj.pos.x - 3.0f, 1.0f) << f;
    EXPECT_NEAR(s->pos.y, r->obj.pos.y, 16.0f) << f;
  }
}

// The fight as the program runs it: the controller from its layout record,
// the carrier from the type table, the rival through its table's entries.
// Motions without clips are played here: each non-looping motion ends 40
// frames after it starts.
class RivalChaseFightTest : public RivalChaseTest {
 protected:
  void play() {
    // The players stand still here: the rival's dashes must not end the
    // stage, so their boxes stay out of the hit pass (the lead too unless
    // a test keeps it in play).
    for (GM_PLY_WORK* p : ply)
      if (p && !(leadInPlay && p == ply[0])) p->obj.flags |= kGmObjDefeated;
    GM_PLY_WORK* r = rival();
    if (!r || !r->obj.model) return;
    const bool ended = r->obj.dispFlags & kGmDispEnded;
    if (r->motion != motion || (frames >= kClip && !ended)) {
      motion = r->motion;
      frames = 0;
    } else {
      ++frames;
    }
    r->obj.model->motionFrame[0] = float(frames);
    if (frames >= kClip && !(r->obj.dispFlags & kGmDispLoop)) r->obj.dispFlags |= kGmDispEnded;
  }
  bool until(const std::function<bool()>& pred, int max, const std::string& what) {
    return runUntil(
        [&] {
          play();
          return pred();
        },
        max, what);
  }
  int32_t ctrlState() const {
    const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
    return c ? c->loop.state : -1;
  }
  static constexpr int kClip = 40;
  bool leadInPlay = false;
  int32_t motion = -1;
  int frames = 0;
};

TEST_F(RivalChaseFightTest, ArrivalChargeAttackAndHitComeBackToTheChase) {
  seed(7, 7);
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  traceColumn("ctrl", [this] { return std::to_string(ctrlState()); });
  traceColumn("p", [this] {
    std::string out;
    for (GM_PLY_WORK* p : ply)
      if (p) out += std::to_string(p->state) + "@" + std::to_string(int(p->obj.pos.x - left())) + " ";
    return out;
  });
  traceColumn("rival", [] {
    const GM_PLY_WORK* r = rival();
    if (!r) return std::string("-");
    return std::to_string(r->state) + "/" + std::to_string(r->motion) + " sx " +
           std::to_string(int(r->obj.pos.x - left())) + " y " + std::to_string(int(r->obj.pos.y)) + " v " +
           std::to_string(r->obj.speed.x) + "," + std::to_string(r->obj.groundSpeed) + " f " +
           std::to_string(r->obj.moveFlags);
  });
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;
  gmGmkScroll.speed = 6.0f;
  ASSERT_TRUE(until([&] { return ctrlState() == 1; }, 10, "the scroll starts the fight"));
  for (int s = 0; s < 2; ++s) {
    put(s, left() + param(11 + s));
    ply[s]->obj.groundSpeed = gmGmkScroll.speed;
  }
  ASSERT_TRUE(until([&] { return ctrlState() == 2; }, 200, "the players lined up"));
  gmGmkScroll.speed = gmGmkScroll.maxSpeed = 0.0f;
  ASSERT_NE(rival(), nullptr);
  EXPECT_EQ(rival()->state, 163);
  EXPECT_EQ(carrierState(), kGmBossCarrierAppear);
  ASSERT_TRUE(until([&] { return ctrlState() == 3; }, 1200, "the rival jumps off into the chase"));
  EXPECT_EQ(rival()->state, 164);
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;  // the next section runs
  ASSERT_TRUE(until([&] { return ctrlState() == 8; }, 600, "the rival at its pace x"));
  ASSERT_TRUE(until([&] { return ctrlState() == 9; }, 600, "the charge"));
  EXPECT_EQ(rival()->state, 169);
  ASSERT_TRUE(until([&] { return ctrlState() >= 10 && ctrlState() <= 13; }, 600, "an attack"));
  const int32_t attack = ctrlState();
  ASSERT_TRUE(until([&] { return ctrlState() == 8; }, 4000, "attack " + std::to_string(attack) + " ends"));
  EXPECT_EQ(rival()->state, 164);
  gmBossChaseHit(0);
  ASSERT_TRUE(until([&] { return ctrlState() == 15; }, 5, "the hit"));
  EXPECT_EQ(rival()->state, 185);
  ASSERT_TRUE(until([&] { return ctrlState() == 8; }, 600, "back to the chase after the hit"));
  EXPECT_EQ(c->hitPoints, 7);
}

// Each attack run from the chase comes back to it; the controller's
// counters decide how often the shots and dashes repeat.
TEST_F(RivalChaseFightTest, EveryAttackComesBackToTheChase) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;
  traceColumn("rival", [] {
    const GM_PLY_WORK* r = rival();
    return r ? std::to_string(r->state) + "/" + std::to_string(r->motion) + " x " +
                   std::to_string(int(r->obj.pos.x - left())) + " y " + std::to_string(int(r->obj.pos.y))
             : std::string("-");
  });
  struct Case {
    int32_t state;
    int shots, dashes;
    int32_t counted;  // the state whose entries are counted (-1: the shots made)
    int want;
  };
  const Case cases[] = {
      {175, 3, 0, -1, 3},   // three planned shots: 176 three times, a shot each
      {178, 0, 3, 179, 3},  // three homing dashes
      {173, 0, 0, 174, 1},  // leap B, its dash and hop
      {182, 0, 0, 183, 1},  // the bouncing dash
  };
  for (const Case& cs : cases) {
    GM_PLY_WORK* r = rivalIn(164);
    ASSERT_NE(r, nullptr);
    r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
    ticks(2);
    c->shotsLeft = cs.shots;
    c->homingLeft = cs.dashes;
    c->finalDelay = 15.0f;
    gRczEffects.clear();
    gmPlyChangeState(r, cs.state);
    int entries = 0;
    int32_t last = r->state;
    int inBounce = 0;
    ASSERT_TRUE(until(
        [&] {
          if (r->state != last && r->state == cs.counted) ++entries;
          if (r->state == 183) ++inBounce;
          last = r->state;
          return r->state == 164;
        },
        3000, "state " + std::to_string(cs.state) + " comes back"))
        << cs.state;
    if (cs.counted < 0)
      for (const auto& e : gRczEffects) entries += e.second == 117 || e.second == 118;
    EXPECT_EQ(entries, cs.want) << cs.state;
    EXPECT_LE(inBounce, 211) << "the bouncing dash gives up after 210 frames";
    EXPECT_EQ(c->shotsLeft, 0);
    EXPECT_EQ(c->homingLeft, 0);
  }
}

// One planned shot from the chase, the lead standing in the rival's lane
// just ahead of it: the shot rides the hand, is thrown, falls and lands,
// and its blast or its fire hurts the lead; then every effect the attack
// made, the shot and its fires among them, has ended within its fires'
// 368 frames (the rival's attached effect aside). The rival's model is not
// built in this world: its hand and attachment nodes are kept where a
// model's would put them (10 ahead and 20 up; 10 up).
TEST_F(RivalChaseFightTest, AShotFromTheChaseTravelsHurtsTheLeadAndEnds) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
  ticks(2);
  leadInPlay = true;
  gmRingCount = 10;
  ply[0]->obj.flags &= ~(kGmObjDefeated | kGmObjLayer1);
  put(0, r->obj.pos.x + 40.0f);
  std::map<uint32_t, GM_VEC3> made;  // the attack's effects by handle, where first seen
  const auto note = [&] {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind && !made.count(gmObjHandle(o).id)) made[gmObjHandle(o).id] = o->pos;
  };
  note();  // what was there before is not the attack's
  for (auto& [id, at] : made) at.x = NAN;
  GM_OBJ_HANDLE shot{};
  float travelled = 0.0f;
  bool hurt = false;
  traceColumn("rival", [&] { return std::to_string(r->state) + "/" + std::to_string(r->motion); });
  traceColumn("lead", [&] {
    return std::to_string(ply[0]->state) + " x " + std::to_string(int(ply[0]->obj.pos.x)) + " y " +
           std::to_string(int(ply[0]->obj.pos.y));
  });
  traceColumn("effects", [&] {
    std::string out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind)
        out += std::to_string(int(o->pos.x)) + "," + std::to_string(int(o->pos.y)) +
               (o->boxes && o->boxCount >= 2 && (o->boxes[1].flags & kGmHitActive) ? "*" : "") + " ";
    return out;
  });
  c->shotsLeft = 1;
  c->finalDelay = 15.0f;
  gRczEffects.clear();
  gmPlyChangeState(r, 175);
  ASSERT_TRUE(until(
      [&] {
        qxMatrixTranslation(&r->rivalNode[1], r->obj.pos.x + 10.0f, -(r->obj.pos.y - 20.0f), r->obj.pos.z);
        qxMatrixTranslation(&r->rivalNode[0], r->obj.pos.x, -(r->obj.pos.y - 10.0f), r->obj.pos.z);
        note();
        for (GM_OBJ_WORK* o = gmObjList(); o && !gmObjGet(shot); o = o->next) {
          if (o->kind == kGmEffKind && o->boxes && o->boxCount >= 2 && o->boxes[1].xMax == 96 &&
              (o->boxes[1].flags & kGmHitActive) && !std::isnan(made[gmObjHandle(o).id].x)) {
            shot = gmObjHandle(o);
            const GM_VEC3 from = made[shot.id];
            travelled = std::hypot(o->pos.x - from.x, o->pos.y - from.y);
          }
        }
        hurt |= gmObjGet(shot) && ply[0]->state == 22;
        return hurt;
      },
      900, "the shot lands and hurts the lead"));
  EXPECT_GT(travelled, 16.0f) << "the shot did not travel";
  EXPECT_EQ(r->state, 177) << "hurt by the shot, not by the rival";
  leadInPlay = false;
  int spawned = 0;
  for (const auto& e : gRczEffects) spawned += e.second == 117 || e.second == 118;
  EXPECT_EQ(spawned, 1);
  const auto liveMade = [&] {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const auto it = made.find(gmObjHandle(o).id);
      n += o->kind == kGmEffKind && it != made.end() && !std::isnan(it->second.x) &&
           gmObjHandle(o).id != gmRivalAttached.id;
    }
    return n;
  };
  EXPECT_TRUE(until([&] { return liveMade() == 0; }, 8 + 360 + 60, "the attack's effects end")) << liveMade() << " left";
  EXPECT_EQ(gmObjGet(shot), nullptr);
}

// The last charge: wind-up, then the burst motion with "k2_Boss2_06", the
// burst's effect 113 at frame 24, back to the chase when it ends. The
// launcher arc: 44 to 45 once falling faster than 0.25, 45 to 46 at its
// end, and the landing comes back from the right.
TEST_F(RivalChaseFightTest, LastChargeAndLauncherArc) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
  ticks(2);
  gRczEffects.clear();
  gmPlyChangeState(r, 181);
  EXPECT_EQ(r->motion, 166);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1);
  ASSERT_TRUE(until([&] { return r->motion == 168; }, 60, "the burst motion"));
  ticks(1);
  EXPECT_EQ(eventCount("cue k2_Boss2_06"), 1);
  ASSERT_TRUE(until([&] { return eventCount("cue k2_Boss2_08") == 1; }, 40, "frame 24"));
  bool trail = false;
  for (const auto& e : gRczEffects) trail |= e == std::make_pair('x', int32_t(113));
  EXPECT_TRUE(trail) << "the burst leaves effect 113";
  ASSERT_TRUE(until([&] { return r->state == 164; }, 60, "back to the chase"));

  r->obj.pos.y = gmktest::kGmkStandY - 200.0f;
  gmPlyChangeState(r, 166);
  r->obj.moveFlags = (r->obj.moveFlags | 0x10u | kGmMoveGravity) & ~kGmMoveGround;
  gmPlySetMotion(r, 44);
  r->obj.speed.y = -4.0f;
  tick();
  EXPECT_EQ(r->motion, 44);
  ASSERT_TRUE(until([&] { return r->motion == 45; }, 200, "falling"));
  EXPECT_GT(r->obj.speed.y, 0.25f);
  r->obj.dispFlags |= kGmDispEnded;
  tick();
  EXPECT_EQ(r->motion, 46);
  ASSERT_TRUE(until([&] { return r->state == 167; }, 300, "the landing"));
  EXPECT_FLOAT_EQ(r->obj.pos.x, left() + param(32)) << "back from the right";
  EXPECT_TRUE(r->obj.moveFlags & kGmMoveGround);
}

// The hit and the defeat spawn their effects (148; 105, 149, 107, 108; 147) and
// the defeat shakes both pads at 0x4000 for 120 frames.
TEST_F(RivalChaseFightTest, HitAndDefeatEffectsAndPads) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
  padsReady();
  gRczEffects.clear();
  gmPlyChangeState(r, 185);
  EXPECT_EQ(gRczEffects, (std::vector<std::pair<char, int32_t>>{{'c', 148}}));
  gRczEffects.clear();
  gmPlyChangeState(r, 186);
  EXPECT_EQ(gRczEffects, (std::vector<std::pair<char, int32_t>>{{'c', 105}, {'c', 149}, {'c', 107}, {'c', 108}}))
      << "the small burner, then the defeat effects";
  gRczEffects.clear();
  ASSERT_TRUE(until([&] { return r->motion == 37; }, 900, "the defeat point"));
  EXPECT_EQ(gRczEffects.at(0), std::make_pair('c', int32_t(147)));
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(pad(s)->strength[0], 0x4000);
    EXPECT_EQ(pad(s)->duration, 120.0f);
  }
}

// The homing dash at 15 toward its target (screen x word 98 in the back
// lane, 99 in the front, zoom x 215 - 32 below the top line), and the
// bouncing dash's take-off up and back at 110 degrees at 13.
TEST_F(RivalChaseFightTest, HomingAndBounceTakeOff) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  gmGmkScroll.speed = 0.0f;  // no rhythm to meet: no lead
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  for (int front : {0, 1}) {
    c->targetLane = front;
    c->homingLeft = 2;
    gmBossChaseFlags(c) |= kGmBossChaseHomingOrdered;
    r->obj.pos = GM_VEC3{left() + 100.0f, topLine() + 62.0f, gmPlyLaneDepth(0)};
    gmPlyChangeState(r, 179);
    const float vx = r->obj.speed.x, vy = r->obj.speed.y;
    EXPECT_NEAR(std::sqrt(vx * vx + vy * vy), 15.0f, 1e-3f) << front;
    const float tx = param(front ? 99 : 98) - 100.0f;
    const float ty = gmCameraMgr.zoom * 215.0f - 32.0f - 62.0f;
    EXPECT_NEAR(std::atan2(vy, vx), std::atan2(ty, tx), 1e-3f) << front;
    EXPECT_EQ(bool(r->obj.flags & kGmObjLayer1), bool(front));
    EXPECT_EQ(c->homingLeft, 1);
    EXPECT_FALSE(gmBossChaseFlags(c) & kGmBossChaseHomingOrdered);
    EXPECT_EQ(r->box[kGmPlyBoxAttack].strength, 4);
  }
  r->obj.pos = GM_VEC3{left() + param(45), gmktest::kGmkStandY, gmPlyLaneDepth(0)};
  ticks(2);
  c->finalDelay = 0.0f;
  gmPlyChangeState(r, 183);
  EXPECT_EQ(r->motion, 27);
  tick();
  EXPECT_EQ(r->motion, 39);
  EXPECT_EQ(eventCount("cue k2_Boss2_09"), 1);
  const float a = 110.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(r->obj.speed.x, std::cos(a) * 13.0f, 0.02f);
  EXPECT_NEAR(r->obj.speed.y, -std::sin(a) * 13.0f, 0.02f);
  ASSERT_TRUE(until([&] { return eventCount("cue k2_Boss2_07") > 0; }, 120, "a bounce"));
}

// A fire burns a player in its own depth lane only.
TEST_F(RivalChaseTest, FiresHurtOnlyInTheirLane) {
  GM_BOSS_CHASE_WORK* c = start();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = rivalIn(164);
  ASSERT_NE(r, nullptr);
  gmGmkScroll.speed = -param(91);  // the fire's run keeps it in place
  GM_OBJ_WORK* f = gmRivalSpawnFire(r, 0, left() + 300.0f, gmktest::kGmkStandY, false);
  ASSERT_NE(f, nullptr);
  ticks(10);
  ASSERT_TRUE(f->boxes[0].flags & kGmHitActive);
  ply[0]->obj.flags |= kGmObjLayer1;
  ASSERT_TRUE(touch(0, &f->boxes[0], bosstest::BossSide::Left));
  ticks(3);
  EXPECT_EQ(eventCount("cue Damage1"), 0) << "the other lane";
  ply[0]->obj.flags &= ~kGmObjLayer1;
  ASSERT_TRUE(touch(0, &f->boxes[0], bosstest::BossSide::Left));
  ticks(3);
  EXPECT_EQ(eventCount("cue Damage1"), 1) << "the same lane";
}

}  // namespace
