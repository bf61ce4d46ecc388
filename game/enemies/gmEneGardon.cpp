/*
 * Runs a walking enemy whose body box decides, hit by hit, whether a player is bounced off,
 * knocked back or allowed to land the hit. The states in main2 go from Walk to Stop and Turn at a
 * limit, or to Guard when the player is close. gardonShield runs from the hit box instead of from
 * a state: it sets a motion and leaves a number in reaction. Walk and Guard pick that up through
 * gardonReaction, which leads through React back to Guard.
 */
#include "game/enemies/gmEneGardon.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kGardonWalk = 0.25f;
constexpr int32_t kGardonGuardDistSq = 4;
constexpr int32_t kGardonShieldEffect = 5;
constexpr int32_t kReactDeflect = 1;
constexpr int32_t kReactKnock = 2;
constexpr int32_t kPlyStateKnockedBack = 10;
constexpr uint32_t kGardonBoxOnce = 0x400;

GM_ENE_GARDON* gardon(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_GARDON*>(o); }

void gardonWalk(GM_OBJ_WORK* o);
void gardonReact(GM_OBJ_WORK* o);
void gardonStop(GM_OBJ_WORK* o);
void gardonTurn(GM_OBJ_WORK* o);
void gardonGuard(GM_OBJ_WORK* o);

float gardonWalkSpeed(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -kGardonWalk : kGardonWalk; }

void gardonWalkEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  // Walk reads this flag as a reason to stop and turn, so one left over from the last stretch
  // would end the new one at once.
  o->moveFlags &= ~0x4u;
  o->speed.x = gardonWalkSpeed(o);
  o->main2 = gardonWalk;
}

void gardonGuardEnter(GM_OBJ_WORK* o) {
  GM_ENE_GARDON* g = gardon(o);
  o->speed.x = 0.0f;
  g->pause = 60;
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  gmEneBoxActive(o, kGmEneBoxAttack, true);
  g->reaction = 0;
  o->main2 = gardonGuard;
}

// A pending reaction: held still until the hit motion ends, then the
// recovery motion, then Guard. Returns true while one is pending.
bool gardonReaction(GM_OBJ_WORK* o) {
  GM_ENE_GARDON* g = gardon(o);
  if (g->reaction == 0) return false;
  o->speed.x = 0.0f;
  if (gmEneMotionEnded(o)) {
    if (g->reaction == kReactDeflect) {
      gmEneSetMotionByFacing(11, 10, o);
    } else {
      gmEneSetMotionByFacing(7, 6, o);
    }
    // gardonShield may have switched the attack box off for a deflection; it comes back here,
    // before the recovery motion plays.
    gmEneBoxActive(o, kGmEneBoxAttack, true);
    g->reaction = 0;
    o->main2 = gardonReact;
  }
  return true;
}

// Does not look at reaction. A hit during the recovery replaces the motion, this state waits for
// that one to end, and gardonGuardEnter then clears the reaction.
void gardonReact(GM_OBJ_WORK* o) {
  o->speed.x = 0.0f;
  if (gmEneMotionEnded(o)) gardonGuardEnter(o);
}

void gardonWalk(GM_OBJ_WORK* o) {
  if (gardonReaction(o)) return;
  const float f = gmEneMotionFrame(o);
  // The walk motion has two standing phases, frames 40 to 60 and 100 to 120; the speed drops to
  // zero there so the body does not slide.
  const bool still = (f >= 40.0f && f <= 60.0f) || (f >= 100.0f && f <= 120.0f);
  o->speed.x = still ? 0.0f : gardonWalkSpeed(o);
  if (gmEneDistSqToPlayer(o) <= kGardonGuardDistSq) {
    // Guarding is tested before the limits, so a close player holds the enemy in place even at the
    // end of its range.
    gardonGuardEnter(o);
  } else if ((o->moveFlags & 0x4u) || !gmEneInsideLimits(o, gmEneLimitLow(o), gmEneLimitHigh(o))) {
    o->speed.x = 0.0f;
    gardon(o)->pause = 1;
    gmEneSetMotionByFacing(1, 0, o);
    o->main2 = gardonStop;
  }
}

void gardonStop(GM_OBJ_WORK* o) {
  o->speed.x = 0.0f;
  if (--gardon(o)->pause <= 0) {
    gmEneSetMotionByFacing(3, 2, o);
    o->main2 = gardonTurn;
  }
}

void gardonTurn(GM_OBJ_WORK* o) {
  GM_ENE_GARDON* g = gardon(o);
  // A hit has already replaced the turn motion, so its end can't be awaited: the facing flips now,
  // and gardonWalk is called in the same frame to handle the reaction without a frame's delay.
  if (g->reaction != 0) {
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    o->main2 = gardonWalk;
    gardonWalk(o);
    return;
  }
  gmEneSwimStep(o, kGmEneSwimGardon, g->accel, g->brake);
  if (gmEneMotionEnded(o)) {
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    gardonWalkEnter(o);
  }
}

