/*
 * Runs a player's frame in three steps and answers hits, lane tests, model release and task end.
 * The status step reads input, counts timers down and adjusts the boxes to match; the control step
 * runs the state; the post step updates the camera and hands the active boxes to the hit pass.
 * Damage and the frame steps meet in the hurt timer: a hit sets it, and the status step blinks the
 * player until it runs out.
 */
#include "game/player/gmPlyCallbacks.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmRing.h"
#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyBoxes.h"
#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyInput.h"
#include "game/player/gmPlyLaterStandIn.h"
#include "game/player/gmPlyState.h"
#include "game/player/gmPlyTables.h"

namespace {

constexpr uint32_t kPlyGuardAll = 0xffff;
constexpr uint32_t kPlyGuardDefault = 0xfffd;
constexpr uint16_t kPlyTouchAttackBit = 2;

bool plyIsOfflinePartner(const GM_PLY_WORK* p) {
  return p->kind == 1 && (gmStageIsCampaign(gmStageNo) || !(gmGameFlags & kGmGfOnline));
}

void plyCue(GM_PLY_WORK* p, const char* name) { gsSndPlayCue(p->obj.cue, name, 0); }

void plyHurtBlink(GM_PLY_WORK* p) {
  if (p->hurtTimer == 0.0f) return;
  p->hurtTimer = gmTimerDec(p->hurtTimer);
  // Bit 1 of the timer's whole part hides the player: 7 and 6 hide, 5 and 4 show.
  if (static_cast<int32_t>(p->hurtTimer) & 2) p->obj.dispFlags |= kGmDispHidden;
  else p->obj.dispFlags &= ~kGmDispHidden;
  if (p->hurtTimer == 0.0f) {
    p->obj.dispFlags &= ~kGmDispHidden;
    gmPlySetBodyResistance(p);
  }
}

void plyInvincibility(GM_PLY_WORK* p) {
  GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  GM_HIT_BOX& body = p->box[kGmPlyBoxBody];
  p->invincibleTimer = gmTimerDec(p->invincibleTimer);
  const bool super = (p->status & kGmPlyStSuper) != 0;
  if (p->invincibleTimer != 0.0f || super) {
    p->airTimer = 0.0f;
    touch.attackMask |= kPlyTouchAttackBit;
    touch.strength = 5;
    touch.onAttack = gmPlyLaneTest2;
    // The timer alone opens the guard mask; super form raises resistance instead, to 255 while
    // hurt and 4 otherwise.
    if (!super) body.guardMask = kPlyGuardAll;
    else body.resistance = p->hurtTimer != 0.0f ? 255 : 4;
    return;
  }
  // The attack bit doubles as the record that the boost was applied, so the undo below runs once,
  // after both timer and super form have ended.
  if (!(touch.attackMask & kPlyTouchAttackBit)) return;
  if (!(p->mode & kGmPlyMdCoopHold)) p->obj.dispFlags &= ~kGmDispHidden;
  touch.onAttack = nullptr;
  touch.attackMask &= ~kPlyTouchAttackBit;
  touch.strength = 2;
  if (body.guardMask == kPlyGuardAll) body.guardMask = kPlyGuardDefault;
  else if (p->hurtTimer == 0.0f) body.resistance = 1;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (p->slot == 0 || (p->slot == 1 && other && (other->status & kGmPlyStCarried))) gmPlyInvincibleSongStop();
}

void plyCartStatus(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // The low four hit bits move to bits 4 to 7 and leave zeros behind: 0x25 becomes 0x50.
  o.mapHits = (o.mapHits & ~0xffu) | ((o.mapHits & 0xfu) << 4);
  p->extra = (p->extra & ~0x18u) | ((p->extra & 0x8u) << 1);
  const uint16_t a = gmPlyOnGround(p) ? o.angle[2] : p->cartHeading;
  // Rounds to the nearest quarter turn: 0x3000 gives 0x4000, 0x1fff gives 0.
  const uint16_t g = static_cast<uint16_t>((a + 0x2000) & 0xc000);
  if (g != o.moveAngle) {
    // Keeps the sum of both angles: 0x3000 and 0 become 0xf000 and 0x4000, which wraps to 0x3000.
    o.angle[2] = static_cast<uint16_t>(o.angle[2] + (o.moveAngle - g));
    o.moveAngle = g;
  }
}

void plyRegisterBoxes(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if ((o.flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass)) return;
  for (GM_HIT_BOX& b : p->box) {
    if (!(b.flags & kGmHitActive)) continue;
    // The damage and lane callbacks reach the player through the owner, so it is set before
    // registering.
    b.owner = &o;
    gmHitBoxRegister(&b);
  }
}

void plyLaneVoid(GM_HIT_BOX* own, GM_HIT_BOX* other, bool skipAllGuard) {
  if (!(gmStageFlags & kGmPlyTwoLaneStage) || !own || !other || !own->owner || !other->owner) return;
  if (skipAllGuard && other->guardMask == 0xfffe) return;
  // The exclusive-or leaves the layer bit set only when the two owners are on different layers.
  if ((own->owner->flags ^ other->owner->flags) & kGmObjLayer1) gmHitCancel(own, other);
}

}  // namespace

