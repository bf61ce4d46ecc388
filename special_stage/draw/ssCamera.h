// The special stage's camera: it sits behind the players inside the tube and
// looks down the course. The loop's camera passes set its placement each
// frame (offsets, roll, zoom target, the course frame at its distance) and a
// stick value, and hand the update the tube's radius there; the update
// blends a one-player and a co-op framing, eases the lateral swing and the
// zoom, and writes the camera record and the view matrix the course,
// characters and effects are drawn with.
#pragma once
#include <cstdint>

#include "graphics/qxCamera.h"
#include "graphics/qxMath.h"

struct SS_CAMERA {
  float coopBlend;   // 0 one-player framing, 1 co-op framing
  float zoomBlend;   // 0 near, 1 far
  float zoomTarget;
  int32_t roll;      // turns the whole placement about the course axis
  float lateralOffset, height, depthOffset;
  float stick;          // stick input × 4, clamped to [-1, 1]
  float lateralTarget;  // stick × 50
  float lateral;        // eased lateral swing
  QX_VECTOR targetOffset;
  QX_VECTOR eyeOffset;
  int32_t pitch;    // eye turned about the target, across the view
  int32_t yaw;      // eye turned about the up vector through the target
  float pullBack;   // extra distance of the eye from the target
  QX_MATRIX frame;  // the course frame at the camera's distance
  QX_CAMERA camera;
  QX_MATRIX view;
};

// The camera while the special stage is built; null otherwise.
extern SS_CAMERA* ssCameraInst;

// Makes and resets the camera (the build list's first shared object);
// without room it stays null. ssCameraDelete frees it.
void ssCameraCreate();
void ssCameraDelete();
void ssCameraReset(SS_CAMERA* camera);
// v = 4x clamped to [-1, 1]: stick value v, lateral target 50v.
void ssCameraSetStick(SS_CAMERA* camera, float x);
// One frame inside a tube of the given radius (the course's at the camera's
// distance); with single set a co-op framing eases back to one player.
void ssCameraUpdate(SS_CAMERA* camera, int single, float tubeRadius);

// The camera's view matrix, identity without a camera.
const QX_MATRIX* ssCameraView();
// The camera's yaw, 0 without a camera.
int32_t ssCameraYaw();
