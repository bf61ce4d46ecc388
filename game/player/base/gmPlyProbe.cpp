/*
 * Walks points on the edges of the player's collision rectangle through the map and the solids, 8
 * units at a time. Both walks turn the rectangle with the facing and ask probeAt at each step; a
 * negative answer is a contact, and its size comes off the distance walked. They report and leave
 * the player where it is, while gmPlyClampToView writes the position itself.
 */
#include "game/player/base/gmPlyProbe.h"

#include <algorithm>
#include <cmath>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kProbeStageTwoLane = 0x20000000;
constexpr float kProbeStep = 8.0f;
constexpr float kProbeViewMargin = 64.0f;

// The nearer of the map and the solids at a point.
float probeAt(GM_OBJ_WORK* o, float x, float y, uint16_t dir, bool cellOnly) {
  GM_MAP_PROBE q{x, y, nullptr, nullptr, uint16_t(o->flags & kGmObjLayer1), dir};
  float map;
  // Two-lane stages take the lane look-up for both walks; cellOnly matters on the other stages.
  if (gmStageFlags & kProbeStageTwoLane) map = gmMapProbeLane(&q);
  else map = cellOnly ? gmMapProbeCell(&q) : gmMapProbeDir(&q);
  // The smaller answer wins, so a contact with either the map or a solid makes the result
  // negative.
  return std::min(map, gmSolidProbe(o, &q, 0));
}

// The map-collision rectangle's left and right edges as the facing turns them.
void probeEdgesX(const GM_PLY_WORK* p, float* left, float* right) {
  // Facing left negates and swaps the edges, so left stays the smaller one: -4 and 10 become -10
  // and 4.
  const GM_OBJ_WORK& o = p->obj;
  if (gmPlyFacingLeft(p)) {
    *left = -float(o.mapBox[2]);
    *right = -float(o.mapBox[0]);
  } else {
    *left = float(o.mapBox[0]);
    *right = float(o.mapBox[2]);
  }
}

// One step at least, so a move of 2 units is still tested; 12 units, 1.5 steps, take two.
int probeSteps(float length) { return std::max(1, int(qxRoundAway(length / kProbeStep))); }

float probeSign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// With limit 24 the edge is probed at 0, 8 and 16: -3 at the third gives 16 - 3 = 13, no contact
// gives 24. An edge already 5 deep at the first probe gives -5, so the result can be negative.
float gmPlyProbeDistance(int dir, GM_PLY_WORK* p, float limit, const float* offset) {
  if (limit <= 0.0f || dir < 0 || dir > 3) return 0.0f;
  GM_OBJ_WORK& o = p->obj;
  const bool left = gmPlyFacingLeft(p);
  float l = 0.0f, r = 0.0f;
  probeEdgesX(p, &l, &r);
  float x = o.pos.x, y = o.pos.y;
  switch (dir) {
    case kGmDirRight: x += r; break;
    case kGmDirLeft: x += l; break;
    case kGmDirDown: y += float(o.mapBox[3]); break;
    default: y += float(o.mapBox[1]); break;
  }
  if (offset) {
    x += left ? -offset[0] : offset[0];
    y += offset[1];
  }
  const float sx = dir == kGmDirRight ? kProbeStep : dir == kGmDirLeft ? -kProbeStep : 0.0f;
  const float sy = dir == kGmDirDown ? kProbeStep : dir == kGmDirUp ? -kProbeStep : 0.0f;
  const int n = probeSteps(limit);
  float walked = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float v = probeAt(&o, x, y, uint16_t(dir), false);
    if (v < 0.0f) return walked + v;
    walked += kProbeStep;
    x += sx;
    y += sy;
  }
  return walked;
}

