/*
 * Creates invisible trigger objects from layout records and turns player contact with their boxes
 * into calls on the player hooks of gmGmkPly(). The create functions size the boxes around the
 * object from the record's four parameter bytes. The hit functions then filter by player,
 * direction, speed and state before they call wallEnter, wallLeave or wallRun with world
 * coordinates. Nothing is remembered between contacts: direction and bounds are read again from
 * the record, the boxes and the object's position.
 */
#include "game/gimmicks/course/gmGmkWallRun.h"

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kWallRunState = 149;

// p6 and p7 are signed offsets from the object, p8 and p9 the extent from there. A first byte of
// 0xF0 gives p6 = -16, and with p8 = 64 a ramp's entry box spans x -16 to 48.
struct WallBox {
  int32_t p6, p7, p8, p9;
};
WallBox wallParams(const GM_EVT_REC* rec) {
  if (!rec) return {};
  return {int8_t(rec->param[0]), int8_t(rec->param[1]), rec->param[2], rec->param[3]};
}
int32_t wallDirection(const GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(const_cast<GM_OBJ_WORK*>(o))->rec;
  return rec ? (rec->flags & 0x1) : 0;
}

void wallBox(GM_HIT_BOX& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, GM_HIT_FUNC onDefence,
             uint32_t extraFlags = 0, GM_HIT_ACCEPT accept = nullptr) {
  gmHitBoxInit(&b, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
  gmGmkTouchBox(&b, extraFlags, 1, onDefence, accept);
}

// Sets *obj even when it returns null, so callers must test the returned player before they use
// the object.
GM_PLY_WORK* wallPlayer(GM_HIT_BOX* own, GM_HIT_BOX* other, GM_OBJ_WORK** obj) {
  *obj = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!*obj || !po || po->kind != kGmObjKindPlayer) return nullptr;
  return gmPlyWork(po);
}

// The ramp's entry box in world terms.
struct WallSpan {
  float left, right, top, bottom;
};
WallSpan wallEntry(GM_OBJ_WORK* o) {
  const GM_HIT_BOX& b = gmStageObj(o)->box[2];
  return {o->pos.x + b.xMin, o->pos.x + b.xMax, o->pos.y + b.yMin, o->pos.y + b.yMax};
}

GM_STAGE_OBJ_WORK* wallCreate(GM_EVT_REC* rec, float x, float y) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  // All three boxes start off; the ramp then sets up boxes 2 and 0, the area only box 2.
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(&so->obj, i);
  return so;
}

}  // namespace

GM_OBJ_WORK* gmGmkWallRampCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = wallCreate(rec, x, y);
  if (!so) return nullptr;
  const WallBox p = wallParams(rec);
  wallBox(so->box[2], p.p6, p.p7, p.p6 + p.p8, p.p7 + p.p9, gmGmkWallRampEnterHit);
  // The exit box is 32 wide, sits past the far end of the entry box and reaches 32 above and below
  // it. With p6 = -16 and p8 = 64 it spans x 48 to 80 for direction 0, and -48 to -16 for
  // direction 1.
  if (wallDirection(&so->obj) == 0) {
    wallBox(so->box[0], p.p6 + p.p8, p.p7 - 32, p.p6 + p.p8 + 32, p.p7 + 32, gmGmkWallRampLeaveHit);
  } else {
    wallBox(so->box[0], p.p6 - 32, p.p7 - 32, p.p6, p.p7 + 32, gmGmkWallRampLeaveHit);
  }
  return &so->obj;
}

GM_OBJ_WORK* gmGmkWallAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = wallCreate(rec, x, y);
  if (!so) return nullptr;
  const WallBox p = wallParams(rec);
  GM_HIT_BOX& b = so->box[2];
  // Area parameters count in steps of two, so p6 = -16 and p8 = 64 give x -32 to 96.
  wallBox(b, 2 * p.p6, 2 * p.p7, 2 * (p.p6 + p.p8), 2 * (p.p7 + p.p9), gmGmkWallAreaHit, kGmHitOnce,
          gmGmkWallAreaAccept);
  gmStageObjSetHitSide(so, 0);
  return &so->obj;
}

void gmGmkWallRampEnterHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = nullptr;
  GM_PLY_WORK* p = wallPlayer(own, other, &o);
  if (!p) return;
  const float t = p->runThreshold[1];
  const float s = p->obj.groundSpeed;
  const int32_t dir = wallDirection(o);
  // The speed must reach the threshold in the ramp's own direction: with t = 4, direction 0
  // accepts 4 and above, direction 1 accepts -4 and below.
  if (dir == 0 ? s < t : s > -t) return;
  if (!gmPlyOnGround(p)) return;
  const WallSpan e = wallEntry(o);
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  gmGmkPly().wallEnter(p, o, float(rec ? rec->param[2] : 0), dir == 0 ? e.left : e.right, e.top, dir,
                       (rec && (rec->flags & 0x2)) ? 1 : 0);
}

void gmGmkWallRampLeaveHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = nullptr;
  GM_PLY_WORK* p = wallPlayer(own, other, &o);
  if (!p) return;
  const int32_t dir = wallDirection(o);
  const float s = p->obj.groundSpeed;
  // Only movement against the ramp's direction counts as leaving; a ground speed of exactly 0 is
  // ignored.
  if (dir == 0 ? !(s < 0.0f) : !(s > 0.0f)) return;
  if (p->state != kWallRunState) return;
  const WallSpan e = wallEntry(o);
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  gmGmkPly().wallLeave(p, o, float(rec ? rec->param[2] : 0), dir == 0 ? e.right : e.left, e.top, e.bottom, dir);
}

int gmGmkWallAreaAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return 0;
  const GM_PLY_WORK* p = gmPlyWork(po);
  if (p->state != kWallRunState) return 0;
  const GM_HIT_BOX& b = *own;
  // Tests the player's position point, edges included, so overlapping boxes alone are not enough.
  return po->pos.x >= o->pos.x + b.xMin && po->pos.x <= o->pos.x + b.xMax && po->pos.y >= o->pos.y + b.yMin &&
         po->pos.y <= o->pos.y + b.yMax;
}

void gmGmkWallAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = nullptr;
  GM_PLY_WORK* p = wallPlayer(own, other, &o);
  if (!p) return;
  const GM_HIT_BOX& b = *own;
  gmGmkPly().wallRun(p, o, o->pos.x + b.xMin, o->pos.x + b.xMax, o->pos.y + b.yMin, o->pos.y + b.yMax);
}
