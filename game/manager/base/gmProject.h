// Projections between the world and the screen for the water, the far
// scenery and the HUD. Screen coordinates run 0..1 from the left and from
// the top; the depth runs 0..1 from the near plane.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

// out = point through matrix, divided by w (a w of 0 leaves the undivided
// point, so a point on the eye plane never becomes infinite).
void gmTransformPoint(const QX_MATRIX* matrix, const QX_VECTOR* point, QX_VECTOR* out);
// World point to screen: the camera's view, then the projection, then
// x' = (x + 1) / 2, y' = (1 - y) / 2, z' = (z + 1) / 2.
void gmWorldToScreen(const QX_MATRIX* projection, const QX_MATRIX* view, QX_VECTOR* out, const QX_VECTOR* world);
// Screen point (x, y in 0..1) at a clip-space depth to the world: the
// inverse of gmWorldToScreen's transform with the divide.
void gmScreenToWorld(const QX_VECTOR* screen, const QX_MATRIX* view, QX_VECTOR* out, const QX_MATRIX* projection,
                     float depth);

struct QX_OBJECT;
struct QX_NODE_TRS;

// World matrix of one node of a model posed by a pose array, on top of the
// calling thread's current matrix (a node outside the model gives that
// matrix).
void gmNodeWorldMatrix(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_NODE_TRS* pose);
// Render thread: the device viewport becomes the rectangle, or the whole
// current target when all four are 0. A rectangle with no area is left
// alone.
void gmSetViewport(int32_t bottom, int32_t left, int32_t top, int32_t right);
