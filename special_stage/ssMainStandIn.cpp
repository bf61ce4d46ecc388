/*
 * Supplies the game loop's world step and its camera passes for the start and for play. With a
 * camera present, both passes first move the course cursor to a distance, then hand the camera a
 * local point, its offsets and the frame at the cursor, and update the camera last. The state
 * getters return empty methods.
 */
#include "special_stage/ssMainStandIn.h"

#include <algorithm>
#include <string>

#include "platform/plCallLog.h"
#include "special_stage/ssCamera.h"
#include "special_stage/ssCurves.h"
#include "special_stage/ssEffect.h"
#include "special_stage/ssFix.h"
#include "special_stage/ssMapState.h"
#include "special_stage/ssMode.h"
#include "special_stage/ssRingBlast.h"
#include "special_stage/ssRingEffect.h"
#include "special_stage/ssRun.h"

namespace {

constexpr float kBlendStep = 0.01f;
constexpr float kBlendCoop = 0.5f;

// The camera's frame at the course state's cursor: the entry's start frame
// and the section pose there.
void cursorFrame(SS_CAMERA* cam) {
  const SS_MAP_STATE* st = ssMapStateInst;
  // Without a course path there is no entry to index, so the camera falls back to the identity
  // frame.
  if (!st || !ssMapStateHasPath()) {
    qxMatrixIdentity(&cam->frame);
    return;
  }
  qxMatrixMultiply(&cam->frame, &st->paths[st->currentPath].frames[st->entry], &st->frame);
}

void follow(SS_CAMERA* cam, float d, const QX_VECTOR& point, float zoom) {
  // The map state takes the new distance before its roll is read below and before the passes ask
  // for the cursor's frame.
  ssMapStateSetDistance(d);
  cam->zoomTarget = zoom;
  cam->lateralOffset = point.x;
  cam->height = point.y;
  cam->depthOffset = point.z;
  cam->roll = ssMapStateInst ? qxTruncInt(ssMapStateInst->roll) : 0;
}

}  // namespace

aoMethodStateTable::Method ssMainSequenceState(int32_t sequence) {
  plCallLog("SsMain sequence " + std::to_string(sequence));
  return aoMethodStateTable::Method{};
}

aoMethodStateTable::Method ssMainDrawState() {
  return aoMethodStateTable::Method{};
}

void ssMainWorldStep(SsMain* m) {
  ssGateStep();
  ssFixUpdate();
  m->PlacePlayer(0);
  m->PlacePlayer(1);
  if (ssCameraInst) m->eye = ssCameraInst->camera.position;
  if (ssRingEffectAnyLive()) {
    QX_VECTOR p = m->world[0];
    if (ssStartCurve) qxVecAdd(&p, &p, &ssStartCurve->ringPoint);
    ssRingEffectUpdate(p.x, p.y, p.z);
  }
  ssEffectPoolUpdate();
  if (ssRingBlastInst && !ssRingBlastInst->Running() && ssRingBlastInst->built) ssRingBlastStep();
}

void ssCamPassStart(SsMain* m) {
  // Starting again from 0 lets the play pass ease from player 1 toward the midpoint instead of
  // jumping there.
  m->coopBlend = 0.0f;
  m->cameraDistance = m->distance[0];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) return;
  follow(cam, m->distance[0], m->local[0], ssMapMotionSpeedFactor(&m->motion[0]));
  ssCameraSetStick(cam, 0.0f);
  const ss::CStartCurve* c = ssStartCurve;
  // Without a start curve neutral values are written, so nothing from an earlier pass stays in the
  // camera.
  cam->targetOffset = c ? c->targetOffset : QX_VECTOR{};
  cam->eyeOffset = c ? c->eyeOffset : QX_VECTOR{};
  cam->pitch = c ? qxTruncInt(c->pitch) : 0;
  cam->yaw = c ? qxTruncInt(c->yaw) : 0;
  cam->pullBack = c ? c->pullBack : 0.0f;
  cursorFrame(cam);
  ssCameraUpdate(cam, 1);
}

void ssCamPassPlay(SsMain* m) {
  int32_t who = 0;
  QX_VECTOR point = m->local[0];
  if (ssCoopOnePlayer()) {
    m->coopBlend = 0.0f;
  } else {
    // The player farther along supplies the distance and the speed factor, with player 1 taken on
    // a tie; the point below is still blended from both players.
    who = m->distance[1] > m->distance[0] ? 1 : 0;
    // Each pass adds 0.01 up to 0.5, so the midpoint is reached after about 50 passes. At a blend
    // of 0.2 the point is 0.8 of player 1's plus 0.2 of player 2's.
    m->coopBlend = std::min(m->coopBlend + kBlendStep, kBlendCoop);
    const float b = m->coopBlend;
    point = {m->local[0].x * (1.0f - b) + m->local[1].x * b, m->local[0].y * (1.0f - b) + m->local[1].y * b,
             m->local[0].z * (1.0f - b) + m->local[1].z * b};
  }
  m->cameraDistance = m->distance[who];
  SS_CAMERA* cam = ssCameraInst;
  if (!cam) {
    // The course cursor still has to follow the leader when there is no camera to do it through.
    ssMapStateSetDistance(m->cameraDistance);
    return;
  }
  follow(cam, m->cameraDistance, point, ssMapMotionSpeedFactor(&m->motion[who]));
  ssCameraSetStick(cam, ssMapLateralDrift());
  // Clears what the start pass took from the start curve, which would otherwise go on shifting and
  // turning the camera during play.
  cam->targetOffset = cam->eyeOffset = QX_VECTOR{};
  cam->pitch = cam->yaw = 0;
  cam->pullBack = 0.0f;
  cursorFrame(cam);
  ssCameraUpdate(cam, 0);
}
