// Object cameras: up to eight GM_CAMERA records in a table owned by one
// framework task, "objCamera". Each frame the task moves every camera, by its
// own callback or by the built-in follow step (acceleration or a halving
// spring, a maximum lag, the scroll clamp, a one-frame shake), and rebuilds
// its perspective, orthographic and view matrices. gmDrawSetCamera
// (game/objects/gmDraw.h) copies them into a draw command.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/objects/gmObjWork.h"

struct GM_CAMERA;
struct KY_TCB;
using GM_CAMERA_FN = void (*)(GM_CAMERA* camera);

inline constexpr int kGmCameraMax = 8;

// flags
inline constexpr uint32_t kGmCamSnap = 0x1;
inline constexpr uint32_t kGmCamSpring = 0x2;
inline constexpr uint32_t kGmCamNoFollow = 0x4;
inline constexpr uint32_t kGmCamMirrorBase = 0x8;
inline constexpr uint32_t kGmCamProjections = 0x10;
inline constexpr uint32_t kGmCamClamp = 0x20;
inline constexpr uint32_t kGmCamRunsPaused = 0x80;
inline constexpr uint32_t kGmCamNoRoll = 0x40000000;

struct GM_CAMERA {
  int32_t index;
  GM_VEC3 eye;
  GM_VEC3 prevEye;
  GM_VEC3 viewCentre, prevViewCentre;
  GM_VEC3 base;
  GM_VEC3 prevBase;
  GM_VEC3 offset;
  GM_VEC3 shake;
  GM_VEC3 goalOffset;
  GM_VEC3 maxLag;
  GM_VEC3 deadZone, deadZoneRest;
  GM_OBJ_HANDLE target;  // followed object
  GM_VEC3 targetPoint;
  GM_OBJ_HANDLE target2;  // look-at object of view mode 1
  GM_VEC3 target2Point;
  GM_VEC3 followSpeed;
  GM_VEC3 accel;
  GM_VEC3 maxSpeed;
  int32_t roll;
  int16_t springShift;
  int16_t limitRef;
  GM_VEC3 goal;
  int32_t cameraDrawKey;
  GM_CAMERA_FN callback;
  void* ownedBuf;
  int32_t limitLeft, limitTop, limitRight, limitBottom;
  int32_t zMin, zMax;
  uint32_t flags;
  int32_t viewMode;  // 0 look-at with roll, 1 look at target2, 2 look-at with up
  KY_MATRIX projection;
  KY_MATRIX ortho;
  KY_MATRIX view;
  int32_t fov;
  GM_VEC3 up;
  float orthoScale;
  float orthoLeft, orthoRight, orthoBottom, orthoTop;
  float nearZ, farZ, aspect;
  GM_VEC3 prevLookAt, prevEyeAlt;
};

// Index of the new camera, or -1 (table full, slot taken or outside 0..7).
int32_t gmCameraCreate(uint8_t group, const GM_VEC3* start, int32_t index, uint16_t priority);
void gmCameraSetup(int32_t index);
// Null when there is no camera at the index.
GM_CAMERA* gmCameraGet(int32_t index);
// Ends the "objCamera" task (its end step runs), when it exists.
void gmCameraTaskEnd();
void gmCameraClampEye(GM_VEC3* eye, const GM_CAMERA* c);
// The stage number gmCameraSetup reads (stage 39 has its own planes).
extern int32_t gmCameraStageNo;
