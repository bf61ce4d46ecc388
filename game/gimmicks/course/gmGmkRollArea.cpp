/*
 * Watches the slot-0 player's position against a stored rectangle and switches forced rolling on
 * or off. Both area kinds are built by one helper and differ in their main2 routine. The player's
 * state number is what links them: the start area acts while it is outside 123 to 125, the end
 * area while it is inside, so neither repeats its order once it has taken effect.
 */
#include "game/gimmicks/course/gmGmkRollArea.h"

#include <algorithm>

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kRollAreaStageOff = 0x200 | 0x40000;

bool rollForced(const GM_PLY_WORK* p) { return p->state >= 123 && p->state <= 125; }
bool rollSlow(GM_OBJ_WORK* area) {
  const GM_EVT_REC* rec = gmStageObj(area)->rec;
  return rec && (rec->flags & 0x1);
}

// The lead when the area may act on it, else null.
GM_PLY_WORK* rollAreaLead(GM_OBJ_WORK* area) {
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p || (p->status & kGmPlyStCarried) || (p->obj.flags & kGmObjDefeated)) return nullptr;
  if (gmStageFlags & kRollAreaStageOff) return nullptr;
  return gmGmkRollAreaInside(area, p) ? p : nullptr;
}

GM_OBJ_WORK* rollAreaCreate(GM_EVT_REC* rec, float x, float y, GM_OBJ_FUNC main2) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMoveCb | kGmMoveNoMap | kGmMoveWallFlag;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  // The first two bytes are signed offsets from the area's position, the next two its extents: a
  // first byte of 0xF0 reads as -16, and with a third byte of 32 the area spans x -16 to 16.
  const int32_t p0 = rec ? int8_t(rec->param[0]) : 0, p1 = rec ? int8_t(rec->param[1]) : 0;
  const int32_t p2 = rec ? rec->param[2] : 0, p3 = rec ? rec->param[3] : 0;
  GM_HIT_BOX& b = so->box[1];
  gmHitBoxInit(&b, int16_t(std::min(p0, p0 + p2)), int16_t(std::min(p1, p1 + p3)), int16_t(std::max(p0, p0 + p2)),
               int16_t(std::max(p1, p1 + p3)));
  // The box only holds the bounds: it takes part in no test.
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(&so->obj, i);
  so->obj.main2 = main2;
  return &so->obj;
}

}  // namespace

GM_OBJ_WORK* gmGmkRollAreaStartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return rollAreaCreate(rec, x, y, gmGmkRollAreaStart);
}
GM_OBJ_WORK* gmGmkRollAreaEndCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return rollAreaCreate(rec, x, y, gmGmkRollAreaEnd);
}

// Tests the player's position point, not its hit boxes, so a player whose body merely overlaps the
// edge does not count.
int gmGmkRollAreaInside(GM_OBJ_WORK* area, const GM_PLY_WORK* p) {
  const GM_HIT_BOX& b = gmStageObj(area)->box[1];
  const GM_VEC3& at = p->obj.pos;
  return at.x >= area->pos.x + b.xMin && at.x <= area->pos.x + b.xMax && at.y >= area->pos.y + b.yMin &&
         at.y <= area->pos.y + b.yMax;
}

void gmGmkRollAreaStart(GM_OBJ_WORK* area) {
  GM_PLY_WORK* p = rollAreaLead(area);
  // A player already in a forced state is left alone; otherwise the roll would be started again on
  // every call while it stands inside.
  if (!p || rollForced(p)) return;
  if (rollSlow(area)) {
    gmGmkPly().rollForceSlow(p);
  } else {
    gmGmkPly().rollForce(p);
  }
}

void gmGmkRollAreaEnd(GM_OBJ_WORK* area) {
  GM_PLY_WORK* p = rollAreaLead(area);
  if (!p || !rollForced(p)) return;
  // On the ground, record flag 0x1 picks the way out; in the air the flag is not consulted and the
  // current speed is handed on, so that the jump or fall goes on.
  if (gmPlyOnGround(p)) {
    p->spinHold = 0.0f;
    if (rollSlow(area)) {
      gmGmkPly().changeState(p, 10);
    } else {
      gmGmkPly().rollLeave(p);
    }
  } else {
    gmGmkPly().rollLeaveAir(p, p->obj.speed.x, p->obj.speed.y);
  }
}
