// Shared inside the hit boxes' files.
#pragma once

#include <cstdint>

struct GM_HIT_BOX;

// A box's world rectangle: gmHitBoxGetMin, and that plus gmHitBoxGetSize.
struct GM_HIT_RECT {
  int32_t x0, y0, x1, y1;
};
GM_HIT_RECT gmHitBoxWorldRect(const GM_HIT_BOX* box);
// Two world rectangles overlap in x and y, edges included.
inline bool gmHitRectsOverlap(const GM_HIT_RECT& a, const GM_HIT_RECT& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}
