// View tests of node spheres and boxes and of whole objects against the view
// volume of the current projection: the near and far distances of the
// library's screen values and the four side planes that qxSetProjection keeps.
#include <algorithm>
#include <cmath>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxObject.h"

namespace {

// Crossing bits before the result is masked: the low bits are the result's,
// the high ones only say "something was crossed".
constexpr uint32_t kNearCross = 0x104;
constexpr uint32_t kFarCross = 0x208;
constexpr uint32_t kSide1Cross = 0x1000;
constexpr uint32_t kSide2Cross = 0x2000;
constexpr uint32_t kTopCross = 0x4000;
constexpr uint32_t kBottomCross = 0x8000;

// One side plane: the signed distance of the centre and the extent of the
// volume towards the plane's normal (the radius, or a box's projection).
struct Plane {
  float distance;
  float extent;
  uint32_t bit;
};

float dot3(const float* g, float nx, float ny, float nz) { return g[0] * nx + g[1] * ny + g[2] * nz; }

// Extent of a box with axis columns scaled by h along view-space normal n.
float boxExtent(const QX_MATRIX* m, const float h[3], float nx, float ny, float nz) {
  return std::fabs(h[0] * dot3(m->m + 0, nx, ny, nz)) + std::fabs(h[1] * dot3(m->m + 4, nx, ny, nz)) +
         std::fabs(h[2] * dot3(m->m + 8, nx, ny, nz));
}

// The shared test: c is the view-space centre; h null for a sphere of radius
// r, else the box half extents.
uint32_t clipTest(const QX_VECTOR& c, float r, const float* h, const QX_MATRIX* m) {
  const QX_SCREEN& screen = qxGetScreen();
  const float n = screen.nearZ, f = screen.farZ;
  const float rz = h ? boxExtent(m, h, 0.0f, 0.0f, 1.0f) : r;
  if (c.z - rz > -n || c.z + rz < -f) return QX_CLIP_OUTSIDE;
  uint32_t bits = 0;
  if (c.z + rz > -n) bits |= kNearCross;
  if (c.z - rz < -f) bits |= kFarCross;

  const QX_SIDE_PLANES* sp = qxGetSidePlanes();
  Plane planes[4];
  if (qxGetProjectionMode() == QX_PROJ_ORTHO) {
    const float x1 = sp->side1[0] + sp->side1[1], x2 = sp->side2[0] + sp->side2[1];
    const float y1 = sp->top[0] + sp->top[1], y2 = sp->bottom[0] + sp->bottom[1];
    planes[0] = {c.x - x1, h ? boxExtent(m, h, 1, 0, 0) : r, kSide1Cross};
    planes[1] = {x2 - c.x, h ? boxExtent(m, h, -1, 0, 0) : r, kSide2Cross};
    planes[2] = {c.y - y1, h ? boxExtent(m, h, 0, 1, 0) : r, kTopCross};
    planes[3] = {y2 - c.y, h ? boxExtent(m, h, 0, -1, 0) : r, kBottomCross};
  } else {
    auto xPlane = [&](const float p[2], uint32_t bit) {
      return Plane{p[0] * c.x + p[1] * c.z, h ? boxExtent(m, h, p[0], 0, p[1]) : r, bit};
    };
    auto yPlane = [&](const float p[2], uint32_t bit) {
      return Plane{p[0] * c.y + p[1] * c.z, h ? boxExtent(m, h, 0, p[0], p[1]) : r, bit};
    };
    planes[0] = xPlane(sp->side1, kSide1Cross);
    planes[1] = xPlane(sp->side2, kSide2Cross);
    planes[2] = yPlane(sp->top, kTopCross);
    planes[3] = yPlane(sp->bottom, kBottomCross);
  }
  for (const Plane& p : planes) {
    if (p.distance > p.extent) return QX_CLIP_OUTSIDE;
    if (p.distance > -p.extent) bits |= p.bit;
  }
  return bits ? (bits & 0x3E) : QX_CLIP_INSIDE;
}

}  // namespace

float qxMatrixMaxScale(const QX_MATRIX* m) {
  const float* g0 = m->m;
  const float* g1 = m->m + 4;
  const float* g2 = m->m + 8;
  auto d = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const float len = std::max({d(g0, g0), d(g1, g1), d(g2, g2)});
  const float cross = std::max({std::fabs(d(g0, g1)), std::fabs(d(g0, g2)), std::fabs(d(g1, g2))});
  return qxSqrt(len + 2.0f * cross);
}

uint32_t qxClipSphere(const QX_VECTOR* centre, float radius, const QX_MATRIX* m) {
  QX_VECTOR c;
  qxVecTransform(&c, m, centre);
  return clipTest(c, radius, nullptr, m);
}

uint32_t qxClipSphereScaled(const QX_VECTOR* centre, float radius, const QX_MATRIX* m, float factor) {
  return qxClipSphere(centre, radius * factor, m);
}

uint32_t qxClipSphereMatrix(const QX_VECTOR* centre, float radius, const QX_MATRIX* m) {
  return qxClipSphere(centre, radius * qxMatrixMaxScale(m), m);
}

uint32_t qxClipBox(const QX_VECTOR* centre, float hx, float hy, float hz, const QX_MATRIX* m) {
  QX_VECTOR c;
  qxVecTransform(&c, m, centre);
  const float h[3] = {hx, hy, hz};
  return clipTest(c, 0.0f, h, m);
}

int qxObjectClipCheck(const QX_OBJECT* object, const QX_MATRIX* base) {
  QX_MATRIX m;
  if (base)
    m = *base;
  else
    qxMatrixIdentity(&m);
  if (object->nodeCount > 0) {
    const QX_NODE& root = object->nodes.get()[0];
    if (!(root.flags & QX_NODE_NO_TRANSLATE))
      qxNodeTranslate(&m, root.translation[0], root.translation[1], root.translation[2]);
    if (!(root.flags & QX_NODE_NO_ROTATE))
      qxNodeRotate(&m, root.flags, root.rotation[0], root.rotation[1], root.rotation[2]);
    if (!(root.flags & QX_NODE_NO_INVERSE_BIND)) qxMatrixMultiply(&m, &m, &root.inverseBind);
  }
  const QX_VECTOR c = {object->sphereCentre[0], object->sphereCentre[1], object->sphereCentre[2]};
  const uint32_t r = qxClipSphereMatrix(&c, object->sphereRadius, &m);
  return static_cast<int>((r | ((r >> 4) & 1)) & 3);
}
