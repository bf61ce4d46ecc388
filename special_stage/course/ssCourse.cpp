/*
 * Generates the half-pipe meshes, keeps them in a table by slot, and answers where a point lies
 * along a placed path. ssCoursePiecesBuild drives straightBuild and curveBuild, which cut a piece
 * into steps and have stripEmit join the floor rings at both ends of a step; centre points and
 * floor directions are recorded at the same boundaries. The table is file-wide state, so pieces
 * must be built before they are looked up, and their pointers last until ssCoursePiecesFree. The
 * path queries work from the SS_COURSE_PATH they are given, not from the table.
 */
#include "special_stage/course/ssCourse.h"

#include <cmath>
#include <new>

#include "game/manager/base/gmGameHooks.h"
#include "graphics/qxTrig.h"

namespace {

constexpr float kRingRadiusSq = 40000.0f;  // both semi-axes 200
// Ring angle 0 points along +Z and 90 straight down, so 16 quads of 7.5 degrees from 30 to 150
// centre the floor on the bottom.
constexpr float kFloorFirstDeg = 30.0f;
constexpr float kFloorStepDeg = 7.5f;
constexpr int32_t kFloorQuads = 16;
constexpr int32_t kVerticesPerStep = kFloorQuads * 6;
constexpr float kStraightStep = 20.0f;
constexpr float kCurveStepDeg = 7.5f;
constexpr float kStraightVRepeat = 200.0f;
constexpr float kCurveVRepeat = 15.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

SS_COURSE_PIECE* gPieces[kSsCoursePathSlots] = {};
int32_t gPieceCounts[kSsCoursePathSlots] = {};

const GM_VEC3 kXAxis{1.0f, 0.0f, 0.0f};
const GM_VEC3 kYAxis{0.0f, 1.0f, 0.0f};
const GM_VEC3 kZAxis{0.0f, 0.0f, 1.0f};
const GM_VEC3 kDown{0.0f, -1.0f, 0.0f};

// A frame of the builders: a rotation about one axis, then a translation.
struct Frame {
  GM_VEC3 axis;
  QX_ANGLE angle;
  GM_VEC3 offset;
  GM_VEC3 apply(const GM_VEC3& v) const { return ssVecAdd(ssVecRotate(v, axis, angle), offset); }
};

QX_ANGLE degAngle(float deg) { return qxDegToAngle(deg); }

// A point of the floor ring: frame · (c + r(A) · Rx(A + t) · (0, 0, 1)).
GM_VEC3 ringPoint(const Frame& f, const GM_VEC3& centre, float a, float twist) {
  const float r = ssCourseRadiusAt(degAngle(a));
  const GM_VEC3 out = ssVecScale(ssVecRotate(kZAxis, kXAxis, degAngle(a + twist)), r);
  return f.apply(ssVecAdd(centre, out));
}

// Writes the 96 vertices between two step boundaries, s at twist t0 and e at t1, as two triangles
// per quad. c moves the ring centre before the frame turns it, which is how a curve swings the
// section around a distant axis.
void stripEmit(SS_COURSE_VERTEX* v, const Frame& s, const Frame& e, const GM_VEC3& c, float t0, float t1, float vs,
               float ve) {
  for (int32_t i = 0; i < kFloorQuads; ++i) {
    const float a0 = kFloorFirstDeg + kFloorStepDeg * float(i);
    const float a1 = a0 + kFloorStepDeg;
    // u runs from 1 at the 30-degree edge to 0 at the 150-degree edge; the 16 here has to follow
    // kFloorQuads.
    const float u0 = 1.0f - float(i) / 16.0f, u1 = 1.0f - float(i + 1) / 16.0f;
    const GM_VEC3 e0 = ringPoint(e, c, a0, t1), s0 = ringPoint(s, c, a0, t0);
    const GM_VEC3 s1 = ringPoint(s, c, a1, t0), e1 = ringPoint(e, c, a1, t1);
    const SS_COURSE_VERTEX quad[6] = {
        {e0.x, e0.y, e0.z, kWhite, u0, ve}, {s0.x, s0.y, s0.z, kWhite, u0, vs}, {s1.x, s1.y, s1.z, kWhite, u1, vs},
        {e0.x, e0.y, e0.z, kWhite, u0, ve}, {s1.x, s1.y, s1.z, kWhite, u1, vs}, {e1.x, e1.y, e1.z, kWhite, u1, ve},
    };
    for (int32_t k = 0; k < 6; ++k) v[i * 6 + k] = quad[k];
  }
}

// Texture v over a step: K repeats (past 1 only its fraction counts) and the
// step's own share N.
void stepV(float k, float n, float* vs, float* ve) {
  // A straight step at x = 260 has k = 1.3, reduced to 0.3, and n = 0.1, giving v from 0.7 to 0.6.
  // Dropping whole repeats keeps v small and shifts it by full texture lengths.
  if (k > 1.0f) k -= std::floor(k);
  *vs = 1.0f - k;
  *ve = 1.0f - (k + n);
}

bool pieceAlloc(SS_COURSE_PIECE* p, int32_t steps) {
  p->vertexCount = steps * kVerticesPerStep;
  p->pointCount = steps + 1;
  p->vertices = new (std::nothrow) SS_COURSE_VERTEX[size_t(p->vertexCount)];
  p->points = new (std::nothrow) GM_VEC3[size_t(p->pointCount)];
  p->floorDirs = new (std::nothrow) GM_VEC3[size_t(p->pointCount)];
  // On failure the arrays that were obtained stay in the piece for the caller to release with
  // pieceFree.
  return p->vertices && p->points && p->floorDirs;
}

void pieceFree(SS_COURSE_PIECE* p) {
  delete[] p->vertices;
  delete[] p->points;
  delete[] p->floorDirs;
  *p = SS_COURSE_PIECE{};
}

GM_VEC3 floorDir(const GM_VEC3& frameAxis, QX_ANGLE frameAngle, float twist) {
  return ssVecUnit(ssVecRotate(ssVecRotate(kDown, kXAxis, degAngle(twist)), frameAxis, frameAngle));
}

bool straightBuild(SS_COURSE_PIECE* p, float t0deg, float t1deg, float length) {
  // Rounding up gives a short last step when the length is no multiple of 20: 50 makes 3 steps
  // ending at 20, 40 and 50, while 1000 makes 50 steps and 51 points.
  const int32_t n = int32_t(std::ceil(length / kStraightStep));
  p->twistStart = t0deg;
  p->twistEnd = t1deg;
  p->lengthOrRadius = length;
  p->arc = 0.0f;
  if (n <= 0 || !pieceAlloc(p, n)) return false;
  // Twist is shared evenly by step count, so a short last step turns as much as a full one.
  const float dt = (t1deg - t0deg) / float(n);
  float ve = 0.0f;
  for (int32_t g = 0; g < n; ++g) {
    const float xs = kStraightStep * float(g);
    const float xe = std::fmin(kStraightStep * float(g + 1), length);
    const Frame s{kXAxis, 0, {xs, 0.0f, 0.0f}}, e{kXAxis, 0, {xe, 0.0f, 0.0f}};
    const float t0 = t0deg + float(g) * dt, t1 = t0 + dt;
    float vs;
    stepV(xs / kStraightVRepeat, (xe - xs) / kStraightVRepeat, &vs, &ve);
    stripEmit(p->vertices + g * kVerticesPerStep, s, e, {}, t0, t1, vs, ve);
    p->points[g] = GM_VEC3{xs, 0.0f, 0.0f};
    p->floorDirs[g] = floorDir(kXAxis, 0, t0);
    // Steps store their start, so the last one also stores its end to fill entry n.
    if (g == n - 1) {
      p->points[n] = GM_VEC3{xe, 0.0f, 0.0f};
      p->floorDirs[n] = floorDir(kXAxis, 0, t1);
    }
  }
  p->firstV = 0.0f;
  p->lastV = ve;
  return true;
}

// Curves 1 to 4: the axis of the turn, its sign, and where the centre of the
// turn lies (the frame's translation; the centre offset is its negation).
struct CurveKind {
  GM_VEC3 axis;
  float sign;
  GM_VEC3 centre;  // in units of R
};
// With R = 500 the entries start at the origin heading along +X and, after 90 degrees, end at
// (500, 500, 0), (500, -500, 0), (500, 0, -500) and (500, 0, 500).
constexpr CurveKind kCurves[4] = {
    {{0, 0, 1}, 1.0f, {0, 1, 0}},
    {{0, 0, 1}, -1.0f, {0, -1, 0}},
    {{0, 1, 0}, 1.0f, {0, 0, -1}},
    {{0, 1, 0}, -1.0f, {0, 0, 1}},
};

bool curveBuild(SS_COURSE_PIECE* p, const CurveKind& k, float t0deg, float t1deg, float radius, float arc) {
  const int32_t n = int32_t(std::ceil(arc / kCurveStepDeg));
  p->twistStart = t0deg;
  p->twistEnd = t1deg;
  p->lengthOrRadius = radius;
  p->arc = arc;
  if (n <= 0 || !pieceAlloc(p, n)) return false;
  // The frame's translation and the centre offset cancel at angle 0, which puts the first centre
  // point at the origin.
  const GM_VEC3 t = ssVecScale(k.centre, radius);
  const GM_VEC3 c = ssVecScale(k.centre, -radius);
  const float dt = (t1deg - t0deg) / float(n);
  auto frameAt = [&](float th) { return Frame{k.axis, degAngle(k.sign * th), t}; };
  float ve = 0.0f;
  for (int32_t f = 0; f < n; ++f) {
    const float a = kCurveStepDeg * float(f);
    const float b = std::fmin(kCurveStepDeg * float(f + 1), arc);
    const float tw0 = t0deg + float(f) * dt, tw1 = tw0 + dt;
    float vs;
    stepV(a / kCurveVRepeat, (b - a) / kCurveVRepeat, &vs, &ve);
    stripEmit(p->vertices + f * kVerticesPerStep, frameAt(a), frameAt(b), c, tw0, tw1, vs, ve);
    p->points[f] = frameAt(a).apply(c);
    p->floorDirs[f] = floorDir(k.axis, degAngle(k.sign * a), tw0);
    if (f == n - 1) {
      p->points[n] = frameAt(b).apply(c);
      p->floorDirs[n] = floorDir(k.axis, degAngle(k.sign * b), tw1);
    }
  }
  p->firstV = 0.0f;
  p->lastV = ve;
  return true;
}

}  // namespace

