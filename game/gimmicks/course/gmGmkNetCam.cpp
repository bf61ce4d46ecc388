/*
 * Picks one camera limit mode for two online players from the areas they stand in. Areas report
 * touches into a record per player slot held by a single manager, and clear that record again once
 * the touches stop. Each frame the manager drops records whose area is gone, chooses between the
 * two, and writes the mode and the leading slot to the camera globals. Without a choice the
 * manager's default mode applies. Areas of kind 1 compete by order number and can name a lead;
 * areas of kind 0 are weighed by group, priority and position.
 */
#include "game/gimmicks/course/gmGmkNetCam.h"

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyWork.h"

namespace {

GM_GMK_ONE<GM_GMK_NET_CAM_MGR> gNetCamMgr;

constexpr int32_t kNetCamPlaneClear = 0x4, kNetCamPlaneSet = 0x8;

bool netCamActive() { return gmStageNo < 28 && gmIsOnlinePlay(); }

// Offline or from stage 28: the record is switched off for the stage.
bool netCamRefuse(GM_EVT_REC* rec) {
  if (netCamActive()) return false;
  if (rec) rec->x = 255;
  return true;
}

// Mode -1 marks a record as empty, and the manager's step tests it to avoid clearing twice.
void netCamEmpty(GM_GMK_NET_CAM_REC* r) { *r = GM_GMK_NET_CAM_REC{{}, 0, -1, 0, 0, 0, 0, -1}; }
bool netCamHas(const GM_GMK_NET_CAM_REC& r) { return gmObjGet(r.area) != nullptr; }

// The shared pointer is dropped before the object is released, so areas that outlive the manager
// do not reach it.
void netCamMgrDestroy(GS_TASK_HEAD* head) {
  gNetCamMgr.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// Clears the area from both slots, as both players may be inside it, and copes with the manager
// having gone first.
void netCamAreaDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (GM_GMK_NET_CAM_MGR* m = gNetCamMgr.get(); m && o) {
    for (GM_GMK_NET_CAM_REC& r : m->rec)
      if (r.area == o->handle) netCamEmpty(&r);
  }
  gmStageObjRelease(head);
}

// Both kind 0, different areas, neither alone-only: 0 or 1.
int32_t netCamByPlace(const GM_GMK_NET_CAM_REC r[2]) {
  // Group 0 beats any other group; between two of them the earlier entry wins, and ties go to slot
  // 0.
  if (r[0].group == 0 && r[1].group == 0) return r[0].entry <= r[1].entry ? 0 : 1;
  if (r[0].group == 0) return 0;
  if (r[1].group == 0) return 1;
  // Within one group the higher priority wins, again with slot 0 on a tie.
  if (r[0].group == r[1].group) return r[1].priority <= r[0].priority ? 0 : 1;
  // The caller has already checked that both areas exist, so neither lookup is tested here.
  const GM_OBJ_WORK* a0 = gmObjGet(r[0].area);
  const GM_OBJ_WORK* a1 = gmObjGet(r[1].area);
  const bool onX = gmCameraLockAxisTest() != 0;
  const float c0 = onX ? a0->pos.x : a0->pos.y, c1 = onX ? a1->pos.x : a1->pos.y;
  const bool e = (onX ? gmCameraEdgeLockX() : gmCameraEdgeLockY()) != 0;
  // With the edge lock set the smaller coordinate wins, otherwise the larger: for 100 and 300,
  // slot 0 with the lock and slot 1 without.
  return (e ? c1 >= c0 : c1 <= c0) ? 0 : 1;
}

}  // namespace

GM_GMK_NET_CAM_MGR* gmGmkNetCamMgr() { return gNetCamMgr.get(); }

// Returns the slot whose mode applies, or -1 for the default. lead is set only when a kind 1 area
// decides, and stays -1 otherwise.
int32_t gmGmkNetCamChoose(GM_GMK_NET_CAM_REC r[2], int32_t* lead) {
  *lead = -1;
  const bool has0 = netCamHas(r[0]), has1 = netCamHas(r[1]);
  if (!has0 && !has1) return -1;
  if (has0 != has1) {
    const int32_t i = has0 ? 0 : 1;
    if (r[i].kind == 1) {
      if (r[i].order == kGmGmkNetCamNoOrder) return -1;
      *lead = i;
      return i;
    }
    // With just one player in an area, a kind 0 area carrying this flag gives no choice; it does
    // count when both players share it.
    return (r[i].flags & kGmGmkNetCamAlone) ? -1 : i;
  }
  if (r[0].kind == 1 && r[1].kind == 1) {
    if (r[0].order == r[1].order) {
      // Equal order and mode give the same camera either way, so nobody leads; with different
      // modes the earlier entry leads.
      if (r[0].mode == r[1].mode) return 0;
      *lead = r[0].entry <= r[1].entry ? 0 : 1;
      return *lead;
    }
    *lead = r[0].order > r[1].order ? 0 : 1;
    return *lead;
  }
  if (r[0].kind == 1 || r[1].kind == 1) {
    const int32_t k = r[0].kind == 1 ? 0 : 1;
    // A kind 1 area without an order yields to the other player's kind 0 area.
    if (r[k].order == kGmGmkNetCamNoOrder) return 1 - k;
    *lead = k;
    return k;
  }
  if (r[0].area == r[1].area) return 0;
  if ((r[0].flags | r[1].flags) & kGmGmkNetCamAlone) return -1;
  return netCamByPlace(r);
}

