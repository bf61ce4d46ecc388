#include "game/objects/gmMapCollide.h"

#include <cmath>
#include <cstring>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmSolid.h"
#include "graphics/qxMath.h"

namespace {
// The probe flags of an object's probes, and its down quadrant.
uint16_t gmMapObjProbeFlags(const GM_OBJ_WORK* obj);
int gmMapDownQuadrant(const GM_OBJ_WORK* obj);
}  // namespace

uint16_t gmGravityAngle;

namespace {

constexpr uint16_t kCollideDownDir[4] = {kGmDirDown, kGmDirLeft, kGmDirUp, kGmDirRight};
constexpr uint16_t kCollideUpDir[4] = {kGmDirUp, kGmDirRight, kGmDirDown, kGmDirLeft};
constexpr float kCollideNearOne = 1.0f - 0x1p-23f;

// A point of the object's own frame (x along the ground, y into it) in the
// world, for down quadrant q.
void collideLocal(int q, float x, float y, float lx, float ly, float* wx, float* wy) {
  switch (q & 3) {
    case 0: *wx = x + lx; *wy = y + ly; break;
    case 1: *wx = x - ly; *wy = y + lx; break;
    case 2: *wx = x - lx; *wy = y - ly; break;
    default: *wx = x + ly; *wy = y - lx; break;
  }
}

// A world displacement in the object's frame: along the ground and into it.
void collideToLocal(int q, float dx, float dy, float* along, float* across) {
  switch (q & 3) {
    case 0: *along = dx; *across = dy; break;
    case 1: *along = dy; *across = -dx; break;
    case 2: *along = -dx; *across = -dy; break;
    default: *along = -dy; *across = dx; break;
  }
}

// The box of a collision step's probe points, and what holds everywhere in
// it, found once for the step: the solids that may reach a point of it (a
// probe there that none of them changes anything for, as none may reach it
// or only plain boxes that read 24 or more for it, skips the solids, which
// would answer 24 and write nothing there), and whether the map's open
// bounds take in the whole box (a probe there needs no test of its own
// against them). Points outside it (the object moved during the step) are
// probed as usual.
constexpr int kCollideNearMax = 6;
struct CollideSolidsNear {
  bool box;         // the box below holds the step's points
  bool set;         // and the solids near it are known
  bool openInside;  // the open bounds take in the whole box
  bool narrow;      // the walk's reach is the narrower one
  int count;
  int activeCount;  // the solids listed
  float x0, y0, x1, y1;
  GM_SOLID_REACH near[kCollideNearMax];
};
CollideSolidsNear collideSolidsNear;

// Whether the probe point lies in the step's box.
__attribute__((always_inline)) inline bool collideInStepBox(const GM_MAP_PROBE* p) {
  const CollideSolidsNear& c = collideSolidsNear;
  return c.box && p->x >= c.x0 && p->x <= c.x1 && p->y >= c.y0 && p->y <= c.y1;
}

// Finds the box of the n points (widened by a unit) and the solids near it
// for the collision step about to probe them; forgotten when the step ends.
// Asked only where a probe follows in any case (n is not 0: a pass runs).
struct CollideSolidsScope {
  CollideSolidsScope(const GM_OBJ_WORK* o, const float* xs, const float* ys, int n) {
    CollideSolidsNear& c = collideSolidsNear;
    c.box = c.set = c.openInside = false;
    if (n == 0) return;
    float x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 1; i < n; ++i) {
      x0 = xs[i] < x0 ? xs[i] : x0;
      x1 = xs[i] > x1 ? xs[i] : x1;
      y0 = ys[i] < y0 ? ys[i] : y0;
      y1 = ys[i] > y1 ? ys[i] : y1;
    }
    c.x0 = x0 - 1.0f;
    c.y0 = y0 - 1.0f;
    c.x1 = x1 + 1.0f;
    c.y1 = y1 + 1.0f;
    c.box = true;
    if (o->moveFlags & kGmMoveSolidsOff) return;
    c.count = gmSolidsNear(o, c.x0, c.y0, c.x1, c.y1, c.near, kCollideNearMax);
    c.set = c.count >= 0;
    // Neither changes during the step: it registers no solid and moves no
    // player's flags.
    c.narrow = gmMapCollSpecialNarrow();
    c.activeCount = gmSolidActiveCount();
  }
  ~CollideSolidsScope() { collideSolidsNear.box = collideSolidsNear.set = collideSolidsNear.openInside = false; }
  CollideSolidsScope(const CollideSolidsScope&) = delete;
  CollideSolidsScope& operator=(const CollideSolidsScope&) = delete;
};

// The open probes of the map made ready for a collision step (after the
// step's box is known).
struct CollideMapScope {
  CollideMapScope() {
    gmMapOpenBegin();
    CollideSolidsNear& c = collideSolidsNear;
    c.openInside = c.box && gmMapOpenHoldsBox(c.x0, c.y0, c.x1, c.y1);
  }
  ~CollideMapScope() { gmMapOpenEnd(); }
  CollideMapScope(const CollideMapScope&) = delete;
  CollideMapScope& operator=(const CollideMapScope&) = delete;
};

