/*
 * Turns integer stage parameters into light environments, blends two of them, and records one as
 * draw commands on a key. ssStageLightsInit fills the environments through ssLightSetFromParams,
 * and ssLightEnvBlend mixes two through ssColourLerp and ssLightLerp. ssLightEnvPush then records
 * the matrix, ambient colour and switches from blocks of draw memory, not as pointers into the
 * environment.
 */
#include "special_stage/draw/ssLightEnv.h"

#include <cstring>

#include "framework/kyDraw.h"
#include "graphics/qxLight.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssStageParam.h"

namespace ss {

CLightEnv::CLightEnv() {
  // The matrix has no initialiser in the class, so an environment that is never given a view still
  // holds a valid one.
  qxMatrixIdentity(&matrix);
}

}  // namespace ss

namespace {

template <class T>
T* lightAlloc() {
  // No constructor runs on this storage and it may be null, so callers test it and then assign the
  // whole value.
  return static_cast<T*>(kyDrawAlloc(sizeof(T)));
}

}  // namespace

void ssLightEnvCopy(ss::CLightEnv* out, const ss::CLightEnv* from) {
  if (out && from) *out = *from;
}

void ssLightSetFromParams(ss::CLight* out, const int32_t* v, const QX_MATRIX* frame, QX_ANGLE roll) {
  out->colour = {float(v[0]) / 255.0f, float(v[1]) / 255.0f, float(v[2]) / 255.0f, 1.0f};
  out->intensity = float(v[3]) / 100.0f;
  out->on = 1;
  QX_MATRIX m, t;
  // A light with no frame to follow is treated as a world light, whatever its flag says.
  if (v[6] != 0 || !frame) {
    qxMatrixIdentity(&m);
  } else {
    qxMatrixRotateZ(&m, frame, roll);
  }
  qxMatrixRotateY(&t, &m, gmDegToAngle(float(v[5])));
  qxMatrixRotateX(&m, &t, gmDegToAngle(float(v[4])));
  const QX_VECTOR forward = {0.0f, 0.0f, -1.0f};
  qxVecTransformNormal(&out->direction, &m, &forward);
}

void ssStageLightsInit(const QX_MATRIX* view, ss::CLightEnv* out[6], const QX_MATRIX* frame, QX_ANGLE roll) {
  const int32_t* row = ssStageParamRow();
  constexpr int32_t kAt[6] = {kSsParamLightSet1, kSsParamLightSet2, kSsParamLightSet3,
                              kSsParamLightSet4, kSsParamLightSet5, kSsParamLightSet6};
  for (int32_t s = 0; s < 6; ++s) {
    ss::CLightEnv* env = out[s];
    if (!env) continue;
    const int32_t* set = row + kAt[s];
    env->ambient = {float(set[0]) / 255.0f, float(set[1]) / 255.0f, float(set[2]) / 255.0f, 1.0f};
    // Three ambient ints come first, then eight per light, so light 0 starts at 3 and light 1 at
    // 11.
    for (int32_t l = 0; l < 2; ++l) ssLightSetFromParams(&env->light[l], set + 3 + 8 * l, frame, roll);
    if (view) env->matrix = *view;
  }
}

void ssColourLerp(QX_RGBA* out, const QX_RGBA* first, const QX_RGBA* last, float t) {
  // t is not clamped. With first 0.2, last 0.6 and t 0.25 a channel becomes 0.15 + 0.15 = 0.3.
  const float u = 1.0f - t;
  *out = {t * last->r + u * first->r, t * last->g + u * first->g, t * last->b + u * first->b,
          t * last->a + u * first->a};
}

void ssLightLerp(ss::CLight* out, const ss::CLight* first, const ss::CLight* last, float t) {
  ssColourLerp(&out->colour, &first->colour, &last->colour, t);
  out->intensity = t * last->intensity + (1.0f - t) * first->intensity;
  QX_VECTOR a, b, sum;
  qxVecScale(&a, &last->direction, t);
  qxVecScale(&b, &first->direction, 1.0f - t);
  qxVecAdd(&sum, &a, &b);
  // Copied before the normalise writes, so it survives when out is first or last. Opposite
  // directions at t = 0.5 sum to zero and give last's.
  const QX_VECTOR fallback = t < 0.5f ? first->direction : last->direction;
  if (!qxVecNormalize(&out->direction, &sum)) out->direction = fallback;
  out->on = t < 0.5f ? first->on : last->on;
}

void ssLightEnvBlend(ss::CLightEnv* out, const ss::CLightEnv* first, const ss::CLightEnv* last, float t) {
  ssColourLerp(&out->ambient, &first->ambient, &last->ambient, t);
  for (int32_t i = 0; i < 2; ++i) ssLightLerp(&out->light[i], &first->light[i], &last->light[i], t);
  out->matrix = t < 0.5f ? first->matrix : last->matrix;
}

void ssLightPush(const ss::CLight* light, int32_t slot, uint32_t key) {
  if (light->on) {
    QX_LIGHT l{};
    qxLightParallelInit(&l, &light->colour, light->intensity, &light->direction);
    ssDrawPushLight(0, key, slot, &l);
  }
  // Recorded for an unlit light too, so that its slot is explicitly switched off.
  if (auto* on = lightAlloc<SS_DRAW_LIGHT_ON>()) {
    *on = SS_DRAW_LIGHT_ON{slot, light->on ? 1 : 0};
    kyDrawPush(key, kSsDrawLightSwitch, on);
  }
}

void ssLightEnvPush(uint32_t key, const ss::CLightEnv* env) {
  if (!env) return;
  kyDrawPush(key, kSsDrawLightsReset, nullptr);
  if (auto* m = lightAlloc<QX_MATRIX>()) {
    *m = env->matrix;
    kyDrawPush(key, kSsDrawLightView, m);
  }
  if (auto* a = lightAlloc<QX_RGBA>()) {
    *a = env->ambient;
    kyDrawPush(key, kSsDrawAmbient, a);
  }
  for (int32_t i = 0; i < 2; ++i) ssLightPush(&env->light[i], i, key);
  kyDrawPush(key, kSsDrawLightsPublish, nullptr);
}
