/*
 * Keeps the special stage's single camera and rebuilds its record and view matrix once per update.
 * Callers write placement, stick and zoom target into the shared SS_CAMERA; ssCameraUpdate then
 * eases the blends, places eye and target in the tube's cross-section and carries them through the
 * course frame. Drawing code reads the result through ssCameraView or ssCameraInst, so the update
 * has to come before the draws that depend on it.
 */
#include "special_stage/draw/ssCamera.h"

#include <cmath>
#include <new>

#include "framework/kyMalloc.h"
#include "special_stage/base/ssMode.h"

SS_CAMERA* ssCameraInst = nullptr;

namespace {

// One framing parameter: one player near and far, co-op near and far.
struct Framing {
  float oneNear, oneFar, coopNear, coopFar;
};
constexpr Framing kEyeScale{0.575f, 0.7f, 0.5f, 0.675f};
constexpr Framing kTargetScale{0.5f, 0.625f, 0.275f, 0.525f};
constexpr Framing kEyeDepth{90.0f, 100.0f, 110.0f, 125.0f};
constexpr Framing kFov{5461.0f, 9102.0f, 7281.0f, 11286.0f};

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

float framed(const Framing& f, float coop, float zoom) {
  // The co-op blend comes first, then the zoom: full co-op at zoom 0.5 puts the eye depth halfway
  // between 110 and 125, at 117.5.
  return lerp(lerp(f.oneNear, f.coopNear, coop), lerp(f.oneFar, f.coopFar, coop), zoom);
}

// value moved toward target by step (at least minStep in its direction),
// never past it.
float easeToward(float value, float target, float step, float minStep) {
  const float d = target - value;
  if (d == 0.0f) return value;
  // The minimum step makes the value arrive instead of creeping closer: from 49.95 toward 50, half
  // the gap is 0.025, so 0.1 is used and the overshoot is cut back to 50.
  if (std::fabs(step) < minStep) step = d > 0.0f ? minStep : -minStep;
  const float next = value + step;
  return (d > 0.0f) == (next > target) ? target : next;
}

void turnAbout(QX_VECTOR* eye, const QX_VECTOR& target, const QX_VECTOR& axis, QX_ANGLE angle) {
  QX_VECTOR a;
  // An axis that cannot be normalized leaves the eye where it is.
  if (!qxVecNormalize(&a, &axis)) return;
  QX_MATRIX r;
  qxMatrixRotationAxis(&r, a.x, a.y, a.z, angle);
  QX_VECTOR d, turned;
  qxVecSub(&d, eye, &target);
  qxVecTransformNormal(&turned, &r, &d);
  qxVecAdd(eye, &target, &turned);
}

}  // namespace

void ssCameraCreate() {
  if (ssCameraInst) return;
  void* block = kyHeapAlloc(sizeof(SS_CAMERA), 0);
  if (!block) return;
  ssCameraInst = new (block) SS_CAMERA{};
  ssCameraReset(ssCameraInst);
}

void ssCameraDelete() {
  kyHeapFree(ssCameraInst);
  ssCameraInst = nullptr;
}

void ssCameraReset(SS_CAMERA* c) {
  *c = SS_CAMERA{};
  qxMatrixIdentity(&c->frame);
  qxMatrixIdentity(&c->view);
  c->camera.kind = 0;
  c->camera.fov = 5461;
  c->camera.aspect = 1.7777778f;
  c->camera.nearZ = 1.0f;
  c->camera.farZ = 10000.0f;
  c->camera.position = {0.0f, 0.0f, 0.0f};
  c->camera.target = {0.0f, 0.0f, -1.0f};
  c->camera.up = {0.0f, 1.0f, 0.0f};
}

void ssCameraSetStick(SS_CAMERA* c, float x) {
  const float v = 4.0f * x;
  c->stick = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
  c->lateralTarget = c->stick * 50.0f;
}