void gmGmkNetCamMgrMain(GM_OBJ_WORK* o) {
  GM_GMK_NET_CAM_MGR* m = gmGmkWork<GM_GMK_NET_CAM_MGR>(o);
  for (GM_GMK_NET_CAM_REC& r : m->rec) {
    r.flags &= ~kGmGmkNetCamChosen;
    if (!netCamHas(r) && r.mode != -1) netCamEmpty(&r);
  }
  int32_t lead = -1;
  const int32_t chosen = gmGmkNetCamChoose(m->rec, &lead);
  if (chosen >= 0) m->rec[chosen].flags |= kGmGmkNetCamChosen;
  gmCameraMgr.limitMode = chosen >= 0 ? m->rec[chosen].mode : m->defaultMode;
  gmCameraLeadSlot = lead;
  // This clock runs while either slot is occupied and restarts at 0 once both are empty. Records
  // store it as their entry time, so a smaller value means an earlier arrival.
  m->frames = netCamHas(m->rec[0]) || netCamHas(m->rec[1]) ? m->frames + 1 : 0;
}

GM_OBJ_WORK* gmGmkNetCamMgrCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (netCamRefuse(rec)) return nullptr;
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_NET_CAM_MGR* w = gmGmkCreate<GM_GMK_NET_CAM_MGR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  w->defaultMode = rec ? rec->flags & 7 : 0;
  // The default is applied at once, so the camera has a valid mode before the manager's first
  // step.
  gmCameraMgr.limitMode = w->defaultMode;
  for (GM_GMK_NET_CAM_REC& r : w->rec) netCamEmpty(&r);
  gNetCamMgr.set(w);
  o->main2 = gmGmkNetCamMgrMain;
  o->task->destroy = netCamMgrDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkNetCamAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (netCamRefuse(rec)) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_GMK_NET_CAM_AREA* w = gmGmkCreate<GM_GMK_NET_CAM_AREA>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  const uint32_t type = rec ? rec->type : kGmGmkNetCamDirType;
  const uint16_t flags = rec ? rec->flags : 0;
  if (type >= kGmGmkNetCamOrderType) {
    w->kind = 1;
    w->mode = int32_t(type - kGmGmkNetCamOrderType);
    // Kind 1 keeps its order in bits 3 to 7, so flags 0x28 give order 5.
    w->order = (flags >> 3) & 0x1F;
  } else {
    w->kind = 0;
    w->mode = int32_t(type - kGmGmkNetCamDirType);
    // Kind 0 keeps its group in bits 4 and 5 and its priority in bits 6 and 7: flags 0x90 give
    // group 1 and priority 2.
    w->group = (flags >> 4) & 3;
    w->priority = (flags >> 6) & 3;
    if (flags & 0x1) w->flags |= kGmGmkNetCamAlone;
    if (flags & 0x2) {
      w->flags |= kNetCamPlaneClear;
    } else if (flags & 0x4) {
      w->flags |= kNetCamPlaneSet;
    }
  }
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  // The corner offsets are signed bytes and the sizes unsigned: offset 0xF0 with width 200 spans
  // -16 to 184.
  const int16_t b6 = rec ? int8_t(rec->param[0]) : 0, b7 = rec ? int8_t(rec->param[1]) : 0;
  const int16_t b8 = rec ? rec->param[2] : 0, b9 = rec ? rec->param[3] : 0;
  gmHitBoxSet(&b, b6, b7, int16_t(b6 + b8), int16_t(b7 + b9), -16, 16);
  gmGmkTouchBox(&b, 0xE0, 0, gmGmkNetCamAreaHit);
  o->main2 = gmGmkNetCamAreaMain;
  o->task->destroy = netCamAreaDestroy;
  return o;
}

// Leaves a bit for the player's slot in the first general word, which gmGmkNetCamAreaMain uses up
// to tell a player still inside from one who has left.
void gmGmkNetCamAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_NET_CAM_AREA* w = gmGmkWork<GM_GMK_NET_CAM_AREA>(o);
  const bool plane = (po->flags & kGmObjLayer1) != 0;
  if ((w->flags & kNetCamPlaneClear) && plane) return;
  if ((w->flags & kNetCamPlaneSet) && !plane) return;
  const int32_t slot = gmPlyWork(po)->slot & 1;
  o->word[0].u |= 1u << slot;
  gmGmkNetCamAreaEnter(slot, w);
}

void gmGmkNetCamAreaEnter(int32_t slot, GM_GMK_NET_CAM_AREA* w) {
  GM_GMK_NET_CAM_MGR* m = gNetCamMgr.get();
  if (!m || slot < 0 || slot > 1) return;
  GM_GMK_NET_CAM_REC& r = m->rec[slot];
  const GM_OBJ_HANDLE h = w->so.obj.handle;
  // Repeated touches of the same area return here, which keeps the original entry time; renewing
  // it each frame would break the earlier-entry comparisons.
  if (r.area == h) return;
  r = GM_GMK_NET_CAM_REC{h, w->kind, w->mode, w->group, w->priority, w->order, w->flags, m->frames};
}

// A set bit means a touch since the last step and is cleared for the next one. Without it the
// player has left, and the record is emptied if it still names this area, so another area's record
// is not disturbed.
void gmGmkNetCamAreaMain(GM_OBJ_WORK* o) {
  GM_GMK_NET_CAM_MGR* m = gNetCamMgr.get();
  for (int slot = 0; slot < 2; ++slot) {
    const uint32_t bit = 1u << slot;
    if (o->word[0].u & bit) {
      o->word[0].u &= ~bit;
    } else if (m && m->rec[slot].area == o->handle) {
      netCamEmpty(&m->rec[slot]);
    }
  }
}
