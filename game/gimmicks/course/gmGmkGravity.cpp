/*
 * Gathers gravity requests for two player slots and turns them into each player's move angle and
 * speed. An area's hit callback works out an angle and enters it through gmGmkGravitySetPlayer,
 * which creates no controller itself but takes the one gmGmkGravityGet finds or spawns. The
 * controller's step then applies the records, clears their counts and, outside a pause, rolls
 * camera 0. Counts last until that step, while the angle and the flipped word stay in the record,
 * so a player that leaves an area keeps its last gravity.
 */
#include "game/gimmicks/course/gmGmkGravity.h"

#include <cstdlib>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gmMathUtil.h"

namespace {

// Indexed by type minus 676, so these sixteen serve types 676 to 691. A full turn is 0x10000: type
// 677 gives 0x4000, a quarter turn.
constexpr uint16_t kGravityAngles[16] = {0x0000, 0x4000, 0x8000, 0xc000, 0x1300, 0x6d00, 0x9300, 0xee00,
                                         0x1f00, 0x6100, 0x9f00, 0xe100, 0x2d00, 0x5300, 0xad00, 0xd300};
constexpr uint32_t kGravityRadialFirst = 692;
constexpr uint32_t kGravityRadialToward = 696;
constexpr uint32_t kGravityCarried = kGmPlyStCarried;
constexpr uint32_t kGravityNoRoll = kGmPlyStSpecialOff;
constexpr uint32_t kGravityLinked = kGmPlyMdCoopHold;
// The flipped pad map: up and down, left and right exchanged.
constexpr uint16_t kGravityFlippedPad[4] = {2, 1, 8, 4};

// Set on creation and forgotten on destruction, so lookups through it give null once the
// controller is gone.
GM_GMK_ONE<GM_GMK_GRAVITY> gravityLive;

GM_PLY_WORK* gravityPlayer(int32_t slot) { return slot == 0 || slot == 1 ? gmPlyOfSlot(slot) : nullptr; }

bool gravityCoopCarry(const GM_PLY_WORK* p) { return p && p->state >= 58 && p->state <= 61; }

void gravityPadMap(GM_PLY_WORK* p, bool flipped) {
  if (!p) return;
  if (flipped) {
    for (int i = 0; i < 4; ++i) p->remap[i] = kGravityFlippedPad[i];
  } else {
    gmPlyInitButtonRemap(p);
  }
}

void gravityTurnAbout(GM_PLY_WORK* p) {
  gmPlyFlipFacing(p);
  p->obj.groundSpeed = -p->obj.groundSpeed;
}

// Takes the other slot's flipped word: the pad map, and with `facing` the
// turn about. 1 when it changed.
int32_t gravitySetFlip(uint32_t flipped, GM_GMK_GRAVITY_REC& rec, GM_PLY_WORK* p, bool facing) {
  // The turn about is a toggle, so it must run just on a real change; repeating the same flipped
  // word each frame does nothing.
  if (!p || rec.flipped == flipped) return 0;
  rec.flipped = flipped;
  gravityPadMap(p, flipped != 0);
  if (facing) gravityTurnAbout(p);
  return 1;
}

uint16_t gravityRotation(const GM_PLY_WORK* p) { return p ? p->obj.moveAngle : 0; }

void gravityApply(GM_GMK_GRAVITY* g) {
  for (int32_t i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = gravityPlayer(i);
    if (!p) continue;
    GM_GMK_GRAVITY_REC& rec = g->rec[i];
    GM_GMK_GRAVITY_REC& other = g->rec[1 - i];
    GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
    const int32_t s = p->state;
    uint16_t a;
    // The first matching case wins, and the state cases come before the recorded request, which is
    // therefore ignored in those states. This one must precede the next, which also takes state 31
    // but sets the angle to 0.
    if (s == 31 && p->prevState == 23) {
      a = gravityRotation(gravityPlayer(1 - i));
      gravitySetFlip(other.flipped, rec, p, true);
    } else if (s == 31 || s == 32 || s == 33 || s == 73) {
      a = 0;
      gravitySetFlip(other.flipped, rec, p, true);
    } else if (s == 44 || s == 45) {
      a = 0;
      p->obj.angle[2] = gravityRotation(partner);
    } else if ((i == 0 && gravityCoopCarry(p)) || (i == 1 && (p->mode & kGravityLinked))) {
      // Slot 0 runs first, so it copies its partner's angle from before this pass, while slot 1
      // copies the one slot 0 has just been given.
      a = gravityRotation(partner);
      gravitySetFlip(other.flipped, rec, p, true);
    } else if ((i == 0 && s == 51) || (i == 1 && s == 47)) {
      a = gravityRotation(partner);
      gravitySetFlip(other.flipped, rec, p, false);
    } else if (s == 23 && p->prevState == 33) {
      a = gravityRotation(partner);
    } else if (rec.count != 0) {
      a = uint16_t(rec.angle);
    } else {
      // Without a request or a special state the angle and speed stay as they are; nothing falls
      // back to upright here.
      continue;
    }
    // Needs the old angle, so it comes before the store. The difference wraps in 16 bits: from
    // 0x1000 to 0xf000 it is 0x2000, a short turn across zero.
    gmRotate2D(&p->obj.speed.x, &p->obj.speed.y, uint16_t(p->obj.moveAngle - a));
    p->obj.moveAngle = a;
  }
  // Cleared for both slots, even where a state case overrode the request, so the next frame's
  // first request is taken unblended.
  g->rec[0].count = 0;
  g->rec[1].count = 0;
}

bool gravityCanSteer(const GM_PLY_WORK* p) {
  return p && !(p->status & kGravityCarried) && p->state != 31 && p->state != 33 && p->state != 73 &&
         p->prevState != 73;
}

uint16_t gravityViewAngle(const GM_GMK_GRAVITY* g, const GM_PLY_WORK* p) {
  // Being flipped adds half a turn: a flipped player at 0x8000 gives 0, so the camera stays level
  // instead of turning over with it.
  return uint16_t(p->obj.moveAngle + (g->rec[p->slot & 1].flipped ? 0x8000 : 0));
}

}  // namespace

