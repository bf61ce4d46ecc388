#include "special_stage/ssMainStandIn.h"

#include "special_stage/ssCamera.h"
#include "special_stage/ssCurves.h"
#include "special_stage/ssEffect.h"
#include "special_stage/ssFix.h"
#include "special_stage/ssRingBlast.h"
#include "special_stage/ssRingEffect.h"
#include "special_stage/ssRun.h"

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
