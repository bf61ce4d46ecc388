/*
 * Keeps the rules of the rival chase: the hit points, the choice of attack, shots and target, and
 * the making of the rival with its hit handlers. The controller is found through the handle in
 * gmBossRivalFight, and most functions have an answer ready for when it is gone. A hit on the
 * rival's body leads to gmBossChaseHit, which lowers the controller's hit points, and these then
 * select the rows for later attacks, pauses and shots. The target has to be picked before the
 * shots are planned, because its lane limits their number.
 */
#include "game/bosses/rival/gmBossChase.h"

#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageObj.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kChaseNoController = 120.0f;
constexpr int kChaseRanks = 6;
constexpr int32_t kChaseLaneHopState = 157;

// The parameter words hold integers and floats side by side, so the index decides which of the two
// readers is right.
int32_t chaseInt(int i) { return gmBossChaseParam.w[i].i; }
float chaseFloat(int i) { return gmBossChaseParam.w[i].f; }

// Attack picks by hit points: {bound, list}.
constexpr int32_t kChaseAttack1[] = {100, 4};
constexpr int32_t kChaseAttack2[] = {100, 3};
constexpr int32_t kChaseAttack3[] = {70, 2, 100, 3};
constexpr int32_t kChaseAttack4[] = {20, 0, 40, 1, 100, 2};
constexpr int32_t kChaseAttack6[] = {50, 0, 80, 1, 100, 2};
constexpr int32_t kChaseAttack8[] = {100, 0};
// One row for hit points up to bound; count is the number of pairs, which is half the number of
// integers in the list.
struct ChaseList {
  int32_t bound;
  const int32_t* pairs;
  int32_t count;
};
constexpr ChaseList kChaseAttacks[] = {
    {1, kChaseAttack1, 1}, {2, kChaseAttack2, 1}, {3, kChaseAttack3, 2},
    {4, kChaseAttack4, 3}, {6, kChaseAttack6, 3}, {8, kChaseAttack8, 1},
};
constexpr int32_t kChaseShots3[] = {5, 1, 50, 2, 100, 3};
constexpr int32_t kChaseShots4[] = {20, 1, 70, 2, 100, 3};
constexpr int32_t kChaseShots8[] = {70, 1, 95, 2, 100, 3};
constexpr ChaseList kChaseShots[] = {{3, kChaseShots3, 3}, {4, kChaseShots4, 3}, {8, kChaseShots8, 3}};
constexpr int32_t kChaseKinds[3][6] = {
    {25, 0, 75, 1, 100, 2},
    {40, 0, 60, 1, 100, 2},
    {30, 0, 10, 1, 100, 2},
};

// Takes the first row whose bound reaches hp, so rows must stand in rising order. In kChaseAttacks
// 5 hit points take the row of 6, and 9 find none.
const ChaseList* chaseRow(const ChaseList* rows, int n, int32_t hp) {
  for (int i = 0; i < n; ++i)
    if (rows[i].bound >= hp) return &rows[i];
  return nullptr;
}

}  // namespace

GM_BOSS_CHASE_WORK* gmBossChaseWork() {
  return reinterpret_cast<GM_BOSS_CHASE_WORK*>(gmObjGet(gmBossRivalFight.obj));
}

uint32_t& gmBossChaseFlags(GM_BOSS_CHASE_WORK* c) { return c->group.so.obj.word[0].u; }

void gmBossChaseHit(int twice) {
  GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  // While a hit is pending further hits are dropped, so several contacts before the flag is
  // cleared cost only one.
  if (!c || (gmBossChaseFlags(c) & kGmBossChaseHitPending)) return;
  int32_t hp = c->hitPoints - 1;
  // A double hit may not jump over the values in words 1 and 2. If one of them were 4, a double
  // hit at 5 would stop at 4, and one at 6 would also end at 4.
  if (twice && hp != chaseInt(1) && hp != chaseInt(2)) --hp;
  c->hitPoints = hp < 0 ? 0 : hp;
  gmBossChaseFlags(c) |= kGmBossChaseHitPending;
}

float gmBossChaseChargeTime() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  if (!c) return kChaseNoController;
  // Words 152 to 157 are hit point bounds and words 158 to 163 their times. The first bound that
  // reaches the hit points wins, so the bounds must rise.
  for (int i = 0; i < kChaseRanks; ++i)
    if (chaseInt(152 + i) >= c->hitPoints) return chaseFloat(158 + i);
  return kChaseNoController;
}

float gmBossChaseAttackPause() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  if (!c) return kChaseNoController;
  // Coming from state 15 there is no pause at all, whatever the hit points or the last attack.
  if (c->loop.prevState == 15) return 0.0f;
  float t = 0.0f;
  for (int i = 0; i < kChaseRanks; ++i) {
    if (chaseInt(138 + i) >= c->hitPoints) {
      t = chaseFloat(144 + i);
      break;
    }
  }
  if (c->lastAttack == 12) t += chaseFloat(150);
  if (c->lastAttack == 13) t += chaseFloat(151);
  return t;
}

int32_t gmBossChasePickAttack() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  if (!c) return 0;
  const ChaseList* row = chaseRow(kChaseAttacks, 6, c->hitPoints);
  return row ? gmRandPick(row->pairs, row->count) : 0;
}

