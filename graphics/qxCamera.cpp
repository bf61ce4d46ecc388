/*
 * Builds view matrices from a camera record and keeps one current projection for the clip tests.
 * The three view functions differ in how they find the x axis. qxSetProjection copies the matrix
 * and derives the side planes from the screen values of that moment, so it must run again when
 * those change.
 */
#include "graphics/qxCamera.h"

#include "graphics/qxDevice.h"

namespace {
void qxMatrixLookAtAxes(QX_MATRIX* m, const QX_VECTOR* eye, const QX_VECTOR* xAxis,
                        const QX_VECTOR* yAxis, const QX_VECTOR* zAxis);

// Render thread only.
QX_MATRIX projection;
int projectionMode;
QX_SIDE_PLANES sidePlanes;

// (1/n, k/n) with n = sqrt(k^2 + 1), negated for the far side of a pair.
void pair(float out[2], float k, float sign) {
  const float n = qxSqrt(k * k + 1.0f);
  out[0] = sign * (1.0f / n);
  out[1] = sign * (k / n);
}

// z points from the target to the position, so the view looks down -z. up need not be unit length
// or perpendicular to z, but must not be parallel to it, or the cross product is zero.
void lookAt(QX_MATRIX* m, const QX_CAMERA* c, const QX_VECTOR* up) {
  QX_VECTOR x, y, z;
  qxVecSub(&z, &c->position, &c->target);
  qxVecNormalize(&z, &z);
  qxVecCross(&x, up, &z);
  qxVecNormalize(&x, &x);
  qxVecCross(&y, &z, &x);
  qxMatrixLookAtAxes(m, &c->position, &x, &y, &z);
}

// View matrix from an eye and three axes: the axes become rows 0-2 of the
// rotation, the translation is -axis·eye for each.
void qxMatrixLookAtAxes(QX_MATRIX* m, const QX_VECTOR* eye, const QX_VECTOR* xAxis,
                        const QX_VECTOR* yAxis, const QX_VECTOR* zAxis) {
  float* e = m->m;
  const QX_VECTOR* axes[3] = {xAxis, yAxis, zAxis};
  for (int r = 0; r < 3; ++r) {
    e[0 + r] = axes[r]->x;
    e[4 + r] = axes[r]->y;
    e[8 + r] = axes[r]->z;
    e[12 + r] = -qxVecDot(axes[r], eye);
  }
  e[3] = e[7] = e[11] = 0.0f;
  e[15] = 1.0f;
}
}  // namespace

void qxCameraViewUp(QX_MATRIX* m, const QX_CAMERA* camera) { lookAt(m, camera, &camera->up); }

void qxCameraViewUpPoint(QX_MATRIX* m, const QX_CAMERA* camera) {
  QX_VECTOR up;
  qxVecSub(&up, &camera->upPoint, &camera->position);
  lookAt(m, camera, &up);
}

void qxCameraViewRoll(QX_MATRIX* m, const QX_CAMERA* camera) {
  QX_VECTOR x, y, z;
  qxVecSub(&z, &camera->position, &camera->target);
  qxVecNormalize(&z, &z);
  // This is (0, 1, 0) x z written out; a vertical view makes it zero and leaves no level axis.
  const QX_VECTOR level = {z.z, 0.0f, -z.x};
  qxVecNormalize(&x, &level);
  qxVecCross(&y, &z, &x);
  qxMatrixLookAtAxes(m, &camera->position, &x, &y, &z);
  QX_MATRIX roll;
  // The view holds the inverse of the camera's own turn, hence the minus.
  qxMatrixRotationZ(&roll, -camera->roll);
  qxMatrixMultiply(m, &roll, m);
}

void qxSetProjection(const QX_MATRIX* p, int mode) {
  projection = *p;
  projectionMode = mode;
  const QX_SCREEN& s = qxGetScreen();
  const float* e = projection.m;
  QX_SIDE_PLANES& sp = sidePlanes;
  if (mode != QX_PROJ_ORTHO) {
    // With e[5] = 1, e[9] = 0 and s.top = -s.halfHeight, k is 1 and the pair is (0.707, 0.707); a
    // point at y = 2, z = -1 then gives 0.707, positive and so outside.
    pair(sp.top, (e[9] - s.top / s.halfHeight) / e[5], 1.0f);
    pair(sp.bottom, (e[9] - s.bottom / s.halfHeight) / e[5], -1.0f);
    pair(sp.side1, (s.right / s.halfWidth + e[8]) / e[0], 1.0f);
    pair(sp.side2, (s.left / s.halfWidth + e[8]) / e[0], -1.0f);
    return;
  }
  // Here the two numbers are no normal: their sum is the edge's view-space coordinate, so readers
  // must check the mode first.
  sp.top[0] = (s.top / -s.halfHeight) / e[5];
  sp.top[1] = -e[13] / e[5];
  sp.bottom[0] = -(s.bottom / s.halfHeight) / e[5];
  sp.bottom[1] = -e[13] / e[5];
  sp.side1[0] = (s.left / -s.halfWidth) / e[0];
  sp.side1[1] = -e[12] / e[0];
  sp.side2[0] = -(s.right / s.halfWidth) / e[0];
  sp.side2[1] = -e[12] / e[0];
}

const QX_MATRIX* qxGetProjection() { return &projection; }
int qxGetProjectionMode() { return projectionMode; }
const QX_SIDE_PLANES* qxGetSidePlanes() { return &sidePlanes; }