void gmPlyProbeMove(GM_PLY_WORK* p, float dx, float dy, float* outDx, float* outDy, uint32_t* outFlags) {
  *outDx = *outDy = 0.0f;
  *outFlags = 0;
  // Has to come before the step sizes, which divide by the longer axis: that is zero just when
  // both are.
  if (dx == 0.0f && dy == 0.0f) return;
  GM_OBJ_WORK& o = p->obj;
  float l = 0.0f, r = 0.0f;
  probeEdgesX(p, &l, &r);
  const bool hasH = dx != 0.0f, hasV = dy != 0.0f;
  const uint16_t dirH = dx > 0.0f ? kGmDirRight : kGmDirLeft;
  const uint16_t dirV = dy > 0.0f ? kGmDirDown : kGmDirUp;
  // Two points are swept together: the leading side at the height of the rectangle's bottom, and
  // its bottom or top at pos.x.
  float hx = o.pos.x + (dx > 0.0f ? r : l), hy = o.pos.y + float(o.mapBox[3]);
  float vx = o.pos.x, vy = o.pos.y + float(dy > 0.0f ? o.mapBox[3] : o.mapBox[1]);
  const float hEnd[2] = {hx + dx, hy + dy}, vEnd[2] = {vx + dx, vy + dy};
  // The longer axis steps by 8, the other in proportion; comparing the
  // magnitudes keeps moves up and to the left (and pure left moves) sound.
  float xs, ys, len;
  // For (6, -12) the vertical axis leads: ys is -8, xs is 8 * 6 / 12 = 4, and len is 12.
  if (std::fabs(dx) <= std::fabs(dy)) {
    ys = kProbeStep * probeSign(dy);
    xs = kProbeStep * dx / std::fabs(dy);
    len = std::fabs(dy);
  } else {
    xs = kProbeStep * probeSign(dx);
    ys = kProbeStep * dy / std::fabs(dx);
    len = std::fabs(dx);
  }
  const bool ahead = (dx > 0.0f) != gmPlyFacingLeft(p);
  const uint32_t flagH = ahead ? kGmPlyProbeWallAhead : kGmPlyProbeWallBehind;
  const uint32_t flagV = dy > 0.0f ? kGmPlyProbeFloor : kGmPlyProbeCeiling;
  float walkedH = 0.0f, walkedV = 0.0f;
  uint32_t flags = 0;
  auto advance = [](float v, float step, float end) {
    const float n = v + step;
    return step >= 0.0f ? std::min(n, end) : std::max(n, end);
  };
  const int n = probeSteps(len);
  // Both axes are tested before the loop ends, so a corner can raise both flags in one step.
  for (int i = 0; i < n && !flags; ++i) {
    if (hasH) {
      const float v = probeAt(&o, hx, hy, dirH, true);
      if (v >= 0.0f) {
        walkedH += xs;
      } else {
        // v is negative and shortens the walk: 8 to the left and then -3 gives -8 + 3 = -5.
        walkedH += v * probeSign(dx);
        flags |= flagH;
      }
    }
    if (hasV) {
      const float v = probeAt(&o, vx, vy, dirV, true);
      if (v >= 0.0f) {
        walkedV += ys;
      } else {
        walkedV += v * probeSign(dy);
        flags |= flagV;
      }
    }
    if (flags) break;
    hx = advance(hx, xs, hEnd[0]);
    hy = advance(hy, ys, hEnd[1]);
    vx = advance(vx, xs, vEnd[0]);
    vy = advance(vy, ys, vEnd[1]);
  }
  // The zeros left here mean that nothing was touched, not that the move is blocked.
  if (!flags) return;
  *outFlags = flags;
  *outDx = (flags & (kGmPlyProbeWallAhead | kGmPlyProbeWallBehind)) ? walkedH : dx;
  *outDy = (flags & (kGmPlyProbeFloor | kGmPlyProbeCeiling)) ? walkedV : dy;
}

void gmPlyClampToView(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_VIEW_RECT v = gmViewRect();
  o.pos.x = std::clamp(o.pos.x, float(v.left) - kProbeViewMargin, float(v.right) + kProbeViewMargin);
  o.pos.y = std::clamp(o.pos.y, float(v.top) - kProbeViewMargin, float(v.bottom) + kProbeViewMargin);
}
