/*
 * Decides when players have entered a camera zoom region and then changes the camera's zoom once
 * per entry. Creation decodes the record's type and flags into a kind, slot, side and zoom; each
 * step compares the tracked players with the area's rectangle and updates the flags of its slot
 * pair. Areas with the same slot and side share those flags, so the zoom manager must exist before
 * any area looks up its pair. A count of living areas in each pair tells when its flags can be
 * cleared.
 */
#include "game/gimmicks/course/gmGmkZoomArea.h"

#include <algorithm>

#include "framework/gsTask.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

GM_GMK_ONE<GM_GMK_ZOOM_MGR> gZoomMgr;

constexpr uint32_t kZoomTracked = 0x3;
// Serves twice: the zoom added per flag unit, and the step handed to the camera.
constexpr float kZoomStep = 0.05f;
constexpr float kZoomHalf = 16.0f;

GM_GMK_ZOOM_AREA* zoomOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_ZOOM_AREA>(o); }
uint32_t zoomKind(GM_GMK_ZOOM_AREA* w) { return w->so.obj.word[0].u & 0x1F0u; }
const GM_EVT_REC* zoomRec(GM_GMK_ZOOM_AREA* w) { return w->so.rec; }

// Null without a manager or for a slot outside 0..11; callers then skip their work on the shared
// flags.
GM_GMK_ZOOM_PAIR* zoomPair(GM_GMK_ZOOM_AREA* w) {
  GM_GMK_ZOOM_MGR* m = gZoomMgr.get();
  if (!m || w->slot < 0 || w->slot >= kGmGmkZoomSlots) return nullptr;
  return &m->slot[w->slot][w->side & 1];
}

// Both 0 and 255 stand for a full 256, which a byte cannot hold.
float zoomSize(uint8_t b) { return b == 0 || b == 255 ? 256.0f : float(b); }

void zoomMgrDestroy(GS_TASK_HEAD* head) {
  gZoomMgr.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

void zoomAreaDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    if (GM_GMK_ZOOM_PAIR* p = zoomPair(zoomOf(o))) {
      // The last area of the pair to go clears the flags, so areas created later do not inherit an
      // applied zoom.
      if (--p->count <= 0) {
        p->count = 0;
        p->flags = 0;
      }
    }
  }
  gmStageObjRelease(head);
}

bool zoomCarried(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCarried) != 0; }
bool zoomExcusedState(const GM_PLY_WORK* p) { return p->state == 31 || p->state == 33; }

