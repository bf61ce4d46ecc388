// The camera passes of the main states: each frame the current state points
// the special-stage camera at the player it follows and hands it the
// offsets, turn and pull back of its timed curve. Play follows the co-op
// midpoint and lets the course's bends drift the view; the scripted
// passes frame one player.
#include <algorithm>

#include "special_stage/draw/ssCamera.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/loop/ssSeqCurves.h"

namespace {

constexpr float kBlendStep = 0.01f;
constexpr float kBlendCoop = 0.5f;

// The camera's frame at the course state's cursor: the entry's start frame
// and the section pose there.
void camCursorFrame(SS_CAMERA* cam) {
  const SS_MAP_STATE* st = ssMapStateInst;
  if (!st || !ssMapStateHasPath()) {
    qxMatrixIdentity(&cam->frame);
    return;
  }
  qxMatrixMultiply(&cam->frame, &st->paths[st->currentPath].frames[st->entry], &st->frame);
}

// The tube radius at the cursor (the plain section's without a course).
float camTubeRadius() {
  return ssMapStateInst ? ssMapStateInst->tubeRadius : float(kSsTubeRadius);
}

void follow(SS_CAMERA* cam, float d, const QX_VECTOR& point, float zoom) {
  ssMapStateSetDistance(d);
  cam->zoomTarget = zoom;
  cam->lateralOffset = point.x;
  cam->height = point.y;
  cam->depthOffset = point.z;
  cam->roll = ssMapStateInst ? qxTruncInt(ssMapStateInst->roll) : 0;
}

QX_VECTOR blendPoints(const SsMain* m) {
  const float b = m->coopBlend;
  return {m->local[0].x * (1.0f - b) + m->local[1].x * b, m->local[0].y * (1.0f - b) + m->local[1].y * b,
          m->local[0].z * (1.0f - b) + m->local[1].z * b};
}

// What a scripted curve hands the camera.
struct CurveView {
  QX_VECTOR target{};
  QX_VECTOR eye{};
  int32_t pitch = 0;
  int32_t yaw = 0;
  float pullBack = 0.0f;
};

// The pass of the checkpoint and emerald sequences: the play pass's
// followed player, the blend sliding back to player 1.
void sequencePass(SsMain* m, const CurveView& v) {
  int32_t who = 0;
  if (ssCoopOnePlayer()) {
    m->coopBlend = 0.0f;
  } else {
    who = m->distance[1] > m->distance[0] ? 1 : 0;
    m->coopBlend = std::max(m->coopBlend - kBlendStep, 0.0f);
  }
  const QX_VECTOR point = blendPoints(m);
  m->cameraDistance = m->distance[who];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) {
    ssMapStateSetDistance(m->cameraDistance);
    return;
  }
  follow(cam, m->cameraDistance, point, ssMapMotionSpeedFactor(&m->motion[who]));
  ssCameraSetStick(cam, 0.0f);
  cam->targetOffset = v.target;
  cam->eyeOffset = v.eye;
  cam->pitch = 0;
  cam->yaw = v.yaw;
  cam->pullBack = v.pullBack;
  camCursorFrame(cam);
  ssCameraUpdate(cam, 1, camTubeRadius());
}

template <class T>
CurveView viewOf(const T* c) {
  CurveView v;
  if (c) v.target = c->targetOffset, v.eye = c->eyeOffset, v.yaw = c->yaw, v.pullBack = c->pullBack;
  return v;
}

}  // namespace

void ssCamPassStart(SsMain* m) {
  m->coopBlend = 0.0f;
  m->cameraDistance = m->distance[0];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) return;
  follow(cam, m->distance[0], m->local[0], ssMapMotionSpeedFactor(&m->motion[0]));
  ssCameraSetStick(cam, 0.0f);
  const ss::CStartCurve* c = ssStartCurve;
  cam->targetOffset = c ? c->targetOffset : QX_VECTOR{};
  cam->eyeOffset = c ? c->eyeOffset : QX_VECTOR{};
  cam->pitch = c ? qxTruncInt(c->pitch) : 0;
  cam->yaw = c ? qxTruncInt(c->yaw) : 0;
  cam->pullBack = c ? c->pullBack : 0.0f;
  camCursorFrame(cam);
  ssCameraUpdate(cam, 1, camTubeRadius());
}

void ssCamPassPlay(SsMain* m) {
  int32_t who = 0;
  if (ssCoopOnePlayer()) {
    m->coopBlend = 0.0f;
  } else {
    who = m->distance[1] > m->distance[0] ? 1 : 0;
    m->coopBlend = std::min(m->coopBlend + kBlendStep, kBlendCoop);
  }
  const QX_VECTOR point = blendPoints(m);
  m->cameraDistance = m->distance[who];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) {
    ssMapStateSetDistance(m->cameraDistance);
    return;
  }
  follow(cam, m->cameraDistance, point, ssMapMotionSpeedFactor(&m->motion[who]));
  ssCameraSetStick(cam, ssMapLateralDrift());
  cam->targetOffset = cam->eyeOffset = QX_VECTOR{};
  cam->pitch = cam->yaw = 0;
  cam->pullBack = 0.0f;
  camCursorFrame(cam);
  ssCameraUpdate(cam, 0, camTubeRadius());
}

void ssCamPassPathSwitch(SsMain* m) {
  const ss::CPathSwitchCurve* c = ssPathSwitchCurve;
  const int32_t who = c && c->touching == 1 ? 1 : 0;
  m->coopBlend = who == 1 ? 1.0f : 0.0f;
  m->cameraDistance = m->distance[who];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) {
    ssMapStateSetDistance(m->cameraDistance);
    return;
  }
  follow(cam, m->cameraDistance, m->local[who], ssMapMotionSpeedFactor(&m->motion[who]));
  ssCameraSetStick(cam, 0.0f);
  cam->targetOffset = c ? c->targetOffset : QX_VECTOR{};
  cam->eyeOffset = c ? c->eyeOffset : QX_VECTOR{};
  cam->pitch = 0;
  cam->yaw = c ? c->yaw : 0;
  cam->pullBack = 0.0f;
  camCursorFrame(cam);
  ssCameraUpdate(cam, 1, camTubeRadius());
}

void ssCamPassCheckpoint(SsMain* m) {
  sequencePass(m, viewOf(ssCheckpointPassCurve));
}

void ssCamPassCheckpointFail(SsMain* m) {
  sequencePass(m, viewOf(ssCheckpointFailCurve));
}

void ssCamPassEmeraldClear(SsMain* m) {
  sequencePass(m, viewOf(ssEmeraldClearCurve));
}

void ssCamPassEmeraldFail(SsMain* m) {
  sequencePass(m, viewOf(ssEmeraldFailCurve));
}
