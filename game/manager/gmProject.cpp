/*
 * Converts points between world space and screen space through the product of projection and view,
 * with the divide by w shared by both directions. Screen x and y run from 0 to 1, with y growing
 * downward.
 */
#include "game/manager/gmProject.h"

void gmTransformPoint(const QX_MATRIX* matrix, const QX_VECTOR* point, QX_VECTOR* out) {
  const float* e = matrix->m;
  const float x = point->x, y = point->y, z = point->z;
  const float w = e[3] * x + e[7] * y + e[11] * z + e[15];
  QX_VECTOR r;
  qxVecTransform(&r, matrix, point);
  // A w of 0 leaves the point undivided.
  if (w != 0.0f) r = {r.x / w, r.y / w, r.z / w};
  *out = r;
}

void gmWorldToScreen(const QX_MATRIX* projection, const QX_MATRIX* view, QX_VECTOR* out, const QX_VECTOR* world) {
  QX_MATRIX vp;
  qxMatrixMultiply(&vp, projection, view);
  QX_VECTOR c;
  gmTransformPoint(&vp, world, &c);
  *out = {(c.x + 1.0f) * 0.5f, (1.0f - c.y) * 0.5f, (c.z + 1.0f) * 0.5f};
}

void gmScreenToWorld(const QX_VECTOR* screen, const QX_MATRIX* view, QX_VECTOR* out, const QX_MATRIX* projection,
                     float depth) {
  QX_MATRIX vp, inv;
  qxMatrixMultiply(&vp, projection, view);
  qxMatrixIdentity(&inv);
  qxMatrixInverse(&inv, &vp);
  // Screen (0.75, 0.25) becomes (0.5, 0.5); depth is used unscaled, unlike the z that
  // gmWorldToScreen returns.
  const QX_VECTOR c{2.0f * screen->x - 1.0f, -(2.0f * screen->y - 1.0f), depth};
  gmTransformPoint(&inv, &c, out);
}