GM_VEC3 ssVecUnit(const GM_VEC3& v) {
  const float l = std::sqrt(ssVecDot(v, v));
  return l > 0.0f ? ssVecScale(v, 1.0f / l) : v;
}

float ssVecAngle(const GM_VEC3& a, const GM_VEC3& b) { return qxAcos(ssVecDot(a, b)); }

GM_VEC3 ssVecRotateRad(const GM_VEC3& v, const GM_VEC3& k, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  // Rodrigues: v c + (k x v) s + k (k . v)(1 - c)
  return ssVecAdd(ssVecAdd(ssVecScale(v, c), ssVecScale(ssVecCross(k, v), s)), ssVecScale(k, ssVecDot(k, v) * (1.0f - c)));
}

GM_VEC3 ssVecRotate(const GM_VEC3& v, const GM_VEC3& k, QX_ANGLE angle) {
  const float c = qxCosAngle(angle), s = qxSinAngle(angle);
  return ssVecAdd(ssVecAdd(ssVecScale(v, c), ssVecScale(ssVecCross(k, v), s)), ssVecScale(k, ssVecDot(k, v) * (1.0f - c)));
}

void ssMatRotateRad(QX_MATRIX* out, const GM_VEC3& axis, float radians) {
  // Columns: the rotated unit axes.
  const GM_VEC3 cols[3] = {ssVecRotateRad(kXAxis, axis, radians), ssVecRotateRad(kYAxis, axis, radians),
                           ssVecRotateRad(kZAxis, axis, radians)};
  // Supplies the fourth row and column, since the loop writes just the 3x3 part.
  qxMatrixIdentity(out);
  for (int i = 0; i < 3; ++i) {
    out->m[i * 4 + 0] = cols[i].x;
    out->m[i * 4 + 1] = cols[i].y;
    out->m[i * 4 + 2] = cols[i].z;
  }
}

