/*
 * Builds hidden trigger boxes that steer the player's cart. The create functions check the
 * record's type and share one builder, which sizes the box and attaches a hit callback. On contact
 * the callback finds the player behind the other box and changes that player's cart fields.
 * Direction markers work in two stages: a contact first only offers the marker's type, and a
 * contact made while that type is the accepted one turns the rider. Air markers need no
 * acceptance, and the lock they leave on the player holds direction markers off.
 */
#include "game/gimmicks/machinery/gmGmkLorryMarker.h"

#include <cmath>

#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/player/moves/gmPlyCartMarks.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint16_t kMarkDirections[16] = {0x0000, 0x4000, 0x8000, 0xC000, 0x1300, 0x6D00, 0x9300, 0xED00,
                                          0x1F00, 0x6100, 0x9F00, 0xE100, 0x2D00, 0x5300, 0xAD00, 0xD300};
constexpr float kCurveRadius = 128.0f;

// The centre lies one radius from the marker on both axes. For type 240 at (0, 0) it is (-128,
// 128), and the rider must have x >= -128 and y <= 128.
struct CURVE {
  int8_t cx, cy;      // centre offset in radii
  int8_t sdx, sdy;    // the sign dx and dy may not take (the rider's quadrant)
};
// Types 240 to 247.
constexpr CURVE kCurves[8] = {
    {-1, 1, 1, -1}, {-1, -1, 1, 1}, {1, -1, -1, 1}, {1, 1, -1, -1},
    {1, -1, -1, 1}, {1, 1, -1, -1}, {-1, 1, 1, -1}, {-1, -1, 1, 1},
};

// Returns null and leaves *marker unset unless both boxes have owners and the other owner is a
// player. The kind test must precede gmPlyWork.
GM_PLY_WORK* markRider(GM_HIT_BOX* own, GM_HIT_BOX* other, GM_STAGE_OBJ_WORK** marker) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return nullptr;
  *marker = gmStageObj(o);
  return gmPlyWork(po);
}

uint16_t markFlags(const GM_STAGE_OBJ_WORK* m) { return m->rec ? m->rec->flags : 0; }

bool markPlaneRefuses(const GM_STAGE_OBJ_WORK* m, const GM_PLY_WORK* p) {
  const bool plane1 = (p->obj.flags & kGmObjLayer1) != 0;
  const uint16_t f = markFlags(m);
  return ((f & kGmGmkLorryMarkSkipPlane1) && plane1) || ((f & kGmGmkLorryMarkSkipPlane0) && !plane1);
}

// The rider's speed turned by the change of direction, then the direction.
void markTurn(GM_PLY_WORK* p, uint16_t direction) {
  // The difference needs the old heading, so the speed turns before the heading is stored. The
  // cast wraps: from 0x1000 to 0x4000 it gives 0xD000, which is -0x3000.
  gmRotate2D(&p->obj.speed.x, &p->obj.speed.y, uint16_t(p->cartHeading - direction));
  p->cartHeading = direction;
}

GM_OBJ_WORK* markCreate(GM_EVT_REC* rec, float x, float y, GM_HIT_FUNC hit) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const uint16_t type = rec ? rec->type : 0;
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Types 240 to 243 get the full 256-unit square, the later curves only the quarter toward their
  // centre: 244 spans x 0 to 128 and y -128 to 0.
  if (type >= kGmGmkLorryCurveFirst && type <= kGmGmkLorryCurveFirst + 3) {
    x0 = y0 = -128;
    x1 = y1 = 128;
  } else if (type >= kGmGmkLorryCurveFirst + 4 && type <= kGmGmkLorryMarkerLast) {
    const CURVE& k = kCurves[type - kGmGmkLorryCurveFirst];
    x0 = k.cx > 0 ? 0 : -128;
    x1 = k.cx > 0 ? 128 : 0;
    y0 = k.cy > 0 ? 0 : -128;
    y1 = k.cy > 0 ? 128 : 0;
  } else if (rec) {
    // Offsets are signed, sizes unsigned, both in 2-unit steps: bytes F0 F8 10 08 give a box from
    // (-32, -16) to (0, 0).
    x0 = int16_t(2 * int8_t(rec->param[0]));
    y0 = int16_t(2 * int8_t(rec->param[1]));
    x1 = int16_t(x0 + 2 * rec->param[2]);
    y1 = int16_t(y0 + 2 * rec->param[3]);
  }
  GM_HIT_BOX& b = so->box[2];
  gmHitBoxSet(&b, x0, y0, x1, y1, -16, 16);
  b.flags |= kGmHitActive | kGmHitNoAttackMark | kGmHitNoDefenceMark;
  b.group = 2;
  b.hitGroups = 0x1;
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 2;
  b.resistance = 1;
  b.onDefence = hit;
  return o;
}

}  // namespace

