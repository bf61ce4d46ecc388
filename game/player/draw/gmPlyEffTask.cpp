#include "game/player/draw/gmPlyEffTask.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/gsTask.h"
#include "framework/kyDevice.h"
#include "framework/kyEffect.h"
#include "framework/kyFxCamera.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyStreak.h"
#include "framework/kyTask.h"
#include "framework/kyTrail.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTexture.h"

const float gmPlyTrailColors[4][8] = {
    {0.4f, 0.4f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    {0.9f, 0.9f, 0.2f, 0.8f, 0.5f, 0.5f, 0.0f, 0.6f},
    {0.8f, 0.7f, 0.2f, 1.0f, 0.7f, 0.6f, 0.4f, 1.0f},
    {0.4f, 0.4f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
};

const float gmPlyTrailStyles[5][4] = {
    {14, 13, 50, 50}, {14, 13, 50, 50}, {18, 16, 20, 20}, {20, 19, 50, 50}, {13, 12, 20, 20},
};

GM_PLY_TINT gmPlyTint{};

namespace {

constexpr uint16_t kTaskGroup = 3;  // user word A: 8
constexpr uint16_t kTaskPauseLevel = 2;
constexpr uint16_t kTrailGroupPlayer = 1;
constexpr uint16_t kTrailGroupScreen = 2;
constexpr uint16_t kTrailModeNegY = 4;
constexpr int32_t kTintMax = 0x100;
constexpr int32_t kTintStep = 0x20;
constexpr int32_t kTintSnap = 15;
constexpr uint32_t kLayerTint = 0x12;
constexpr uint32_t kLayerEarly = 0x22;
constexpr uint32_t kLayerLate = 0x0b;

GS_TASK_HEAD* gTrailTask = nullptr;
GS_TASK_HEAD* gPostTask = nullptr;
// The burst source: the slot-0 player's x, its negated y and the player depth.
float gBurstSource[3];

bool objPausedAtLeast(int32_t level) {
  return (gmObjSys.sysFlags & kGmSysPaused) && gmObjSys.pauseCur >= level;
}

// The camera the effects draw with, null when none is current.
GM_CAMERA* currentCamera() { return gmCameraGet(0); }

void cameraForEffects(const GM_CAMERA* c) {
  QX_MATRIX inv;
  if (qxMatrixInverse(&inv, &c->view)) kyEffectSetEye(&inv.m[12]);
  kyFxSetCamera(&c->view, &c->projection);
}

void trailDestroy(GS_TASK_HEAD* head) {
  if (gTrailTask == head) gTrailTask = nullptr;
}
void postDestroy(GS_TASK_HEAD* head) {
  if (gPostTask == head) gPostTask = nullptr;
}

float tintRnd() { return float(kyRand()) / 32768.0f; }

// A trail's coloured part; returns what kyTrailCreate did.
KY_TRAIL_DESC trailDesc(const float* color, const float* style, const float* source, int32_t tex, float depth) {
  KY_TRAIL_DESC d{};
  std::memcpy(d.colorNew, color, 4 * sizeof(float));
  std::memcpy(d.colorOld, color + 4, 4 * sizeof(float));
  d.widthNew = style[0];
  d.widthOld = style[1];
  d.source = source;
  d.texIndex = tex;
  d.emitTime = style[2];
  d.fadeTime = style[3];
  d.viewFactor = depth;
  d.headOn = d.depthTest = d.noDepthWrite = 1;
  d.blendPreset = 1;
  d.pointLimit = kKyTrailPoints;
  d.headTexIndex = -1;
  return d;
}

void whiteKeys(KY_STREAK_DESC* d, float a0, float a1, float a2) {
  const float alpha[3] = {a0, a1, a2};
  for (auto& group : d->color)
    for (int k = 0; k < 3; ++k) {
      group[k][0] = group[k][1] = group[k][2] = 1.0f;
      group[k][3] = alpha[k];
    }
}

void playerSource(KY_STREAK_DESC* d) {
  if (const GM_PLY_WORK* lead = gmPlyOfSlot(0)) {
    gBurstSource[0] = lead->obj.pos.x;
    gBurstSource[1] = -lead->obj.pos.y;
    gBurstSource[2] = gmDepthPlayfieldFront();
  }
  d->source = gBurstSource;
  d->sourceKind = 1;
}

// Rings (streak kinds 0 and 1): radii, widths, displacements and the count.
void ring(KY_STREAK_DESC* d, float r0, float r1, float w0, float w1, float w2, float d0, float d1) {
  d->radiusStart = r0;
  d->radiusEnd = r1;
  d->width[0] = w0, d->width[1] = w1, d->width[2] = w2;
  d->displacement[0] = d0, d->displacement[1] = d1;
  d->blending = 1;
}

// Grids (streak kinds 2 and 3): cell size and the wave.
void grid(KY_STREAK_DESC* d, float cell, float period, float amplitude, float speed) {
  d->cellSize = cell;
  d->wavePeriod = period;
  d->waveAmplitude = amplitude;
  d->waveSpeed = speed;
  d->blending = 1;
}

}  // namespace

void gmPlyEfTrailStart() {
  if (gTrailTask) return;
  gTrailTask = gsTaskCreate("GM_PLY_EF_TRAIL", kTaskGroup, gmPlyEfTrailFrame, trailDestroy, 0, kTaskPauseLevel,
                            kGmPlyEffTaskPriority, 0);
}

void gmPlyPostEfStart() {
  if (gPostTask) return;
  gPostTask = gsTaskCreate("GM_PLY_POSTEF", kTaskGroup, gmPlyPostEfFrame, postDestroy, 0, kTaskPauseLevel,
                           kGmPlyEffTaskPriority, 0);
  gmPlyTint = GM_PLY_TINT{};
}

void gmPlyEffTasksEnd() {
  kyTrailEndGroup(kTrailGroupPlayer);
  if (gTrailTask) kyTaskEnd(gTrailTask->task);
  kyStreakClear();
  if (gPostTask) kyTaskEnd(gPostTask->task);
  gTrailTask = gPostTask = nullptr;
  // The render thread made the two targets; their release goes back to it.
  if (gmPlyScreenTarget.texture[0]) kyRenderTargetRelease(&gmPlyScreenTarget);
  if (gmPlyTintTarget.texture[0]) kyRenderTargetRelease(&gmPlyTintTarget);
}

// --- the layer callbacks: recorded on the game thread, run on the render
// thread with the copy made at record time.

KY_RENDER_TARGET gmPlyScreenTarget;
KY_RENDER_TARGET gmPlyTintTarget;

namespace {

// Makes the screen-size target opaque white, every frame (a device reset
// loses what it held): the streaks' full-screen multiply that reads it then
// leaves the picture as drawn. No depth surface is bound meanwhile, so the
// stage's depth stays as it was for what draws after.
void plyScreenTargetWhite() {
  PlDevice* d = kyDevice();
  if (!d) return;
  static constexpr KY_COLOR_BYTES kWhite = {255, 255, 255, 255};
  PlSurface* depth = nullptr;
  plDeviceGetDepthStencilSurface(d, &depth);
  plDeviceSetDepthStencilSurface(d, nullptr);
  KY_RENDER_TARGET* stage = kyRenderSetTarget(&gmPlyScreenTarget, PL_CLEAR_TARGET, &kWhite, 1.0f, 0);
  kyRenderSetTarget(stage, 0, nullptr, 1.0f, 0);
  plDeviceSetDepthStencilSurface(d, depth);
  if (depth) plRelease(depth);
}

// Binds a texture as texture stage 0 for the streaks' full-screen multiply
// that follows (the draw samples the device's stage 0), and in the library's
// global slot 0 for the models.
void plyStageZeroBind(PlBaseTexture* texture) {
  if (!texture) return;
  if (PlDevice* d = kyDevice()) plDeviceSetTexture(d, 0, texture);
  gmScreenTextureBind(0, texture);
}

// Made on first use by the render thread, which owns the device.
void plyTargetEnsure(KY_RENDER_TARGET* rt, int32_t width, int32_t height) {
  if (rt->texture[0] || width <= 0 || height <= 0) return;
  const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
  kyRenderTargetSetup(rt, width, height, 1, formats, kKyNoDepth, 1);
}

}  // namespace

GM_PLY_SCREEN_COPY_CMD gmPlyScreenCopyRecord() {
  GM_PLY_SCREEN_COPY_CMD cmd{};
  const GM_SNAP_TARGET* snap = gmSnapTarget();
  // Never while a capture runs: the multiply would carry the destination's
  // old picture (or, once filled, the frame itself) into the frames being
  // captured.
  cmd.useSnapshot = snap && snap->active && !snap->capturing ? 1 : 0;
  cmd.snapshot = gmSnapTexture();
  cmd.width = int32_t(kyScreen.renderWidth);
  cmd.height = int32_t(kyScreen.renderHeight);
  return cmd;
}

PlBaseTexture* gmPlyScreenCopySource(const GM_PLY_SCREEN_COPY_CMD& cmd, const KY_RENDER_TARGET* target) {
  if (cmd.useSnapshot == 1 && cmd.snapshot) return cmd.snapshot;
  return target ? target->texture[0] : nullptr;
}

void gmPlyScreenCopyRun(void* arg, uint32_t, uint32_t) {
  const auto* cmd = static_cast<const GM_PLY_SCREEN_COPY_CMD*>(arg);
  plyTargetEnsure(&gmPlyScreenTarget, cmd->width, cmd->height);
  PlBaseTexture* source = gmPlyScreenCopySource(*cmd, &gmPlyScreenTarget);
  // Nothing draws into the screen-size target: laid over the screen it would
  // wipe the picture, and a copy of the picture would have the multiply
  // square its colours. White, it leaves the frame as drawn.
  if (source == gmPlyScreenTarget.texture[0] && source) plyScreenTargetWhite();
  plyStageZeroBind(source);
}

void gmPlyTintTargetRun(void* arg, uint32_t, uint32_t) {
  const auto* cmd = static_cast<const GM_PLY_TINT_CMD*>(arg);
  plyTargetEnsure(&gmPlyTintTarget, cmd->width, cmd->height);
}

void gmPlyTintBindRun(void*, uint32_t, uint32_t) { plyStageZeroBind(gmPlyTintTarget.texture[0]); }

GS_TASK_HEAD* gmPlyEfTrailTask() { return gTrailTask; }
GS_TASK_HEAD* gmPlyPostEfTask() { return gPostTask; }

QX_TEXLIST* gmPlyTrailTexList() {
  const GM_RES_SLOT* s = gmResSlot(kGmEffCommonSharedList);
  auto* list = s ? static_cast<QX_TEXLIST*>(s->data) : nullptr;
  return list && list->count > kGmPlyTrailTexEntry && list->entries ? list : nullptr;
}

int32_t gmPlyTrailTexture() {
  const QX_TEXLIST* list = gmPlyTrailTexList();
  if (!list) return -1;
  int32_t first = 0;
  std::memcpy(&first, list->entries[kGmPlyTrailTexEntry].header, sizeof(first));
  return first - 1;
}

void gmPlyEfTrailFrame(GS_TASK_HEAD*) {
  if (!objPausedAtLeast(2)) {
    kyTrailUpdate(kTrailGroupPlayer);
    kyTrailUpdate(kTrailGroupScreen);
  }
  const GM_CAMERA* c = currentCamera();
  if (!c) return;
  cameraForEffects(c);
  kyTrailDraw(kTrailGroupPlayer, gmPlyTrailTexList(), gmStageNo < 28 ? kLayerEarly : kLayerLate);
}

void gmPlyPostEfFrame(GS_TASK_HEAD*) {
  if (gmPlyStageKind() == 5) return;
  if (!objPausedAtLeast(0)) kyStreakUpdateAll();
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const GM_CAMERA* c = currentCamera();
  if ((lead && (lead->status & kGmPlyStSpecialOff)) || !c) return;
  if (gmStageNo == 34 || gmStageNo == 42) {
    GM_PLY_TINT& t = gmPlyTint;
    const int32_t target = (lead && (lead->status & kGmPlyStSuper)) ? kTintMax : t.target;
    if (!objPausedAtLeast(0) && target != t.level) {
      const int32_t d = target - t.level;
      if (target <= kTintMax && (d > kTintSnap || d < -kTintSnap)) {
        t.level += d > 0 ? std::min(kTintStep, d) : std::max(-kTintStep, d);
      } else {
        t.level = target;
      }
      const uint8_t b = uint8_t(t.level > 0xff ? 0xff : (t.level < 0 ? 0 : t.level));
      for (uint8_t& byte : t.color) byte = b;
    }
    if (t.color[0] < 0xff) {
      gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kLayerTint);
      GM_PLY_TINT_CMD tint{};
      std::memcpy(tint.color, t.color, sizeof(tint.color));
      tint.width = int32_t(kyScreen.renderWidth) / 2;
      tint.height = int32_t(kyScreen.renderHeight) / 2;
      kyDrawPushCall(kLayerTint, gmPlyTintTargetRun, &tint, sizeof tint);
      kyDrawPushCall(kLayerLate, gmPlyTintBindRun, nullptr, 0);
      kyStreakDrawWith(kLayerLate, &c->projection, &c->view);
      gmMapShade = float(t.color[0]) / 255.0f * 59.0f;
    }
  }
  const uint32_t layer = gmStageNo < 28 ? kLayerEarly : kLayerLate;
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, layer);
  if (gmPlyTint.skip[0]) {
    gmPlyTint.skip[0] = gmPlyTint.skip[1] = 0;
    return;
  }
  const GM_PLY_SCREEN_COPY_CMD copy = gmPlyScreenCopyRecord();
  kyDrawPushCall(layer, gmPlyScreenCopyRun, &copy, sizeof copy);
  kyStreakDrawWith(layer, &c->projection, &c->view);
  kyFxSetCamera(&c->view, &c->projection);
  kyTrailDraw(kTrailGroupScreen, nullptr, layer);
  gmPlyTint.skip[0] = gmPlyTint.skip[1] = 0;
}

