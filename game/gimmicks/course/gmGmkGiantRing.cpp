/*
 * Runs the ring as a chain of states held in the second main: it idles until a touch, turns
 * closed, vanishes, and then takes the partner if there is one. The hit handler starts the chain,
 * and after that each state picks the next until the pointer is cleared. The second general word
 * names the player being handled and also blocks further touches; the third counts the pauses.
 */
#include "game/gimmicks/course/gmGmkGiantRing.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kRingSolidFlag = 0x8000000;
constexpr uint32_t kRingPlyTaken = 0x6;  // fourth flag word
constexpr uint32_t kRingMoveClear = 0x81, kRingMoveSet = 0xA110;
constexpr uint16_t kRingRumble = 0x2000;

GM_PLY_WORK* ringPlayer(GM_OBJ_WORK* o) {
  // Any value but 1 or 2 yields null, so callers must check the result.
  const int32_t v = o->word[1].i;
  return v == 1 || v == 2 ? gmPlyOfSlot(v - 1) : nullptr;
}
void ringSetPlayer(GM_OBJ_WORK* o, const GM_PLY_WORK* p) { o->word[1].i = p ? int32_t(p->slot) + 1 : 0; }

// Counts the third word down; true once it reaches 0 (it is left at 0).
bool ringWaitOver(GM_OBJ_WORK* o) {
  // The count drops before the test, so a start value of 30 ends the wait on the 30th call.
  if (--o->word[2].i > 0) return false;
  o->word[2].i = 0;
  return true;
}

void ringHidePlayer(GM_PLY_WORK* p) {
  p->speedUpTimer = 0.0f;
  p->obj.dispFlags |= kGmDispHidden;
  p->obj.moveFlags |= kGmMoveNoMoveCb;
}

}  // namespace

void gmGmkGiantRingBuild() {
  // A set that is already kept is not registered again.
  if (!gmModelSetKept(kGmGmkGiantRingModelSlot)) gmModelSetRegisterSlot(kGmGmkGiantRingModelSlot, 0);
}
void gmGmkGiantRingRelease() { gmModelSetReleaseSlot(kGmGmkGiantRingModelSlot); }

GM_OBJ_WORK* gmGmkGiantRingCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = 0x400000 | kGmDispHidden;
  GM_GMK_GIANT_RING* w = gmGmkCreate<GM_GMK_GIANT_RING>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->so.stageFlags |= kGmStageObjGone;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkGiantRingModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 2);
  w->so.solid.flags |= kRingSolidFlag;
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -4, -4, 4, 4, -16, 16);
  gmGmkTouchBox(&b, 0, 0, gmGmkGiantRingHit);
  o->word[1].i = 0;
  o->word[2].i = 0;
  o->main2 = gmGmkGiantRingIdle;
  return o;
}

void gmGmkGiantRingIdle(GM_OBJ_WORK* o) {
  // Leaving early changes nothing, so a ring not yet shown stays hidden as it was created.
  if ((!gmPlyOfSlot(0) && !gmPlyOfSlot(1)) || gmPlayMode != 0) return;
  if (!gmGmkHookNetProgressRingAllowed(gmStageNo)) return;
  if (gmRingCount >= kGmGmkGiantRingRings) {
    o->dispFlags &= ~kGmDispHidden;
    o->flags &= ~kGmObjDefeated;
  } else {
    o->dispFlags |= kGmDispHidden;
    o->flags |= kGmObjDefeated;
  }
  // Adding 0xFD00 wraps in 16 bits and turns the ring back by 0x300: 0x0100 becomes 0xFE00.
  o->angle[1] = uint16_t(o->angle[1] + 0xFD00);
}

void gmGmkGiantRingHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  // A nonzero second word means the ring has already taken a player.
  if (!o || !po || po->kind != kGmObjKindPlayer || o->word[1].i != 0) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // The player in slot 1 can set the ring off only in online play below stage 28.
  if (!(gmStageNo < 28 && gmIsOnlinePlay()) && p->slot == 1) return;
  if (p->status & kGmPlyStCart) gmGmkPly().cartExit(p);
  o->flags |= kGmObjDefeated;
  // Rounded down to a multiple of 0x2000 so the closing turn lands exactly on 0 or 0x8000: 0x5B00
  // becomes 0x4000 and reaches 0 in two calls. Unrounded, it would step past both and the state
  // would not end.
  o->angle[1] &= 0xE000;
  o->main2 = gmGmkGiantRingClose;
  p->extra |= kRingPlyTaken;
  gmGmkPly().placeAt(p, 0, o->pos.x, o->pos.y);
  gmGmkPly().particleBurst(5);
  ringSetPlayer(o, p);
  p->status |= kGmPlyStInputLocked;
  if (GM_PLY_WORK* q = gmPlyOtherPlayer(p)) q->status |= kGmPlyStInputLocked;
}

void gmGmkGiantRingFlash(GM_PLY_WORK* p) {
  if (!p) return;
  if (GM_EFF_WORK* e = gmEffSpawn(82, &p->obj)) gmEffSetOffset(e, 0.0f, 0.0f, 8.0f);
  if (p->slot < 2) gmGmkRumble(p->slot, kRingRumble, 30.0f);
  gsSndPlayCue(gsSndDefaultCue(), "Special1", 0);
}

void gmGmkGiantRingClose(GM_OBJ_WORK* o) {
  o->angle[1] = uint16_t(o->angle[1] - 0x2000);
  if (o->angle[1] & 0x7FFF) return;
  o->main2 = gmGmkGiantRingVanish;
  if (GM_EFF_WORK* e = gmEffSpawn(81, o)) gmEffSetOffset(e, 0.0f, 0.0f, 50.0f);
  gmGmkGiantRingFlash(ringPlayer(o));
}

void gmGmkGiantRingVanish(GM_OBJ_WORK* o) {
  o->angle[1] = uint16_t(o->angle[1] - 0x1000);
  // The turn starts at 0 or 0x8000, so steps of 0x1000 reach the next half turn on the eighth
  // call.
  if (o->angle[1] & 0x7FFF) return;
  o->dispFlags |= kGmDispHidden;
  GM_PLY_WORK* taken = ringPlayer(o);
  GM_PLY_WORK* other = nullptr;
  if (taken) {
    ringHidePlayer(taken);
    taken->status |= kGmPlyStInputLocked;
    if (taken->slot != 0) {
      other = gmPlyOfSlot(0);
    } else if (gmStageNo <= 27) {
      other = gmPlyOfSlot(1);
    }
  }
  // With no partner to take, the ring stays hidden and runs no further state.
  if (!other) {
    o->main2 = nullptr;
    return;
  }
  o->word[2].i = 30;
  // From here the waiting states act on the partner through this word.
  ringSetPlayer(o, other);
  taken->extra |= kRingPlyTaken;
  o->main2 = gmGmkGiantRingPartnerWait;
}

void gmGmkGiantRingPartnerWait(GM_OBJ_WORK* o) {
  if (!ringWaitOver(o)) return;
  if (GM_PLY_WORK* p = ringPlayer(o)) {
    const GM_VEC3 at = p->obj.pos;
    gmGmkPly().switchState(p, 131);
    gmGmkPly().stateExit(p);
    // Puts back x and y in case the state change moved the player; z is not restored.
    p->obj.pos.x = at.x;
    p->obj.pos.y = at.y;
    p->obj.moveFlags = (p->obj.moveFlags & ~kRingMoveClear) | kRingMoveSet;
    p->stateFunc = nullptr;
    gmGmkGiantRingFlash(p);
  }
  o->word[2].i = 45;
  o->main2 = gmGmkGiantRingPartnerEnd;
}

void gmGmkGiantRingPartnerEnd(GM_OBJ_WORK* o) {
  if (!ringWaitOver(o)) return;
  if (GM_PLY_WORK* p = ringPlayer(o)) {
    GM_PLY_WORK* own = p->slot < 2 ? gmPlyOfSlot(p->slot) : nullptr;
    // A partner in state 33 is put into state 0 before it is hidden.
    if (own && own->state == 33) gmGmkPly().changeState(p, 0);
    ringHidePlayer(p);
    p->extra |= kRingPlyTaken;
  }
  o->main2 = nullptr;
}
