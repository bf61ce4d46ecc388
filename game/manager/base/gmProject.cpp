/*
 * Converts points through projection times view, or its inverse, with both directions sharing one
 * transform and divide by w. Node matrices build on the current matrix stack. Viewport changes go
 * straight to the device and are dropped while there is none.
 */
#include "game/manager/base/gmProject.h"

#include "framework/kyDevice.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRenderImmediate.h"
#include "graphics/qxMotion.h"
#include "platform/plDevice.h"

void gmTransformPoint(const QX_MATRIX* matrix, const QX_VECTOR* point, QX_VECTOR* out) {
  const float* e = matrix->m;
  const float x = point->x, y = point->y, z = point->z;
  const float w = e[3] * x + e[7] * y + e[11] * z + e[15];
  // The result is built here and stored last, so out may be the same vector as point.
  QX_VECTOR r;
  qxVecTransform(&r, matrix, point);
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
  // Screen (0.75, 0.25) becomes clip (0.5, 0.5). The depth goes in unscaled, so a z of 0.5 from
  // gmWorldToScreen corresponds to depth 0 here.
  const QX_VECTOR c{2.0f * screen->x - 1.0f, -(2.0f * screen->y - 1.0f), depth};
  gmTransformPoint(&inv, &c, out);
}

void gmNodeWorldMatrix(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_NODE_TRS* pose) {
  if (!out) return;
  const QX_MATRIX* base = kyMatrixCurrent();
  if (!object || !pose) {
    if (base) {
      *out = *base;
    } else {
      qxMatrixIdentity(out);
    }
    return;
  }
  qxObjectCalcNodeMatrixTRS(out, object, node, pose, base);
}

void gmSetViewport(int32_t bottom, int32_t left, int32_t top, int32_t right) {
  PlDevice* d = kyDevice();
  if (!d) return;
  if (bottom == 0 && left == 0 && top == 0 && right == 0) {
    const KY_RENDER_TARGET* t = kyRenderGetTarget();
    if (!t) t = &kyDefaultTarget;
    right = t->width;
    bottom = t->height;
  }
  // Must come before the unsigned casts below, where a negative origin or size would wrap to a
  // huge value.
  if (right <= left || bottom <= top || left < 0 || top < 0) return;
  const PlViewport vp{uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top), 0.0f, 1.0f};
  plDeviceSetViewport(d, &vp);
}
