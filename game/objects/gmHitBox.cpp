// Hit box geometry: world corners and extents, overlaps and overlap middles.
#include <cmath>

#include "game/objects/gmHitBox.h"
#include "game/objects/gmHitBox_local.h"
#include "game/objects/gmObjSys.h"

namespace {
// Turns boxes given relative to an owner into whole-unit world rectangles and answers overlap
// questions from them. A corner is mirrored, turned in quarter turns, scaled and then moved to the
// owner's position, while an extent takes only the turn and the scales. gmHitBoxWorldRect does
// both at once for gmHitBoxOverlap and the two middle functions, so its arithmetic has to stay
// equal to that of gmHitBoxGetMin and gmHitBoxGetSize. Nothing is cached here: a result holds only
// until the box, its owner or the system scales change.
bool gmHitRectsTouch(const GM_HIT_BOX* a, const GM_HIT_BOX* b);

// The helpers below read box->owner unchecked, so they may be called only for a box that passes
// this test.
bool boxRelative(const GM_HIT_BOX* box) {
  return box->owner && !(box->flags & kGmHitAbsolute);
}

// Quarter turns of a turning box: 0 unless it turns with a nonzero moveAngle.
int boxQuarterTurns(const GM_HIT_BOX* box) {
  if (!(box->flags & kGmHitTurns) || !box->owner->moveAngle) return 0;
  // Adding an eighth of a turn rounds to the nearest quarter: 0x1FFF gives 0, 0x2000 gives 1, and
  // 0xE000 sums to 0x10000, whose 4 the mask brings back to 0.
  return ((box->owner->moveAngle + 0x2000) >> 14) & 3;
}

// Whether the axis scale applies to the owner's boxes.
bool boxAxisScaled(const GM_HIT_BOX* box, int axis) {
  return !gmNearOne(gmObjSys.axisScale[axis]) && !(box->owner->dispFlags & kGmDispNoAxisScale) &&
         !(gmObjSys.sysFlags & kGmSysUnscaledBoxes);
}

float boxOwnerScale(const GM_HIT_BOX* box, int axis) {
  const float* s = &box->owner->scale.x;
  return s[axis];
}

// Truncates toward zero after each scale, which differs from one multiplication: 5 with both
// scales at 1.5 becomes 7 and then 10, not 11.
int32_t boxScaled(const GM_HIT_BOX* box, int axis, int32_t v) {
  const float s = boxOwnerScale(box, axis);
  if (!gmNearOne(s)) v = int32_t(float(v) * s);
  if (boxAxisScaled(box, axis)) v = int32_t(float(v) * gmObjSys.axisScale[axis]);
  return v;
}

// Whether a box relative to its owner reads mirrored on each axis: its own
// mirror flags, flipped by a half turn, against the owner's.
void boxMirrors(const GM_HIT_BOX* box, int quarterTurns, bool* mirX, bool* mirY) {
  bool boxMirX = (box->flags & kGmHitMirrorX) != 0;
  bool boxMirY = (box->flags & kGmHitMirrorY) != 0;
  if (quarterTurns >= 2) {
    boxMirX = !boxMirX;
    boxMirY = !boxMirY;
  }
  *mirX = ((box->owner->dispFlags & kGmDispMirrorX) != 0) != boxMirX;
  *mirY = ((box->owner->dispFlags & kGmDispMirrorY) != 0) != boxMirY;
}

}  // namespace

