// Timed curves: the scripted moments of a special-stage run (its opening, the
// path switch, the checkpoint and emerald sequences) are small objects that
// count their own frames and, once per frame, recompute a fixed set of
// outputs (steering, speeds and animations of the two players, offsets of
// the characters and of the camera, one-shot events, an end flag) as
// piecewise functions of that count. Nothing else goes in, so a sequence
// plays the same way every time and on both peers of online co-op.
//
// At most one instance of each of the six classes lives, in its global
// pointer; an update that reaches the curve's end deletes it (the pointer
// becomes null), so callers read the outputs through the pointer after the
// update. Game thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

namespace ss {

// The curves' shared shapes: fast start and slow end, and the square.
inline float EaseOut(float t) { return 2.0f * t - t * t; }
inline float Square(float t) { return t * t; }

// The common root of the six curves: only the virtual destructor, which
// clears the class's global pointer.
class CTimedCurve {
 public:
  virtual ~CTimedCurve() = default;
};

// The opening of every run.
class CStartCurve final : public CTimedCurve {
 public:
  CStartCurve() = default;
  ~CStartCurve() override;
  void Update();

  uint32_t frame = 0;
  int32_t steering[2] = {1, 1};
  float steeringTarget[2] = {32767.0f, 32767.0f};
  float speed[2] = {0.0f, 0.0f};
  int32_t animKind[2] = {13, 13};
  float animRate[2] = {1.0f, 1.0f};
  QX_VECTOR charOffset[2] = {};
  int32_t visible[2] = {0, 0};
  QX_VECTOR targetOffset = {};
  QX_VECTOR eyeOffset = {};
  float pullBack = 0.0f;
  float pitch = 0.0f;
  float yaw = 0.0f;
  int32_t ringModelShown = 1;
  QX_VECTOR ringPoint = {};
  // One-shot events, each set in its frame only; effectEnd stays set.
  int32_t eventMessage4 = 0;
  int32_t eventRingGoal = 0;
  int32_t eventStartEffects = 0;
  int32_t effectEnd = 0;
  int32_t eventCourseEffect = 0;
  int32_t eventStartCue = 0;
  float lightFactor = 1.0f;
};

// The path switch: the touching player (0 or 1) set it off; a non-zero
// variant mirrors the motion to the other side.
class CPathSwitchCurve final : public CTimedCurve {
 public:
  CPathSwitchCurve(int32_t touching, int32_t variant) : touching(touching), variant(variant) {}
  ~CPathSwitchCurve() override;
  void Update();

  int32_t touching;
  int32_t variant;
  uint32_t frame = 0;
  int32_t switched = 0;  // once set it stays set
  int32_t animTouching = 0;
  int32_t animOther = 0;
  QX_VECTOR offsetTouching = {};
  QX_VECTOR offsetOther = {};
  QX_VECTOR targetOffset = {};
  QX_VECTOR eyeOffset = {};
  int32_t yaw = 0;
  int32_t fastTouching = 0;
  int32_t fastOther = 0;
  int32_t courseHidden = 0;  // always 0: the course stays drawn
};

}  // namespace ss

// The instances (null when none). The checkpoint and emerald curves are
// declared with their classes in ssSeqCurves.h.
extern ss::CStartCurve* ssStartCurve;
extern ss::CPathSwitchCurve* ssPathSwitchCurve;

// Make the curve (replacing one that lives). Null without memory.
ss::CStartCurve* ssStartCurveCreate();
ss::CPathSwitchCurve* ssPathSwitchCurveCreate(int32_t touching, int32_t variant);
// One frame of the live instance; nothing without one.
void ssStartCurveUpdate();
void ssPathSwitchCurveUpdate();
// Deletes every curve that lives, in the order start, path switch,
// checkpoint pass, checkpoint fail, emerald clear, emerald fail.
void ssCurvesDeleteAll();
// 1 while any of the six lives.
int ssCurvesAnyAlive();

// Fills the two curve queries of the course's seams (ssMapSeams.h).
void ssCurvesSeamsFill();