bool gmGmkLorryCurveDirection(uint16_t type, float x, float y, float px, float py, uint16_t* direction) {
  if (type < kGmGmkLorryCurveFirst || type > kGmGmkLorryMarkerLast) return false;
  const CURVE& k = kCurves[type - kGmGmkLorryCurveFirst];
  const float dx = x + k.cx * kCurveRadius - px;
  const float dy = y + k.cy * kCurveRadius - py;
  if ((k.sdx > 0 && dx > 0.0f) || (k.sdx < 0 && dx < 0.0f)) return false;
  if ((k.sdy > 0 && dy > 0.0f) || (k.sdy < 0 && dy < 0.0f)) return false;
  // 10430.378 is 65536 / (2 pi), radians to 16-bit angle. For type 240 at (0, 0) and a rider at
  // (-128, 0), dx is 0 and dy 128, so t is about -0x4000, a becomes 0x8000, and the half turn
  // below makes it 0.
  const int32_t t = int32_t(qxAtan2(-dy, dx) * 10430.378f);
  uint16_t a = uint16_t(0x4000 - t);
  if (type < kGmGmkLorryCurveFirst + 4) a = uint16_t(a + 0x8000);
  *direction = a;
  return true;
}

GM_OBJ_WORK* gmGmkLorryMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint16_t type = rec ? rec->type : 0;
  const bool air = type >= kGmGmkLorryAirFirst && type <= kGmGmkLorryAirLast;
  if (!air && (type < kGmGmkLorryMarkerFirst || type > kGmGmkLorryMarkerLast)) return nullptr;
  return markCreate(rec, x, y, air ? gmGmkLorryAirMarkerHit : gmGmkLorryMarkerHit);
}

GM_OBJ_WORK* gmGmkLorrySignalCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint16_t type = rec ? rec->type : 0;
  if (type < kGmGmkLorrySignalFirst || type > kGmGmkLorrySignalLast) return nullptr;
  return markCreate(rec, x, y, gmGmkLorrySignalHit);
}

void gmGmkLorryMarkerHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_STAGE_OBJ_WORK* m = nullptr;
  GM_PLY_WORK* p = markRider(own, other, &m);
  if (!p || !m->rec || markPlaneRefuses(m, p)) return;
  const uint16_t type = m->rec->type;
  uint16_t a = 0;
  if (type < kGmGmkLorryCurveFirst) {
    a = kMarkDirections[type - kGmGmkLorryMarkerFirst];
  } else {
    // Set before the quadrant test, so a rider outside the quadrant gets this bit too.
    if (type < kGmGmkLorryCurveFirst + 4) p->extra |= kGmPlyExCartCurve;
    if (!gmGmkLorryCurveDirection(type, m->obj.pos.x, m->obj.pos.y, p->obj.pos.x, p->obj.pos.y, &a)) return;
  }
  if (p->cartMarkAccepted != type) {
    p->cartMarkOffered = type;
    return;
  }
  // The lock is lifted before it is tested, so an unlocking marker turns the rider on the same
  // contact.
  if (markFlags(m) & kGmGmkLorryMarkUnlock) p->action &= ~kGmPlyAcCartAirLock;
  if (p->action & kGmPlyAcCartAirLock) return;
  markTurn(p, a);
  p->cartMarkApplied = type;
}

void gmGmkLorryAirMarkerHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_STAGE_OBJ_WORK* m = nullptr;
  GM_PLY_WORK* p = markRider(own, other, &m);
  if (!p || !m->rec || (p->obj.moveFlags & kGmMoveGround) || markPlaneRefuses(m, p)) return;
  const int32_t d = int32_t(m->rec->type - kGmGmkLorryAirFirst) * 0x4000;
  int32_t wide = d;
  // Picks the equivalent angle within half a turn of the wide heading: from 0xF000 to direction 0
  // it stores 0x10000, a step of 0x1000 and not one back through 0xF000.
  if (wide - p->cartHeadingWide > 0x8000) wide -= 0x10000;
  else if (p->cartHeadingWide - wide > 0x8000) wide += 0x10000;
  p->cartHeadingWide = wide;
  markTurn(p, uint16_t(d));
  p->action |= kGmPlyAcCartAirLock;
}

void gmGmkLorrySignalHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_STAGE_OBJ_WORK* m = nullptr;
  GM_PLY_WORK* p = markRider(own, other, &m);
  if (!p || !m->rec) return;
  // Bits add up, and type 267 sets bit 2. Creation limits the type, so the shift stays within 0 to
  // 3.
  p->cartMarkBits |= 1u << (m->rec->type - kGmGmkLorrySignalFirst);
}