void gmPlyTrailEmit(GM_PLY_WORK* p, int32_t style) {
  if (!p || p->state == 126 || style < 0 || style > 4) return;
  // Without the trail texture entry no trail starts.
  if (!gmPlyTrailTexList()) return;
  const int32_t tex = gmPlyTrailTexture();
  const int32_t row = p->kind == 1 ? 2 : p->kind == 2 ? 3 : ((p->status & kGmPlyStSuper) ? 1 : 0);
  float color[8];
  std::memcpy(color, gmPlyTrailColors[row], sizeof(color));
  float times[4];
  std::memcpy(times, gmPlyTrailStyles[style], sizeof(times));
  const bool core = style == 2 || style == 4;
  if (core) {
    color[7] = 0.0f;
    times[2] = times[3] = 50.0f;
  }
  const float* source = &p->obj.pos.x;
  KY_TRAIL_DESC d = trailDesc(color, times, source, tex, gmDepthPlayfieldFront());
  // A full trail pool refuses the trail: the player goes on without it.
  kyTrailCreate(&d, kTrailGroupPlayer, kTrailModeNegY, int16_t(p->kind));
  if (!core) return;
  static const float kLayers[3][2] = {{1.0f, 0.4f}, {0.65f, 0.25f}, {0.4f, 0.1f}};
  for (const auto& l : kLayers) {
    const float white[8] = {1, 1, 1, l[0], 1, 1, 1, 0};
    KY_TRAIL_DESC w = trailDesc(white, gmPlyTrailStyles[style], source, tex, gmDepthPlayfieldFront());
    w.headSize = 1;
    w.offset = l[1];
    kyTrailCreate(&w, kTrailGroupScreen, kTrailModeNegY, int16_t(p->kind));
  }
}