// The step of areas (apply) and resets.
void zoomStep(GM_OBJ_WORK* o, bool reset) {
  GM_GMK_ZOOM_AREA* w = zoomOf(o);
  GM_GMK_ZOOM_PAIR* pair = zoomPair(w);
  if (!pair) return;
  const uint32_t tracked = o->word[0].u & kZoomTracked;
  int32_t trackedCount = 0, entered = 0, excused = 0;
  for (int j = 0; j < 2; ++j) {
    if (!(tracked & (1u << j))) continue;
    GM_PLY_WORK* p = gmPlyOfSlot(j);
    if (!p) continue;
    // Player 0 uses bits 0x1 and 0x4, player 1 bits 0x2 and 0x8.
    const uint32_t a = kGmGmkZoomEntered1 << j, d = kGmGmkZoomPending1 << j;
    const GM_VEC3& at = p->obj.pos;
    // A marked player is only watched for leaving. Leaving also drops the applied bit, which lets
    // the next entry fire again.
    if (pair->flags & (a | d)) {
      if (gmGmkZoomAreaLeft(w, at)) pair->flags &= ~(a | d | kGmGmkZoomApplied);
    } else if (gmGmkZoomAreaCrossed(at, w, w->last[j])) {
      // Entering while the zoom is already applied goes straight to pending, as there is nothing
      // left to trigger.
      if (pair->flags & kGmGmkZoomApplied) {
        pair->flags = (pair->flags | d) & ~a;
      } else {
        pair->flags = (pair->flags | a) & ~d;
      }
    }
    if ((pair->flags & a) && !zoomCarried(p) && !zoomExcusedState(p)) {
      ++entered;
    } else if ((pair->flags & d) || zoomCarried(p) || zoomExcusedState(p)) {
      ++excused;
    }
    // Stored on every step, whatever the result, because the crossing test compares two successive
    // positions.
    w->last[j] = at;
    ++trackedCount;
  }
  const GM_EVT_REC* rec = zoomRec(w);
  if (rec && (rec->flags & 0x10)) trackedCount = 1;
  // Excused players can complete a group but not start one: of two tracked, one entered and one
  // excused is enough, two excused are not. Record flag 0x10 lowers the need to one entered
  // player.
  if (entered < trackedCount && !(entered > 0 && entered + excused >= trackedCount)) return;
  if (pair->flags & kGmGmkZoomApplied) return;
  if (reset) {
    gmGmkZoomReset();
  } else {
    gmGmkZoomApply(o->word[2].f);
  }
  // Entered players become pending once the change is made, so they must leave before they count
  // as entered again.
  for (int j = 0; j < 2; ++j) {
    const uint32_t a = kGmGmkZoomEntered1 << j;
    if ((tracked & (1u << j)) && (pair->flags & a)) pair->flags = (pair->flags & ~a) | (kGmGmkZoomPending1 << j);
  }
  pair->flags |= kGmGmkZoomApplied;
}

// A player inside at the start is pending; one outside clears the applied bit.
void zoomInit(GM_GMK_ZOOM_AREA* w) {
  GM_GMK_ZOOM_PAIR* pair = zoomPair(w);
  if (!pair) return;
  for (int j = 0; j < 2; ++j) {
    if (!(w->so.obj.word[0].u & (1u << j))) continue;
    GM_PLY_WORK* p = gmPlyOfSlot(j);
    if (!p) continue;
    if (gmGmkZoomAreaInside(p->obj.pos, w)) {
      if (!(pair->flags & (kGmGmkZoomEntered1 << j))) pair->flags |= kGmGmkZoomPending1 << j;
    } else {
      pair->flags &= ~kGmGmkZoomApplied;
    }
  }
}

}  // namespace

GM_GMK_ZOOM_MGR* gmGmkZoomMgr() { return gZoomMgr.get(); }

float gmGmkZoomAreaZoom(uint16_t flags) {
  // Values 10 to 15 all end at 1.5; 15 would otherwise give 1.75.
  return std::clamp(float(flags & 0x0F) * kZoomStep + 1.0f, 1.0f, 1.5f);
}

GM_OBJ_WORK* gmGmkZoomAreaMgrCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (gZoomMgr.get()) return nullptr;
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_ZOOM_MGR* w = gmGmkCreate<GM_GMK_ZOOM_MGR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  o->task->destroy = zoomMgrDestroy;
  gZoomMgr.set(w);
  return o;
}

// Lines lie on the object's own coordinate and ignore the offset and size across them. A box at x
// 100 with offset -16 and width 64 spans 84 to 148.
GM_GMK_ZOOM_RECT gmGmkZoomAreaRect(GM_GMK_ZOOM_AREA* w) {
  const GM_OBJ_WORK& o = w->so.obj;
  const GM_EVT_REC* rec = zoomRec(w);
  const float b6 = rec ? float(int8_t(rec->param[0])) : 0.0f, b7 = rec ? float(int8_t(rec->param[1])) : 0.0f;
  const float wd = zoomSize(rec ? rec->param[2] : 0), ht = zoomSize(rec ? rec->param[3] : 0);
  switch (zoomKind(w)) {
    case kGmGmkZoomLeft:
    case kGmGmkZoomRight:
      return {o.pos.x, o.pos.y + b7, o.pos.x, o.pos.y + b7 + ht};
    case kGmGmkZoomTop:
    case kGmGmkZoomBottom:
      return {o.pos.x + b6, o.pos.y, o.pos.x + b6 + wd, o.pos.y};
    default:
      return {o.pos.x + b6, o.pos.y + b7, o.pos.x + b6 + wd, o.pos.y + b7 + ht};
  }
}