void gmGmkGravityRollCamera(GM_GMK_GRAVITY* g) {
  GM_CAMERA* cam = gmCameraGet(0);
  GM_PLY_WORK* lead = gravityPlayer(0);
  GM_PLY_WORK* partner = gravityPlayer(1);
  if (!cam || !lead || (lead->status & kGravityNoRoll)) return;
  const bool both = (gmCameraMgr.flags & kGmCamMgrTwoPlayer) != 0;
  const bool leadCarried = (lead->status & kGravityCarried) != 0;
  // With two players the roll is held when both are carried; with one, the lead being carried is
  // enough.
  if (both && leadCarried && partner && (partner->status & kGravityCarried)) return;
  if (!both && leadCarried) return;
  const bool leadCounts = gravityCanSteer(lead);
  const bool partnerCounts = gravityCanSteer(partner);
  uint16_t view;
  if (both && leadCounts && partnerCounts) {
    view = gmAngleLerp(gravityViewAngle(g, lead), gravityViewAngle(g, partner), 0.5f);
  } else if (leadCounts) {
    view = gravityViewAngle(g, lead);
  } else if (partner) {
    view = gravityViewAngle(g, partner);
  } else {
    return;  // nobody to follow: the roll stays
  }
  // The cast makes the view signed, so 0xc000 is passed on as -0x4000.
  cam->roll = gmGmkGravityRollStep(cam->roll, int32_t(int16_t(view)));
}

