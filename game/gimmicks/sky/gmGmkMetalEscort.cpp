// The metal unit's four escorts: Dawsons in figure-eight orbits around the
// machine, one of which it throws across the view on each escort trigger
// while a fresh stand-alone Dawson flies in from the same side.
#include <algorithm>

#include "game/enemies/gmEneDawson.h"
#include "game/gimmicks/sky/gmGmkMetalAttack.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"

const float gmGmkMetalEscortOffset[kGmMetalEscorts][3] = {
    {-352.0f, 144.0f, -112.0f}, {-352.0f, -128.0f, -128.0f}, {-128.0f, 96.0f, -112.0f}, {-128.0f, -80.0f, -128.0f}};

namespace {

constexpr float kEscortOrbitRadius = 32.0f;
constexpr float kEscortSlideStep = 1.0f;
constexpr uint16_t kEscortPhaseBase = 4;
constexpr uint16_t kEscortPhaseStep = 0x1000;
constexpr uint16_t kEscortSatelliteFlags = 0x1;
constexpr uint16_t kEscortAloneFlag = 0x2;
// Dawson states an escort can be sent from: orbiting, rejoining.
constexpr int32_t kEscortOrbiting = 6, kEscortRejoining = 8;
constexpr float kEscortThrowFrames = 120.0f;
constexpr float kEscortThrowDelay = 30.0f;
// How far beyond the view's edges the escorts leave and the new ones come.
constexpr float kEscortOutside = 64.0f;
constexpr float kEscortRunUp = 120.0f;

GM_ENE_DAWSON* escortDawson(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_DAWSON*>(o); }

GM_OBJ_WORK* escortInState(GM_GMK_METAL* w, int32_t state) {
  for (GM_OBJ_HANDLE h : w->escort) {
    GM_OBJ_WORK* e = gmObjGet(h);
    if (e && escortDawson(e)->stateNo == state) return e;
  }
  return nullptr;
}

}  // namespace

void gmGmkMetalEscortSpawn(GM_GMK_METAL* w, int32_t frames) {
  if (!w || gmObjGet(w->escort[0])) return;
  GM_OBJ_WORK* m = gmGmkObj(w);
  const uint8_t param[4] = {};
  for (int32_t i = 0; i < kGmMetalEscorts; ++i) {
    GM_OBJ_WORK* e = gmEvtSpawnObj(kGmEneDawsonType, m->pos.x, m->pos.y, kEscortSatelliteFlags, param, 0);
    w->escort[i] = gmObjHandle(e);
    if (!e) continue;
    e->parent = gmObjHandle(m);
    GM_ENE_DAWSON* d = escortDawson(e);
    const float* at = gmGmkMetalEscortOffset[i];
    std::copy(at, at + 3, d->orbitOffset);
    e->word[2].f = float(frames);  // the satellite's start timer
    d->orbitRadius = kEscortOrbitRadius;
    d->slideStep = kEscortSlideStep;
    d->rejoinShift = gmGmkViewWidthAt(m->pos.z + at[2]);
    d->orbitAngle = uint16_t((i + kEscortPhaseBase) * kEscortPhaseStep);
  }
}

void gmGmkMetalCmdEscort(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (!w || !trig) return;
  if (gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd}))
    return;
  GM_OBJ_WORK* out = escortInState(w, kEscortOrbiting);
  if (!out) out = escortInState(w, kEscortRejoining);
  if (!out) return;
  const GM_EVT_REC* rec = gmStageObj(trig)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  const float frames = float(std::max(4 * gmGmkMetalRecP8(rec), 4));
  const float zoom = gmCameraMgr.zoom;
  const float viewW = float(kGmCameraBaseW) * zoom;
  const float tx = trig->pos.x, ty = trig->pos.y;
  // Where the escort leaves the view and the new Dawson comes from: past
  // the right or left edge at the trigger's height, or below or above the
  // camera bounds at its x.
  float exitX = tx, exitY = ty;
  const bool across = (flags & 4) == 0;
  switch (flags & 6) {
    case 0: exitX = gmScrollOriginX() + viewW + kEscortOutside; break;
    case 2: exitX = gmScrollOriginX() - kEscortOutside; break;
    case 4: exitY = float(gmCameraBounds().bottom) + kEscortOutside; break;
    default: exitY = float(gmCameraBounds().top) - kEscortOutside; break;
  }
  float dx = 0.0f, dy = 0.0f, speedX = 0.0f, speedY = 0.0f, weight = 0.0f;
  if (across) {
    dx = (exitX + kEscortRunUp - out->pos.x) / kEscortThrowFrames;
    speedX = (tx - (exitX + kEscortRunUp)) / frames;
    weight = 1.0f;
  } else {
    dy = (exitY - out->pos.y) / kEscortThrowFrames;
    speedY = (ty - exitY) / frames;
  }
  // The throw is laid out in the escort's own depth: scaled by how much
  // wider the view is there than in the play plane.
  const float k = gmGmkViewWidthAt(out->pos.z) / viewW;
  gmEneDawsonThrow(out, kEscortThrowFrames, k * dx, k * dy, kEscortThrowDelay);
  gmGmkCuePlay(gmGmkObj(w), "MetalUnit08");
  const uint8_t param[4] = {};
  GM_OBJ_WORK* in = gmEvtSpawnObj(kGmEneDawsonType, exitX, exitY, uint16_t((flags & 1) | kEscortAloneFlag), param, 0);
  gmEneDawsonSetSlide(in, kEscortThrowFrames, weight, speedX, speedY, tx, ty);
}