// gmHitBoxGetMin and gmHitBoxGetSize in one, the owner's turn and scales
// read once.
GM_HIT_RECT gmHitBoxWorldRect(const GM_HIT_BOX* box) {
  if (!boxRelative(box)) {
    int32_t x, y;
    uint16_t w, h;
    gmHitBoxGetMin(box, &x, &y, nullptr);
    gmHitBoxGetSize(box, &w, &h, nullptr);
    return {x, y, x + w, y + h};
  }
  const GM_OBJ_WORK* owner = box->owner;
  const int q = boxQuarterTurns(box);
  bool mirX, mirY;
  boxMirrors(box, q, &mirX, &mirY);
  const int32_t fromX = mirX ? -box->xMax : box->xMin;
  const int32_t fromY = mirY ? -box->yMax : box->yMin;
  int32_t lo[2] = {fromX, fromY};
  int32_t size[2] = {box->xMax - box->xMin, box->yMax - box->yMin};
  // An odd quarter turn swaps the axes, and the negated y range becomes the x range. A box of x
  // 0..10 and y -4..20, unmirrored with q 1, gets the corner (-20, 0) and the size 24 by 10.
  if (q & 1) {
    lo[0] = mirY ? box->yMin : -box->yMax;
    lo[1] = fromX;
    const int32_t t = size[0];
    size[0] = size[1];
    size[1] = t;
  }
  const float* pos = &owner->pos.x;
  int32_t hi[2];
  for (int a = 0; a < 2; ++a) {
    const float s = boxOwnerScale(box, a);
    const bool axisScaled = boxAxisScaled(box, a);
    const bool ownScale = !gmNearOne(s);
    if (ownScale) lo[a] = int32_t(float(lo[a]) * s);
    if (axisScaled) lo[a] = int32_t(float(lo[a]) * gmObjSys.axisScale[a]);
    // The offset and position are summed and truncated apart from the scaled corner. One joint
    // float sum could land a unit away from what gmHitBoxGetMin returns.
    lo[a] += int32_t(box->offset[a] + pos[a]);
    // The size takes the combined factor and truncates once, unlike the corner: a size of 5 with
    // both scales at 1.5 becomes 11.
    float factor = ownScale ? s : 1.0f;
    if (axisScaled) factor *= gmObjSys.axisScale[a];
    if (!gmNearOne(factor)) size[a] = int32_t(float(size[a]) * factor);
    // Goes through 16 bits because gmHitBoxGetSize hands out uint16_t, so an extent beyond 65535
    // wraps alike in both.
    hi[a] = lo[a] + int32_t(uint16_t(size[a]));
  }
  return {lo[0], lo[1], hi[0], hi[1]};
}

namespace {

bool boxOwnerDying(const GM_HIT_BOX* box) {
  return box->owner && (box->owner->flags & (kGmObjDefeated | kGmObjKill));
}

// The middle of an overlap from the four edges b low, b high, a low, a high:
// the highest and the lowest are dropped; of the two left, m1 (the earlier)
// and m2, the lower plus half their distance, rounded down when m1 is the
// higher and up when it is the lower.
float boxOverlapMid(const int32_t e[4]) {
  // With b 10..25 and a 18..40, the edges 40 and 10 drop out, m is {25, 18} and 21.5 is floored to
  // 21. Exchanging the boxes gives {18, 25} and 22. For boxes that lie apart the result is the
  // middle of the gap.
  int hi = 0;
  for (int i = 1; i < 4; ++i)
    if (e[i] > e[hi]) hi = i;
  // Starts at an index other than hi, so that even four equal edges drop two different entries and
  // leave exactly two for m.
  int lo = hi == 0 ? 1 : 0;
  for (int i = 0; i < 4; ++i)
    if (i != hi && e[i] < e[lo]) lo = i;
  int32_t m[2];
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (i != hi && i != lo) m[n++] = e[i];
  const double half = (double(m[0]) + double(m[1])) / 2.0;
  return float(m[0] > m[1] ? std::floor(half) : std::ceil(half));
}

}  // namespace

void gmHitBoxInit(GM_HIT_BOX* box, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  gmHitBoxSet(box, x1, y1, x2, y2, -16, 16);
}

void gmHitBoxSet(GM_HIT_BOX* box, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t z1, int16_t z2) {
  box->xMin = x1 < x2 ? x1 : x2;
  box->xMax = x1 < x2 ? x2 : x1;
  box->yMin = y1 < y2 ? y1 : y2;
  box->yMax = y1 < y2 ? y2 : y1;
  box->zMin = z1 < z2 ? z1 : z2;
  box->zMax = z1 < z2 ? z2 : z1;
  // An offset has to be set after this call, not before it. Flags, owner and callbacks keep their
  // values.
  box->offset[0] = box->offset[1] = box->offset[2] = 0.0f;
}

// Gives the reference point only: mirroring, turns and scales do not touch it.
void gmHitBoxGetPos(const GM_HIT_BOX* box, float out[3]) {
  out[0] = box->offset[0];
  out[1] = box->offset[1];
  out[2] = box->offset[2];
  if (!boxRelative(box)) return;
  out[0] += box->owner->pos.x;
  out[1] += box->owner->pos.y;
  out[2] += box->owner->pos.z;
}

