/*
 * Writes the bounds a record selects straight into the shared camera bounds; a null record changes
 * nothing.
 */
#include "game/gimmicks/gmGmkCameraLimits.h"

#include "game/objects/gmMapColl.h"

void gmGmkSetCameraLimits(const GM_GMK_LIMITS* r, float x, float y) {
  if (!r) return;
  const int32_t X = static_cast<int32_t>(x), Y = static_cast<int32_t>(y);
  GM_MAP_COLL& b = gmCameraBounds();
  // With x = 100.7, a = 10 and c = 30, left becomes 120 and right 180.
  if (r->flags & 1) b.left = X + 2 * r->a;
  if (r->flags & 4) b.right = X + 2 * (r->a + r->c);
  if (r->flags & 2) b.top = Y + 2 * r->b;
  if (r->flags & 8) b.bottom = Y + 2 * (r->b + r->d);
}
