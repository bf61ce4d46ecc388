/*
 * Carries a player through its frame on one shared GM_PLY_WORK. The status step reads input and
 * counts timers, the control step runs the state machine and then feeds the trail from the motion
 * it finds, and the post step deals with attachment and camera. The hit callbacks work on the same
 * data: gmPlyDamage starts hurtTimer, which the status step blinks away and also uses to choose
 * the body box's resistance.
 */
#include "game/manager/play/gmSound.h"
#include "game/player/wiring/gmPlyCallbacks.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyTrail.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyCartMarks.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/draw/gmPlyStretch.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "game/player/base/gmPlyTables.h"

float gmPlyTrailFactor = 1.0f;

namespace {

constexpr uint32_t kPlyGuardAll = 0xffff;
constexpr float kPlyTrailMax = 9.0f;
constexpr float kPlyTrailWalkFactor = 0.65f;

// The frame control's memory per slot (the rival's apart): the motion seen
// last and whether the stretch still waits for the motion to settle.
struct PlyTrailSlot {
  int32_t lastMotion = -1;
  bool stretch = false;
};
PlyTrailSlot gPlyTrailSlots[3];

// Placed objects whose hits play the second damage cue.
bool plyDamage2Attacker(const GM_OBJ_WORK* o) {
  // The size check must precede the cast, since a smaller work of this kind would have no rec to
  // read.
  if (!o || o->kind != kGmObjKindOther || o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return false;
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(o)->rec;
  if (!rec) return false;
  return (rec->type >= 84 && rec->type <= 89) || (rec->type >= 445 && rec->type <= 450);
}

void plyHolderDropIfKilled(GM_PLY_WORK* p) {
  const GM_OBJ_WORK* holder = gmObjGet(p->holder);
  if (!holder || (holder->flags & kGmObjKill)) p->holder = GM_OBJ_HANDLE{};
}
// Has to equal the body entry of kPlyGuardMask in gmPlyCreate.cpp, because plyInvincibility puts
// this value back when the effect ends.
constexpr uint32_t kPlyGuardDefault = 0xfffd;
constexpr uint16_t kPlyTouchAttackBit = 2;

bool plyIsOfflinePartner(const GM_PLY_WORK* p) {
  return p->kind == 1 && (gmStageIsCampaign(gmStageNo) || !(gmGameFlags & kGmGfOnline));
}

void plyCue(GM_PLY_WORK* p, const char* name) { gsSndPlayCue(p->obj.cue, name, 0); }

void plyHurtBlink(GM_PLY_WORK* p) {
  if (p->hurtTimer == 0.0f) return;
  p->hurtTimer = gmTimerDec(p->hurtTimer);
  // Bit 2 of the timer's whole part hides the player for two counts in four: hidden at 7 and 6,
  // shown at 5 and 4.
  if (static_cast<int32_t>(p->hurtTimer) & 2) p->obj.dispFlags |= kGmDispHidden;
  else p->obj.dispFlags &= ~kGmDispHidden;
  if (p->hurtTimer == 0.0f) {
    p->obj.dispFlags &= ~kGmDispHidden;
    gmPlySetBodyResistance(p);
  }
}

// Makes the touch box attack while the timer or super lasts, then undoes it once. The attack bit
// in the touch box is the memory that there is something to undo.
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
    if (!super) body.guardMask = kPlyGuardAll;
    else body.resistance = p->hurtTimer != 0.0f ? 255 : 4;
    return;
  }
  if (!(touch.attackMask & kPlyTouchAttackBit)) return;
  if (!(p->mode & kGmPlyMdCoopHold)) p->obj.dispFlags &= ~kGmDispHidden;
  touch.onAttack = nullptr;
  touch.attackMask &= ~kPlyTouchAttackBit;
  touch.strength = 2;
  // A resistance raised by super goes back to 1 only when hurtTimer is 0; otherwise the blink is
  // still running and ends it through gmPlySetBodyResistance.
  if (body.guardMask == kPlyGuardAll) body.guardMask = kPlyGuardDefault;
  else if (p->hurtTimer == 0.0f) body.resistance = 1;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (p->slot == 0 || (p->slot == 1 && other && (other->status & kGmPlyStCarried))) gmSoundStopInvincible();
}

