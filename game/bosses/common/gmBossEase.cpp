/*
 * Eases values by repeated fractions or along a half cosine. A timed move or turn is set up by its
 * start function and then advanced one frame per step call, which works from the saved start and
 * not from the last result, so rounding does not build up. The phase-based turn leaves its state
 * with the caller.
 */
#include "game/bosses/common/gmBossEase.h"

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

float gmBossApproachRepeat(int32_t n, float a, float b, float t) {
  // With n 1, t 0.5, a 0 and b 100 the value goes to 50, then 75.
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

void gmBossEasedMoveStart(GM_BOSS_EASED_MOVE* m, const GM_VEC3& at, float x, float y, float frames) {
  m->moveStart[0] = at.x;
  m->moveStart[1] = at.y;
  m->moveStart[2] = at.z;
  m->moveTarget[0] = x;
  m->moveTarget[1] = y;
  m->moveTarget[2] = at.z;
  m->moveFrame = 0.0f;
  m->moveFrames = frames > 0.0f ? frames : 1.0f;
}

float gmBossEasedMoveStep(GM_BOSS_EASED_MOVE* m, GM_VEC3* pos) {
  m->moveFrame += 1.0f;
  float* p[3] = {&pos->x, &pos->y, &pos->z};
  if (m->moveFrame >= m->moveFrames) {
    for (int i = 0; i < 3; ++i) *p[i] = m->moveTarget[i];
  } else {
    const float e = gmBossCosEase(m->moveFrame, m->moveFrames);
    for (int i = 0; i < 3; ++i) *p[i] = m->moveStart[i] + e * (m->moveTarget[i] - m->moveStart[i]);
  }
  // Goes negative if stepping continues past the end, because the frame count is not held.
  return m->moveFrames - m->moveFrame;
}

void gmBossEasedTurnStart(GM_BOSS_EASED_MOVE* m, uint16_t yaw, uint16_t target, float frames, int increasing) {
  // The 16-bit wrap gives the upward distance: from 0xF000 to 0x1000 it is 0x2000, and the
  // downward way is 0x2000 - 0x10000 = -0xE000. Equal angles give no turn upward but a full one
  // downward.
  const int32_t d = int32_t(uint16_t(target - yaw));
  gmBossEasedTurnBy(m, yaw, increasing ? d : d - 0x10000, frames);
}

void gmBossEasedTurnBy(GM_BOSS_EASED_MOVE* m, uint16_t yaw, int32_t turn, float frames) {
  m->turnStart = yaw;
  m->turn = turn;
  m->turnFrame = 0.0f;
  m->turnFrames = frames;
}

float gmBossEasedTurnStep(GM_BOSS_EASED_MOVE* m, uint16_t* yaw) {
  if (m->turnFrames < 1.0f) return 0.0f;
  m->turnFrame += 1.0f;
  if (m->turnFrame >= m->turnFrames) {
    *yaw = uint16_t(m->turnStart + m->turn);
  } else {
    *yaw = uint16_t(m->turnStart + qxTruncInt(float(m->turn) * gmBossCosEase(m->turnFrame, m->turnFrames)));
  }
  return m->turnFrames - m->turnFrame;
}

int32_t gmBossTurnPhaseStep(int32_t frames) {
  // A turn of no length is done in its first step.
  if (frames <= 0) return kGmBossHalfTurn;
  // Truncated: 30 frames give 1092 units a step, so 30 steps reach 32760 and the 31st arrives.
  return int32_t(180.0f / float(frames) * kGmBossDegree);
}

int gmBossTurnEase(int32_t* phase, int32_t step, int32_t total, int32_t* offset) {
  *phase += step;
  if (*phase >= kGmBossHalfTurn) {
    *phase = kGmBossHalfTurn;
    *offset = total;
    return 1;
  }
  *offset = int32_t(float(total) * (1.0f - qxCosAngle(QX_ANGLE(*phase))) / 2.0f);
  return 0;
}
