#include "game/gimmicks/course/gmGmkCameraLimitObj.h"

#include <algorithm>

#include "framework/gsTask.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_ONE<GM_GMK_CAMERA_LIMIT> gmGmkCameraLimitLive;

namespace {

constexpr int32_t kCamLimOpenStep = 3;
constexpr uint32_t kCamLimEdges = 0xF;

// One edge: its bit, its bound and which way is outward (-1 left and top,
// +1 right and bottom). Each rule is written once for the left edge; the
// others run it on coordinates flipped so that their outward side is the
// left edge's (in(v) = v for left and top, -v for right and bottom).
struct CamLimEdge {
  uint32_t bit;
  int index;  // target index: left, top, right, bottom
  int32_t out;
};
// Left, right, top, bottom: the bottom comes last because a moving bottom
// ends the frame's step.
constexpr CamLimEdge kCamLimEdgeOrder[4] = {
    {kGmGmkEdgeLeft, 0, -1}, {kGmGmkEdgeRight, 2, 1}, {kGmGmkEdgeTop, 1, -1}, {kGmGmkEdgeBottom, 3, 1}};

int32_t& camLimBound(int index) {
  GM_MAP_COLL& b = gmCameraBounds();
  switch (index) {
    case 0: return b.left;
    case 1: return b.top;
    case 2: return b.right;
    default: return b.bottom;
  }
}

int32_t camLimIn(const CamLimEdge& e, int32_t v) { return e.out < 0 ? v : -v; }

// The view's edges around the current camera, in the target order.
bool camLimView(int32_t view[4]) {
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return false;
  const int32_t hw = int32_t(gmCameraMgr.zoom * float(kGmCameraBaseW) * 0.5f);
  const int32_t hh = int32_t(gmCameraMgr.zoom * float(kGmCameraBaseH) * 0.5f);
  const int32_t x = int32_t(c->base.x), y = int32_t(-c->base.y);
  view[0] = x - hw;
  view[1] = y - hh;
  view[2] = x + hw;
  view[3] = y + hh;
  return true;
}

void camLimFinish(GM_OBJ_WORK* obj) {
  obj->flags |= kGmObjKillNext;
  gmStageFlags &= ~kGmStBoundsMoving;
  gmGmkCameraLimitLive.forget(obj);
}

void camLimStart(GM_OBJ_WORK* obj, GM_OBJ_FUNC state) {
  obj->main2 = state;
  gmStageFlags |= kGmStBoundsMoving;
}

// The flag settings every camera-limit object shares: never culled, hidden,
// no boxes, and its record kept marked after it is gone.
GM_STAGE_OBJ_WORK* camLimMake(GM_EVT_REC* rec, float x, float y, uint32_t size) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, size, c);
  if (!so) return nullptr;
  so->stageFlags |= kGmStageObjGone;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(&so->obj, i);
  so->obj.word[0].u = rec ? rec->flags : 0;
  return so;
}

void camLimDestroy(GS_TASK_HEAD* head) {
  gmGmkCameraLimitLive.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

bool camLimCampaign() { return gmStageNo >= 28; }

// The map's limits an opening pushes the bounds out to, in the target order.
void camLimOuter(int32_t outer[4]) {
  const GM_MAP_COLL& map = gmMapColl;
  const int32_t margin = camLimCampaign() ? 0 : 512;
  outer[0] = margin;
  outer[1] = margin;
  outer[2] = int32_t(map.width) * 64 - margin;
  outer[3] = int32_t(map.height) * 64 - margin;
}

// The players the waiting closer tests, A and B: both player 1 offline and
// from stage 28; online below 28 the one not carried stands for both.
void camLimPassers(GM_OBJ_WORK** a, GM_OBJ_WORK** b) {
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  GM_OBJ_WORK* p2 = gmPlayerObjects[1];
  *a = *b = p1;
  if (camLimCampaign() || !gmIsOnlinePlay()) return;
  if (p1 && gmPlyIsCarried(gmPlyWork(p1))) {
    *a = *b = p2;
  } else if (p2 && gmPlyIsCarried(gmPlyWork(p2))) {
    *a = *b = p1;
  } else {
    *b = p2;
  }
}

bool camLimPast(const GM_OBJ_WORK* p, const GM_OBJ_WORK* obj) { return p && p->pos.x >= obj->pos.x; }

void camLimSwap(uint32_t* w, uint32_t from, uint32_t to) {
  if (*w & from) *w = (*w & ~from) | to;
}

}  // namespace

// ---- creates ----