void plyCartStatus(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Keeps the old low hit bits in the upper nibble and empties the lower one for new hits: 0x35
  // becomes 0x50.
  o.mapHits = (o.mapHits & ~0xffu) | ((o.mapHits & 0xfu) << 4);
  p->extra = (p->extra & ~0x18u) | ((p->extra & 0x8u) << 1);
  const uint16_t a = gmPlyOnGround(p) ? o.angle[2] : p->cartHeading;
  const uint16_t g = static_cast<uint16_t>((a + 0x2000) & 0xc000);
  if (g != o.moveAngle) {
    // angle[2] takes up the change of moveAngle, so their 16-bit sum stays the same. With 0x3000
    // and moveAngle 0, g is 0x5000 masked to 0x4000, and angle[2] becomes 0xf000.
    o.angle[2] = static_cast<uint16_t>(o.angle[2] + (o.moveAngle - g));
    o.moveAngle = g;
  }
}

void plyLaneVoid(GM_HIT_BOX* own, GM_HIT_BOX* other, bool skipAllGuard) {
  if (!(gmStageFlags & kGmPlyTwoLaneStage) || !own || !other || !own->owner || !other->owner) return;
  // 0xfffe is the guard mask plyBoxesSetup gives the touch box, so gmPlyLaneTest2 does not cancel
  // hits on such boxes across lanes.
  if (skipAllGuard && other->guardMask == 0xfffe) return;
  if ((own->owner->flags ^ other->owner->flags) & kGmObjLayer1) gmHitCancel(own, other);
}

}  // namespace

// The order matters: the cart's angles are saved before plyCartStatus turns them, and hurtTimer is
// counted down before plyInvincibility reads it to set the resistance.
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
  plyHolderDropIfKilled(p);
  plyHurtBlink(p);
  p->spareTimer = gmTimerDec(p->spareTimer);
  if (p->frameCounter > 0) --p->frameCounter;
  plyInvincibility(p);
  if (p->speedUpTimer != 0.0f) {
    p->speedUpTimer = gmTimerDec(p->speedUpTimer);
    if (p->speedUpTimer == 0.0f) gmPlyLoadParams(p);
  }
  p->homingCooldown = gmTimerDec(p->homingCooldown);
  if (p->status & kGmPlyStCart) plyCartStatus(p);
}

void gmPlyFrameStatusSpecial(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  gmPlyReadInput(p);
  gmPlyTimeLimitCheck(p);
  gmPlyLandingRequest(p);
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead || !(lead->status & kGmPlyStSpecialOff)) {
    const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
    gmWorldAngle = static_cast<uint16_t>(-(cam ? cam->roll : 0));
    p->prevGravity[1] = p->prevGravity[0];
    p->prevGravity[0] = obj->moveAngle;
    // Rounds to the nearest quarter turn: a roll of 0x3000 gives the world angle 0xd000 and a
    // moveAngle of 0xc000. prevGravity must take the old value first.
    obj->moveAngle = static_cast<uint16_t>((gmWorldAngle + 0x2000) & 0xc000);
    p->cartHeading = gmWorldAngle;
  }
  plyHolderDropIfKilled(p);
}

int gmPlySpecialNarrow() {
  if (!(gmGameFlags & kGmGfSpecial)) return 0;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return lead && !(lead->status & kGmPlyStSpecialOff) ? 1 : 0;
}

void gmPlyMapCollHooksFill(GM_MAP_COLL_HOOKS* hooks) { hooks->specialNarrow = gmPlySpecialNarrow; }

void gmPlyTrailSlotReset(int slot) {
  gPlyTrailSlots[slot >= 0 && slot < 3 ? slot : 2] = PlyTrailSlot{};
  if (slot == 0) gmPlyTrailFactor = 1.0f;
}