// What a step's first wall pass measured when it found no wall: a second
// pass of the same step from the same place with the same inputs would make
// the same probes with the same answers, and would find no wall either. The
// solids near them do not move within a step, and a probe that set no ride
// link changed nothing the second would redo. Kept from the first pass to
// the second of one collision step.
struct CollideWallSeen {
  bool valid;
  float x, y, sigma;
  uint16_t a, flags, headFlags;
  int q;
  uint32_t solidsMode;
  // What the solids' stand test reads of the object.
  uint16_t z, moveAngle;
  uint32_t free;
};
CollideWallSeen collideWallSeen;

CollideWallSeen collideWallInputs(const GM_OBJ_WORK* o, uint16_t a, float sigma, uint16_t flags) {
  return {true,
          o->pos.x,
          o->pos.y,
          sigma,
          a,
          flags,
          gmMapObjProbeFlags(o),
          gmMapDownQuadrant(o),
          o->moveFlags & (kGmMoveSolidsOff | kGmMoveSolidsOnly),
          o->angle[2],
          o->moveAngle,
          o->moveFlags & kGmMoveFree};
}

bool collideWallSame(const CollideWallSeen& s, const CollideWallSeen& t) {
  // Bit for bit: the same floats (whatever they are) make the same probes.
  return s.valid && t.valid && std::memcmp(&s.x, &t.x, sizeof s.x) == 0 && std::memcmp(&s.y, &t.y, sizeof s.y) == 0 &&
         s.sigma == t.sigma && s.a == t.a && s.flags == t.flags && s.headFlags == t.headFlags && s.q == t.q &&
         s.solidsMode == t.solidsMode && s.z == t.z && s.moveAngle == t.moveAngle && s.free == t.free;
}

// Whether the first wall pass may leave what it saw to the second: only
// within a collision step.
bool collideWallKeep;
struct CollideWallScope {
  CollideWallScope() {
    collideWallSeen.valid = false;
    collideWallKeep = true;
  }
  ~CollideWallScope() {
    collideWallSeen.valid = false;
    collideWallKeep = false;
  }
  CollideWallScope(const CollideWallScope&) = delete;
  CollideWallScope& operator=(const CollideWallScope&) = delete;
};

// What the solids' walk answers for a probe of o at p when the solids near
// the step (see CollideSolidsNear) tell it alone, without a ride link: no
// turned solid may reach the point; a plain box within reach reads 24 or
// more for it, or a distance beyond 1 + footLift (beyond the stand test's
// reach, and not 0, which a moving owner may turn into a push); a height
// profile within reach lies off the probe's line, so that its search reads
// no cell and answers the distance past two empty cells (more than 16,
// angle 0). The walk then answers the least of 24 and those distances and
// writes only the angle of the first solid that gave the least below 24.
struct CollideSolidsAnswer {
  float distance;  // -1 when the walk must run
  bool angleSet;
  uint16_t angle;
};
__attribute__((always_inline)) inline CollideSolidsAnswer collideSolidsQuick(const GM_OBJ_WORK* o,
                                                                            const GM_MAP_PROBE* p, float footLift,
                                                                            bool inBox) {
  const CollideSolidsNear& c = collideSolidsNear;
  CollideSolidsAnswer a{-1.0f, false, 0};
  if (!(c.set && inBox)) return a;
  if (!(footLift < 23.0f)) return a;
  float result = 24.0f;
  for (int i = 0; i < c.count; ++i) {
    const GM_SOLID_REACH& n = c.near[i];
    float d;
    uint16_t angle = 0;
    if (n.plain) {
      d = gmSolidBoxDistance(n.solid, p->x, p->y, p->dir);
      if (!(d < 24.0f) || !gmSolidMayReach(o, n, p->x, p->y)) continue;
      angle = uint16_t(gmSolidEdgeTurn(p->dir) + n.solid->angle);
    } else {
      if (!gmSolidMayReach(o, n, p->x, p->y)) continue;
      if (n.turned || !gmSolidProfileMissed(n.solid, p->x, p->y, p->dir, &d)) return a;
    }
    // The walk measures it only within its own reach (a narrower one on
    // some stages) and only while it is still listed.
    if (!(d > 1.0f + footLift) || c.narrow || n.index >= c.activeCount) return a;
    if (d < result) {
      result = d;
      a.angleSet = true;
      a.angle = angle;
    }
  }
  a.distance = result;
  return a;
}

// The walk's answer where collideSolidsQuick has one: its angle written.
inline float collideSolidsQuickDone(const GM_MAP_PROBE* p, const CollideSolidsAnswer& a) {
  if (a.angleSet && p->angle) *p->angle = a.angle;
  return a.distance;
}

// gmSolidProbe, through the solids near the step's box where it holds the
// point.
float collideSolidProbeWalk(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift) {
  const CollideSolidsNear& c = collideSolidsNear;
  if (c.set && p->x >= c.x0 && p->x <= c.x1 && p->y >= c.y0 && p->y <= c.y1) {
    return gmSolidProbeAmong(o, p, link, footLift, c.near, c.count);
  }
  return gmSolidProbe(o, p, link, footLift);
}

