// Camera view matrices and the current projection with the side-plane
// coefficients of the view-volume tests.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

// A camera record. The view functions read only position, target and the
// last field; the first five are for the caller's projection.
struct QX_CAMERA {
  int32_t kind;  // 0; not read here
  QX_ANGLE fov;
  float aspect;
  float nearZ;
  float farZ;
  QX_VECTOR position;
  QX_VECTOR target;
  union {
    QX_VECTOR up;       // qxCameraViewUp
    QX_VECTOR upPoint;  // qxCameraViewUpPoint
    QX_ANGLE roll;      // qxCameraViewRoll
  };
};

// Projection modes of qxSetProjection.
enum : int32_t { QX_PROJ_PERSPECTIVE = 0, QX_PROJ_ORTHO = 1 };

// The four pairs of side-plane coefficients, in the order the clip test
// reads them.
struct QX_SIDE_PLANES {
  float top[2];
  float bottom[2];
  float side1[2];
  float side2[2];
};

// Look-at with an up vector.
void qxCameraViewUp(QX_MATRIX* m, const QX_CAMERA* camera);
// Look-at with a point that lies "up" from the position.
void qxCameraViewUpPoint(QX_MATRIX* m, const QX_CAMERA* camera);
// Look-at kept level with the ground, then turned by the roll about the
// view axis.
void qxCameraViewRoll(QX_MATRIX* m, const QX_CAMERA* camera);

// Stores the projection (mode 1 orthographic, any other perspective) and
// derives the side-plane coefficients from it and the screen values.
void qxSetProjection(const QX_MATRIX* projection, int mode);
const QX_MATRIX* qxGetProjection();
int qxGetProjectionMode();
const QX_SIDE_PLANES* qxGetSidePlanes();