GM_VEC3 ssVecTurnToward(const GM_VEC3& a, const GM_VEC3& b, float fraction) {
  const GM_VEC3 axis = ssVecCross(a, b);
  const float len = std::sqrt(ssVecDot(axis, axis));
  // Parallel and opposite vectors have a cross product near zero and so no usable axis.
  if (len < 1e-7f) return a;
  return ssVecRotateRad(a, ssVecScale(axis, 1.0f / len), qxAcos(ssVecDot(a, b)) * fraction);
}

float ssCourseRadiusAt(QX_ANGLE angle) {
  const float c = qxCosAngle(angle);
  // The general ellipse with equal semi-axes: (b² - a²) is 0.
  return std::sqrt(kRingRadiusSq * kRingRadiusSq / ((kRingRadiusSq - kRingRadiusSq) * c * c + kRingRadiusSq));
}

// On a circle this reduces to atan(-cos / sin), the angle less a quarter turn, folded into -90 to
// 90 degrees: 45 degrees gives -45 and 135 gives 45.
QX_ANGLE ssCourseTangentAt(QX_ANGLE angle) {
  const float r = ssCourseRadiusAt(angle);
  const float c = qxCosAngle(angle), s = qxSinAngle(angle);
  const float den = kRingRadiusSq * r * s;
  // On the axis the tangent stands upright.
  if (den == 0.0f) return c > 0.0f ? -kQxAngleQuarter : kQxAngleQuarter;
  return qxRadToAngle(qxAtan(-(kRingRadiusSq * r * c) / den));
}

void ssCoursePiecesFree() {
  for (int32_t s = 0; s < kSsCoursePathSlots; ++s) {
    for (int32_t i = 0; i < gPieceCounts[s]; ++i) pieceFree(&gPieces[s][i]);
    delete[] gPieces[s];
    gPieces[s] = nullptr;
    gPieceCounts[s] = 0;
  }
}