GM_OBJ_WORK* gmGmkCameraCloseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const GM_GMK_LIMITS limits = rec ? gmGmkLimitsOfRec(*rec) : GM_GMK_LIMITS{};
  if (limits.flags & kGmGmkEdgeInstant) {
    if (gmRestartPoint == 0) gmGmkSetCameraLimits(&limits, x, y);
    if (rec) rec->x = 255;
    return nullptr;
  }
  int32_t t[4];
  gmGmkCameraLimitTargets(limits, x, y, t);
  if (GM_GMK_CAMERA_LIMIT* live = gmGmkCameraLimitLive.get()) {
    // A second closer adds its edges and targets; the live one's state stays.
    for (const CamLimEdge& e : kCamLimEdgeOrder) {
      if (!(limits.flags & e.bit)) continue;
      live->so.obj.word[0].u |= e.bit;
      live->target[e.index] = t[e.index];
    }
    if (rec) rec->x = 255;
    return nullptr;
  }
  GM_STAGE_OBJ_WORK* so = camLimMake(rec, x, y, sizeof(GM_GMK_CAMERA_LIMIT));
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* w = gmGmkWork<GM_GMK_CAMERA_LIMIT>(o);
  o->task->destroy = camLimDestroy;
  for (int i = 0; i < 4; ++i) w->target[i] = t[i];
  switch (rec ? rec->type : kGmGmkCloseType) {
    case kGmGmkCloseWaitType:
    case kGmGmkCloseWaitType2: o->main2 = gmGmkCameraCloseWait; break;
    case kGmGmkCloseSlideType: camLimStart(o, gmGmkCameraSlideStep); break;
    default: camLimStart(o, gmGmkCameraCloseStep); break;
  }
  gmGmkCameraLimitLive.set(w);
  return o;
}

GM_OBJ_WORK* gmGmkCameraOpenCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = camLimMake(rec, x, y, sizeof(GM_STAGE_OBJ_WORK));
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->word[1].i = kCamLimOpenStep;
  o->word[2].i = 0;
  const uint16_t type = rec ? rec->type : kGmGmkOpenType;
  if (type == kGmGmkOpenWaitType || type == kGmGmkOpenWaitType2) {
    o->main2 = gmGmkCameraOpenWait;
  } else {
    camLimStart(o, gmGmkCameraOpenStep);
  }
  return o;
}

GM_OBJ_WORK* gmGmkSpawnCameraLimit(uint32_t edges) {
  const uint8_t params[4] = {0, 0, 0, 0};
  GM_OBJ_WORK* o = gmEvtSpawnObj(camLimCampaign() ? kGmGmkOpenTypeCampaign : kGmGmkOpenType, 0.0f, 0.0f,
                                 uint16_t(edges & 0x3F), params, 0);
  if (o) o->word[1].i = kCamLimOpenStep;
  return o;
}

GM_OBJ_WORK* gmGmkSpawnCameraClose(const GM_EVT_REC& rec, float x, float y) {
  return gmEvtSpawnObj(camLimCampaign() ? kGmGmkCloseTypeCampaign : kGmGmkCloseType, x, y, rec.flags, rec.param, 0);
}

// ---- closing ----

void gmGmkCameraCloseWait(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK *a, *b;
  camLimPassers(&a, &b);
  const bool pastA = camLimPast(a, obj), pastB = camLimPast(b, obj);
  if (!pastA && !pastB) return;
  uint32_t w = obj->word[0].u;
  if (pastA && pastB) {
    camLimSwap(&w, kGmGmkEdgeLatentLeft, kGmGmkEdgeLeft);
    camLimSwap(&w, kGmGmkEdgeLatentBottom, kGmGmkEdgeBottom);
  } else {
    camLimSwap(&w, kGmGmkEdgeLeft, kGmGmkEdgeLatentLeft);
    camLimSwap(&w, kGmGmkEdgeBottom, kGmGmkEdgeLatentBottom);
  }
  obj->word[0].u = w;
  if (w & kCamLimEdges) camLimStart(obj, gmGmkCameraCloseStep);
}

void gmGmkCameraCloseStep(GM_OBJ_WORK* obj) {
  auto* w = gmGmkWork<GM_GMK_CAMERA_LIMIT>(obj);
  int32_t view[4];
  if (!camLimView(view)) return;
  bool moved = false;
  for (const CamLimEdge& e : kCamLimEdgeOrder) {
    if (!(obj->word[0].u & e.bit)) continue;
    int32_t& bound = camLimBound(e.index);
    const int32_t target = w->target[e.index];
    if (bound == target) {
      obj->word[0].u &= ~e.bit;
      continue;
    }
    // Toward the target one unit a frame, from the view's edge when the
    // bound lies outside it; a target off screen is taken at once.
    const int32_t b = camLimIn(e, bound), t = camLimIn(e, target), v = camLimIn(e, view[e.index]);
    int32_t next;
    if (v > t) {
      next = t;
    } else {
      next = std::min((b < v ? v : b) + 1, t);
    }
    bound = camLimIn(e, next);
    moved = true;
    if (e.bit == kGmGmkEdgeBottom) return;
  }
  if (moved) return;
  if (obj->word[0].u & ~kCamLimEdges) {
    obj->main2 = gmGmkCameraCloseWait;
    return;
  }
  camLimFinish(obj);
}

