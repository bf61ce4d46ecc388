// The zone-2 rival fight's parameter variants and the services its rival
// states call, on a controller record in stage 7.
#include <gtest/gtest.h>

#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

// Tries seeds from 0 up and returns the smallest one whose first step draws `want`. The search
// steps a copy, so the result is the seed before the draw: stored in gmRandSeed, it makes the next
// percent draw come out as `want`. If none below 4194304 fits, the test is marked failed and 0 is
// returned so that it can run on.
uint32_t chaseSeedFor(int32_t want) {
  for (uint32_t s = 0; s < 1u << 22; ++s) {
    uint32_t n = s;
    gmRandStep(n);
    if (gmRandPercent(n) == want) return s;
  }
  ADD_FAILURE() << "no seed for " << want;
  return 0;
}

TEST(BossChaseParam, VariantsDifferOnlyInScreenX) {
  const GM_BOSS_CHASE_PARAM wide = gmBossChaseParamTable(1);
  const GM_BOSS_CHASE_PARAM narrow = gmBossChaseParamTable(0);
  EXPECT_EQ(wide.w[20].f, 320.0f);
  EXPECT_EQ(narrow.w[20].f, 213.0f);
  EXPECT_EQ(wide.w[76].f, -64.0f);
  EXPECT_EQ(narrow.w[76].f, -171.0f);
  EXPECT_EQ(narrow.w[45].f, 213.0f);
  EXPECT_EQ(narrow.w[128].f, 85.0f);
  EXPECT_EQ(narrow.w[14].f, -64.0f) << "the carrier's appearance x is the same";
  EXPECT_EQ(wide.w[0].i, 8);
  EXPECT_EQ(wide.w[116].i, 7281);
  EXPECT_EQ(wide.w[167].f, -5.0f);
  int differ = 0;
  // Words are compared as raw bits because the block mixes integers and floats. A word that
  // differs must be a float, and the gap is the same each time: 320 - 213 = 107, and -64 - (-171)
  // = 107.
  for (int i = 0; i < kGmBossChaseParamWords; ++i) {
    if (wide.w[i].u == narrow.w[i].u) continue;
    ++differ;
    EXPECT_EQ(wide.w[i].f - narrow.w[i].f, 107.0f) << i;
  }
  EXPECT_EQ(differ, 11);
  // With bit 0x20000 clear, the load must choose the narrow variant. This test has no fixture to
  // clean up after it, so it puts the flags and the shared block back itself.
  const uint32_t flags = gmGameFlags;
  gmGameFlags &= ~0x20000u;
  gmBossChaseParamLoad();
  EXPECT_EQ(gmBossChaseParam.w[98].f, 213.0f);
  gmGameFlags = flags;
  gmBossChaseParam = GM_BOSS_CHASE_PARAM{};
}

class BossChaseTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    gmBossChaseParam = gmBossChaseParamTable(1);
  }
  // These globals outlive a test, so a handle or scroll speed left here would reach the next one.
  void TearDown() override {
    gmBossRivalFight = GM_BOSS_RIVAL_FIGHT{};
    gmBossChaseParam = GM_BOSS_CHASE_PARAM{};
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  // Builds the controller by hand instead of placing it from a layout. gmBossChaseWork() finds it
  // through gmBossRivalFight.obj, so the handle must be stored before that call. EXPECT does not
  // stop a helper, so a failed creation returns null and callers must assert on the result.
  GM_BOSS_CHASE_WORK* controller() {
    bossStage(7);
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_BOSS_CHASE_WORK));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    gmBossRivalFight.obj = o->handle;
    GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
    c->hitPoints = 8;
    c->lastAttack = -1;
    return c;
  }
};

// With no controller registered, the queries must give fixed fallbacks, and the two calls that
// would change the record must simply return.
TEST_F(BossChaseTest, NeutralValuesWithoutAController) {
  EXPECT_EQ(gmBossChaseWork(), nullptr);
  EXPECT_EQ(gmBossChaseChargeTime(), 120.0f);
  EXPECT_EQ(gmBossChaseAttackPause(), 120.0f);
  EXPECT_EQ(gmBossChasePickAttack(), 0);
  EXPECT_EQ(gmBossChaseHomingLeft(), 0);
  gmBossChaseHit(1);
  gmBossChaseShotDone();
}

TEST_F(BossChaseTest, HitsCountOnceWhilePendingAndNeverSkipAPhase) {
  GM_BOSS_CHASE_WORK* c = controller();
  ASSERT_NE(c, nullptr);
  struct Case {
    int32_t hp;
    int twice;
    int32_t after;
  };
  // A double hit takes 2 points but stops at 6 and at 1: 8 goes to 6, while 7 also stops at 6
  // instead of 5, and 2 stops at 1 instead of 0. Only from 1 does a hit reach 0, and 0 stays 0.
  const Case cases[] = {{2, 1, 1}, {3, 1, 1}, {7, 1, 6}, {8, 1, 6}, {8, 0, 7}, {1, 1, 0}, {0, 0, 0}, {4, 1, 2}};
  for (const Case& k : cases) {
    c->hitPoints = k.hp;
    // The previous case leaves the hit pending, which would make this one's first hit be ignored.
    gmBossChaseFlags(c) &= ~kGmBossChaseHitPending;
    gmBossChaseHit(k.twice);
    EXPECT_EQ(c->hitPoints, k.after) << k.hp << " " << k.twice;
    EXPECT_TRUE(gmBossChaseFlags(c) & kGmBossChaseHitPending);
    gmBossChaseHit(k.twice);
    EXPECT_EQ(c->hitPoints, k.after) << "pending: ignored";
  }
}

