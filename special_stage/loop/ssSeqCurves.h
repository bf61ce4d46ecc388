// The timed curves of the sequences that follow a checkpoint or the emerald:
// the checkpoint pass (the run goes on), the checkpoint fail and the emerald
// fail (the run ends failed) and the emerald clear (the players slow down,
// the emerald comes to the lead character's hand, the jingle plays). They
// follow the rules of ssCurves.h: one instance each in its global pointer,
// one update a frame, outputs read through the pointer after the update.
// The checkpoint pass deletes itself after its last frame; the other three
// raise an end flag and stay until ssCurvesDeleteAll. Game thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "special_stage/loop/ssCurves.h"

namespace ss {

class CCheckpointPassCurve final : public CTimedCurve {
 public:
  CCheckpointPassCurve() = default;
  ~CCheckpointPassCurve() override;
  void Update();

  uint32_t frame = 0;
  int32_t steering[2] = {0, 0};
  QX_VECTOR targetOffset = {};
  QX_VECTOR eyeOffset = {};
  float pullBack = 0.0f;
  int32_t yaw = 0;
  float steeringTarget[2] = {32767.0f, 32767.0f};
  int32_t fast[2] = {0, 0};
  int32_t anim[2] = {0, 0};
  int32_t numberFlag = 0;
};

// The checkpoint fail and the emerald fail: one shape, they differ in the
// frame their end flag rises.
class CFailCurve : public CTimedCurve {
 public:
  explicit CFailCurve(uint32_t endFrame) : endFrame_(endFrame) {}
  void Update();

  uint32_t frame = 0;
  int32_t steering[2] = {0, 0};
  QX_VECTOR targetOffset = {};
  QX_VECTOR eyeOffset = {};
  float pullBack = 0.0f;
  int32_t yaw = 0;
  float steeringTarget[2] = {32767.0f, 32767.0f};
  float scale[2] = {1.0f, 1.0f};
  int32_t anim[2] = {0, 0};
  int32_t endFlag = 0;

 private:
  uint32_t endFrame_;
};

class CCheckpointFailCurve final : public CFailCurve {
 public:
  CCheckpointFailCurve();
  ~CCheckpointFailCurve() override;
};

class CEmeraldFailCurve final : public CFailCurve {
 public:
  CEmeraldFailCurve();
  ~CEmeraldFailCurve() override;
};

class CEmeraldClearCurve final : public CTimedCurve {
 public:
  CEmeraldClearCurve() = default;
  ~CEmeraldClearCurve() override;
  void Update();

  uint32_t frame = 0;
  QX_VECTOR targetOffset = {};
  QX_VECTOR eyeOffset = {};
  float pullBack = 0.0f;
  int32_t yaw = 0;
  float steeringTarget[2] = {32767.0f, 32767.0f};
  int32_t speedOn = 0;
  float speed = 1.0f;
  int32_t emeraldShown = 0;
  int32_t effect1Start = 0;
  int32_t effect1Follow = 0;
  int32_t effect2Start = 0;
  QX_VECTOR emeraldOffset = {};
  int32_t slow[2] = {0, 0};
  // Player 1's also says the emerald sits in the lead character's hand and
  // its spinning model stands still.
  int32_t held[2] = {0, 0};
  int32_t endFlag = 0;
  int32_t glowOn = 0;
  float glow = 0.0f;
  int32_t musicStop = 0;
  int32_t jingle = 0;
};

}  // namespace ss

extern ss::CCheckpointPassCurve* ssCheckpointPassCurve;
extern ss::CCheckpointFailCurve* ssCheckpointFailCurve;
extern ss::CEmeraldClearCurve* ssEmeraldClearCurve;
extern ss::CEmeraldFailCurve* ssEmeraldFailCurve;

// Make the curve (replacing one that lives). Null without memory.
ss::CCheckpointPassCurve* ssCheckpointPassCurveCreate();
ss::CCheckpointFailCurve* ssCheckpointFailCurveCreate();
ss::CEmeraldClearCurve* ssEmeraldClearCurveCreate();
ss::CEmeraldFailCurve* ssEmeraldFailCurveCreate();
// One frame of the live instance; nothing without one.
void ssCheckpointPassCurveUpdate();
void ssCheckpointFailCurveUpdate();
void ssEmeraldFailCurveUpdate();
void ssEmeraldClearCurveUpdate();

// The emerald-clear curve's outputs, safe without a curve (0, 1.0, 0, 0).
int32_t ssClearCurveSpeedOn();
float ssClearCurveSpeed();
int32_t ssClearCurveEmeraldShown();
int32_t ssClearCurveGlowOn();

// The camera swing of the checkpoint pass for s in 0..1: yaw 29120 s, and
// the eye's and target's heights and the pull back along two segments that
// meet at a quarter turn.
void ssCheckpointSwing(float s, float* targetY, float* eyeY, float* pullBack, int32_t* yaw);
