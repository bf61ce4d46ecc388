// Row 4's damage and contact: the contact handler of the first box of each
// box group, the ten-frame hit lockout, the hit points kept in the stage
// object, the player's knock-back, the recoil after an arm's strike and the
// pad rumble the steps share.
#include "framework/gsSnd.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

// Counted in calls of gmBossFinalHitLockout: ten bring it to 0 and the eleventh switches the boxes
// back on.
constexpr int32_t kR4xLockout = 10;
constexpr int32_t kR4xRecentHit = 120;
constexpr int32_t kR4xPhaseTwoBelow = 17;
constexpr int32_t kR4xTurretAt = 8;
constexpr uint16_t kR4xHitRumble = 0x2000;
constexpr float kR4xHitRumbleFrames = 30.0f;
constexpr float kR4xEffectNearer = 64.0f;
constexpr int32_t kR4xRecoilWait = 240;
constexpr int32_t kR4xRecoilLayout = 8;
constexpr uint32_t kR4xPlyClear = 0xE;
constexpr uint32_t kR4xPlySet = 0xA1;
constexpr int32_t kR4xHomingRebound = 20;

// The active and the disabled bit are kept opposite to each other, as gmBossFinalSetHitLayout
// does.
void r4xBoxOn(GM_HIT_BOX* box, bool on) {
  box->flags = on ? ((box->flags | kGmHitActive) & ~kGmHitDisabled) : ((box->flags | kGmHitDisabled) & ~kGmHitActive);
}
GM_HIT_BOX* r4xFirstBox(GM_BOSS_FINAL_WORK* b, int g) { return g < 2 ? &b->group[g][0] : &b->so.box[0]; }

// --- the recoil's steps ---

void r4xRecoilEnd(GM_OBJ_WORK* body) {
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalBody(body)->flags &= ~kBfTurretHold;
  gmBossFinalStandingLayout(body);
  gmBossFinalNextAction2(body);
}

// One returned arm is enough to go on. Arm 0 is looked at first, and if both are back the flag of
// arm 1 stays set, while both thrown flags are cleared.
void r4xRecoilCatch(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->flags & kBfArm0Back) {
    b->flags &= ~kBfArm0Back;
  } else if (b->flags & kBfArm1Back) {
    b->flags &= ~kBfArm1Back;
  } else {
    return;
  }
  b->flags &= ~(kBfArm0Thrown | kBfArm1Thrown);
  gmBossFinalSetMotion(38, body, 0);
  b->step = r4xRecoilEnd;
}

void r4xRecoilWait(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // With the timer at 240 the first 239 calls return here and the 240th recalls the arms. A timer
  // of 0 goes on at once.
  if (b->timer > 0 && --b->timer > 0) return;
  b->flags |= kBfRecallArms;
  b->step = r4xRecoilCatch;
}

void r4xRecoilRise(GM_OBJ_WORK* body) {
  if (!gmBossFinalMotionEnded(body)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetMotion(37, body, 0);
  b->timer = kR4xRecoilWait;
  b->step = r4xRecoilWait;
}

}  // namespace

void gmBossFinalRumble(float frames, uint16_t motors, uint16_t strength) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, frames, 0.0f, 0.0f, 0.0f, motors, motors, 0};
  gmPadVibStartAt(0, q, strength);
}
void gmBossFinalRumbleOff() { gmGmkRumbleStop(0); }

// The recall is recognised by the current step alone, so callers have to ask before they replace
// the step.
bool gmBossFinalInRecall(GM_OBJ_WORK* body) {
  GM_OBJ_FUNC step = gmBossFinalBody(body)->step;
  if (!step) return false;
  for (GM_OBJ_FUNC s : gmBossFinalRecallSteps)
    if (s == step) return true;
  return false;
}

// Accepts only players and arms; other hitters leave before the lockout begins. A player is thrown
// back, while an arm starts the recoil and counts as damage even through armour.
void gmBossFinalOnContact(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = own ? own->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!body || !hitter) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  bool armHit = false;
  if (hitter->kind == kGmObjKindPlayer) {
    gmPlyBossRebound(gmPlyWork(hitter), body);
    gmBossFinalRumble(kR4xHitRumbleFrames, kR4xHitRumble, kR4xHitRumble);
  } else if (hitter->kind == kGmObjKindEnemy && gmStageObj(hitter)->rec &&
             gmStageObj(hitter)->rec->type == kArmType) {
    // A result of 2 also keeps gmBossFinalCheckWall from cutting into the recoil, since that test
    // needs -1.
    b->result = 2;
    gmBossFinalReactions[2].handler(body);
    gmBossFinalRumble(kR4xHitRumbleFrames, kR4xHitRumble, kR4xHitRumble);
    gsSndPlayCue(nullptr, "FinalBoss15", 0);
    armHit = true;
  } else {
    return;
  }
  b->flags |= kBfLockout;
  b->hitLockout = kR4xLockout;
  // The first boxes go off at once so that one touch is not counted again in the following frames.
  for (int g = 0; g < kBoxGroups; ++g) r4xBoxOn(r4xFirstBox(b, g), false);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  if (GM_OBJ_WORK* core = gmBossFinalCoreOf(body)) {
    if (GM_EFF_WORK* e = gmEffSpawnBoss(0, nullptr)) {
      e->obj.pos = core->pos;
      e->obj.pos.z += kR4xEffectNearer;
    }
  }
  if (!(b->flags & kBfArmour) || armHit) {
    gmBossFinalDamage(body);
    if (gmBossFinalInRecall(body)) b->flags |= kBfTurretHold;
  }
}