namespace {

void gravityMain(GM_OBJ_WORK* obj) {
  GM_GMK_GRAVITY* g = gmGmkWork<GM_GMK_GRAVITY>(obj);
  // The requests go in first, so the camera follows this frame's angles. A pause stops the roll
  // but not this call.
  gravityApply(g);
  if (!(gmObjSys.sysFlags & kGmSysPaused)) gmGmkGravityRollCamera(g);
}

void gravityDestroy(GS_TASK_HEAD* head) {
  gravityLive.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// Folds a difference into -0x7fff to 0x8000: 0xc000 becomes -0x4000, and an exact half turn stays
// positive.
int32_t gravityFold(int32_t d) {
  d &= 0xffff;
  return d > 0x8000 ? d - 0x10000 : d;
}

void gravityAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* area = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!area || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (p->action & kGmGmkGravityHandled) return;
  // One request per player and frame, however many of its boxes meet the
  // area: first word the frame, second the slots served in it.
  const uint32_t frame = uint32_t(gmStageFrame) + 1u;
  // The one added to the frame keeps frame 0 apart from a word that is still zero.
  if (area->word[0].u != frame) {
    area->word[0].u = frame;
    area->word[1].u = 0;
  }
  const uint32_t slotBit = 1u << (p->slot & 31);
  if (area->word[1].u & slotBit) return;
  const GM_EVT_REC* rec = gmStageObj(area)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  // Flag 1 shuts out players on layer 1 and flag 2 those off it; with both set nobody passes.
  if ((flags & 0x1) && (po->flags & kGmObjLayer1)) return;
  if ((flags & 0x2) && !(po->flags & kGmObjLayer1)) return;
  const int8_t p0 = rec ? int8_t(rec->param[0]) : 0, p1 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p2 = rec ? rec->param[2] : 0, p3 = rec ? rec->param[3] : 0;
  const float dx = po->pos.x - area->pos.x, dy = po->pos.y - area->pos.y;
  // Touching boxes are not enough: the player's own position must lie in the rectangle, edges
  // included. With p0 = -10 and p2 = 20, dx may run from -20 to 20.
  if (dx < 2.0f * p0 || dx > 2.0f * (p0 + p2) || dy < 2.0f * p1 || dy > 2.0f * (p1 + p3)) return;
  const int32_t e = gmGmkGravityAreaAngle(rec ? rec->type : 0, area->pos.x, area->pos.y, po->pos.x, po->pos.y);
  if (e < 0) return;
  // Marked after the tests, so a rejected contact does not use up the slot's one request.
  area->word[1].u |= slotBit;
  const int flipped = (flags & 0x4) ? 1 : 0;
  const uint16_t value = uint16_t(((flags >> 3) & 3) << 14);
  // Measured from the player's present angle the short way round: 0xf000 against 0x1000 is 0x2000
  // and may blend, while 0x8000 against 0 replaces the angle.
  const bool big = std::abs(gravityFold(e - int32_t(po->moveAngle))) > kGmGmkGravitySnap;
  const int32_t slot = p->slot;
  const bool changed = gmGmkGravitySetPlayer(slot, gmGmkGravityGet(), uint16_t(e), flipped, value, big) != 0;
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  // Both partners must still be in a carry state. The partner's request is entered here because
  // its handled flag makes later area hits skip it.
  if ((changed || big) && gravityCoopCarry(p) && gravityCoopCarry(partner)) {
    gmGmkPly().changeState(p, kGmGmkGravityReleaseState);
    p->action |= kGmGmkGravityHandled;
    gmGmkPly().changeState(partner, kGmGmkGravityReleaseState);
    gmGmkGravitySetPlayer(partner->slot, gmGmkGravityGet(), uint16_t(e), flipped, value, big);
    partner->action |= kGmGmkGravityHandled;
  }
}

}  // namespace

GM_OBJ_WORK* gmGmkGravityCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.objSet = kGmObjNoCull | kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_GRAVITY* g = gmGmkCreate<GM_GMK_GRAVITY>(rec, x, y, c);
  if (!g) return nullptr;
  GM_OBJ_WORK* o = &g->so.obj;
  o->task->destroy = gravityDestroy;
  o->pauseLevel = 2;
  o->main2 = gravityMain;
  gravityLive.set(g);
  return o;
}

GM_GMK_GRAVITY* gmGmkGravityLive() { return gravityLive.get(); }

GM_GMK_GRAVITY* gmGmkGravityGet() {
  if (!gravityLive.get()) {
    static const uint8_t kNone[4] = {};
    gmEvtSpawnObj(kGmGmkGravityType, 0.0f, 0.0f, 0, kNone, 0);
  }
  // Read again because creation registers the controller itself. It may still be null, which
  // gmGmkGravitySetPlayer accepts as nothing to do.
  return gravityLive.get();
}

void gmGmkGravitySet(GM_PLY_WORK* p, uint16_t angle) {
  if (!p || p->slot > 1) return;
  // The flipped argument of 0 also turns an upside-down player back, with its pad map.
  gmGmkGravitySetPlayer(p->slot, gmGmkGravityGet(), angle, 0, 0, 0);
}

