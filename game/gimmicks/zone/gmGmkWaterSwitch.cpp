/*
 * Changes the water level on behalf of map records. A restart setter acts while it is being
 * created, then only holds a stage flag for 30 frames and goes. A directional switch is a hidden
 * box whose touch arms players; from then on its step follows both slots across the switch's line
 * and sets the level when an armed one is over it. The armed marks live in the object, so culling
 * it loses them.
 */
#include "game/gimmicks/zone/gmGmkWaterSwitch.h"

#include <cmath>

#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kSwitchHoldFrames = 30;
constexpr float kSwitchRestartReach = 128.0f;

GM_GMK_WATER_SWITCH* switchOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_WATER_SWITCH>(o); }
int32_t switchKindOf(GM_OBJ_WORK* o) {
  const int32_t t = gmGmkType(o);
  return t < 0 ? 0 : gmGmkWaterSwitchKind(uint32_t(t));
}
bool switchArmSide(GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
  return gmGmkWaterSwitchArmSide(switchKindOf(o), p->obj.pos.x, p->obj.pos.y, o->pos.x, o->pos.y);
}

// A carried player, or one in states 31, 33, 44 or 45, counts by the other.
bool switchStandsIn(const GM_PLY_WORK* p) {
  return (p->status & kGmPlyStCarried) || p->state == 31 || p->state == 33 || p->state == 44 || p->state == 45;
}

void switchRest(GM_OBJ_WORK* o) {
  GM_GMK_WATER_SWITCH* w = switchOf(o);
  o->flags &= ~kGmObjNoCull;
  o->main2 = nullptr;
  w->armed[0] = w->armed[1] = 0;
}

}  // namespace

int32_t gmGmkWaterSwitchKind(uint32_t type) {
  if (type >= 123 && type <= 126) return int32_t(type) - 122;
  if (type >= 492 && type <= 495) return int32_t(type) - 491;
  return 0;
}

// Flags 0x0005 have bits 0 and 2 set and give 1 + 3 = 4 seconds; all ten bits give 55.
int32_t gmGmkWaterSwitchSeconds(uint16_t flags) {
  int32_t s = 0;
  for (int i = 0; i < 10; ++i)
    if (flags & (1u << i)) s += i + 1;
  return s;
}

// Bytes 10 and 0xCE (-50) give 950. A negative sum wraps: 0xFF and 0 give -100, which is returned
// as 65436.
uint16_t gmGmkWaterSwitchGoal(uint8_t b6, uint8_t b7) {
  return uint16_t(int32_t(int8_t(b6)) * 100 + int32_t(int8_t(b7)));
}

int32_t gmGmkWaterSwitchHalf(uint8_t b) { return (b < 34 ? 34 : int32_t(b)) / 2; }

// The comparisons are strict, so a player exactly on the line already counts as across.
bool gmGmkWaterSwitchArmSide(int32_t kind, float px, float py, float sx, float sy) {
  switch (kind) {
    case 1:
      return sx > px;
    case 2:
      return px > sx;
    case 3:
      return sy > py;
    case 4:
      return py > sy;
    default:
      return true;
  }
}

bool gmGmkWaterSwitchNearRestart(float x, float y) {
  return std::fabs(gmPlyStartPosition.x - x) <= kSwitchRestartReach &&
         std::fabs(gmPlyStartPosition.y - y) <= kSwitchRestartReach;
}

GM_OBJ_WORK* gmGmkWaterSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 127;
  const int32_t kind = gmGmkWaterSwitchKind(type);
  if (kind == 0) {
    if (rec) rec->x = 255;  // used up whatever follows
    if (!gmGmkWaterSwitchNearRestart(x, y)) return nullptr;
  }
  const uint16_t flags = rec ? rec->flags : 0;
  const uint16_t goal = rec ? gmGmkWaterSwitchGoal(rec->param[0], rec->param[1]) : 0;
  const int32_t seconds = gmGmkWaterSwitchSeconds(flags);
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_GMK_WATER_SWITCH* w = gmGmkCreate<GM_GMK_WATER_SWITCH>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  if (kind == 0) {
    gmWaterSetLevel(seconds * 60, float(goal));
    o->word[2].i = kSwitchHoldFrames;
    gmStageFlags |= kGmGmkWaterStageFlag;
    o->main2 = gmGmkWaterSwitchHoldStep;
    return o;
  }
  const int16_t hw = int16_t(gmGmkWaterSwitchHalf(rec ? rec->param[2] : 0));
  const int16_t hh = int16_t(gmGmkWaterSwitchHalf(rec ? rec->param[3] : 0));
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, int16_t(-hw), int16_t(-hh), hw, hh, -500, 500);
  gmGmkTouchBox(&b, 0, 0, gmGmkWaterSwitchHit);
  b.guardMask = 0;
  b.flags &= ~0x10000u;
  // The cast comes before the shift because a goal of 0x8000 or more would overflow a signed int.
  // Goal 950 over 4 seconds packs as 950 << 16 | 4, and the step unpacks both halves.
  o->word[1].u = uint32_t(goal) << 16 | uint32_t(seconds & 0xFFFF);
  return o;
}

void gmGmkWaterSwitchHoldStep(GM_OBJ_WORK* o) {
  // Counts down from 30, so the 30th call clears the stage flag and kills the object.
  if (--o->word[2].i > 0) return;
  o->word[2].i = 0;
  gmStageFlags &= ~kGmGmkWaterStageFlag;
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

void gmGmkWaterSwitchHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_WATER_SWITCH* w = switchOf(o);
  // One touch arms each slot on the arming side, however far that player is from the box.
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p || !switchArmSide(o, p)) continue;
    w->armed[slot] = 1;
    o->flags |= kGmObjNoCull;
    o->main2 = gmGmkWaterSwitchStep;
  }
}

void gmGmkWaterSwitchStep(GM_OBJ_WORK* o) {
  GM_GMK_WATER_SWITCH* w = switchOf(o);
  bool waiting = false;
  int32_t beyond = 0;
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p) continue;
    // Counted by the player's own place, before the other player can replace p below.
    if (!switchArmSide(o, p)) ++beyond;
    if (switchStandsIn(p)) {
      if (slot == 1) {
        p = gmPlyOfSlot(0);
      } else {
        // From stage 28 on, slot 0 has no one to count by. A slot passed over here is not waiting,
        // so switchRest may disarm it.
        p = gmStageNo >= 28 ? nullptr : gmPlyOfSlot(1);
      }
      if (!p) continue;
    }
    if (!w->armed[slot]) continue;
    if (switchArmSide(o, p)) {
      waiting = true;
      continue;
    }
    gmWaterSetLevel(int32_t(uint16_t(o->word[1].u & 0xFFFF)) * 60, float(o->word[1].u >> 16));
    if (gmWaterIsStage(gmStageNo) && gmWater.surface) gmWater.surface->layer = 1;
    w->armed[slot] = 0;
  }
  if (!waiting) {
    switchRest(o);
  } else if (beyond > 0) {
    // One player is beyond while an armed one has still to cross, so the object must stay alive to
    // see it. With everyone on the arming side it may be culled, since a new touch arms them
    // again.
    o->flags |= kGmObjNoCull;
  } else {
    o->flags &= ~kGmObjNoCull;
  }
}
