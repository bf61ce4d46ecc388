/*
 * Turns a record's flag word and four size bytes into bounds around a point and writes the flagged
 * ones straight into the camera bounds.
 */
#include "game/gimmicks/course/gmGmkCameraLimits.h"

#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"

void gmGmkCameraLimitTargets(const GM_GMK_LIMITS& r, float x, float y, int32_t out[4]) {
  const int32_t X = static_cast<int32_t>(x), Y = static_cast<int32_t>(y);
  out[0] = X + 2 * r.a;
  out[1] = Y + 2 * r.b;
  // The size counts from the left edge: X 1000, a -72 and c 144 give left 856 and right 1144.
  out[2] = X + 2 * (r.a + r.c);
  out[3] = Y + 2 * (r.b + r.d);
}

GM_GMK_LIMITS gmGmkLimitsOfRec(const GM_EVT_REC& rec) {
  return GM_GMK_LIMITS{rec.flags, static_cast<int8_t>(rec.param[0]), static_cast<int8_t>(rec.param[1]), rec.param[2],
                       rec.param[3]};
}

void gmGmkSetCameraLimits(const GM_GMK_LIMITS* r, float x, float y) {
  if (!r) return;
  int32_t t[4];
  gmGmkCameraLimitTargets(*r, x, y, t);
  GM_MAP_COLL& b = gmCameraBounds();
  if (r->flags & 1) b.left = t[0];
  if (r->flags & 2) b.top = t[1];
  if (r->flags & 4) b.right = t[2];
  if (r->flags & 8) b.bottom = t[3];
}
