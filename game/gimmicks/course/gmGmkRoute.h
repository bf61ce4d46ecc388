// The route builder (type 798): collects, once when it is made, the route
// points of the stage layout (records of type 669, which make no object of
// their own and are used up here), the two fixed points A and B (670, 671)
// and the launchers (480 to 487) standing on route points, so that the
// racer of the rival race knows where a launcher throws it. The race reads
// the points one by one, in order, through gmGmkRouteNext.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkRouteType = 798;
inline constexpr uint32_t kGmGmkRoutePointType = 669;
inline constexpr uint32_t kGmGmkRouteAType = 670;
inline constexpr uint32_t kGmGmkRouteBType = 671;
inline constexpr int32_t kGmGmkRouteMax = 256;
// A point of this kind takes the launcher standing on it.
inline constexpr uint8_t kGmGmkRouteLauncherKind = 5;
inline constexpr float kGmGmkRouteLauncherReach = 24.0f;

// What the race reads of a point.
struct GM_GMK_ROUTE_STEP {
  float x, y;
  GM_EVT_REC* launcher;  // null when none
  float launcherX, launcherY;
  uint8_t byte0;
  uint8_t order;  // parameter byte 2
  uint8_t kind;   // parameter byte 3
  uint8_t spare;
};

struct GM_GMK_ROUTE_POINT {
  GM_GMK_ROUTE_POINT* next;
  GM_GMK_ROUTE_STEP step;
};

struct GM_GMK_ROUTE {
  GM_STAGE_OBJ_WORK so;
  GM_GMK_ROUTE_POINT point[kGmGmkRouteMax];
  GM_GMK_ROUTE_POINT* head;
  int32_t count;
  GM_GMK_ROUTE_POINT* cursor;
};

// The two fixed points (x, y, 0) the race reads.
extern GM_VEC3 gmGmkRoutePointA;
extern GM_VEC3 gmGmkRoutePointB;

GM_OBJ_WORK* gmGmkRouteCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Adds the point of `rec` at (x, y) in order (after points of the same
// order) and uses the record up; nothing once 256 points exist.
void gmGmkRouteAddPoint(GM_GMK_ROUTE* route, GM_EVT_REC* rec, float x, float y);
// The next point into `out` and the cursor on: 1, or 0 at the end.
int32_t gmGmkRouteNext(GM_GMK_ROUTE_STEP* out, GM_OBJ_WORK* route);
// 1 while the route still holds a point for gmGmkRouteNext, else 0.
int32_t gmGmkRouteHasNext(GM_OBJ_WORK* route);