void gardonGuard(GM_OBJ_WORK* o) {
  if (gardonReaction(o)) return;
  if (gmEneDistSqToPlayer(o) > kGardonGuardDistSq) gardonWalkEnter(o);
}

void gardonBump(GM_OBJ_WORK* o) {
  if (GM_EFF_WORK* eff = gmEffSpawnExt(kGardonShieldEffect, o)) gmEffAddOffset(eff, 0.0f, -30.0f, 0.0f);
  gsSndPlayCue(o->cue, "Casino1", 0);
}

void gardonDeflect(GM_OBJ_WORK* o, GM_OBJ_WORK* hitter) {
  gmEneSetMotionByFacing(9, 8, o);
  gardon(o)->reaction = kReactDeflect;
  gmPlyRebound(hitter);
  // Scales the speed as it stands after gmPlyRebound, so it has to come after that call.
  hitter->speed.y *= 1.5f;
  gardonBump(o);
}

void gardonKnockBack(GM_OBJ_WORK* o, GM_OBJ_WORK* hitter) {
  gmEneSetMotionByFacing(5, 4, o);
  gardon(o)->reaction = kReactKnock;
  GM_PLY_WORK* p = gmPlyWork(hitter);
  // Read before the facing and state change, so the knock-back is worked out from the speed the
  // player arrived with.
  const float gs = hitter->groundSpeed;
  gmEneSetFacesLeft(hitter, !gmEneFacesLeft(hitter));
  gmPlyChangeState(p, kPlyStateKnockedBack);
  // A player with no ground speed is pushed away from the enemy's side at 12.
  if (gs == 0.0f) {
    const bool left = hitter->pos.x < o->pos.x;
    gmEneSetFacesLeft(hitter, left);
    hitter->groundSpeed = left ? -12.0f : 12.0f;
  } else {
    float n = -gs;
    // The speed is reversed but kept at 8 or more: arriving at 10 gives -10, while arriving at 5
    // gives 8 in the direction the player now faces.
    if (std::abs(n) < 8.0f) n = gmEneFacesLeft(hitter) ? -8.0f : 8.0f;
    hitter->groundSpeed = n;
  }
  gmEffSpawnExt(kGardonShieldEffect, o);
  gsSndPlayCue(o->cue, "Casino1", 0);
}

// The shield: only players count. "In front" is judged by the lead player's
// side whoever hit.
void gardonShield(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!hitter || hitter->kind != kGmObjKindPlayer) return;
  const GM_OBJ_WORK* lead = gmEnePlayer();
  // With no lead player, or one at exactly the same x, the hit counts as not from the front.
  const bool front = lead && (gmEneFacesLeft(o) ? lead->pos.x < o->pos.x : lead->pos.x > o->pos.x);
  const int32_t state = gmPlyWork(hitter)->state;
  // In these two player states the side alone decides: the front deflects, anything else goes
  // through as a hit.
  if (state == 19 || state == 20) {
    if (!front) {
      gmStageObjHit(own, other);
      return;
    }
    gardonDeflect(o, hitter);
    gmEneBoxActive(o, kGmEneBoxAttack, false);
  } else if (hitter->pos.y < o->pos.y - 20.0f) {
    // More than 20 units above the enemy, a hit lands only from behind with both facing the same
    // way; otherwise the player bounces.
    if (!front && gmEneFacesLeft(hitter) == gmEneFacesLeft(o)) {
      gmStageObjHit(own, other);
      return;
    }
    gardonDeflect(o, hitter);
  } else if (front) {
    gardonKnockBack(o, hitter);
  } else {
    gmStageObjHit(own, other);
  }
}

const GM_ENE_STATE_NAME kGardonStates[] = {{gardonWalk, "GardonWalk"},   {gardonReact, "GardonReact"},
                                           {gardonStop, "GardonStop"},   {gardonTurn, "GardonTurn"},
                                           {gardonGuard, "GardonGuard"}};

}  // namespace

GM_OBJ_WORK* gmEneGardonCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kGardonStates, 5);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_GARDON), {kGmEneGardonMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_GARDON* g = gardon(o);
  g->accel = 0.0125f;
  g->brake = 2.5f;
  gmEneBoxesStd(o, 11, -24, 0, 24, -32, 0);
  e->so.box[kGmEneBoxAttack].flags |= kGardonBoxOnce;
  e->so.box[kGmEneBoxBody].flags |= kGardonBoxOnce;
  e->so.box[kGmEneBoxBody].onDefence = gardonShield;
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -19, -32, 19, 0);
  gmEneWalker(o, -4, -8, 4, -2);
  gmEneFacingAndLimits(o, gmEneParams(rec), x);
  gmObjSoundRenew(o);
  gardonWalkEnter(o);
  return o;
}