float collideSolidProbe(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift) {
  if (const CollideSolidsAnswer a = collideSolidsQuick(o, p, footLift, collideInStepBox(p)); a.distance >= 0.0f) {
    return collideSolidsQuickDone(p, a);
  }
  return collideSolidProbeWalk(o, p, link, footLift);
}

bool collideQuarterMove(const GM_OBJ_WORK* o) {
  return (uint16_t(o->moveAngle + 0x2000) & 0x4000) != 0;
}

// The solids' part of a probe whose map distance is known and that a solid
// near the step may reach.
__attribute__((noinline)) float collideProbeSolids(GM_OBJ_WORK* obj, const GM_MAP_PROBE* probe, float footLift,
                                                   float map) {
  // The solids report into their own outputs: a solid farther away than the
  // map's surface must not hand its angle to the map's distance.
  uint16_t angle = probe->angle ? *probe->angle : 0;
  uint32_t attr = probe->attr ? *probe->attr : 0;
  GM_MAP_PROBE p = *probe;
  p.angle = &angle;
  p.attr = &attr;
  const float solid = collideSolidProbeWalk(obj, &p, 1, footLift);
  if (solid < map) {
    if (probe->angle) *probe->angle = angle;
    if (probe->attr) *probe->attr = attr;
    return solid;
  }
  return map;
}

// gmMapProbe for a point footLift above the object's true foot: the solids'
// stand test measures from the foot.
inline float collideProbeLifted(GM_OBJ_WORK* obj, const GM_MAP_PROBE* probe, float footLift) {
  const bool inBox = collideInStepBox(probe);
  const CollideSolidsNear& c = collideSolidsNear;
  float map = 64.0f;
  if (!(obj->moveFlags & kGmMoveSolidsOnly)) {
    const bool open = inBox && c.openInside ? gmMapProbeOpenWithin(probe, &map) : gmMapProbeOpen(probe, &map);
    if (!open) map = gmMapProbeSearch(probe);
  }
  if (obj->moveFlags & kGmMoveSolidsOff) return map;
  // No solid near the step: the walk answers 24 and writes nothing.
  if (inBox && c.set && c.count == 0 && footLift < 23.0f) return map < 24.0f ? map : 24.0f;
  // The solids near tell the walk's answer: the nearer of it and the map's.
  if (const CollideSolidsAnswer a = collideSolidsQuick(obj, probe, footLift, inBox); a.distance >= 0.0f) {
    return a.distance < map ? collideSolidsQuickDone(probe, a) : map;
  }
  return collideProbeSolids(obj, probe, footLift, map);
}

float collideProbeAt(GM_OBJ_WORK* o, float x, float y, uint16_t flags, uint16_t dir, uint16_t* angle,
                     uint32_t* attr, float footLift = 0.0f) {
  GM_MAP_PROBE p{x, y, angle, attr, flags, dir};
  return collideProbeLifted(o, &p, footLift);
}

// Runs into the surface met in direction dir with displacement d.
bool collideRunsInto(const GM_OBJ_WORK* o, float d, uint16_t dir) {
  const bool quarter = collideQuarterMove(o);
  return (d > 0.0f && dir == (quarter ? kGmDirDown : kGmDirRight)) ||
         (d < 0.0f && dir == (quarter ? kGmDirUp : kGmDirLeft));
}

// The two probe points of side k of the wall pass and their direction.
struct CollideWallPoints {
  float x1, y1, x2, y2;
  uint16_t dir;
};

inline CollideWallPoints collideWallPoints(const GM_OBJ_WORK* o, float x, float y, int k, float sigma, float lift) {
  const float l = o->mapBox[0];
  const float t = o->mapBox[1];
  const float r = o->mapBox[2];
  const float b = o->mapBox[3];
  const uint8_t* pb = o->mapProbe;
  CollideWallPoints w{x, y, x, y, 0};
  switch (k & 3) {
    case 0:
      w.dir = kGmDirDown;
      w.y1 = w.y2 = y + r + pb[0];
      w.x1 = x + sigma * (b - pb[1]);
      w.x2 = x + sigma * (t + lift);
      break;
    case 1:
      w.dir = kGmDirLeft;
      w.x1 = w.x2 = x + l - pb[2];
      w.y1 = y + sigma * (b - pb[3]);
      w.y2 = y + sigma * (t + lift);
      break;
    case 2:
      w.dir = kGmDirUp;
      w.y1 = w.y2 = y + l - pb[4];
      w.x1 = x - sigma * (b - pb[5]);
      w.x2 = x - sigma * (t + lift);
      break;
    default:
      w.dir = kGmDirRight;
      w.x1 = w.x2 = x + r + pb[6];
      w.y1 = y - sigma * (b - pb[7]);
      w.y2 = y - sigma * (t + lift);
      break;
  }
  return w;
}

// One side of the wall pass: the two probe points of side k and their
// direction; returns the smaller distance.
float collideWallSide(GM_OBJ_WORK* o, float x, float y, int k, float sigma, float lift, uint16_t flags,
                      uint16_t* dir) {
  const CollideWallPoints w = collideWallPoints(o, x, y, k, sigma, lift);
  *dir = w.dir;
  const float m1 = collideProbeAt(o, w.x1, w.y1, flags, *dir, nullptr, nullptr);
  const float m2 = collideProbeAt(o, w.x2, w.y2, flags, *dir, nullptr, nullptr);
  return m1 < m2 ? m1 : m2;
}

