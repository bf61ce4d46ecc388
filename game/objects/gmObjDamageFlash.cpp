/*
 * Turns a pulse phase into a tint on the object's model. gmObjFlashStart arms the record, then
 * each gmObjFlashUpdate advances the phase and hands an intensity to gmObjSetFlashColor, which
 * sets the band from the object's z distance to the camera. The records share one colour, so
 * starting a flash turns it white for the others too.
 */
#include "game/objects/gmObjDamageFlash.h"

#include <cmath>
#include <cstring>

#include "game/objects/gmCamera.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

float gmObjFlashColor[3] = {1.0f, 1.0f, 1.0f};

namespace {

// The smallest normal float: the near edge never reaches 0.
constexpr float kFlashNearMin = 1.17549435e-38f;
constexpr float kFlashRange = 10000.0f;

}  // namespace

void gmObjResetFlash(GM_OBJ_WORK* obj) {
  if (obj && obj->model) gmModelFlashDefaults(obj->model);
}

void gmObjFlashStart(GM_OBJ_FLASH* flash, GM_OBJ_WORK* obj, float strength) {
  flash->active = 1;
  flash->pulses = kGmObjFlashPulses;
  flash->delay = 0;
  flash->phase = 0;
  flash->strength = strength;
  flash->step = kGmObjFlashStep;
  gmObjFlashColor[0] = gmObjFlashColor[1] = gmObjFlashColor[2] = 1.0f;
  gmObjResetFlash(obj);
}

int gmObjFlashUpdate(GM_OBJ_FLASH* flash, GM_OBJ_WORK* obj) {
  if (!flash->active) return 1;
  if (flash->pulses <= 0) {
    std::memset(flash, 0, sizeof *flash);
    gmObjResetFlash(obj);
    return 1;
  }
  if (flash->delay > 0) {
    --flash->delay;
  } else {
    // With a step of 8191 a pulse takes nine updates: the eighth reaches 65528, the ninth passes
    // 65535 and restarts at 0.
    flash->phase += flash->step;
    if (flash->phase >= 65535) {
      --flash->pulses;
      flash->phase = 0;
    }
  }
  const float intensity = (1.0f - qxCosAngle(QX_ANGLE(flash->phase))) / 2.0f;
  gmObjSetFlashColor(gmObjFlashColor, obj, intensity, 0.0f, kFlashRange);
  return 0;
}

void gmObjSetFlashColor(const float color[3], GM_OBJ_WORK* obj, float a, float b, float c) {
  if (!obj || !obj->model) return;
  GM_MODEL* m = obj->model;
  m->flashOn = 1;
  std::memcpy(m->flashColor, color, sizeof m->flashColor);
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  const float d = std::fabs((cam ? cam->eye.z : 0.0f) - obj->pos.z);
  float nearD, farD;
  // The object sits at fraction a of the band: at distance 1000 with c 10000, a 0.5 gives about 0
  // to 2000, a 0.05 gives 500 to 10500. An a of 0 fails this test, so it never divides.
  if (d < a * c) {
    nearD = kFlashNearMin;
    farD = d / a + kFlashNearMin;
  } else {
    nearD = d - a * c;
    if (nearD <= 0.0f) nearD = kFlashNearMin;
    farD = nearD + c;
  }
  m->flashNear = nearD + b;
  m->flashFar = farD - b;
}