void gmBossFinalHitLockout(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->hitLockout != 0) {
    --b->hitLockout;
    return;
  }
  b->flags &= ~kBfLockout;
  // boxEnables follows layout changes made during the lockout, so the boxes return as the current
  // layout wants them.
  for (int g = 0; g < kBoxGroups; ++g) r4xBoxOn(r4xFirstBox(b, g), (b->boxEnables >> g) & 1u);
}

// Takes one point from the count in the stage work and raises the flags that r4bMain and the
// action choice read later. Without a stage object nothing happens.
void gmBossFinalDamage(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* stage = gmBossFinalStageOf(body);
  if (!stage) return;
  GM_BOSS_FINAL_STAGE_WORK* w = gmBossFinalStage(stage);
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  int32_t& hp = w->hitPoints;
  if (hp > 0) --hp;
  if (hp > 0) {
    b->flags |= kBfFlashNow;
    if (b->state == 2) {
      // In state 2 the first hit opens a window of 120 frames. A second hit inside it sets
      // kBfHitAgain, unless kBfPoseRun is set.
      if (!(b->flags & kBfHitOnce)) {
        b->flags |= kBfHitOnce;
        b->recentHit = kR4xRecentHit;
      } else if (!(b->flags & kBfPoseRun)) {
        b->flags |= kBfHitAgain;
      }
    }
    if (hp <= kR4xTurretAt && !(b->flags & kBfTurretSpawned)) {
      b->flags |= kBfTurretSpawned;
      gmBossFinalTurretSpawn(body);
    }
  }
  if (hp <= 0) {
    // Until the body may be killed the count is held at 1, which also makes gmBossFinalNextAction2
    // choose the last action.
    if (!(b->flags & kBfKillable)) {
      hp = 1;
    } else {
      b->flags |= kBfKillingBlow;
      body->flags |= kGmObjDefeated;
      hp = 0;
    }
  }
  // Going from 18 to 17 sets this flag. The phase itself changes only when gmBossFinalNextAction1
  // next runs.
  if (hp <= kR4xPhaseTwoBelow) w->fightFlags |= kFfBelow18;
}

void gmPlyBossRebound(GM_PLY_WORK* p, GM_OBJ_WORK* body) {
  if (!p) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyRebound(&o);
  const GM_OBJ_WORK* core = gmBossFinalCoreOf(body);
  const float coreY = core ? core->pos.y : (body ? body->pos.y : o.pos.y);
  // The direction comes from the distance moved in the last frame. No movement counts as
  // rightward, so the player is then thrown to the left.
  const bool leftward = o.pos.x - o.prevPos.x < 0.0f;
  o.groundSpeed = 0.0f;
  // A player below the core is pushed down, one level with it or above it is pushed up.
  o.speed.y = coreY < o.pos.y ? 4.0f : -4.0f;
  if (p->state == kR4xHomingRebound) {
    o.word[2].i = 0;  // the air timer
    // This tests the old timer and so has to come before the new value of 25 is written.
    if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
    p->status = (p->status & ~kR4xPlyClear) | kR4xPlySet;
    if (p->status & kGmPlyStCart) {
      p->stateFunc = gmPlyFallMainLorry;
    } else if (p->mode & kGmPlyMdCoopHold) {
      p->stateFunc = gmPlyFallMainCoop;
    } else {
      p->stateFunc = gmPlyFallMain;
    }
    o.speed.x = leftward ? 5.0f : -5.0f;
    p->springTimer = 25.0f;
    return;
  }
  o.speed.x = leftward ? 3.0f : -3.0f;
  p->status |= kGmPlyStSpring;
  p->springTimer = 16.0f;
  p->spareTimer = 10.0f;
}

void gmBossFinalRecoil(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // Has to come before the step is replaced below, because gmBossFinalInRecall looks at the step.
  if (gmBossFinalInRecall(body)) b->flags |= kBfTurretHold;
  gmBossFinalSetMotion(36, body, 0);
  // Layout 8 carries no armour and enables the core's first box, so a player's hit does damage
  // during the recoil.
  gmBossFinalSetHitLayout(body, kR4xRecoilLayout);
  b->step = r4xRecoilRise;
}

}  // namespace gm::row4