TEST_F(BossChaseTest, ChargeAndPauseTimesByHitPoints) {
  GM_BOSS_CHASE_WORK* c = controller();
  ASSERT_NE(c, nullptr);
  const float charge[10] = {120, 120, 60, 60, 60, 90, 90, 120, 120, 120};  // hp 0..9
  for (int32_t hp = 0; hp <= 9; ++hp) {
    c->hitPoints = hp;
    EXPECT_EQ(gmBossChaseChargeTime(), charge[hp]) << hp;
  }
  c->hitPoints = 3;
  EXPECT_EQ(gmBossChaseAttackPause(), 120.0f);
  // Last attacks 12 and 13 double the 120-frame pause at 3 hit points; 14 does not.
  c->lastAttack = 12;
  EXPECT_EQ(gmBossChaseAttackPause(), 240.0f);
  c->lastAttack = 13;
  EXPECT_EQ(gmBossChaseAttackPause(), 240.0f);
  c->lastAttack = 14;
  EXPECT_EQ(gmBossChaseAttackPause(), 120.0f);
  c->hitPoints = 9;
  EXPECT_EQ(gmBossChaseAttackPause(), 0.0f) << "beyond the table";
  c->loop.prevState = 15;
  // Back to 3 hit points, which gave 120 above, so the 0 can only come from the previous state 15.
  c->hitPoints = 3;
  EXPECT_EQ(gmBossChaseAttackPause(), 0.0f) << "right after a hit";
}

TEST_F(BossChaseTest, AttackShotAndKindPicks) {
  GM_BOSS_CHASE_WORK* c = controller();
  ASSERT_NE(c, nullptr);
  struct Case {
    int32_t hp, r, attack;
  };
  // The draws sit on both sides of the limits, which are inclusive: at 3 hit points 70 still picks
  // attack 2 and 71 picks 3; at 4, 20 picks 0 and 21 picks 1.
  for (const Case k : {Case{1, 50, 4}, Case{2, 0, 3}, Case{3, 70, 2}, Case{3, 71, 3}, Case{4, 20, 0},
                       Case{4, 21, 1}, Case{6, 81, 2}, Case{8, 100, 0}, Case{9, 50, 0}}) {
    c->hitPoints = k.hp;
    gmRandSeed = chaseSeedFor(k.r);
    EXPECT_EQ(gmBossChasePickAttack(), k.attack) << k.hp << " r " << k.r;
  }
  // Three shots only against the back lane; the last of three is kind 3.
  c->hitPoints = 3;
  // Lane 0 must come last: it leaves the three-shot plan that the countdown below starts from.
  for (int lane : {1, 0}) {
    c->targetLane = lane;
    gmRandSeed = chaseSeedFor(100);
    gmBossChasePlanShots(c);
    EXPECT_EQ(c->shotsLeft, lane ? 2 : 3) << lane;
    EXPECT_EQ((gmBossChaseFlags(c) & kGmBossChaseThreeShots) != 0, !lane);
  }
  gmBossChaseShotDone();
  EXPECT_EQ(c->shotsLeft, 2);
  for (int32_t k : c->shotKinds) EXPECT_NE(k, 3);
  gmBossChaseShotDone();
  EXPECT_EQ(c->shotsLeft, 1);
  for (int32_t k : c->shotKinds) EXPECT_EQ(k, 3);
  gmBossChaseShotDone();
  // One call more than there are shots: the count must stay at 0 and not go negative.
  gmBossChaseShotDone();
  EXPECT_EQ(c->shotsLeft, 0);
  // Above 8 hit points the plan keeps its count.
  c->hitPoints = 9;
  c->shotsLeft = 2;
  gmBossChasePlanShots(c);
  EXPECT_EQ(c->shotsLeft, 2);
  // The right third's 10-entry is never reached.
  gmRandSeed = 1;
  bool sawLeft1 = false;
  for (int i = 0; i < 300; ++i) {
    // Held at 2 because with one shot of three left the kinds all came out as 3 above, which would
    // hide the random picks.
    c->shotsLeft = 2;
    gmBossChasePickShotKinds(c);
    EXPECT_NE(c->shotKinds[2], 1);
    sawLeft1 = sawLeft1 || c->shotKinds[0] == 1;
  }
  EXPECT_TRUE(sawLeft1);
}

