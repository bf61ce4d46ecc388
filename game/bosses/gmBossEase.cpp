/*
 * Computes three easings that keep no state: two repeat a linear step n + 1 times, so n = 0 still
 * steps once, and the third follows half a cosine wave.
 */
#include "game/bosses/gmBossEase.h"

#include "graphics/qxMath.h"

float gmBossApproachRepeat(int32_t n, float a, float b, float t) {
  // With n = 1, a = 0, b = 8 and t = 0.5, a becomes 4 and then 6.
  for (int32_t i = 0; i <= n; ++i) a = a + t * (b - a);
  return a;
}

float gmBossPowerEaseIn(int32_t n, float start, float end, float t) {
  float v = end;
  for (int32_t i = 0; i <= n; ++i) v = start + t * (v - start);
  return v;
}

float gmBossCosEase(float f, float n) {
  constexpr float kDegree = 182.04443f;  // angle units a degree
  return 0.5f * (1.0f - qxCosAngle(QX_ANGLE(qxTruncInt(f / n * 180.0f * kDegree))));
}