// For a line, inside means on or beyond it within its span, however far in.
int gmGmkZoomAreaInside(const GM_VEC3& at, GM_GMK_ZOOM_AREA* w) {
  const GM_GMK_ZOOM_RECT r = gmGmkZoomAreaRect(w);
  const bool spanY = at.y >= r.top && at.y <= r.bottom, spanX = at.x >= r.left && at.x <= r.right;
  switch (zoomKind(w)) {
    case kGmGmkZoomLeft:
      return at.x >= r.left && spanY;
    case kGmGmkZoomTop:
      return at.y >= r.top && spanX;
    case kGmGmkZoomRight:
      return at.x <= r.left && spanY;
    case kGmGmkZoomBottom:
      return at.y <= r.top && spanX;
    default:
      return spanX && spanY;
  }
}

// The last position must be strictly outside the line and the new one on or past it: for a left
// line at 100, 98 to 103 crosses, 100 to 103 does not. The span is widened by 16 at both ends.
int gmGmkZoomAreaCrossed(const GM_VEC3& at, GM_GMK_ZOOM_AREA* w, const GM_VEC3& last) {
  const GM_GMK_ZOOM_RECT r = gmGmkZoomAreaRect(w);
  const bool overY = at.y + kZoomHalf >= r.top && at.y - kZoomHalf <= r.bottom;
  const bool overX = at.x + kZoomHalf >= r.left && at.x - kZoomHalf <= r.right;
  switch (zoomKind(w)) {
    case kGmGmkZoomLeft:
      return last.x < r.left && r.left <= at.x && overY;
    case kGmGmkZoomTop:
      return last.y < r.top && r.top <= at.y && overX;
    case kGmGmkZoomRight:
      return last.x > r.left && r.left >= at.x && overY;
    case kGmGmkZoomBottom:
      return last.y > r.top && r.top >= at.y && overX;
    default:
      return gmGmkZoomAreaInside(at, w);
  }
}

// Lines ignore their span here: walking past a line's end is not leaving, only going back over it
// is.
int gmGmkZoomAreaLeft(GM_GMK_ZOOM_AREA* w, const GM_VEC3& at) {
  const GM_GMK_ZOOM_RECT r = gmGmkZoomAreaRect(w);
  switch (zoomKind(w)) {
    case kGmGmkZoomLeft:
      return at.x < r.left;
    case kGmGmkZoomTop:
      return at.y < r.top;
    case kGmGmkZoomRight:
      return at.x > r.left;
    case kGmGmkZoomBottom:
      return at.y > r.top;
    default:
      return !gmGmkZoomAreaInside(at, w);
  }
}

void gmGmkZoomApply(float zoom) {
  gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
  // Both ends of the range start from the current zoom, and the target then carries the new value.
  gmCameraSetZoomRange(gmCameraMgr.zoom, gmCameraMgr.zoom);
  gmCameraSetZoomTarget(zoom, zoom);
  if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) {
    gmCameraMgr.zoomTarget = zoom;
    gmCameraMgr.zoomStep = kZoomStep;
  }
}

void gmGmkZoomReset() {
  gmCameraMgr.flags &= ~(kGmCamMgrRange | kGmCamMgrRangeFollows);
  if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) {
    gmCameraMgr.zoomTarget = 1.0f;
    gmCameraMgr.zoomStep = kZoomStep;
  }
}

void gmGmkZoomAreaStepIn(GM_OBJ_WORK* o) { zoomStep(o, false); }
void gmGmkZoomAreaStepOut(GM_OBJ_WORK* o) { zoomStep(o, true); }

