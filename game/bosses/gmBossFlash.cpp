/*
 * Runs two timed effects: a pulsing flash on an object's model and a screen whiteout made of two
 * fades. Each is started once and then stepped until its step function returns 1. The flash step
 * turns a phase into an intensity, which gmBossSetFlashColor turns into near and far distances
 * around the object's depth from the camera. The flash colour is one shared array, set back to
 * white whenever a flash starts.
 */
#include "game/bosses/gmBossFlash.h"

#include <cmath>
#include <cstring>

#include "game/bosses/gmFadeObject.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

float gmBossFlashColor[3] = {1.0f, 1.0f, 1.0f};

namespace {

// The smallest normal float: the near edge never reaches 0.
constexpr float kFlashNearMin = 1.17549435e-38f;
constexpr float kFlashRange = 10000.0f;

constexpr uint8_t kWhiteClear[4] = {0, 0, 0, 0};
constexpr uint8_t kWhiteOpaque[4] = {255, 255, 255, 255};
constexpr float kWhiteInFrames = 4.0f;
constexpr float kWhiteOutFrames = 30.0f;
constexpr float kWhiteHoldFrames = 5.0f;

void flashFadeStart(DM_FADE* fade, const uint8_t from[4], const uint8_t to[4], float frames, int keep) {
  // The fade's own priority and key are passed back in, so a restart keeps them.
  dmFadeInit(fade, fade->priority, fade->key, 0, from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3],
             frames, 0, keep);
}

GM_OBJ_HANDLE flashHandle(const GM_FADE_OBJ_WORK* w) { return w ? gmObjHandle(&w->obj) : GM_OBJ_HANDLE{}; }

void flashKillNext(GM_OBJ_WORK* obj) {
  if (obj) obj->flags |= kGmObjKillNext;
}

}  // namespace

void gmBossResetFlash(GM_OBJ_WORK* obj) {
  if (obj && obj->model) gmModelFlashDefaults(obj->model);
}

void gmBossFlashStart(GM_BOSS_FLASH* flash, GM_OBJ_WORK* obj, float strength) {
  flash->active = 1;
  flash->pulses = kGmBossFlashPulses;
  flash->delay = 0;
  flash->phase = 0;
  flash->strength = strength;
  flash->step = kGmBossFlashStep;
  gmBossFlashColor[0] = gmBossFlashColor[1] = gmBossFlashColor[2] = 1.0f;
  gmBossResetFlash(obj);
}

int gmBossFlashUpdate(GM_BOSS_FLASH* flash, GM_OBJ_WORK* obj) {
  if (!flash->active) return 1;
  if (flash->pulses <= 0) {
    // Zeroing the record also clears active, so later calls return 1 at once.
    std::memset(flash, 0, sizeof *flash);
    gmBossResetFlash(obj);
    return 1;
  }
  if (flash->delay > 0) {
    --flash->delay;
  } else {
    flash->phase += flash->step;
    // A full turn of the phase is one pulse. The remainder is dropped, so each pulse starts from
    // exactly 0.
    if (flash->phase >= 65535) {
      --flash->pulses;
      flash->phase = 0;
    }
  }
  // Phase 0 gives 0, half a turn (32768) gives 1, and the intensity then falls back toward 0.
  const float intensity = (1.0f - qxCosAngle(QX_ANGLE(flash->phase))) / 2.0f;
  gmBossSetFlashColor(gmBossFlashColor, obj, intensity, 0.0f, kFlashRange);
  return 0;
}

void gmBossSetFlashColor(const float color[3], GM_OBJ_WORK* obj, float a, float b, float c) {
  if (!obj || !obj->model) return;
  GM_MODEL* m = obj->model;
  m->flashOn = 1;
  std::memcpy(m->flashColor, color, sizeof m->flashColor);
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  const float d = std::fabs((cam ? cam->eye.z : 0.0f) - obj->pos.z);
  float nearD, farD;
  // Both branches place the object at share a of the near-far span. With a = 0.5 and c = 10000, a
  // distance of 6000 gives 1000 to 11000. A distance of 100 would put the near edge behind the
  // camera, so the span becomes about 0 to 200. With a = 0 this test is false, which keeps the
  // division by a from being reached.
  if (d < a * c) {
    nearD = kFlashNearMin;
    farD = d / a + kFlashNearMin;
  } else {
    nearD = d - a * c;
    if (nearD <= 0.0f) nearD = kFlashNearMin;
    farD = nearD + c;
  }
  // A positive b narrows the span from both ends.
  m->flashNear = nearD + b;
  m->flashFar = farD - b;
}

GM_FADE_OBJ_WORK* gmBossScreenFadeCreate(const uint8_t from[4], const uint8_t to[4], float frames) {
  GM_FADE_OBJ_WORK* w = gmFadeObjectCreate(sizeof(GM_FADE_OBJ_WORK), 0);
  if (w) flashFadeStart(&w->fade, from, to, frames, 0);
  return w;
}

void gmBossFadeRestart(GM_OBJ_WORK* fadeObj, const uint8_t from[4], const uint8_t to[4], float frames, int keep) {
  if (DM_FADE* fade = gmFadeObjectFade(fadeObj)) flashFadeStart(fade, from, to, frames, keep);
}

void gmBossWhiteoutStart(GM_BOSS_WHITEOUT* rec) {
  *rec = GM_BOSS_WHITEOUT{};
  rec->flags = kGmBossWhiteSecond | kGmBossWhiteKill;
  rec->frames = kWhiteOutFrames;
  rec->delay = kWhiteHoldFrames;
  rec->fade = flashHandle(gmBossScreenFadeCreate(kWhiteClear, kWhiteOpaque, kWhiteInFrames));
}

int gmBossWhiteoutStep(GM_BOSS_WHITEOUT* rec) {
  if (!rec->flags) return 1;
  // A fade object that could not be made (or is gone) counts as finished.
  GM_OBJ_WORK* fadeObj = gmObjGet(rec->fade);
  // Nothing moves on while the current fade still has frames to run.
  if (const DM_FADE* fade = gmFadeObjectFade(fadeObj); fade && fade->length > fade->elapsed) return 0;
  if (rec->flags & kGmBossWhiteSecond) {
    // The full white is held for five calls; the sixth swaps in the fade back to clear.
    if (rec->delay > 0.0f) {
      rec->delay -= 1.0f;
      return 0;
    }
    rec->flags &= ~kGmBossWhiteSecond;
    flashKillNext(fadeObj);
    rec->fade = flashHandle(gmBossScreenFadeCreate(kWhiteOpaque, kWhiteClear, rec->frames));
    return 0;
  }
  if (rec->flags & kGmBossWhiteKill) {
    flashKillNext(fadeObj);
    // With this bit gone flags is 0, so the call after this one reports the end.
    rec->flags &= ~kGmBossWhiteKill;
    rec->fade = GM_OBJ_HANDLE{};
  }
  return 0;
}