// The whole edge's solid probes between the feet (at l = floor(lo) + 1,
// + 2, ... below hi) when no solid is near the step and every point is in
// its box: each reads 24, so the edge only lowers a foot's distance to
// 24 - lift (angle 0) if one of its points is nearer that foot. False, with
// nothing done, when that is not so.
bool collideEdgeClear(int q, float x, float y, float foot, float lxA, float lxB, float lift,
                      float* mA, uint16_t* angA, float* mB, uint16_t* angB) {
  const CollideSolidsNear& c = collideSolidsNear;
  if (!c.set || c.count != 0) return false;
  const float lo = lxB < lxA ? lxB : lxA;
  const float hi = lxB < lxA ? lxA : lxB;
  // Whole values of moderate size: the steps of 1 are exact.
  if (!(lo > -4194304.0f && hi < 4194304.0f)) return false;
  const float first = std::floor(lo) + 1.0f;
  const float last = std::ceil(hi) - 1.0f;
  if (!(first <= last)) return true;  // no point between the feet
  float x0, y0, x1, y1;
  collideLocal(q, x, y, first, foot, &x0, &y0);
  collideLocal(q, x, y, last, foot, &x1, &y1);
  // The points lie on the segment between these two.
  const auto inBox = [&](float px, float py) { return px >= c.x0 && px <= c.x1 && py >= c.y0 && py <= c.y1; };
  if (!inBox(x0, y0) || !inBox(x1, y1)) return false;
  const float d = 24.0f - lift;
  // Nearer A runs from one end of the edge: the ends tell whether any point is.
  const bool firstNearA = std::fabs(first - lxA) <= std::fabs(first - lxB);
  const bool lastNearA = std::fabs(last - lxA) <= std::fabs(last - lxB);
  if ((firstNearA || lastNearA) && d < *mA) {
    *mA = d;
    *angA = 0;
  }
  if ((!firstNearA || !lastNearA) && d < *mB) {
    *mB = d;
    *angB = 0;
  }
  return true;
}

}  // namespace

float gmMapProbeCellSolidsA(const GM_MAP_PROBE* probe) {
  const float a = gmMapProbeCell(probe);
  const float b = gmSolidProbeA(probe);
  return a < b ? a : b;
}

float gmMapProbeCellSolidsB(const GM_MAP_PROBE* probe) {
  const float a = gmMapProbeCell(probe);
  const float b = gmSolidProbeB(probe);
  return a < b ? a : b;
}

namespace {
void gmMapAddHits(GM_OBJ_WORK* obj, uint32_t attr) {
  obj->mapHits |= gmMapAttrToFlags(attr);
}

void gmMapMoveAlong(float* x, float* y, float distance, uint16_t dir) {
  switch (dir) {
    case kGmDirRight: *x += distance; break;
    case kGmDirLeft: *x -= distance; break;
    case kGmDirDown: *y += distance; break;
    default: *y -= distance; break;
  }
}

uint16_t gmMapObjProbeFlags(const GM_OBJ_WORK* o) {
  uint16_t f = uint16_t(o->flags & kGmObjLayer1);
  if ((o->moveFlags & kGmMoveWallFlag) || !(o->moveFlags & kGmMovePassSolid)) f |= kGmProbeSkipPass;
  if (o->moveFlags & kGmMoveBoundsWall) f |= kGmProbeBoundsWall;
  return f;
}

int gmMapDownQuadrant(const GM_OBJ_WORK* o) {
  int q = (o->moveFlags & kGmMoveFree) ? 0 : (uint16_t(o->angle[2] + 0x2000) >> 14);
  if (o->moveAngle != 0) q += uint16_t(o->moveAngle + 0x2000) >> 14;
  return q & 3;
}

float gmMapHeadDepth(GM_OBJ_WORK* o) {
  const int q = gmMapDownQuadrant(o);
  const uint16_t flags = gmMapObjProbeFlags(o);
  float x1, y1, x2, y2;
  collideLocal(q, o->pos.x, o->pos.y, float(o->mapBox[0]) + 2.0f, o->mapBox[1], &x1, &y1);
  collideLocal(q, o->pos.x, o->pos.y, float(o->mapBox[2]) - 2.0f, o->mapBox[1], &x2, &y2);
  const float a = collideProbeAt(o, x1, y1, flags, kCollideUpDir[q], nullptr, nullptr);
  const float b = collideProbeAt(o, x2, y2, flags, kCollideUpDir[q], nullptr, nullptr);
  const float m = a < b ? a : b;
  return m <= 0.0f ? m : 0.0f;
}

// The wall pass's facing angle and the side's sign.
uint16_t collideWallAngle(const GM_OBJ_WORK* o, int second, float* sigmaOut) {
  const uint16_t z = o->angle[2];
  const bool upside = z >= 0x6000 && z <= 0x9FFF;
  uint16_t a = upside ? 0xC000 : 0x4000;
  float sigma = 1.0f;
  if (!(o->dispFlags & kGmDispMirrorX)) {
    a = uint16_t(-a);
    sigma = -1.0f;
  }
  a = uint16_t(a + o->moveAngle);
  if (upside) sigma = -sigma;
  if (!(o->moveFlags & kGmMoveFree) || (second && (o->moveFlags & kGmMoveGround))) a = uint16_t(a + z);
  *sigmaOut = sigma;
  return a;
}

}  // namespace