void ssCameraUpdate(SS_CAMERA* c, int single, float tubeRadius) {
  // The blend moves 0.02 per call, so a full change takes about 50 calls; the end checks keep it
  // within 0 and 1.
  if (ssCoopMode != 0) {
    if (single)
      c->coopBlend = c->coopBlend < 0.02f ? 0.0f : c->coopBlend - 0.02f;
    else
      c->coopBlend = c->coopBlend > 0.98f ? 1.0f : c->coopBlend + 0.02f;
  } else {
    c->coopBlend = 0.0f;
  }
  c->lateral = easeToward(c->lateral, c->lateralTarget, 0.5f * (c->lateralTarget - c->lateral), 0.1f);
  const float w = c->zoomTarget - c->zoomBlend;
  // The step grows with the square of the gap: a gap of 1 moves 0.1, while a gap of 0.1 gives
  // 0.001 and is raised to the 0.002 minimum.
  c->zoomBlend = easeToward(c->zoomBlend, c->zoomTarget, w * std::fabs(w) * 0.1f, 0.002f);

  const float eyeScale = framed(kEyeScale, c->coopBlend, c->zoomBlend);
  const float targetScale = framed(kTargetScale, c->coopBlend, c->zoomBlend);
  const float eyeDepth = framed(kEyeDepth, c->coopBlend, c->zoomBlend);
  const float fov = framed(kFov, c->coopBlend, c->zoomBlend);

  const float r = tubeRadius;
  float y;
  // Height from -10 to r maps linearly onto -r to 0.75r: with r = 100, height 45 gives -100 + 175
  // * 55 / 110 = -12.5.
  if (c->height <= -10.0f)
    y = -r;
  else if (c->height >= r)
    y = 0.75f * r;
  else
    y = -r + (0.75f * r + r) * (c->height + 10.0f) / (r + 10.0f);
  QX_VECTOR eye{c->lateralOffset - c->lateral, -r, c->depthOffset};
  QX_VECTOR target{c->lateralOffset, y, c->depthOffset};
  QX_MATRIX rz;
  qxMatrixRotationZ(&rz, c->roll);
  qxVecTransformNormal(&eye, &rz, &eye);
  qxVecTransformNormal(&target, &rz, &target);
  qxVecScale(&eye, &eye, eyeScale);
  qxVecScale(&target, &target, targetScale);
  // Added after the scaling, so the framing depth is not shrunk by eyeScale.
  eye.z += eyeDepth;
  qxVecAdd(&eye, &eye, &c->eyeOffset);
  qxVecAdd(&target, &target, &c->targetOffset);
  qxVecTransform(&eye, &c->frame, &eye);
  qxVecTransform(&target, &c->frame, &target);
  QX_VECTOR up{0.0f, 1.0f, 0.0f};
  qxVecTransformNormal(&up, &rz, &up);
  qxVecTransformNormal(&up, &c->frame, &up);

  c->camera.kind = 0;
  c->camera.fov = qxTruncInt(fov);
  c->camera.aspect = 1.7777778f;
  c->camera.nearZ = 1.0f;
  c->camera.farZ = 10000.0f;
  if (c->yaw != 0) turnAbout(&eye, target, up, c->yaw);
  if (c->pitch != 0) {
    QX_VECTOR look, axis;
    // The pitch axis is taken from the eye as already yawed, so the order of the two turns
    // matters.
    qxVecSub(&look, &target, &eye);
    qxVecCross(&axis, &look, &up);
    turnAbout(&eye, target, axis, c->pitch);
  }
  if (c->pullBack != 0.0f) {
    QX_VECTOR d;
    qxVecSub(&d, &eye, &target);
    const float len = qxVecLength(&d);
    // A length of 100 with pullBack 20 scales the offset by 1.2; zero length is skipped because it
    // is the divisor.
    if (len > 0.0f) qxVecAddScaled(&eye, &target, &d, (len + c->pullBack) / len);
  }
  c->camera.position = eye;
  c->camera.target = target;
  c->camera.up = up;
  qxCameraViewUp(&c->view, &c->camera);
}

const QX_MATRIX* ssCameraView() {
  static const QX_MATRIX kIdentity = [] {
    QX_MATRIX m;
    qxMatrixIdentity(&m);
    return m;
  }();
  return ssCameraInst ? &ssCameraInst->view : &kIdentity;
}

int32_t ssCameraYaw() {
  return ssCameraInst ? ssCameraInst->yaw : 0;
}