void gmHitBoxGetMin(const GM_HIT_BOX* box, int32_t* x, int32_t* y, int32_t* z) {
  int32_t v[3];
  if (!boxRelative(box)) {
    // Mirroring negates the range, so -5..20 becomes -20..5 and the low corner is -xMax. Here the
    // float sum is truncated as a whole, and z has no mirror.
    v[0] = int32_t(box->offset[0] + float((box->flags & kGmHitMirrorX) ? -box->xMax : box->xMin));
    v[1] = int32_t(box->offset[1] + float((box->flags & kGmHitMirrorY) ? -box->yMax : box->yMin));
    v[2] = int32_t(box->offset[2] + float(box->zMin));
  } else {
    const int q = boxQuarterTurns(box);
    bool mirX, mirY;
    boxMirrors(box, q, &mirX, &mirY);
    const int32_t fromX = mirX ? -box->xMax : box->xMin;
    const int32_t fromY = mirY ? -box->yMax : box->yMin;
    if (q & 1) {
      v[0] = mirY ? box->yMin : -box->yMax;
      v[1] = fromX;
    } else {
      v[0] = fromX;
      v[1] = fromY;
    }
    v[2] = box->zMin;
    const float* pos = &box->owner->pos.x;
    for (int a = 0; a < 3; ++a) v[a] = boxScaled(box, a, v[a]) + int32_t(box->offset[a] + pos[a]);
  }
  if (x) *x = v[0];
  if (y) *y = v[1];
  if (z) *z = v[2];
}

void gmHitBoxGetSize(const GM_HIT_BOX* box, uint16_t* w, uint16_t* h, uint16_t* d) {
  int32_t v[3] = {box->xMax - box->xMin, box->yMax - box->yMin, box->zMax - box->zMin};
  if (boxRelative(box)) {
    if (boxQuarterTurns(box) & 1) {
      const int32_t t = v[0];
      v[0] = v[1];
      v[1] = t;
    }
    // Scales apply after the swap, so they follow the world axes and not the box's own.
    for (int a = 0; a < 3; ++a) {
      const float s = boxOwnerScale(box, a);
      float factor = gmNearOne(s) ? 1.0f : s;
      if (boxAxisScaled(box, a)) factor *= gmObjSys.axisScale[a];
      if (!gmNearOne(factor)) v[a] = int32_t(float(v[a]) * factor);
    }
  }
  if (w) *w = uint16_t(v[0]);
  if (h) *h = uint16_t(v[1]);
  if (d) *d = uint16_t(v[2]);
}

int gmHitBoxOverlap(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  // Either box being inactive, disabled or owned by a dying object rules out an overlap. Groups,
  // masks and accept functions are not consulted.
  for (const GM_HIT_BOX* box : {a, b}) {
    if (!(box->flags & kGmHitActive) || (box->flags & kGmHitDisabled) || boxOwnerDying(box)) return 0;
  }
  return gmHitRectsTouch(a, b) ? 1 : 0;
}

// Compares the raw ranges around the offsets, ignoring flags, owner, mirroring and scales, so both
// offsets must be in the same space. Touching edges count.
int gmRectOverlap(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  const float ax0 = a->offset[0] + a->xMin, ax1 = a->offset[0] + a->xMax;
  const float ay0 = a->offset[1] + a->yMin, ay1 = a->offset[1] + a->yMax;
  const float bx0 = b->offset[0] + b->xMin, bx1 = b->offset[0] + b->xMax;
  const float by0 = b->offset[1] + b->yMin, by1 = b->offset[1] + b->yMax;
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1 ? 1 : 0;
}

float gmHitBoxOverlapMidX(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  const GM_HIT_RECT ra = gmHitBoxWorldRect(a);
  const GM_HIT_RECT rb = gmHitBoxWorldRect(b);
  // The order b before a decides which way boxOverlapMid rounds a half, so it must stay the same
  // as in gmHitBoxOverlapMidY.
  const int32_t e[4] = {rb.x0, rb.x1, ra.x0, ra.x1};
  return boxOverlapMid(e);
}

float gmHitBoxOverlapMidY(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  const GM_HIT_RECT ra = gmHitBoxWorldRect(a);
  const GM_HIT_RECT rb = gmHitBoxWorldRect(b);
  const int32_t e[4] = {rb.y0, rb.y1, ra.y0, ra.y1};
  return boxOverlapMid(e);
}

namespace {
// The world rectangles of two boxes overlap.
bool gmHitRectsTouch(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  return gmHitRectsOverlap(gmHitBoxWorldRect(a), gmHitBoxWorldRect(b));
}
}  // namespace
