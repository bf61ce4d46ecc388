/*
 * Turns a player object into a boss opponent and runs its per-frame extras. gmBossSpawnRival
 * creates the object, fills three hit boxes from a table and installs gmRivalPreMain and
 * gmRivalPost, which count the timers down and compare the position with the camera.
 * gmRivalResistance ties the two ends together: the spawn sets it to 1 and the end of the hurt
 * blink copies it into box 0. gmBossMatchScrollSpeed stands apart and works on whichever player it
 * is given.
 */
#include "game/bosses/rival/gmBossRival.h"

#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

int16_t gmRivalResistance = 1;

namespace {

constexpr uint32_t kRivalBoxClear = 0x10200 | 0x100;
constexpr uint32_t kRivalMoveBits = 0x2100;
constexpr uint32_t kRivalAirborne = 0x8000;
constexpr uint32_t kRivalPastLeft = 0x4000;
constexpr float kRivalStart = -64.0f;
constexpr float kRivalLeftMargin = 128.0f;

struct RivalBoxRow {
  uint8_t group;
  uint8_t groupMask;
  uint16_t attackMask;
  int16_t strength;
  uint16_t defenceMask;
  int16_t resistance;
};
// Row i fills hit box i, so the row order must match the boxes that are finished by index after
// the loop.
constexpr RivalBoxRow kRivalBoxes[3] = {
    {2, 3, 0, 2, 0xFFFD, 1},
    {2, 3, 6, 2, 0xFFFF, 1},
    {0, 0x44, 1, 2, 0xFFFE, 1},
};

}  // namespace

GM_PLY_WORK* gmBossSpawnRival(GM_HIT_FUNC attack, GM_HIT_FUNC defence) {
  GM_OBJ_WORK* obj = gmPlyCreate(kGmRivalKind, 0, kGmRivalSlot);
  if (!obj) return nullptr;
  GM_PLY_WORK* p = gmPlyWork(obj);
  p->padIndex = kGmRivalBossMark;
  p->form = kGmRivalForm;
  obj->pauseLevel = 0;
  // Both lookups take the form, so it has to be set before them.
  p->stateTbl = gmPlyStateTable(p->kind, p->form);
  p->attrTbl = gmPlyAttrTable(p->kind, p->form);
  gmPlyStateReset(p);
  gmRivalResistance = 1;
  obj->main = gmRivalPreMain;
  obj->post = gmRivalPost;
  gmObjSetHitBoxes(obj, p->box, 3);
  for (int i = 0; i < 3; ++i) {
    GM_HIT_BOX& b = p->box[i];
    const RivalBoxRow& r = kRivalBoxes[i];
    b.group = r.group;
    b.hitGroups = r.groupMask;
    b.attackMask = r.attackMask;
    b.strength = r.strength;
    b.guardMask = r.defenceMask;
    b.resistance = r.resistance;
    // The loop leaves the active bit clear in all three boxes; of the lines below, box 2's alone
    // sets it.
    b.flags &= ~(kRivalBoxClear | kGmHitActive);
    b.zMin = -16;
    b.zMax = 16;
    b.owner = obj;
  }
  p->box[0].flags |= kGmHitNoDefenceMark;
  p->box[0].onDefence = defence;
  p->box[1].onAttack = attack;
  p->box[1].flags |= kGmHitStay;
  p->box[2].flags |= 0xE0 | kGmHitActive;
  gmHitBoxSet(&p->box[2], -8, -19, 8, 13, -500, 500);
  gmPlyChangeState(p, 0);
  obj->moveFlags |= kRivalMoveBits;
  obj->pos.x = kRivalStart;
  obj->pos.y = kRivalStart;
  return p;
}

void gmBossMatchScrollSpeed(GM_PLY_WORK* ply) {
  if (!ply) return;
  GM_OBJ_WORK& o = ply->obj;
  // Both speeds are zeroed first so that the scroll speed ends up in just one of them.
  o.speed.x = 0.0f;
  o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  if (o.moveFlags & kRivalAirborne)
    o.speed.x = gmGmkScroll.speed;
  else
    o.groundSpeed = gmGmkScroll.speed;
}

void gmRivalPreMain(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  const GM_OBJ_WORK* holder = gmObjGet(p->holder);
  if (holder && (holder->flags & kGmObjKill)) p->holder = GM_OBJ_HANDLE{};
  if (p->hurtTimer != 0.0f) {
    p->hurtTimer = gmTimerDec(p->hurtTimer);
    // Bit 1 of the timer's whole part decides: at 7 and 6 the rival is hidden, at 5 and 4 it
    // shows.
    if (static_cast<int32_t>(p->hurtTimer) & 2)
      obj->dispFlags |= kGmDispHidden;
    else
      obj->dispFlags &= ~kGmDispHidden;
    if (p->hurtTimer == 0.0f) {
      obj->dispFlags &= ~kGmDispHidden;
      p->box[0].resistance = gmRivalResistance;
    }
  }
  p->invincibleTimer = gmTimerDec(p->invincibleTimer);
}

void gmRivalPost(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  // With a left bound of 1000 the x must exceed 1128. The bit is set here but not cleared when the
  // rival falls back.
  if ((p->status & kGmPlyStPush) && obj->pos.x > float(gmCameraBounds().left) + kRivalLeftMargin)
    obj->moveFlags |= kRivalPastLeft;
}
