/*
 * Builds a curved tube between two points of the course's cross-section and draws it as one strip.
 * Each update keeps the previous samples, lays a slightly shortened arc into the course to build
 * the vertex rings, then computes the full arc again for callers that read the samples. The draw
 * uses the stored rings and the update count, so an update has to come first.
 */
#include "special_stage/course/ssTrailRibbon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "graphics/qxPrim.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssUtil.h"

ss::CTrailRibbon* ssTrailRibbonInst = nullptr;

namespace {

constexpr int32_t kLast = ss::kSsTrailSamples - 1;

// The arc's samples (x and y; z = 0) and distances; placed in the course
// when asked.
void arcShape(QX_VECTOR* points, float* distances, const QX_VECTOR& p0, const QX_VECTOR& p1, float angleA,
              float angleB, float distanceA, float distanceB, bool place) {
  float mid;
  const float amp = ssTrailBulge(&p0, &p1, angleA, angleB, &mid, nullptr);
  QX_VECTOR u;
  ssTubePoint(&u, mid, 1.0f);
  for (int32_t i = 0; i <= kLast; ++i) {
    const float t = float(i) / float(kLast);
    QX_VECTOR& p = points[i];
    p = {p1.x + t * (p0.x - p1.x), p1.y + t * (p0.y - p1.y), 0.0f};
    // s climbs from 0 to 1 at the middle and falls back, and 2s - s² rounds it into a smooth
    // bulge: a quarter of the way along, s is 0.5 and the push is 0.75 of the full bulge.
    const float s = t < 0.5f ? 2.0f * t : 1.0f - (t - 0.5f) * 2.0f;
    qxVecAddScaled(&p, &p, &u, (2.0f * s - s * s) * amp);
    distances[i] = distanceA + (distanceB - distanceA) * float(i) / float(kLast);
    if (place) {
      QX_MATRIX frame;
      ssMapFrameAt(&frame, distances[i]);
      qxVecTransform(&p, &frame, &p);
    }
  }
}

// 5 units nearer the tube's axis in x and y; the origin within 5.
QX_VECTOR shortened(const QX_VECTOR& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  // Within 5 the scale would turn negative and flip the point across the axis, or divide by zero.
  // Beyond it, (6, 8) has length 10 and becomes (3, 4).
  if (len <= 5.0f) return {0.0f, 0.0f, 0.0f};
  const float k = (len - 5.0f) / len;
  return {v.x * k, v.y * k, 0.0f};
}

uint32_t colorByte(float c) {
  return uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

float ssTrailBulge(const QX_VECTOR* p0, const QX_VECTOR* p1, float angleA, float angleB, float* mid, float* span) {
  const float dx = p0->x - p1->x, dy = p0->y - p1->y;
  const float dist = std::clamp(std::sqrt(dx * dx + dy * dy), 1.0f, 80.0f);
  const float k = dist / 80.0f;
  float amp = 30.0f * k * k;
  const float a = ssWrapAngle(angleA), b = ssWrapAngle(angleB);
  float lo = std::min(a, b), hi = std::max(a, b);
  // The short way round crosses the wrap here, so the lower angle is raised by a turn. Wrapped
  // angles 2000 and 64535 become 64535 and 67535: arc 3000, middle 66035.
  if (hi - lo > 32767.0f) {
    const float raised = lo + 65535.0f;
    lo = hi;
    hi = raised;
  }
  const float arc = hi - lo;
  if (arc > 27306.0f) amp *= 1.0f - (arc - 27306.0f) / 5461.0f;
  if (mid) *mid = lo + arc / 2.0f;
  if (span) *span = arc;
  return amp;
}

namespace ss {

void CTrailRibbon::Update(const QX_VECTOR* a, const QX_VECTOR* b, float angleA, float angleB, float distanceA,
                          float distanceB) {
  std::copy(points_, points_ + kSsTrailSamples, prevPoints_);
  std::copy(distances_, distances_ + kSsTrailSamples, prevDistances_);
  arcShape(points_, distances_, shortened(*b), shortened(*a), angleA, angleB, distanceA, distanceB, true);
  for (int32_t i = 0; i <= kLast; ++i) {
    // An end sample has just one neighbour, so it borrows the directions of the sample beside it.
    const int32_t v = i == 0 ? 1 : i == kLast ? kLast - 1 : i;
    QX_VECTOR back, ahead, n, w;
    qxVecSub(&back, &points_[v - 1], &points_[v]);
    qxVecSub(&ahead, &points_[v + 1], &points_[v]);
    // Where the arc bends, this is perpendicular to both directions and so to the axis w between
    // the neighbours; turning it about w in 60 degree steps traces a circle of radius 0.5.
    qxVecCross(&n, &back, &ahead);
    if (!qxVecNormalize(&n, &n)) n = {0.0f, 1.0f, 0.0f};
    qxVecSub(&w, &points_[v - 1], &points_[v + 1]);
    if (!qxVecNormalize(&w, &w)) n = {1.0f, 0.0f, 0.0f};
    qxVecScale(&n, &n, 0.5f);
    for (int32_t k = 0; k < kSsTrailRingPoints; ++k) {
      QX_MATRIX r;
      qxMatrixRotationAxis(&r, w.x, w.y, w.z, qxDegToAngle(60.0f * float(k)));
      QX_VECTOR turned;
      qxVecTransformNormal(&turned, &r, &n);
      qxVecAdd(&rings_[i][k], &points_[i], &turned);
    }
  }
  // Puts the samples back in section space with their ends at the full a and b; without this,
  // callers would read shortened course positions.
  arcShape(points_, distances_, *b, *a, angleA, angleB, distanceA, distanceB, false);
  ++updates_;
}

uint32_t CTrailRibbon::RingColor(int32_t i) const {
  const float t = float(i) / float(kLast);
  const float x = 50.0f * std::min(t, 1.0f - t) + float(updates_);
  // The fraction of a 200-update colour cycle. At an end of the ribbon after 225 updates, f is
  // 0.125 and red is 0.5, byte 127.
  const float f = (x - 200.0f * float(uint32_t(x) / 200u)) / 200.0f;
  float r = 1.0f, g = 1.0f, b = 1.0f;
  if (f < 0.25f) {
    r = 1.0f - f * 4.0f;
  } else if (f < 0.5f) {
    const float q = (f - 0.25f) * 4.0f;
    r = q;
    g = 1.0f - q;
  } else if (f < 0.75f) {
    const float q = (f - 0.5f) * 4.0f;
    g = q;
    b = 1.0f - q;
  } else {
    b = (f - 0.75f) * 4.0f;
  }
  return colorByte(r) << 24 | colorByte(g) << 16 | colorByte(b) << 8 | 0xFFu;
}

void CTrailRibbon::Draw(uint32_t key) {
  auto* verts = static_cast<QX_PRIM3D_COLOR_VERTEX*>(kyDrawAlloc(sizeof(QX_PRIM3D_COLOR_VERTEX) * kSsTrailVertices));
  auto* prim = static_cast<SS_DRAW_PRIM*>(kyDrawAlloc(sizeof(SS_DRAW_PRIM)));
  if (!verts || !prim) return;
  int32_t n = 0;
  // The bands join rings 1 to 14, leaving out the end rings 0 and 15. 13 bands of 14 vertices and
  // 12 joins of 4 make 230, exactly the number allocated.
  for (int32_t j = 0; j < 13; ++j) {
    const int32_t ringA = j + 1, ringB = j + 2;
    const uint32_t colorA = RingColor(ringA), colorB = RingColor(ringB);
    if (j > 0) {
      // Repeated vertices give triangles without area, which carry the strip to the next band
      // unseen; adding four keeps the winding the same.
      verts[n] = verts[n - 1];
      verts[n + 1] = verts[n - 1];
      n += 2;
      verts[n] = {rings_[ringA][0], colorA};
      verts[n + 1] = verts[n];
      n += 2;
    }
    for (int32_t k = 0; k <= kSsTrailRingPoints; ++k) {
      verts[n++] = {rings_[ringA][k % kSsTrailRingPoints], colorA};
      verts[n++] = {rings_[ringB][k % kSsTrailRingPoints], colorB};
    }
  }
  *prim = SS_DRAW_PRIM{};
  qxMatrixIdentity(&prim->world);
  prim->vertices = verts;
  prim->vertexKind = 2;
  prim->primType = 1;
  prim->vertexCount = n;
  prim->texEntry = -1;
  prim->blendSrc = 770;
  prim->blendDst = 771;
  prim->blendOp = 32774;
  prim->flags = kSsPrimDepthTest | kSsPrimDrawNow;
  kyDrawPush(key, kSsDrawPrim, prim);
}

const QX_VECTOR* CTrailRibbon::Point(int32_t i) const {
  return &points_[std::clamp(i, 0, kLast)];
}
float CTrailRibbon::Distance(int32_t i) const {
  return distances_[std::clamp(i, 0, kLast)];
}
const QX_VECTOR* CTrailRibbon::PrevPoint(int32_t i) const {
  return &prevPoints_[std::clamp(i, 0, kLast)];
}
float CTrailRibbon::PrevDistance(int32_t i) const {
  return prevDistances_[std::clamp(i, 0, kLast)];
}

}  // namespace ss

void ssTrailRibbonCreate() {
  if (ssTrailRibbonInst) return;
  void* block = kyHeapAlloc(sizeof(ss::CTrailRibbon), 0);
  if (block) ssTrailRibbonInst = new (block) ss::CTrailRibbon();
}

void ssTrailRibbonDelete() {
  if (!ssTrailRibbonInst) return;
  // The object was placed in a heap block, so it is destroyed by hand before the block is freed.
  ssTrailRibbonInst->~CTrailRibbon();
  kyHeapFree(ssTrailRibbonInst);
  ssTrailRibbonInst = nullptr;
}