void gmMapWallPass(GM_OBJ_WORK* o, int second, float d) {
  float sigma;
  const uint16_t a = collideWallAngle(o, second, &sigma);

  const uint16_t flags = uint16_t(gmMapObjProbeFlags(o) | kGmProbeSkipPass);
  const CollideWallSeen inputs = collideWallInputs(o, a, sigma, flags);
  if (second && collideWallSame(collideWallSeen, inputs)) return;
  collideWallSeen.valid = false;
  const uint32_t linksBefore = gmSolidLinksMade();

  const float boxHeight = float(o->mapBox[3] - o->mapBox[1]);
  const int side1 = (uint16_t(a + 0x2000) >> 14) & 3;
  const int side2 = (uint16_t(a + 0xA000) >> 14) & 3;
  float lift = 4.0f;
  const float head = gmMapHeadDepth(o);
  if (head <= -4.0f) lift = 1.0f - std::trunc(head);
  if (boxHeight <= lift) lift = boxHeight - 1.0f;

  float x = o->pos.x;
  float y = o->pos.y;
  const uint32_t keep = kGmMoveKeepSpeed;
  uint16_t dir = 0;
  const float m = collideWallSide(o, x, y, side1, sigma, lift, flags, &dir);
  if (m <= 0.0f) {
    if (!second) {
      gmMapMoveAlong(&x, &y, m, dir);
    } else {
      o->moveFlags |= kGmMoveWallAhead;
      if (!(o->moveFlags & keep)) {
        if (collideRunsInto(o, d, dir)) {
          o->groundSpeed = 0.0f;
          if (!(o->moveFlags & kGmMoveKeepX)) o->speed.x = 0.0f;
        }
        if ((dir == kGmDirDown || dir == kGmDirUp) && !gmMapCollSpecialNarrow()) o->groundSpeed = 0.0f;
      }
    }
  }
  uint16_t dir2 = 0;
  const float m2 = collideWallSide(o, x, y, side2, -sigma, lift, flags, &dir2);
  if (m2 <= 0.0f) {
    if (!second) {
      gmMapMoveAlong(&x, &y, m2, dir2);
    } else {
      if (!((o->moveFlags & kGmMoveWallAhead) && !(m < 0.0f) && !(m2 < 0.0f))) o->moveFlags |= kGmMoveWallBehind;
      if (!(o->moveFlags & keep)) {
        const bool quarter = collideQuarterMove(o);
        if (dir2 == (quarter ? kGmDirDown : kGmDirRight)) {
          if (o->groundSpeed > 0.0f) o->groundSpeed = 0.0f;
          if (!(o->moveFlags & kGmMoveKeepX) && o->speed.x > 0.0f) o->speed.x = 0.0f;
        } else if (dir2 == (quarter ? kGmDirUp : kGmDirLeft)) {
          if (o->groundSpeed < 0.0f) o->groundSpeed = 0.0f;
          if (!(o->moveFlags & kGmMoveKeepX) && o->speed.x < 0.0f) o->speed.x = 0.0f;
        }
      }
    }
  }
  if (second) return;
  if (!(m <= 0.0f) && !(m2 <= 0.0f) && gmSolidLinksMade() == linksBefore && collideWallKeep) collideWallSeen = inputs;
  // Beside a carrier that only moves up or down, a sideways push-out is kept
  // only while it stays within this step's own displacement.
  if (const GM_OBJ_WORK* carrier = gmObjGet(o->rideX);
      carrier && carrier->moveDisp.x == 0.0f && carrier->moveDisp.y != 0.0f) {
    const float c = o->pos.x - x;
    if (!((c > 0.0f && c <= d + kCollideNearOne) || (c < 0.0f && d - kCollideNearOne <= c))) x = o->pos.x;
  }
  o->pos.x = x;
  o->pos.y = y;
}