void gmPlyParticleBurst(int32_t kind, KY_STREAK_DESC* d) {
  if (!d || gmPlyStageKind() == 5) return;
  const bool super = gmPlyOfSlot(0) && (gmPlyOfSlot(0)->status & kGmPlyStSuper);
  switch (kind) {
    case 0:
    case 3:
      d->kind = 0;
      d->life = 50;
      playerSource(d);
      whiteKeys(d, 1, 0.5f, 0);
      if (kind == 0) ring(d, 1.0f, 500, 20, 20, 20, super ? 20 : 2, super ? -20 : -2);
      else ring(d, 1.0f, 150, 10, 10, 10, 5, -5);
      break;
    case 1:
      d->kind = 2;
      d->life = 100 + 5 * tintRnd();
      d->direction[3] = 5.0f;
      whiteKeys(d, 1, 1, 1);
      grid(d, 4, 5, 4, 0.5f);
      d->noDepthWrite = 1, d->depthTest = 0, d->screenDepth = 1;
      break;
    case 2:
      d->kind = 1;
      d->life = 100;
      playerSource(d);
      whiteKeys(d, 1, 0.5f, 0);
      d->growth = 5;
      ring(d, 0, 0, 8, 8, 8, 10, -10);
      break;
    case 4: {
      d->kind = 3;
      d->direction[3] = 5.0f;
      whiteKeys(d, 1, 1, 1);
      const float r1 = tintRnd(), r2 = tintRnd(), r3 = tintRnd();
      grid(d, 10, 20 + 3 * r1, 10 + 3 * r2, 0.5f + 2 * r3);
      break;
    }
    case 5: {
      d->kind = 0;
      d->life = 120;
      playerSource(d);
      whiteKeys(d, 1, 0.6f, 0);
      d->speed = 55;
      ring(d, 1.0f, 200, 15, 0, 15, 10, -10);
      kyStreakCreate(d, 0);
      KY_STREAK_DESC second{};
      second.kind = 3;
      second.life = 210;
      second.source = d->source;
      second.sourceKind = d->sourceKind;
      second.direction[3] = 5.0f;
      whiteKeys(&second, 1, 1, 1);
      second.speed = 75;
      grid(&second, 10, 10, 8, 1.0f);
      kyStreakCreate(&second, 0);
      return;
    }
    default:
      return;
  }
  kyStreakCreate(d, 0);
}

void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength) {
  // The callers' record gives the source; its size and strength keep the
  // values the burst's kind sets.
  static float source[3];
  std::copy(pos, pos + 3, source);
  KY_STREAK_DESC d{};
  d.source = source;
  d.sourceKind = 1;
  (void)size;
  (void)strength;
  gmPlyParticleBurst(kind, &d);
}