int gmGmkGravityIsFlipped(int32_t slot) {
  const GM_GMK_GRAVITY* g = gravityLive.get();
  if (!g || slot < 0 || slot > 1) return 0;
  return g->rec[slot].flipped ? 1 : 0;
}

uint16_t gmGmkGravityGetAngle(GM_OBJ_WORK* player) {
  const GM_GMK_GRAVITY* g = gravityLive.get();
  if (!g || !player || player->kind != kGmObjKindPlayer) return 0;
  const uint8_t slot = gmPlyWork(player)->slot;
  return slot <= 1 ? uint16_t(g->rec[slot].angle) : 0;
}

int32_t gmGmkGravitySetPlayer(int32_t slot, GM_GMK_GRAVITY* g, uint16_t angle, int flipped, uint16_t value,
                              int reset) {
  if (!g || slot < 0 || slot > 1) return 0;
  GM_GMK_GRAVITY_REC& rec = g->rec[slot];
  int32_t changed = 0;
  GM_PLY_WORK* p = gravityPlayer(slot);
  // A flip forces a reset as well, so the new angle is not mixed with one asked for the other way
  // up.
  if (p && rec.flipped != uint32_t(flipped != 0)) {
    rec.flipped = flipped != 0;
    gravityPadMap(p, flipped != 0);
    gravityTurnAbout(p);
    changed = 1;
    reset = 1;
  }
  if (flipped) rec.value = value;
  if (reset) rec.count = 0;
  // Each later request counts for half, so order matters: 0, then 0x4000, gives 0x2000, and a
  // further 0x4000 gives 0x3000.
  const uint16_t a = rec.count == 0 ? angle : gmAngleLerp(uint16_t(rec.angle), angle, 0.5f);
  rec.angle = a;
  rec.count += 1;
  return changed;
}

int32_t gmGmkGravityAreaAngle(uint32_t type, float ax, float ay, float px, float py) {
  if (type < kGmGmkGravityAreaFirst || type > kGmGmkGravityAreaLast) return -1;
  if (type < kGravityRadialFirst) {
    return kGravityAngles[type - kGmGmkGravityAreaFirst];
  }
  const int32_t theta = gmGmkAtan2Angle(py - ay, ax - px);
  uint16_t e = uint16_t(0x4000 - theta);
  // Types 692 to 695 point opposite to 696 to 699 from the same spot: a theta of 0x4000 gives
  // 0x8000 for the first group and 0 for the second.
  if (type < kGravityRadialToward) e = uint16_t(e + 0x8000);
  return e;
}

int32_t gmGmkGravityRollStep(int32_t roll, int32_t r) {
  // The goal is the negated view, so the distance is zero when roll equals -r. From roll 0 with r
  // = 0x4000 it is -0x4000 and the step is -0x400.
  int32_t d = gravityFold(-(roll + r));
  if (std::abs(d) >= 0x80) {
    d >>= 4;
    if (d > 0x800) d = 0x800;
    if (d < -0x800) d = -0x800;
    // The least step keeps the easing from stalling. It cannot overshoot, since this branch needs
    // at least 0x80 left; smaller remainders are closed at once.
    if (d > 0 && d < 0x80) d = 0x80;
    if (d < 0 && d > -0x80) d = -0x80;
  }
  roll += d;
  if (roll > 0x10000) roll -= 0x10000;
  if (roll < -0x10000) roll += 0x10000;
  return roll;
}

GM_OBJ_WORK* gmGmkGravityAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const int8_t p0 = rec ? int8_t(rec->param[0]) : 0, p1 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p2 = rec ? rec->param[2] : 0, p3 = rec ? rec->param[3] : 0;
  GM_HIT_BOX& b = so->box[2];
  // The same rectangle gravityAreaHit tests the position against, so the two must change together.
  gmHitBoxSet(&b, int16_t(2 * p0), int16_t(2 * p1), int16_t(2 * (p0 + p2)), int16_t(2 * (p1 + p3)), -16, 16);
  gmGmkTouchBox(&b, kGmHitNoAttackMark | kGmHitNoDefenceMark, 0, gravityAreaHit);
  return o;
}
