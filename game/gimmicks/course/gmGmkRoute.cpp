/*
 * Turns scattered event records into one ordered list of route steps, held inside the route
 * object, and hands them out through a cursor. Creation walks the records twice: first to gather
 * points and the two fixed positions, then to pair launchers with points. Reading moves the cursor
 * on and does not rewind it, so a route object serves one pass.
 */
#include "game/gimmicks/course/gmGmkRoute.h"

#include <cmath>

#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"

GM_VEC3 gmGmkRoutePointA{};
GM_VEC3 gmGmkRoutePointB{};

namespace {

bool routeIsLauncher(uint32_t type) { return type >= 480 && type <= 487; }

// A record whose object lives has its x byte taken; the object keeps it.
float routeRecX(GM_EVT_REC* rec, float x) {
  // An x byte of 255 means taken, and the x passed in was built with it. For x 1279 and a saved
  // byte of 40 the result is 1279 - 255 + 40 = 1064.
  if (rec->x != 255) return x;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind == kGmObjKindOther && gmStageObj(o)->rec == rec) return x - 255.0f + float(gmStageObj(o)->savedX);
  }
  return x;
}

}  // namespace

void gmGmkRouteAddPoint(GM_GMK_ROUTE* w, GM_EVT_REC* rec, float x, float y) {
  if (!w || !rec || w->count >= kGmGmkRouteMax) return;
  GM_GMK_ROUTE_POINT* p = &w->point[w->count++];
  p->next = nullptr;
  p->step = GM_GMK_ROUTE_STEP{x, y, nullptr, 0.0f, 0.0f, rec->param[0], rec->param[2], rec->param[3], 0};
  // Walks the links themselves, so inserting at the head needs no special case. Passing equal
  // orders keeps arrival order: 3, 1, 3 becomes 1, first 3, second 3.
  GM_GMK_ROUTE_POINT** at = &w->head;
  while (*at && (*at)->step.order <= p->step.order) at = &(*at)->next;
  p->next = *at;
  *at = p;
  rec->x = 255;
}

GM_OBJ_WORK* gmGmkRouteCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_ROUTE* w = gmGmkCreate<GM_GMK_ROUTE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->draw = nullptr;
  float rx = 0.0f, ry = 0.0f;
  gmEvtIterBegin();
  while (GM_EVT_REC* r = gmEvtIterNext(&rx, &ry)) {
    if (r->type == kGmGmkRoutePointType) {
      if (r->x != 255) gmGmkRouteAddPoint(w, r, rx, ry);  // a used-up point is never taken again
    } else if (r->type == kGmGmkRouteAType) {
      gmGmkRoutePointA = GM_VEC3{routeRecX(r, rx), ry, 0.0f};
    } else if (r->type == kGmGmkRouteBType) {
      gmGmkRoutePointB = GM_VEC3{routeRecX(r, rx), ry, 0.0f};
    }
  }
  // Set once the list is complete, since a later point with a lower order can still replace the
  // head.
  w->cursor = w->head;
  // A second pass is needed because a launcher's record may come before that of its point.
  gmEvtIterBegin();
  while (GM_EVT_REC* r = gmEvtIterNext(&rx, &ry)) {
    if (!routeIsLauncher(r->type)) continue;
    const float lx = routeRecX(r, rx);
    for (GM_GMK_ROUTE_POINT* p = w->head; p; p = p->next) {
      GM_GMK_ROUTE_STEP& s = p->step;
      if (s.kind != kGmGmkRouteLauncherKind || s.launcher) continue;
      // The reach is a square, edges included: offsets of 24 and 24 match, 25 and 0 do not. A
      // launcher goes to the first free matching point in route order.
      if (std::fabs(lx - s.x) > kGmGmkRouteLauncherReach || std::fabs(ry - s.y) > kGmGmkRouteLauncherReach) continue;
      s.launcher = r;
      s.launcherX = lx;
      s.launcherY = ry;
      break;
    }
  }
  return o;
}

int32_t gmGmkRouteNext(GM_GMK_ROUTE_STEP* out, GM_OBJ_WORK* route) {
  if (!route) return 0;
  GM_GMK_ROUTE* w = gmGmkWork<GM_GMK_ROUTE>(route);
  if (!w->cursor) return 0;
  // A null `out` skips the step, as the cursor still moves on.
  if (out) *out = w->cursor->step;
  w->cursor = w->cursor->next;
  return 1;
}

int32_t gmGmkRouteHasNext(GM_OBJ_WORK* route) {
  return route && gmGmkWork<GM_GMK_ROUTE>(route)->cursor ? 1 : 0;
}