// Call it once per player and frame: it records the motion in the slot's memory, so a second call
// would no longer see the change that motion 44 depends on.
GM_PLY_TRAIL_STEP gmPlyTrailStep(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  GM_PLY_TRAIL_STEP t{};
  float x = o.prevPos.x - o.pos.x;
  float y = o.pos.y - o.prevPos.y;
  float len = std::sqrt(x * x + y * y);
  // x and y are scaled before len is overwritten. A step of 12 to the right gives x = -9 and len
  // 9; with factor 0.65 passed is 5.85, halved under super.
  if (len > kPlyTrailMax) {
    x = x * kPlyTrailMax / len;
    y = y * kPlyTrailMax / len;
    len = kPlyTrailMax;
  }
  if (p->motion == 20) gmPlyTrailFactor = kPlyTrailWalkFactor;
  float passed = len * gmPlyTrailFactor;
  if (p->status & kGmPlyStSuper) passed *= 0.5f;
  t.vec[0] = x;
  t.vec[1] = y;
  t.vec[2] = -0.25f * len;
  if (gmPlyHookBossChaseMode() == 1 && (p->status & kGmPlyStPush)) {
    t.vec[0] = -1.0f;
    t.vec[1] = t.vec[2] = 0.0f;
  }
  if (p->state == 126) passed = 0.0f;
  if (!gmPlyOnGround(p) && !(p->state == 17 && p->motion == 39)) t.release = true;
  PlyTrailSlot& slot = gPlyTrailSlots[p->slot < 3 ? p->slot : 2];
  const bool changed = p->motion != slot.lastMotion;
  if (changed) {
    slot.lastMotion = p->motion;
    slot.stretch = true;
  }
  switch (p->motion) {
    case 20:
      t.release = true;
      t.length = passed;
      break;
    case 21:
    case 22:
      t.length = passed;
      break;
    case 44:
      t.release = true;
      if (slot.stretch) {
        // vec[1] is negative while the player rises. The first frame of motion 44 can still get a
        // length, but if the player also moves sideways the flag then drops, and later frames get
        // 0 until the motion changes.
        t.length = t.vec[1] < 0.0f ? passed : 0.0f;
        if (changed && o.speed.x != 0.0f) slot.stretch = false;
      }
      break;
    default:
      t.release = true;
      break;
  }
  return t;
}

// A pose request lasts one frame: it moves to kGmPlyExPoseReqLast and is cleared before the states
// run. The trail step follows gmPlyStateControl because it reads the resulting state and motion.
void gmPlyFrameControl(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  p->extra = (p->extra & ~kGmPlyExPoseReqLast) | ((p->extra & kGmPlyExPoseReq) ? kGmPlyExPoseReqLast : 0u);
  p->extra &= ~kGmPlyExPoseReq;
  gmPlyStateControl(p);
  const GM_PLY_TRAIL_STEP trail = gmPlyTrailStep(p);
  if (trail.release) kyTrailUnfreeze();
  gmPlyMotionStretch(p, trail.vec, trail.length);
  gmPlyPartnerFrame(p);
  if (p->slot == 0) gmLeadPlayerFlags = p->status;
}

void gmPlyPost(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  gmPlyAttachFollow(p);
  gmPlyCameraFollow(p);
  if (!gmObjGet(p->holder) || (p->action & 0x8u)) obj->moveFlags &= ~0x4000u;
  // Push overrules the holder test above: within 128 units of the scroll origin the flag is
  // cleared even if a holder remains.
  if (p->status & kGmPlyStPush) {
    if (obj->pos.x > gmScrollOriginX() + 128.0f) obj->moveFlags |= 0x4000u;
    else obj->moveFlags &= ~0x4000u;
  }
}

void ssPlayerPost(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  if (!gmObjGet(p->holder) || (p->action & 0x8u)) obj->moveFlags &= ~0x4000u;
  if ((p->status & kGmPlyStPush) && obj->pos.x > gmScrollOriginX() + 128.0f) obj->moveFlags |= 0x4000u;
}

// Without barrier or rings the player goes to state 23 and nothing below runs, except for the
// offline partner, which is hurt like a player with rings but never scatters them.
void gmPlyDamage(GM_HIT_BOX* body, GM_HIT_BOX* attacker) {
  if (!body || !body->owner) return;
  GM_PLY_WORK* p = gmPlyWork(body->owner);
  gmPlyHookNoteHit(p);
  if (plyDamage2Attacker(attacker ? attacker->owner : nullptr)) plyCue(p, "Damage2");
  const bool barrier = (p->status & kGmPlyStBarrier) != 0;
  const bool offlinePartner = plyIsOfflinePartner(p);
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
      // The effect sits at the body box's middle: x -8 to 8 and y -19 to 13 give (0, -3).
      const float cx = (body->xMin + body->xMax) * 0.5f;
      const float cy = (body->yMin + body->yMax) * 0.5f;
      gmEffSetOffset(eff, cx, cy, 0.0f);
    }
  }
  if (p->status & (kGmPlyStBarrier | kGmPlyStShield2)) plyCue(p, "Damage1");
  p->status &= ~(kGmPlyStBarrier | kGmPlyStShield2);
  p->hurtTimer = p->hurtTime;
  gmPlyChangeState(p, 22);
  if ((gmGameFlags & kGmGfOnline) && !gmStageIsCampaign(gmStageNo)) {
    GM_PLY_WORK* other = gmPlyOtherPlayer(p);
    if (other && !(other->status & kGmPlyStCarried)) {
      // In online play outside the campaign the other player gets the hurt time too, and the
      // blink's end resets this resistance.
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
