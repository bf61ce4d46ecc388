// The world step of the game loop: what advances every frame after the main
// state, whatever the state is. The stage lighting and the speed blur, the
// far scenery and the course's animated part, the ring gate, the fixed
// display, the name-plate timer, the players' world points, the speed
// effect, the ring effects, the effect pool and the ring blast.
#include <algorithm>
#include <cmath>

#include "special_stage/draw/ssCamera.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/course/ssMapTasks.h"
#include "special_stage/online/ssOnlineName.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/course/ssRingGate.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssStageParam.h"

namespace {


// The course's animated part one frame on through its motion.
void courseAnimStep() {
  if (!ssMapStateInst) return;
  AO_MODEL_CTRL* c = &ssMapStateInst->parts[kSsPartDecoration];
  if (!c->record) return;
  const AO_MOTION_PLAY& p = c->current;
  aoModelCtrlSetFrame(c, aoMotionWrapFrame(p.frame, p.length, 1.0f, p.loop));
  aoModelCtrlStep(c);
}

// The player's world point and up vector at its distance; the course
// state's cursor stays where the camera pass left it.
void placeWorld(SsMain* m, int32_t i) {
  QX_MATRIX frame;
  ssMapFrameAt(&frame, m->distance[i]);
  qxVecTransform(&m->world[i], &frame, &m->local[i]);
  const float roll = ssMapStateInst ? ssMapStateInst->roll : 0.0f;
  QX_MATRIX rz;
  qxMatrixRotationZ(&rz, qxTruncInt(m->motion[i].angle + 32767.0f + roll));
  const QX_VECTOR y = {0.0f, 1.0f, 0.0f};
  QX_VECTOR u;
  qxVecTransformNormal(&u, &rz, &y);
  qxVecTransformNormal(&m->up[i], &frame, &u);
}

void speedEffectStep(const SsMain* m) {
  ssSpeedEffectCreate();
  const SS_MAP_STATE* st = ssMapStateInst;
  QX_ANGLE dir = 0, bend = 0;
  if (st && st->section) {
    dir = qxTruncInt(float(st->section->bendDir) - st->roll);
    bend = st->section->bend;
  }
  ssSpeedEffectUpdate(ssSpeedEffectInst, ssMapMotionSpeedFactor(&m->motion[m->leader]) * ssCameraYawFade(), dir,
                      bend);
}

}  // namespace

float ssCameraYawFade() {
  return std::max(0.0f, 1.0f - std::fabs(float(ssCameraYaw())) / 5461.0f);
}

void ssStageLightStep(SsMain* m) {
  const int32_t* row = ssStageParamRow();
  ssPostEffectSetColour(row[kSsParamPfxModeA], float(row[kSsParamPfxValues12]) / 100.0f,
                        float(row[kSsParamPfxValues12 + 1]) / 100.0f, row[kSsParamPfxModeB],
                        float(row[kSsParamPfxValues34]) / 100.0f, float(row[kSsParamPfxValues34 + 1]) / 100.0f);
  const float blur = ssMapMotionSpeedFactor(&m->motion[m->leader]) * ssCameraYawFade();
  ssSpeedBlurSet(blur);
  if (blur >= float(row[kSsParamBlurThreshold]) / 100.0f) ssSoundRequestSpeed();
}

void ssMainWorldStep(SsMain* m) {
  ssStageLightStep(m);
  ssMapFarStep();
  courseAnimStep();
  ssGateStep();
  ssFixUpdate();
  if (ssInputBackPressed()) ssOnlineNameShow(ssOnlineNameInst);
  ssOnlineNameFade(ssOnlineNameInst);
  placeWorld(m, 0);
  placeWorld(m, 1);
  if (ssCameraInst) m->eye = ssCameraInst->camera.position;
  speedEffectStep(m);
  if (ssRingEffectAnyLive()) {
    QX_VECTOR p = m->world[0];
    if (ssStartCurve) qxVecAdd(&p, &p, &ssStartCurve->ringPoint);
    ssRingEffectUpdate(p.x, p.y, p.z);
  }
  ssEffectPoolUpdate();
  if (ssRingBlastInst && !ssRingBlastInst->Running() && ssRingBlastInst->built) ssRingBlastStep();
}