void gmMapGroundPass(GM_OBJ_WORK* o) {
  const int q = gmMapDownQuadrant(o);
  const uint16_t down = kCollideDownDir[q];
  const uint16_t up = kCollideUpDir[q];
  // The feet are probed footLift above the box bottom, so that they still
  // find a surface a little above them (a slope, a step, a landing that sank
  // in during the step), but every distance they give is measured from the
  // box bottom: an object rests with its box bottom on the ground and its
  // low wall probes clear of it.
  const float lift = float(gmObjSys.footLift);
  const float foot = float(o->mapBox[3]) - lift;
  const float lxA = float(o->mapBox[2]) + float(o->mapProbe[8 + 2 * q]);
  const float lxB = float(o->mapBox[0]) - float(o->mapProbe[9 + 2 * q]);
  float x = o->pos.x;
  float y = o->pos.y;
  float along = 0.0f;
  float across = 0.0f;
  collideToLocal(q, o->moveDisp.x, o->moveDisp.y, &along, &across);
  float ax, ay, bx, by;
  collideLocal(q, x, y, lxA, foot, &ax, &ay);
  collideLocal(q, x, y, lxB, foot, &bx, &by);

  const GM_OBJ_HANDLE rideBefore = o->rideOn;
  const uint32_t hitsBefore = o->mapHits;
  // The raised feet's probes as the one-way test made them, kept when the
  // feet are then probed with the same flags: a probe again at the same
  // point, with the same outputs to start from, would give the same
  // distance, outputs and ride links.
  struct Raised {
    float distance;
    uint16_t angle;
    uint32_t attr;
  } raisedA{}, raisedB{};
  bool raisedKept = false;
  // One-way ground holds an object whose feet were above it. The raised
  // feet decide: a falling object sinks into the platform by up to a step
  // before it is probed.
  if (!(o->moveFlags & kGmMoveWallFlag)) {
    if (!(o->moveFlags & kGmMoveWasGround)) {
      const uint16_t solidFlags = uint16_t(gmMapObjProbeFlags(o) & ~kGmProbeSkipPass);
      raisedA.distance = collideProbeAt(o, ax, ay, solidFlags, down, &raisedA.angle, &raisedA.attr, lift);
      raisedB.distance = collideProbeAt(o, bx, by, solidFlags, down, &raisedB.angle, &raisedB.attr, lift);
      if ((raisedA.distance < raisedB.distance ? raisedA.distance : raisedB.distance) >= 0.0f) {
        o->moveFlags |= kGmMovePassSolid;
        // Without the wall flag and with pass-solid set the flags below
        // are these.
        raisedKept = true;
      } else {
        o->moveFlags &= ~kGmMovePassSolid;
      }
    } else if ((q & 1) == 0 || (o->mapHitsPrev & 0x04)) {
      o->moveFlags |= kGmMovePassSolid;
    }
  }
  const uint16_t flags = gmMapObjProbeFlags(o);
  uint16_t angA = 0, angB = 0;
  uint32_t attrA = 0, attrB = 0;
  // From the raised point the search surely covers 16 units; farther it
  // reads 24 - u whether a surface is there or not. A foot that reads that
  // far is measured again from the box bottom, so the reach keeps its full
  // 11 units below the feet.
  const auto footDistance = [&](float px, float py, uint16_t* ang, uint32_t* attr, const Raised& kept) {
    float raised = kept.distance;
    if (raisedKept) {
      *ang = kept.angle;
      *attr = kept.attr;
    } else {
      raised = collideProbeAt(o, px, py, flags, down, ang, attr, lift);
    }
    if (raised <= 16.0f) return raised - lift;
    gmMapMoveAlong(&px, &py, lift, down);
    return collideProbeAt(o, px, py, flags, down, ang, attr);
  };
  float mA = footDistance(ax, ay, &angA, &attrA, raisedA);
  float mB = footDistance(bx, by, &angB, &attrB, raisedB);
  gmMapAddHits(o, attrA);
  gmMapAddHits(o, attrB);
  if ((o->moveFlags & kGmMoveWholeEdge) && !(o->moveFlags & kGmMoveSolidsOff) &&
      !collideEdgeClear(q, x, y, foot, lxA, lxB, lift, &mA, &angA, &mB, &angB)) {
    const float lo = lxB < lxA ? lxB : lxA;
    const float hi = lxB < lxA ? lxA : lxB;
    for (float l = std::floor(lo) + 1.0f; l < hi; l += 1.0f) {
      float px, py;
      collideLocal(q, x, y, l, foot, &px, &py);
      uint16_t ang = 0;
      GM_MAP_PROBE p{px, py, &ang, nullptr, flags, down};
      const float d = collideSolidProbe(o, &p, 1, lift) - lift;
      const bool nearA = std::fabs(l - lxA) <= std::fabs(l - lxB);
      if (nearA && d < mA) {
        mA = d;
        angA = ang;
      } else if (!nearA && d < mB) {
        mB = d;
        angB = ang;
      }
    }
  }
  {
    const float lo = lxB < lxA ? lxB : lxA;
    float px, py;
    collideLocal(q, x, y, lo + (std::fabs(lxA) + std::fabs(lxB)) * 0.5f, foot, &px, &py);
    uint32_t attr = 0;
    collideProbeAt(o, px, py, flags, down, nullptr, &attr, lift);
    gmMapAddHits(o, attr);
  }
  const uint32_t hits = o->mapHits;
  if ((hits & 0x04) && (o->moveFlags & kGmMoveFree) && across > 0.0f && !(hits & 0x01) &&
      (!(hits & 0x30) || (q & 1))) {
    const auto steep = [&](uint16_t ang) {
      const uint16_t v = uint16_t(ang + o->moveAngle);
      return v >= 0x4000 && v <= 0xC000;
    };
    if (steep(angA) || steep(angB)) mA = mB = 24.0f;
  }
  const float m = mA < mB ? mA : mB;
  const bool landBlocked = (o->landMask & (0x11u << q)) != 0;
  bool ground = false;
  bool deep = false;
  if (m == 0.0f) {
    ground = (!(o->moveFlags & kGmMoveFree) || o->speed.y >= 0.0f) && !landBlocked;
  } else if (m > 0.0f) {
    if (gmNearOne(m)) o->moveFlags |= kGmMoveRestOne;
    if (!(o->moveFlags & kGmMoveFree)) {
      float reach = (q & 1) == 0 ? std::fabs(along) + 3.0f : (q == 1 ? across + 3.0f : -across + 3.0f);
      if (reach > 11.0f) reach = 11.0f;
      if (!(m > reach) && !landBlocked) {
        ground = true;
        gmMapMoveAlong(&x, &y, m, down);
        if (!(o->moveFlags & (kGmMoveSolidsOff | kGmMoveGroundSpeed)) && !o->rideX) {
          // Standing on a solid after the snap takes its ride links.
          collideLocal(q, x, y, lxA, foot, &ax, &ay);
          collideLocal(q, x, y, lxB, foot, &bx, &by);
          GM_MAP_PROBE pa{ax, ay, nullptr, nullptr, flags, down};
          GM_MAP_PROBE pb{bx, by, nullptr, nullptr, flags, down};
          collideSolidProbe(o, &pa, 1, lift);
          collideSolidProbe(o, &pb, 1, lift);
        }
      }
    }
  } else {
    ground = (!(o->moveFlags & kGmMoveFree) || across >= 0.0f) && !landBlocked;
    if ((m >= -14.0f && ground) || ((o->moveFlags & kGmMoveDeep) && m >= -28.0f)) {
      gmMapMoveAlong(&x, &y, m, down);
      o->moveFlags &= ~kGmMoveRestOne;
    }
    deep = (o->moveFlags & kGmMoveDeep) && m < -16.0f;
  }
  if (ground) {
    o->moveFlags |= kGmMoveGround;
  } else {
    o->moveFlags &= ~kGmMoveGround;
    o->rideOn = rideBefore;
    o->mapHits = hitsBefore;
  }
  if (ground && !(o->moveFlags & kGmMoveNoAngle)) {
    if (!(hits & 0x01) && (o->moveFlags & kGmMoveGroundSpeed) && (!(hits & 0x30) || (q & 1))) {
      uint16_t target = angA;
      if (mB < mA) {
        target = angB;
      } else if (mA == mB) {
        const uint16_t now = uint16_t(o->angle[2] + o->moveAngle);
        const int dA = std::abs(int(int16_t(uint16_t(angA - now))));
        const int dB = std::abs(int(int16_t(uint16_t(angB - now))));
        if (dB < dA) target = angB;
      }
      const uint16_t want = uint16_t(target - o->moveAngle);
      o->angle[2] = (o->moveFlags & kGmMoveAngleStep) ? gmAngleApproach(o->angle[2], want, 0x100) : want;
    } else if (gmMapCollSpecialNarrow() && !(o->moveFlags & kGmMoveWasGround)) {
      o->angle[2] = uint16_t(0x2000 - (uint16_t(gmGravityAngle + 0xE000) & 0x3FFF));
    }
  }
  if (ground && !(o->moveFlags & (kGmMoveKeepX | kGmMoveKeepSpeed))) {
    const int qz = (o->moveFlags & kGmMoveFree) ? 0 : (uint16_t(o->angle[2] + 0x2000) >> 14);
    switch (qz) {
      case 0:
        if (o->speed.y > 0.0f) {
          if (o->moveFlags & kGmMoveSlopeAccel) {
            o->speed.x += qxSinAngle(uint16_t(o->angle[2] - gmGravityAngle)) * o->speed.y;
          }
          o->speed.y = 0.0f;
        }
        break;
      case 1:
        if (o->speed.x < 0.0f) o->speed.x = 0.0f;
        break;
      case 2:
        if (o->speed.y < 0.0f) o->speed.y = 0.0f;
        break;
      default:
        if (o->speed.x > 0.0f) o->speed.x = 0.0f;
        break;
    }
  }
  if ((o->moveFlags & kGmMoveDeep) || across < 0.0625f) {
    const float head = float(o->mapBox[1]) + 2.0f;
    const uint16_t cflags = uint16_t(gmMapObjProbeFlags(o) | kGmProbeSkipPass);
    float hx, hy;
    collideLocal(q, x, y, lxA, head, &hx, &hy);
    const float c1 = collideProbeAt(o, hx, hy, cflags, up, nullptr, nullptr);
    collideLocal(q, x, y, lxB, head, &hx, &hy);
    const float c2 = collideProbeAt(o, hx, hy, cflags, up, nullptr, nullptr);
    const float c = c1 < c2 ? c1 : c2;
    if (c <= 0.0f) {
      o->moveFlags |= kGmMoveCeiling;
      if (c >= ((o->moveFlags & kGmMoveDeep) ? -28.0f : -14.0f)) {
        gmMapMoveAlong(&x, &y, (ground && deep) ? std::trunc(c) : c, up);
      }
      if (gmGravityAngle == 0) {
        if (!(o->moveFlags & (kGmMoveKeepX | kGmMoveKeepSpeed)) && across < 0.0f && o->speed.y < 0.0f) {
          o->speed.y = 0.0f;
        }
      } else if (!(o->moveFlags & kGmMoveKeepSpeed)) {
        o->groundSpeed = 0.0f;
        if (!(o->moveFlags & kGmMoveKeepX)) o->speed.x = o->speed.y = 0.0f;
      }
    }
  }
  o->pos.x = x;
  o->pos.y = y;
}

