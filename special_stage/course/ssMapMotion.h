// A special-stage player's motion on the course: a distance along the
// current path and an angle around the tube (0 the top, 32767 the bottom;
// the offset from the centre line at angle a and radius R is
// R·(-sin a, cos a, 0)). Three modes: running on the floor, falling freely
// inside the tube, and a jump over one of the floor's edges. The loop sets
// the inputs and calls the step once a frame; the course state is placed at
// the player's distance as the step needs it.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct SS_MAP_MOTION {
  float distance;  // 0 to the window length - 1
  int32_t speedMode;  // 0 to 4
  float steering;     // -1 to 1
  int32_t leaveRequest;
  int32_t lightFall;   // halves the fall's gravity
  int32_t boost;       // cleared after every step
  int32_t forceAngle;  // with boost; cleared after every step
  float forcedAngle, forcedRate;
  float turnAngle;   // driven to the bottom in speed mode 4
  float speedMultiplier;  // 1 again after every step
  float speed;
  float momentum;  // decays slowly, never below speed
  float lateralRate;
  float angle;
  int32_t falling;
  int32_t fallFromFloor;
  QX_VECTOR offset;  // from the centre line, section space
  QX_VECTOR fallVelocity;
  int32_t steeringLock;  // frames a fall ignores steering
  int32_t jumping;
  int32_t jumpSide;  // 1 over edge B, 0 over edge A
  QX_VECTOR shadow;
  float launchAngle;
  float jumpHeight;
  float launchSpeed;
  int32_t jumpFrames;
  uint32_t landedFrames;  // 0xFFFFFFFF while airborne
  float forwardStep;
  float driftStep;
  int32_t autoSteer;
  int32_t autoSteerFast;
  float autoTarget;
  float autoRate;  // × 18 a frame
};

inline constexpr uint32_t kSsMotionAirborne = 0xFFFFFFFFu;

void ssMapMotionInit(SS_MAP_MOTION* m);
void ssMapMotionStep(SS_MAP_MOTION* m);
// m = max(speed, momentum): 1 above 25, 0 below 7, else (m - 7) / 18.
float ssMapMotionSpeedFactor(const SS_MAP_MOTION* m);
// (16 - landed frames) / 16 for 16 frames after a landing; else 0.
float ssMapMotionLandFade(const SS_MAP_MOTION* m);

// Toward the mode's target speed (acceleration × 0.3 below 7), clamped to
// 1 to 25.
float ssMapSpeedStep(int32_t mode, float speed);
// The lateral rate moved toward input × 1820; a momentum of 16 or more
// freezes it.
float ssMapSteerStep(float input, float momentum, float rate);
// The speed along the centre line at an angle of the current section: less
// on the outside of a bend.
float ssMapBendStep(float speed, float angle, float radius);
// 12 above a lateral travel of 200, else 9 + 3 (travel - 100) / 100.
float ssMapLaunchSpeed(float travel);
// At an edge: 0 below a travel of 100, else ssMapLaunchSpeed.
float ssMapEdgeLaunchSpeed(float travel);