void gmGmkZoomAreaOnce(GM_OBJ_WORK* o) {
  GM_GMK_ZOOM_AREA* w = zoomOf(o);
  const GM_EVT_REC* rec = zoomRec(w);
  const bool bare = !rec || (rec->param[0] | rec->param[1] | rec->param[2] | rec->param[3]) == 0;
  GM_GMK_ZOOM_RECT r = gmGmkZoomAreaRect(w);
  // Without parameters the test uses a 128 by 128 square centred on the object, not the 256 by 256
  // rectangle that zero sizes would give.
  if (bare) r = {o->pos.x - 64.0f, o->pos.y - 64.0f, o->pos.x + 64.0f, o->pos.y + 64.0f};
  if (GM_PLY_WORK* p = gmPlyOfSlot(0)) {
    const GM_VEC3& at = p->obj.pos;
    if (at.x >= r.left && at.x <= r.right && at.y >= r.top && at.y <= r.bottom) gmGmkZoomApply(o->word[2].f);
  }
  // The object ends after this single test, whether or not the player was inside.
  o->flags |= kGmObjKill;
  w->so.stageFlags |= kGmStageObjGone;
  o->main2 = nullptr;
}

GM_OBJ_WORK* gmGmkZoomAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : kGmGmkZoomBoxType;
  const uint16_t flags = rec ? rec->flags : 0;
  // The kind and slot from the type (and, for resets, the flags).
  uint32_t kind = kGmGmkZoomBox;
  int32_t slot = 0;
  float zoom = 1.0f;
  if (type == kGmGmkZoomResetType) {
    const int32_t v = flags & 0x07;
    if (v > 5) return nullptr;  // no slot of the record serves kinds 6 and 7
    // Value 3 gives 0x10 << 2, the right line, in slot 9; value 5 gives 0x100, a box again, in
    // slot 11. Resets thus use slots 6 to 11, zoom areas 0 to 5.
    kind = v == 0 ? kGmGmkZoomBox : kGmGmkZoomLeft << (v - 1);
    slot = v + 6;
    if (flags & 0x80) slot = 11;
  } else {
    zoom = gmGmkZoomAreaZoom(flags);
    if (type != kGmGmkZoomBoxType) {
      kind = kGmGmkZoomLeft << (type - kGmGmkZoomBoxType - 1);
      slot = int32_t(type - kGmGmkZoomBoxType);
    }
    if (flags & 0x80) slot = 5;
  }
  if (!gZoomMgr.get()) {
    static const uint8_t kNone[4] = {};
    gmEvtSpawnObj(kGmGmkZoomMgrType, x, y, 0, kNone, 0);
  }
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_ZOOM_AREA* w = gmGmkCreate<GM_GMK_ZOOM_AREA>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  uint32_t tracked = 0x1;
  if (gmIsOnlinePlay() && gmStageNo < 28) tracked |= 0x2;
  // Gives the first step a real position to measure a crossing from.
  for (int j = 0; j < 2; ++j)
    if (GM_PLY_WORK* p = gmPlyOfSlot(j)) w->last[j] = p->obj.pos;
  w->side = (flags & 0x40) ? 1 : 0;
  w->slot = slot;
  o->word[0].u = tracked | kind;
  o->word[2].f = zoom;
  o->task->destroy = zoomAreaDestroy;
  if (type == kGmGmkZoomBoxType && (flags & 0x8000)) {
    o->main2 = gmGmkZoomAreaOnce;
  } else {
    // Needs the slot, side and tracked bits set above, since it looks up the pair and tests the
    // players at once.
    zoomInit(w);
    o->main2 = type == kGmGmkZoomResetType ? gmGmkZoomAreaStepOut : gmGmkZoomAreaStepIn;
  }
  // Counts one-shot areas too, because the destroy function takes one off for every area.
  if (GM_GMK_ZOOM_PAIR* p = zoomPair(w)) ++p->count;
  return o;
}