namespace {

// The wall pass's probe points while the object has not moved: the head's
// two and both sides' at the usual lift.
int collideWallPassPoints(const GM_OBJ_WORK* o, float* px, float* py) {
  float sigma;
  const uint16_t a = collideWallAngle(o, 0, &sigma);
  const int q = gmMapDownQuadrant(o);
  collideLocal(q, o->pos.x, o->pos.y, float(o->mapBox[0]) + 2.0f, o->mapBox[1], &px[0], &py[0]);
  collideLocal(q, o->pos.x, o->pos.y, float(o->mapBox[2]) - 2.0f, o->mapBox[1], &px[1], &py[1]);
  const float boxHeight = float(o->mapBox[3] - o->mapBox[1]);
  const float lift = boxHeight <= 4.0f ? boxHeight - 1.0f : 4.0f;
  const CollideWallPoints w1 = collideWallPoints(o, o->pos.x, o->pos.y, (uint16_t(a + 0x2000) >> 14) & 3, sigma, lift);
  const CollideWallPoints w2 = collideWallPoints(o, o->pos.x, o->pos.y, (uint16_t(a + 0xA000) >> 14) & 3, -sigma, lift);
  px[2] = w1.x1, py[2] = w1.y1, px[3] = w1.x2, py[3] = w1.y2;
  px[4] = w2.x1, py[4] = w2.y1, px[5] = w2.x2, py[5] = w2.y2;
  return 6;
}

// The ground pass's probe points while the object has not moved: the feet
// from the raised points down to the box bottom (the whole edge and the
// middle lie between them), and the head's when the ceiling is probed.
int collideGroundPassPoints(const GM_OBJ_WORK* o, float* px, float* py) {
  const int q = gmMapDownQuadrant(o);
  const float foot = float(o->mapBox[3]) - float(gmObjSys.footLift);
  const float lxA = float(o->mapBox[2]) + float(o->mapProbe[8 + 2 * q]);
  const float lxB = float(o->mapBox[0]) - float(o->mapProbe[9 + 2 * q]);
  float along = 0.0f;
  float across = 0.0f;
  collideToLocal(q, o->moveDisp.x, o->moveDisp.y, &along, &across);
  const float x = o->pos.x;
  const float y = o->pos.y;
  collideLocal(q, x, y, lxA, foot, &px[0], &py[0]);
  collideLocal(q, x, y, lxB, foot, &px[1], &py[1]);
  collideLocal(q, x, y, lxA, float(o->mapBox[3]), &px[2], &py[2]);
  collideLocal(q, x, y, lxB, float(o->mapBox[3]), &px[3], &py[3]);
  if (!((o->moveFlags & kGmMoveDeep) || across < 0.0625f)) return 4;
  collideLocal(q, x, y, lxA, float(o->mapBox[1]) + 2.0f, &px[4], &py[4]);
  collideLocal(q, x, y, lxB, float(o->mapBox[1]) + 2.0f, &px[5], &py[5]);
  return 6;
}

}  // namespace

