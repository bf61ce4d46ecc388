/*
 * Computes the camera offsets, steering targets, animation flags and effect cues that play after a
 * checkpoint or the emerald. A create call replaces the live instance; each update then raises the
 * frame counter and works the outputs out from it. The counter rises before use, so the first
 * update computes frame 1. The destructors clear the globals, so a null pointer means that no such
 * sequence is running.
 */
#include "special_stage/loop/ssSeqCurves.h"

#include <cmath>
#include <new>

ss::CCheckpointPassCurve* ssCheckpointPassCurve = nullptr;
ss::CCheckpointFailCurve* ssCheckpointFailCurve = nullptr;
ss::CEmeraldClearCurve* ssEmeraldClearCurve = nullptr;
ss::CEmeraldFailCurve* ssEmeraldFailCurve = nullptr;

namespace {

// Checkpoint pass.
constexpr float kPassTarget1 = 31857.0f;
constexpr float kPassTarget2 = 33678.0f;
constexpr uint32_t kPassNumberFrame = 405;
constexpr uint32_t kPassLast = 485;
constexpr float kSwingYaw = 29120.0f;
constexpr float kQuarter = 16383.0f;

// Fail sequences.
constexpr float kFailTarget1 = 31857.0f;
constexpr float kFailTarget2 = 36408.0f;
constexpr uint32_t kCheckpointFailEnd = 460;
constexpr uint32_t kEmeraldFailEnd = 520;
constexpr float kAnimScale = 0.6f;

// Emerald clear.
constexpr float kClearTarget1 = 32767.0f;
constexpr float kClearTarget2 = 30037.0f;
constexpr float kClearSpeed = 7.0f;
constexpr float kSlowBelow = 2.5f;
constexpr float kEmeraldHeight = 20.0f;

}  // namespace

void ssCheckpointSwing(float s, float* targetY, float* eyeY, float* pullBack, int32_t* yaw) {
  const float v = kSwingYaw * s;
  const float m = std::fabs(v);
  // k runs from 0 to 1 within each segment, and both give 30, -4.5 and -20 at the join. For s =
  // 0.5, v is 14560 and k about 0.889, so the eye stands near 26.7.
  if (m < kQuarter) {
    const float k = m / kQuarter;
    *eyeY = 30.0f * k, *targetY = -4.5f * k, *pullBack = -20.0f * k;
  } else {
    const float k = (m - kQuarter) / (kSwingYaw - kQuarter);
    *eyeY = 30.0f - 20.0f * k, *targetY = -4.5f - 4.5f * k, *pullBack = -20.0f - 20.0f * k;
  }
  *yaw = static_cast<int32_t>(v);
}