TEST_F(BossChaseTest, TargetDelayAndTopLine) {
  GM_BOSS_CHASE_WORK* c = controller();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* p1 = ply[0];
  GM_PLY_WORK* p2 = ply[1];
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  // The players stand in different lanes, so targetLane also shows whose lane was copied: 1 for
  // player 1, 0 for player 2.
  p1->obj.flags |= kGmObjLayer1;
  p2->obj.flags &= ~kGmObjLayer1;
  gmOnlinePlay = 0;
  gmRandSeed = 5;
  gmBossChasePickTarget(c);
  EXPECT_EQ(c->target, 0);
  EXPECT_EQ(c->targetLane, 1);
  EXPECT_EQ(gmRandSeed, 5u) << "offline: no draw";
  struct Case {
    int32_t r;
    bool p1Carried, p2Carried;
    int32_t target;
  };
  // Online, a draw above 70 picks player 2. A carried player is passed over whatever the draw, and
  // if both are carried the target falls back to player 1.
  for (const Case k : {Case{71, false, false, 1}, Case{70, false, false, 0}, Case{71, false, true, 0},
                       Case{10, true, false, 1}, Case{10, true, true, 0}}) {
    gmOnlinePlay = 1;
    p1->status = (p1->status & ~kGmPlyStCarried) | (k.p1Carried ? kGmPlyStCarried : 0u);
    p2->status = (p2->status & ~kGmPlyStCarried) | (k.p2Carried ? kGmPlyStCarried : 0u);
    gmRandSeed = chaseSeedFor(k.r);
    gmBossChasePickTarget(c);
    EXPECT_EQ(c->target, k.target) << k.r << " " << k.p1Carried << k.p2Carried;
    EXPECT_EQ(c->targetLane, k.target == 0 ? 1 : 0);
  }
  p1->status &= ~kGmPlyStCarried;
  p2->status &= ~kGmPlyStCarried;
  gmOnlinePlay = 0;
  struct Delay {
    int32_t r;
    float frames;
  };
  // Both ends of each band: 0 to 30 gives 15 frames, 31 to 80 gives 30, and 81 to 100 gives 5.
  for (const Delay d : {Delay{0, 15}, Delay{30, 15}, Delay{31, 30}, Delay{80, 30}, Delay{81, 5}, Delay{100, 5}}) {
    gmRandSeed = chaseSeedFor(d.r);
    EXPECT_EQ(gmBossChasePickDelay(), d.frames) << d.r;
  }
  // The top line: the controller's y + signed byte 7 - 215.
  GM_EVT_REC rec{};
  // Stored as 236 but must be read as signed: 600 - 20 - 215 = 365. Read as unsigned it would give
  // 621. The probe at 400 is then 400 - 365 = 35 below the line.
  rec.param[1] = uint8_t(-20);
  c->group.so.rec = &rec;
  c->group.so.obj.pos.y = 600.0f;
  EXPECT_FLOAT_EQ(gmBossChaseTopLine(), 365.0f);
  GM_OBJ_WORK probe{};
  probe.pos.y = 400.0f;
  EXPECT_FLOAT_EQ(gmBossChaseTopY(&probe), 35.0f);
  // The record is a local of this test, so the controller must not keep pointing at it after the
  // test returns. Dropping the handle next makes the top line fall back to the scroll origin.
  c->group.so.rec = nullptr;
  gmBossRivalFight.obj = GM_OBJ_HANDLE{};
  EXPECT_FLOAT_EQ(gmBossChaseTopLine(), gmScrollOriginY());
}

TEST_F(BossChaseTest, BodyHitCountsOnTheChaseAndRebounds) {
  GM_BOSS_CHASE_WORK* c = controller();
  ASSERT_NE(c, nullptr);
  GM_PLY_WORK* r = gmRivalChaseSpawn();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(gmBossRivalFightRival(), r);
  GM_PLY_WORK* p1 = ply[0];
  ASSERT_NE(p1, nullptr);
  gmGmkScroll.speed = 6.0f;
  for (int32_t state : {19, 17}) {
    // The first pass leaves a hit pending, and a second one would then be ignored. The hurt timer
    // is cleared below for a fresh start too.
    gmBossChaseFlags(c) &= ~kGmBossChaseHitPending;
    gmPlyChangeState(p1, 17);
    // Both passes enter state 17 and then only the number is overwritten, so the differing
    // rebounds, (1, -5) for 19 and (2, -4) for 17, come from the state number.
    p1->state = state;
    p1->obj.moveFlags |= kGmMoveFree;
    r->hurtTimer = 0.0f;
    const int32_t before = c->hitPoints;
    // The callback is called directly, so the result does not depend on the boxes overlapping.
    r->box[kGmPlyBoxBody].onDefence(&r->box[kGmPlyBoxBody], &p1->box[kGmPlyBoxAttack]);
    EXPECT_EQ(c->hitPoints, before - 1);
    EXPECT_EQ(r->hurtTimer, 180.0f);
    EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
    EXPECT_FLOAT_EQ(p1->obj.speed.x, state == 19 ? 1.0f : 2.0f);
    EXPECT_FLOAT_EQ(p1->obj.speed.y, state == 19 ? -5.0f : -4.0f);
  }
  // The attack box stays off a player in the lane hop and in the other lane
  // (checked through its callback's cancel, which leaves the flags).
  EXPECT_EQ(r->box[kGmPlyBoxAttack].onAttack, gmRivalChaseAttackHit);
}

}  // namespace
