/*
 * Links a player to its controller by a chain of handles: the probe's parent is the tracker, and
 * the tracker's parent is the player. The probe copies the player's place and angle and meets the
 * map on its own; the tracker reads the probe's move flags and posts what they show to the message
 * queue. Both are hidden, and each does nothing while its link to the player is broken.
 */
#include "game/gimmicks/course/gmGmkEscort.h"

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr uint16_t kEscortPriority = 0x100F;
constexpr uint16_t kProbePriority = 0x1500;
constexpr uint32_t kEscortPlayerFree = 0x4 | 0x80;  // pair formed, co-op or re-entry

// Upright or upside down within 45 degrees.
bool escortLevel(uint16_t angleZ) {
  // Read as signed, with a full turn of 65536, 45 degrees is 8192. An angle of 0x7000 is 28672,
  // above 0x5FFF, and passes as upside down; 0x4000, a quarter turn, fails.
  const int16_t z = static_cast<int16_t>(angleZ);
  return (z > -8191 && z < 8191) || z > 0x5FFF || z < -24577;
}

void escortPost(int32_t id, int32_t code) {
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  if (q->active) gmMessagePost(q, GM_MESSAGE{2, id, code, nullptr, gmMsgPoolRelease});
}

}  // namespace

GM_OBJ_WORK* gmGmkAiTrackerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kEscortPriority;
  c.objSet = kGmObjFollowParent | kGmObjNoCull | kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_ESCORT* w = gmGmkCreate<GM_GMK_ESCORT>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  o->main2 = gmGmkAiTrackerMain;
  const uint8_t params[4] = {0, 0, 0, 0};
  // If the spawn fails, the tracker has no probe; it then posts no obstacle but still reports
  // control.
  if (GM_OBJ_WORK* probe = gmEvtSpawnObj(kGmGmkEscortProbeType, o->pos.x, o->pos.y, 0, params, 0)) {
    probe->parent = gmObjHandle(o);
    w->probe = gmObjHandle(probe);
  }
  return o;
}

GM_OBJ_WORK* gmGmkAiProbeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kProbePriority;
  c.objSet = 0x40000412u;
  c.moveSet = 0;
  c.moveClear = kGmMoveGravity | kGmMoveNoMap | kGmMoveNoMoveCb;  // moves and meets the map
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmObjSetMapBox(o, 0, -32, 32, 0);
  o->main2 = gmGmkAiProbeMain;
  return o;
}

void gmGmkAiTrackerMain(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  if (!parent) return;
  GM_PLY_WORK* p = gmPlyWork(parent);
  const GM_PLY_AI* ai = gmPlyAiFind(gmPlyAiSysGet(), p);
  const int32_t id = ai ? ai->id : -1;
  escortPost(id, (p->mode & kEscortPlayerFree) ? kGmMsgOutsideControl : kGmMsgSteerAgain);
  GM_OBJ_WORK* probe = gmObjGet(gmGmkWork<GM_GMK_ESCORT>(obj)->probe);
  if (probe && escortLevel(parent->angle[2]) && (probe->moveFlags & 0x4) && !(probe->moveFlags & kGmMoveGround)) {
    escortPost(id, kGmMsgObstacle);
  }
  // Without a controller the id is -1, which is kept from the slot lookup.
  if (id == 0 || id == 1) {
    if (GM_PLY_WORK* leader = gmPlyOfSlot(id)) gmPlyAiPostLeader(leader, id);
  }
}

void gmGmkAiProbeMain(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* escort = gmObjGet(obj->parent);
  GM_OBJ_WORK* p = escort ? gmObjGet(escort->parent) : nullptr;
  if (!p) return;
  // The probe takes over the player's layer bit each time, so a layer change carries over to it.
  obj->flags = (obj->flags & ~kGmObjLayer1) | (p->flags & kGmObjLayer1);
  // The 32-unit box lies to the left of a mirrored player and to the right otherwise.
  if (p->dispFlags & kGmDispMirrorX) {
    obj->mapBox[0] = -32;
    obj->mapBox[2] = 0;
  } else {
    obj->mapBox[0] = 0;
    obj->mapBox[2] = 32;
  }
  obj->pos = p->pos;
  obj->angle[2] = p->angle[2];
}