namespace ss {

CCheckpointPassCurve::~CCheckpointPassCurve() {
  if (ssCheckpointPassCurve == this) ssCheckpointPassCurve = nullptr;
}

void CCheckpointPassCurve::Update() {
  const uint32_t n = ++frame;
  const float c = static_cast<float>(n);
  steering[0] = steering[1] = 1;
  steeringTarget[0] = kPassTarget1;
  steeringTarget[1] = kPassTarget2;

  fast[0] = fast[1] = n >= 310 ? 1 : 0;
  anim[0] = n >= 220 && n < 300 ? 1 : 0;
  anim[1] = n >= 230 && n < 310 ? 1 : 0;

  float ty = 0.0f, ey = 0.0f, pb = 0.0f, z = 0.0f;
  int32_t y = 0;
  if (n >= 200 && n < 260) {
    ssCheckpointSwing(ss::EaseOut((c - 200.0f) / 60.0f), &ty, &ey, &pb, &y);
  } else if (n >= 260 && n < 365) {
    // Holds the pose ssCheckpointSwing gives for s = 1, so the swing back can start from it
    // without a jump.
    ty = -9.0f, ey = 10.0f, pb = -40.0f, y = static_cast<int32_t>(kSwingYaw);
    if (n >= 310) z = 100.0f * ss::Square((c - 310.0f) / 55.0f);
  } else if (n >= 365 && n < 425) {
    // u falls from 1 at frame 365 towards 0 at 425, and its square walks the same swing backwards;
    // from 425 on the zeroes set above apply.
    const float u = 1.0f - (c - 365.0f) / 60.0f;
    ssCheckpointSwing(u * u, &ty, &ey, &pb, &y);
    z = 100.0f * u;
  }
  targetOffset = {0.0f, ty, z};
  eyeOffset = {0.0f, ey, z};
  pullBack = pb;
  yaw = y;

  numberFlag = n == kPassNumberFrame ? 1 : 0;
  // Has to stay last, as no member may be touched afterwards. The destructor nulls the global, so
  // callers must read it again after an update, and the outputs of frame 485 are never seen.
  if (n >= kPassLast) delete this;
}

void CFailCurve::Update() {
  const uint32_t n = ++frame;
  const float c = static_cast<float>(n);
  targetOffset = eyeOffset = QX_VECTOR{};
  yaw = 0;
  steering[0] = steering[1] = 1;
  steeringTarget[0] = kFailTarget1;
  steeringTarget[1] = kFailTarget2;

  float s = 1.0f;
  if (n >= 160) {
    s = 0.0f;
  } else if (n >= 60) {
    // Frame 110 gives 1 - 0.5 * 0.5 = 0.75. The scale first falls below 0.6 at frame 124, which
    // raises both animation flags.
    s = 1.0f - ss::Square((c - 60.0f) / 100.0f);
  }
  scale[0] = scale[1] = s;
  anim[0] = anim[1] = s <= kAnimScale ? 1 : 0;

  const float e = n < 160 ? c / 160.0f : 1.0f;
  targetOffset.y = -10.0f * e;
  eyeOffset.y = -5.0f * e;
  pullBack = -20.0f * e;

  if (n >= endFrame_) endFlag = 1;
}

CCheckpointFailCurve::CCheckpointFailCurve() : CFailCurve(kCheckpointFailEnd) {}

CCheckpointFailCurve::~CCheckpointFailCurve() {
  if (ssCheckpointFailCurve == this) ssCheckpointFailCurve = nullptr;
}

CEmeraldFailCurve::CEmeraldFailCurve() : CFailCurve(kEmeraldFailEnd) {}

CEmeraldFailCurve::~CEmeraldFailCurve() {
  if (ssEmeraldFailCurve == this) ssEmeraldFailCurve = nullptr;
}

CEmeraldClearCurve::~CEmeraldClearCurve() {
  if (ssEmeraldClearCurve == this) ssEmeraldClearCurve = nullptr;
}

void CEmeraldClearCurve::Update() {
  const uint32_t n = ++frame;
  const float c = static_cast<float>(n);
  targetOffset.x = targetOffset.z = eyeOffset.x = eyeOffset.z = 0.0f;
  emeraldOffset.x = 0.0f;
  musicStop = jingle = 0;
  steeringTarget[0] = kClearTarget1;
  steeringTarget[1] = kClearTarget2;

  // The players slow to a stop over 240 frames; the emerald comes in ahead
  // of them by exactly the way they still have to run.
  if (n < 120) {
    // speed already reads 7 here while speedOn is 0, so ssClearCurveSpeed must be read together
    // with ssClearCurveSpeedOn.
    speedOn = 0, speed = kClearSpeed, emeraldShown = 0;
    emeraldOffset.y = kEmeraldHeight, emeraldOffset.z = 0.0f;
    slow[0] = slow[1] = held[0] = held[1] = 0;
  } else if (n < 360) {
    speedOn = 1, emeraldShown = 1;
    speed = kClearSpeed - kClearSpeed * ss::Square((c - 120.0f) / 240.0f);
    emeraldOffset.y = kEmeraldHeight;
    float rest = 0.0f;
    // Adds up the speeds of the frames still to come. At frame 120 that is about 1116.5; at 359
    // the loop does not run, so the offset meets the zero of the next branch.
    for (uint32_t k = n - 119; k <= 239; ++k) rest += kClearSpeed - kClearSpeed * ss::Square(static_cast<float>(k) / 240.0f);
    emeraldOffset.z = -rest;
    // First true at frame 313, where the speed is about 2.47; frame 312 still has 2.52.
    slow[0] = slow[1] = speed < kSlowBelow ? 1 : 0;
    held[0] = held[1] = 0;
  } else {
    speedOn = 1, speed = 0.0f, emeraldShown = 1;
    emeraldOffset.y = n < 630 ? kEmeraldHeight * (1.0f - (c - 360.0f) / 270.0f) : 0.0f;
    emeraldOffset.z = 0.0f;
    slow[0] = slow[1] = 1;
    held[0] = held[1] = n >= 630 ? 1 : 0;
  }

  // The camera swings half a turn round to face the players.
  if (n < 420) {
    targetOffset.y = eyeOffset.y = pullBack = 0.0f;
    yaw = 0;
  } else if (n < 570) {
    const float m = (c - 420.0f) / 150.0f;
    const float m2 = m < 0.5f ? 2.0f * m * m : 1.0f - 2.0f * ss::Square(1.0f - m);
    // Both halves give -7, 35 and -45 for u = 1, and the second reaches the held pose of -10, -5
    // and -30 at u = 0.
    if (m2 < 0.5f) {
      const float u = ss::EaseOut(2.0f * m2);
      targetOffset.y = -7.0f * u, eyeOffset.y = 35.0f * u, pullBack = -45.0f * u;
    } else {
      const float u = ss::EaseOut(2.0f * (1.0f - m2));
      targetOffset.y = 3.0f * u - 10.0f, eyeOffset.y = 40.0f * u - 5.0f, pullBack = -15.0f * u - 30.0f;
    }
    yaw = static_cast<int32_t>(32767.0f * m2);
  } else {
    targetOffset.y = -10.0f, eyeOffset.y = -5.0f, pullBack = -30.0f;
    // With a quarter turn at 16383, this and the 32767 the swing approaches are practically the
    // same heading, reached from either side.
    yaw = -32767;
  }

  // The cues that compare for equality last a single frame, so a reader that skips a frame misses
  // them.
  effect1Start = n == 120 ? 1 : 0;
  effect1Follow = n >= 120 && n < 610 ? 1 : 0;
  effect2Start = n == 610 ? 1 : 0;
  musicStop = n == 420 ? 1 : 0;
  jingle = n == 630 ? 1 : 0;
  if (n >= 930) endFlag = 1;
  glowOn = n >= 300 ? 1 : 0;
  glow = n < 300 ? 0.0f : (n < 540 ? (c - 300.0f) / 240.0f : 1.0f);
}

}  // namespace ss