void gmBossChasePlanShots(GM_BOSS_CHASE_WORK* c) {
  if (!c) return;
  gmBossChaseFlags(c) &= ~kGmBossChaseThreeShots;
  if (const ChaseList* row = chaseRow(kChaseShots, 3, c->hitPoints)) {
    int32_t n = gmRandPick(row->pairs, row->count);
    // A target on the other layer gets two shots at most, so the three-shot flag below cannot be
    // set by a new plan for it.
    if (c->targetLane && n > 2) n = 2;
    c->shotsLeft = n;
  }
  // Remembers that the round began with three, because shotsLeft counts down and no longer tells.
  // gmBossChasePickShotKinds needs it at the last shot.
  if (c->shotsLeft == 3) gmBossChaseFlags(c) |= kGmBossChaseThreeShots;
  gmBossChasePickShotKinds(c);
}

void gmBossChasePickShotKinds(GM_BOSS_CHASE_WORK* c) {
  if (!c) return;
  // In a round of three, two calls of gmBossChaseShotDone bring shotsLeft to 1 and all three kinds
  // become 3. In a round of two the last shot is still drawn at random.
  const bool lastOfThree = c->shotsLeft == 1 && (gmBossChaseFlags(c) & kGmBossChaseThreeShots);
  for (int i = 0; i < 3; ++i) c->shotKinds[i] = lastOfThree ? 3 : gmRandPick(kChaseKinds[i], 3);
}

void gmBossChaseShotDone() {
  GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  if (!c) return;
  if (c->shotsLeft > 0) --c->shotsLeft;
  if (c->shotsLeft > 0) gmBossChasePickShotKinds(c);
}

int32_t gmBossChaseHomingLeft() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  return c ? c->homingLeft : 0;
}

void gmBossChasePickTarget(GM_BOSS_CHASE_WORK* c) {
  if (!c) return;
  const GM_PLY_WORK* p[2] = {gmPlyOfSlot(0), gmPlyOfSlot(1)};
  // A missing player counts as busy, so the state is read only through a valid pointer.
  auto busy = [](const GM_PLY_WORK* q) {
    return !q || (q->status & kGmPlyStCarried) || q->state == 31 || q->state == 33;
  };
  int32_t t = 0;
  if (gmIsOnlinePlay()) {
    gmRand();
    const int32_t r = gmRandPercent(gmRandSeed);
    if (r > chaseInt(3) && !busy(p[1]))
      t = 1;
    else if (busy(p[0]) && p[1] && !(p[1]->status & kGmPlyStCarried))
      t = 1;
  }
  // Falls back to the other slot when the chosen one is empty. With both empty the target is 1 and
  // the lane 0.
  if (!p[t]) t = 1 - t;
  c->target = t;
  c->targetLane = p[t] && (p[t]->obj.flags & kGmObjLayer1) ? 1 : 0;
}

float gmBossChasePickDelay() {
  static constexpr int32_t kDelays[] = {30, 15, 80, 30, 100, 5};
  return float(gmRandPick(kDelays, 3));
}

float gmBossChaseTopLine() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  if (!c) return gmScrollOriginY();
  const GM_EVT_REC* rec = c->group.so.rec;
  // The parameter byte is read as signed, so 0xF0 means -16: a controller at y 500 then gives 500
  // - 16 - 215 = 269.
  const int32_t b7 = rec ? int8_t(rec->param[1]) : 0;
  return c->group.so.obj.pos.y + float(b7) - 215.0f;
}

float gmBossChaseTopY(const GM_OBJ_WORK* obj) { return obj ? obj->pos.y - gmBossChaseTopLine() : 0.0f; }

void gmRivalChaseAttackHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !other) return;
  const GM_OBJ_WORK* o = other->owner;
  if (o && o->kind == kGmObjKindPlayer && reinterpret_cast<const GM_PLY_WORK*>(o)->state == kChaseLaneHopState) {
    gmHitCancel(own, other);
    return;
  }
  // The exclusive or leaves the layer bit set only when the two owners are on different layers,
  // and such a hit is cancelled.
  if (o && own->owner && ((o->flags ^ own->owner->flags) & kGmObjLayer1)) gmHitCancel(own, other);
}

void gmRivalChaseBodyHit(GM_HIT_BOX* own, GM_HIT_BOX* attacker) {
  // Hands over gmBossChaseHit as the damage function, so the damage comes off the controller's hit
  // points.
  const GM_RIVAL_HIT hit{gmBossChaseHit, chaseFloat(127), {chaseFloat(164), chaseFloat(165)},
                         {chaseFloat(166), chaseFloat(167)}, false};
  gmRivalBodyHit(own, attacker, hit);
}

GM_PLY_WORK* gmRivalChaseSpawn() {
  GM_PLY_WORK* r = gmBossSpawnRival(gmRivalChaseAttackHit, gmRivalChaseBodyHit);
  if (!r) return nullptr;
  gmEnvApplyBoss(&r->obj, r->models);
  r->obj.flags &= ~kGmObjDefeated;
  r->obj.draw = gmRivalDraw;
  GM_HIT_BOX& c = r->box[kGmPlyBoxTouch];
  c.group = 2;
  c.hitGroups = 3;
  c.flags |= kGmHitActive;
  c.resistance = 1;
  c.onAttack = nullptr;
  r->obj.moveFlags &= ~0x80000u;
  // Stored as a handle once the rival is set up; when the spawn fails the fight record keeps its
  // old value.
  gmBossRivalFight.rival = r->obj.handle;
  return r;
}
