/*
 * Shows one particle effect while the speed factor is high enough and lets it sway with the
 * course's bends. The update moves the stored offset towards a point derived from the bend, then
 * creates, steps or drops the instance. The draw only reads that state, aiming its own camera by
 * the offset. Two small helpers for the screen capture share the file but none of this state.
 */
#include "special_stage/draw/ssSpeedEffect.h"

#include <cmath>
#include <new>

#include "framework/kyEffect.h"
#include "framework/kyScreen.h"
#include "graphics/qxCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssEffect.h"
#include "ui/dmScreenCapture.h"

SS_SPEED_EFFECT* ssSpeedEffectInst = nullptr;

namespace {

constexpr float kSpeedSmallFrom = 0.25f;
constexpr float kSpeedLargeFrom = 0.5f;

void speedEffectDrop(SS_SPEED_EFFECT* e) {
  if (e->instance) kyEffectRelease(e->instance);
  e->instance = nullptr;
}

}  // namespace

void ssSpeedEffectCreate() {
  if (ssSpeedEffectInst) return;
  ssSpeedEffectInst = new (std::nothrow) SS_SPEED_EFFECT{};
}

void ssSpeedEffectDelete() {
  if (!ssSpeedEffectInst) return;
  speedEffectDrop(ssSpeedEffectInst);
  delete ssSpeedEffectInst;
  ssSpeedEffectInst = nullptr;
}

void ssSpeedEffectUpdate(SS_SPEED_EFFECT* e, float f, QX_ANGLE bendDirection, QX_ANGLE bendAngle) {
  if (!e) return;
  const bool active = f >= kSpeedSmallFrom;
  const int32_t large = f >= kSpeedLargeFrom ? 1 : 0;
  QX_VECTOR target = {0.0f, 0.0f, 0.0f};
  if (bendAngle != 0) {
    // A bend angle of 3640 gives 3640 / 182 x 0.3 = 6 units of sway, which the rotation then turns
    // into the bend's direction.
    const QX_VECTOR up = {0.0f, float(bendAngle) / 182.0f * 0.3f, 0.0f};
    QX_MATRIX turn;
    qxMatrixRotationZ(&turn, bendDirection);
    qxVecTransformNormal(&target, &turn, &up);
  }
  const float d[3] = {target.x - e->offset[0], target.y - e->offset[1], target.z - e->offset[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The offset moves one unit a frame and lands exactly on the target once within one unit, so a
  // zero length never reaches the division.
  for (int32_t i = 0; i < 3; ++i) e->offset[i] = length <= 1.0f ? (&target.x)[i] : e->offset[i] + d[i] / length;
  // A change of size drops the instance, so that the creation below picks the other entry.
  if (!active || large != e->large) speedEffectDrop(e);
  e->large = large;
  if (!active) return;
  if (!e->instance) {
    const KY_EFFECT_DATA* data = ssEffectFileEntry(large ? kSsSpeedEffectLarge : kSsSpeedEffectSmall);
    if (data) e->instance = kyEffectCreate(data, 0, 0);
  }
  if (!e->instance) return;
  kyEffectUpdate(e->instance);
  if (e->instance->recordCount < 0) e->instance = nullptr;
}

void ssSpeedEffectDraw(SS_SPEED_EFFECT* e) {
  if (!e || !e->instance) return;
  const uint32_t key = ssEffectKeyNext();
  QX_CAMERA camera{};
  camera.kind = 0;
  camera.fov = 5461;
  camera.aspect = 1.7777778f;
  camera.nearZ = 1.0f;
  camera.farZ = 10000.0f;
  camera.position = {0.0f, 0.0f, 50.0f};
  // The target moves against the offset, and less in height: an offset y of 5 aims at y -3.
  camera.target = {-e->offset[0], -0.6f * e->offset[1], -e->offset[2]};
  camera.up = {0.0f, 1.0f, 0.0f};
  ssDrawPushCamera(&camera, key);
  QX_MATRIX view;
  qxCameraViewUp(&view, &camera);
  kyEffectSetView(&view);
  kyEffectSetEye(&camera.position.x);
  QX_TEXLIST* texList = nullptr;
  if (ssEffectPoolInst && aoTexListIsLoaded(&ssEffectPoolInst->tex)) texList = ssEffectPoolInst->tex.texList;
  kyEffectDraw(e->instance, texList, key);
}

void ssCaptureSetup(dmScreenCapture* capture) {
  if (!capture) return;
  capture->captureWidth = int32_t(kyScreen.displayWidth);
  capture->captureHeight = int32_t(kyScreen.displayHeight);
  capture->Init();
}

KY_RENDER_TARGET* ssCaptureTexture(dmScreenCapture* capture) {
  if (!capture || !capture->capture.IsReady() || !capture->blur.IsReady()) return nullptr;
  return capture->capture.texture.Target();
}