namespace {

template <class T>
T* remake(T*& global) {
  // Deleting first lets the destructor null the global; a failed allocation then leaves it null.
  delete global;
  global = new (std::nothrow) T();
  return global;
}

}  // namespace

ss::CCheckpointPassCurve* ssCheckpointPassCurveCreate() {
  return remake(ssCheckpointPassCurve);
}

ss::CCheckpointFailCurve* ssCheckpointFailCurveCreate() {
  return remake(ssCheckpointFailCurve);
}

ss::CEmeraldClearCurve* ssEmeraldClearCurveCreate() {
  return remake(ssEmeraldClearCurve);
}

ss::CEmeraldFailCurve* ssEmeraldFailCurveCreate() {
  return remake(ssEmeraldFailCurve);
}

void ssCheckpointPassCurveUpdate() {
  if (ssCheckpointPassCurve) ssCheckpointPassCurve->Update();
}

void ssCheckpointFailCurveUpdate() {
  if (ssCheckpointFailCurve) ssCheckpointFailCurve->Update();
}

void ssEmeraldFailCurveUpdate() {
  if (ssEmeraldFailCurve) ssEmeraldFailCurve->Update();
}

void ssEmeraldClearCurveUpdate() {
  if (ssEmeraldClearCurve) ssEmeraldClearCurve->Update();
}

int32_t ssClearCurveSpeedOn() {
  return ssEmeraldClearCurve ? ssEmeraldClearCurve->speedOn : 0;
}

float ssClearCurveSpeed() {
  return ssEmeraldClearCurve ? ssEmeraldClearCurve->speed : 1.0f;
}

int32_t ssClearCurveEmeraldShown() {
  return ssEmeraldClearCurve ? ssEmeraldClearCurve->emeraldShown : 0;
}

int32_t ssClearCurveGlowOn() {
  return ssEmeraldClearCurve ? ssEmeraldClearCurve->glowOn : 0;
}