void gmPlyFrameStatus(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  gmPlyReadInput(p);
  gmPlyFrameChecks(p);
  if (p->state == 18 && p->motion == 18) obj->moveFlags |= kGmMovePushTaker;
  else obj->moveFlags &= ~kGmMovePushTaker;
  gmPlyLandingRequest(p);
  if (p->status & kGmPlyStCart) {
    p->cartSaved[0] = obj->angle[2];
    p->cartSaved[1] = obj->moveAngle;
  }
  const GM_OBJ_WORK* holder = gmObjGet(p->holder);
  if (!holder || (holder->flags & kGmObjKill)) p->holder = GM_OBJ_HANDLE{};
  plyHurtBlink(p);
  p->spareTimer = gmTimerDec(p->spareTimer);
  if (p->frameCounter > 0) --p->frameCounter;
  // Runs after plyHurtBlink, so super form's resistance drops from 255 to 4 in the same frame the
  // hurt timer reaches zero.
  plyInvincibility(p);
  if (p->speedUpTimer != 0.0f) {
    p->speedUpTimer = gmTimerDec(p->speedUpTimer);
    if (p->speedUpTimer == 0.0f) gmPlyLoadParams(p);
  }
  p->homingCooldown = gmTimerDec(p->homingCooldown);
  if (p->status & kGmPlyStCart) plyCartStatus(p);
}

void gmPlyFrameControl(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  // The request moves to its "last" bit and is cleared before the state runs, so one made during
  // the state lasts until the next call.
  p->extra = (p->extra & ~kGmPlyExPoseReqLast) | ((p->extra & kGmPlyExPoseReq) ? kGmPlyExPoseReqLast : 0u);
  p->extra &= ~kGmPlyExPoseReq;
  gmPlyStateControl(p);
  gmPlyPartnerFrame(p);
  if (p->slot == 0) gmLeadPlayerFlags = p->status;
}

void gmPlyPost(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  gmPlyCameraFollow(p);
  if (!gmObjGet(p->holder) || (p->action & 0x8u)) obj->moveFlags &= ~0x4000u;
  if (p->status & kGmPlyStPush) {
    if (obj->pos.x > gmScrollOriginX() + 128.0f) obj->moveFlags |= 0x4000u;
    else obj->moveFlags &= ~0x4000u;
  }
  plyRegisterBoxes(p);
}

void gmPlyDamage(GM_HIT_BOX* body, GM_HIT_BOX* attacker) {
  if (!body || !body->owner) return;
  GM_PLY_WORK* p = gmPlyWork(body->owner);
  gmPlyHookNoteHit(p);
  const GM_OBJ_WORK* by = attacker ? attacker->owner : nullptr;
  (void)by;
  const bool barrier = (p->status & kGmPlyStBarrier) != 0;
  const bool offlinePartner = plyIsOfflinePartner(p);
  // With neither barrier nor rings the player goes to state 23 and gets no hurt time; an offline
  // partner takes the ordinary path even at zero rings.
  if (!barrier && gmRingCount == 0 && !offlinePartner) {
    gmPlyChangeState(p, 23);
    return;
  }
  gmPlyStateReset(p);
  if (!barrier) {
    if (!offlinePartner && !(p->status & kGmPlyStSuper) && gmRingCount != 0) {
      plyCue(p, p->kind == 2 ? "RV_Ring2" : "Ring2");
      gmRingScatter(&p->obj, gmRingCount, p->pushValue, 0.0f);
    }
    if (GM_EFF_WORK* eff = gmEffSpawn(40, &p->obj)) {
      const float cx = (body->xMin + body->xMax) * 0.5f;
      const float cy = (body->yMin + body->yMax) * 0.5f;
      gmEffSetOffset(eff, cx, cy, 0.0f);
    }
  }
  // The cue tests the barrier flags, so it must come before they are cleared.
  if (p->status & (kGmPlyStBarrier | kGmPlyStShield2)) plyCue(p, "Damage1");
  p->status &= ~(kGmPlyStBarrier | kGmPlyStShield2);
  p->hurtTimer = p->hurtTime;
  gmPlyChangeState(p, 22);
  if ((gmGameFlags & kGmGfOnline) && !gmStageIsCampaign(gmStageNo)) {
    GM_PLY_WORK* other = gmPlyOtherPlayer(p);
    // The other player gets the same protection unless carried; plyHurtBlink takes the resistance
    // back when its own timer ends.
    if (other && !(other->status & kGmPlyStCarried)) {
      other->hurtTimer = other->hurtTime;
      other->box[kGmPlyBoxBody].resistance = 255;
    }
  }
}

void gmPlyLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other) { plyLaneVoid(own, other, false); }
void gmPlyLaneTest2(GM_HIT_BOX* own, GM_HIT_BOX* other) { plyLaneVoid(own, other, true); }

int gmPlyReleaseDone(GM_OBJ_WORK* obj) {
  obj->model = nullptr;
  return 0;
}

void gmPlyTaskDestroy(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_PLY_WORK* p = gmPlyWork(obj);
    // Clears the slot only while it still names this player, so a different player registered
    // there stays.
    if (gmPlyOfSlot(p->slot) == p) gmPlySlotSet(p->slot, nullptr);
    if (p->slot == 0) gmLeadPlayerFlags = 0;
    // Model 0's controller and motion bind are the player's own (the other
    // models share the controller); the bind's reference goes back to the slot.
    gmModelReleaseAnims(&p->models[0]);
    for (GM_MODEL& m : p->models) m.motion = nullptr;
  }
  gmObjDestroy(head);
}