void ssCoursePiecesBuild() {
  ssCoursePiecesFree();
  for (int32_t s = 0; s < 5; ++s) {
    // Zeroed, so that pieceFree can run on a piece whose build stopped before or during
    // allocation.
    gPieces[s] = new (std::nothrow) SS_COURSE_PIECE[1]();
    if (!gPieces[s]) continue;
    const bool ok = s == 0 ? straightBuild(gPieces[s], 0.0f, 0.0f, 1000.0f)
                           : curveBuild(gPieces[s], kCurves[s - 1], 0.0f, 0.0f, 500.0f, 90.0f);
    // A failed slot stays empty with count 0, and the loop goes on to the others.
    if (!ok) {
      pieceFree(gPieces[s]);
      delete[] gPieces[s];
      gPieces[s] = nullptr;
      continue;
    }
    gPieceCounts[s] = 1;
  }
}

const SS_COURSE_PIECE* ssCoursePiece(int32_t slot, int32_t index) {
  if (slot < 0 || slot >= kSsCoursePathSlots || index < 0 || index >= gPieceCounts[slot]) return nullptr;
  return &gPieces[slot][index];
}

int32_t ssCoursePieceCount(int32_t slot) {
  return slot >= 0 && slot < kSsCoursePathSlots ? gPieceCounts[slot] : 0;
}

int ssCourseGetPoint(const SS_COURSE_PATH* path, GM_VEC3* out, int32_t i) {
  if (!path || !path->points || !out || i < 0 || i >= path->count) return 0;
  *out = path->points[i];
  return 1;
}

int ssCourseGetFloorDir(const SS_COURSE_PATH* path, GM_VEC3* out, int32_t i) {
  if (!path || !path->normals || !out || i < 0 || i >= path->count) return 0;
  *out = ssVecUnit(path->normals[i]);
  return 1;
}

// Walks the segments from the start. The first one with a length fixes the search: a point behind
// it uses mode 2 and skips segments while t is negative, another uses mode 3 and skips while t
// exceeds the length. On points at x = 0, 100 and 200, x = 150 skips the first segment and lands
// on the second with t = 50. If no segment is accepted, the mode is the result, and projection and
// segment stay untouched.
int32_t ssCourseGetSide(const SS_COURSE_PATH* path, const GM_VEC3* point, GM_VEC3* projection, int32_t* segment) {
  if (!path || !path->points || path->count < 2 || !point) return 0;
  int32_t mode = 0;
  for (int32_t i = 0; i + 1 < path->count; ++i) {
    const GM_VEC3& a = path->points[i];
    const GM_VEC3 d = ssVecSub(path->points[i + 1], a);
    const float len = std::sqrt(ssVecDot(d, d));
    // Skipping repeated points avoids a division by zero and leaves mode open for a segment that
    // has a direction.
    if (len == 0.0f) continue;
    const GM_VEC3 u = ssVecScale(d, 1.0f / len);
    float t = ssVecDot(ssVecSub(*point, a), u);
    if (mode == 0) mode = t < 0.0f ? 2 : 3;
    if ((mode == 2 && t < 0.0f) || (mode == 3 && t > len)) continue;
    // Within the segment: the foot of the perpendicular; the other bound
    // crossed: the segment's start.
    if (t < 0.0f || t > len) t = 0.0f;
    const GM_VEC3 p = ssVecAdd(a, ssVecScale(u, t));
    if (projection) *projection = p;
    if (segment) *segment = i;
    const GM_VEC3 off = ssVecSub(*point, p);
    const float dist = std::sqrt(ssVecDot(off, off));
    // The rim at the angle between the floor direction there and the offset
    // (the section is a circle, so it is 197 at every angle).
    QX_ANGLE k = 0;
    // On the centre line the offset has no direction to normalise, so k stays 0.
    if (path->normals && dist > 0.0f) {
      const GM_VEC3 floor = ssVecTurnToward(ssVecUnit(path->normals[i]), ssVecUnit(path->normals[i + 1]), t / len);
      k = qxRadToAngle(ssVecAngle(floor, ssVecScale(off, 1.0f / dist)));
    }
    const float rim = ssCourseRadiusAt(0x3FFF - k) - 3.0f;
    return dist > rim ? 4 : 1;
  }
  return mode;
}

// Gives game code its access to paths through function pointers; the path end falls back to the
// zero vector when there are no points.
void ssCourseGameHooksFill(GM_GAME_HOOKS* h) {
  h->ssCourseGetSide = ssCourseGetSide;
  h->ssCoursePathNext = [](const SS_COURSE_PATH* p) { return p ? p->next : nullptr; };
  h->ssCoursePathEnd = [](const SS_COURSE_PATH* p, int last) {
    return p && p->points && p->count > 0 ? p->points[last ? p->count - 1 : 0] : GM_VEC3{};
  };
}