void gmMapCollide(GM_OBJ_WORK* o) {
  o->mapHits = 0;
  const float d = collideQuarterMove(o) ? o->moveDisp.y : o->moveDisp.x;
  // One look at the solids around the step's probe points: where none is
  // near, the probes there leave the solids out.
  float px[12], py[12];
  int n = 0;
  if (!(o->moveFlags & kGmMoveNoWalls)) n += collideWallPassPoints(o, px, py);
  if (!(o->moveFlags & kGmMoveNoGroundPass)) n += collideGroundPassPoints(o, px + n, py + n);
  const CollideSolidsScope solidsClear(o, px, py, n);
  const CollideMapScope mapOpen;
  const CollideWallScope wallSeen;
  if (!(o->moveFlags & kGmMoveNoWalls)) gmMapWallPass(o, 0, d);
  if (!(o->moveFlags & kGmMoveNoGroundPass)) gmMapGroundPass(o);
  if ((o->moveFlags & kGmMoveGround) && (o->angle[2] == 0 || o->angle[2] == 0x8000) && (o->moveAngle & 0x3FFF) == 0 &&
      !o->rideOn) {
    if (collideQuarterMove(o)) {
      o->pos.x = std::trunc(o->pos.x);
    } else {
      o->pos.y = std::trunc(o->pos.y);
    }
  }
  if (!(o->moveFlags & kGmMoveNoWalls)) gmMapWallPass(o, 1, d);
}

void gmMapCollAttach() {
  gmMapCollMap = &gmMapColl;
}

void gmMapCollForget() {
  gmMapCollMap = nullptr;
}

void gmMapCollServicesInstall() {
  GM_OBJ_SERVICES s = gmObjServices();
  s.mapCollisionForget = gmMapCollForget;
  s.solidListsReset = gmSolidListsReset;
  s.solidListSwap = gmSolidListSwap;
  s.solidListMergePaused = gmSolidListMergePaused;
  s.mapCollide = gmMapCollide;
  s.solidRegister = gmSolidRegister;
  gmObjServicesSet(s);
}