void gmGmkCameraSlideStep(GM_OBJ_WORK* obj) {
  auto* w = gmGmkWork<GM_GMK_CAMERA_LIMIT>(obj);
  int32_t view[4];
  if (!camLimView(view)) return;
  bool moved = false;
  for (const CamLimEdge& e : kCamLimEdgeOrder) {
    int32_t& bound = camLimBound(e.index);
    const int32_t target = w->target[e.index];
    if (!(obj->word[0].u & e.bit) || bound == target) continue;
    const int32_t b = camLimIn(e, bound), t = camLimIn(e, target), v = camLimIn(e, view[e.index]);
    const int32_t s = t > b ? 1 : -1;
    int32_t next;
    if ((s > 0 && t < v) || (s < 0 && b < v)) {
      next = t;
    } else {
      next = (s > 0 && b < v ? v : b) + 3 * s;
      if ((s > 0 && next > t) || (s < 0 && next < t)) next = t;
    }
    bound = camLimIn(e, next);
    moved = true;
    if (e.bit == kGmGmkEdgeBottom) return;
  }
  if (!moved) camLimFinish(obj);
}

// ---- opening ----

void gmGmkCameraOpenWait(GM_OBJ_WORK* obj) {
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (p && !(gmPlyWork(p)->status & kGmPlyStCarried) && p->pos.x >= obj->pos.x) {
      camLimStart(obj, gmGmkCameraOpenStep);
      return;
    }
  }
}

void gmGmkCameraOpenStep(GM_OBJ_WORK* obj) {
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return;
  // An opening takes its edges from a closer still moving them: the two
  // would otherwise hold the edge between them for ever, and a later close
  // merged into the stale closer would drive it on to its old target.
  if (obj->word[2].i == 0) {
    GM_GMK_CAMERA_LIMIT* live = gmGmkCameraLimitLive.get();
    if (live) live->so.obj.word[0].u &= ~(obj->word[0].u & kCamLimEdges);
  }
  float cx = c->base.x, cy = c->base.y;  // drawing y
  if (!camLimCampaign()) {
    float ox = c->offset.x, oy = c->offset.y;
    gmRotate2D(&ox, &oy, uint16_t(c->roll));
    cx += ox;
    cy += oy;
  }
  cy = -cy;
  int32_t outer[4];
  camLimOuter(outer);
  // On screen: inside the camera's view at its zoom (383 x 215 at 1.0),
  // whatever the object view the bounds hold.
  const int32_t hw = int32_t(gmCameraMgr.zoom * float(kGmCameraBaseW) * 0.5f);
  const int32_t hh = int32_t(gmCameraMgr.zoom * float(kGmCameraBaseH) * 0.5f);
  const GM_SCROLL& s = gmObjSys.scroll;
  // The view's move since the last update, outward on each side.
  const float dx = s.view[0] - s.viewPrev[0], dy = s.view[1] - s.viewPrev[1];
  const int32_t speed[4] = {dx < 0.0f ? int32_t(-dx) : 0, dy < 0.0f ? int32_t(-dy) : 0, dx > 0.0f ? int32_t(dx) : 0,
                            dy > 0.0f ? int32_t(dy) : 0};
  const float view[4] = {cx - float(hw), cy - float(hh), cx + float(hw), cy + float(hh)};
  const float last[4] = {s.view[0], s.view[1], s.view[0] + float(gmObjSys.viewW), s.view[1] + float(gmObjSys.viewH)};
  const uint32_t edges = obj->word[0].u;
  const int32_t step = obj->word[1].i;
  bool moved = false;
  for (const CamLimEdge& e : kCamLimEdgeOrder) {
    if (!(edges & e.bit)) continue;
    int32_t& bound = camLimBound(e.index);
    const int32_t b = camLimIn(e, bound), lim = camLimIn(e, outer[e.index]);
    if (b <= lim) continue;
    // In flipped coordinates the outward side is the smaller one: the view
    // reaches out to the last update's view too with 0x20.
    float v = e.out < 0 ? view[e.index] : -view[e.index];
    if (edges & kGmGmkEdgeView) v = std::min(v, e.out < 0 ? last[e.index] : -last[e.index]);
    const int32_t next = float(b) < v ? lim : std::max(b - speed[e.index] - step, lim);
    bound = camLimIn(e, next);
    moved = true;
    if (e.bit == kGmGmkEdgeBottom) break;
  }
  if (moved) {
    gmStageFlags |= kGmStBoundsMoving;  // a closer that gave way may have cleared it
  } else if (obj->word[2].i != 0) {
    obj->flags |= kGmObjKillNext;
    gmStageFlags &= ~kGmStBoundsMoving;
  }
  ++obj->word[2].i;
}

bool gmGmkCameraEdgesAtMap(uint32_t edges) {
  int32_t outer[4];
  camLimOuter(outer);
  for (const CamLimEdge& e : kCamLimEdgeOrder) {
    if ((edges & e.bit) && camLimIn(e, camLimBound(e.index)) > camLimIn(e, outer[e.index])) return false;
  }
  return true;
}
