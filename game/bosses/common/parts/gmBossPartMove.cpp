/*
 * Moves and turns a part over a number of frames. A start call records the start, the goal and the
 * length in the part's work and resets the frame count; the step calls then work out each place
 * from that record, not from the previous frame, so rounding does not add up. The move and the
 * turn have separate records and can run at the same time, sharing only the cosine ease.
 */
#include "game/bosses/common/parts/gmBossPartMove.h"

#include "game/bosses/common/parts/gmBossPart.h"

namespace {

// Angle units of a degree, as the boss tables write them.
constexpr float kMoveDegree = 182.04443359375f;

}  // namespace

float gmBossCosEase(float d, int32_t n, int32_t i) {
  if (n <= 0) return d;
  // Half way the angle is 90 degrees and the result d / 2; a quarter of the way it is 45 degrees
  // and about 0.146 d.
  const QX_ANGLE a = qxTruncInt(float(i) / float(n) * 180.0f * kMoveDegree);
  return d * (1.0f - qxCosAngle(a)) / 2.0f;
}

int gmBossPartMoveTo(GM_OBJ_WORK* obj, const QX_VECTOR* target, int32_t n, int ease) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || !target || (w->stateBits & kGmBossPartPinned)) return 0;
  w->moveStart = QX_VECTOR{obj->pos.x, obj->pos.y, obj->pos.z};
  w->moveTarget = *target;
  QX_VECTOR d;
  qxVecSub(&d, &w->moveTarget, &w->moveStart);
  w->moveDistance = qxVecLength(&d);
  w->moveFrame = 0;
  // Length 0 means no move is under way, so n = 0 moves nothing although the call returns 1. A
  // negative n lands on the target at the next step.
  w->moveLength = n;
  if (ease) {
    w->stateBits |= kGmBossPartMoveEase;
  } else {
    w->stateBits &= ~kGmBossPartMoveEase;
  }
  return 1;
}

void gmBossPartMoveStep(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || w->moveLength == 0) return;
  const int32_t n = w->moveLength;
  const int32_t i = ++w->moveFrame;
  if (n - i <= 0) {
    // The target is copied, not computed, so the move ends on it exactly.
    obj->pos = GM_VEC3{w->moveTarget.x, w->moveTarget.y, w->moveTarget.z};
    w->moveLength = 0;
    return;
  }
  QX_VECTOR d;
  qxVecSub(&d, &w->moveTarget, &w->moveStart);
  // There is no direction to normalise here. The frame count has already advanced, so the move
  // still ends on time.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  const float s = (w->stateBits & kGmBossPartMoveEase) ? gmBossCosEase(w->moveDistance, n, i)
                                                         : w->moveDistance * float(i) / float(n);
  qxVecNormalize(&d, &d);
  obj->pos = GM_VEC3{w->moveStart.x + d.x * s, w->moveStart.y + d.y * s, w->moveStart.z + d.z * s};
}

int gmBossPartRotateTo(GM_OBJ_WORK* obj, uint16_t target, int32_t n, int positive) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return 0;
  w->turnStart = obj->angle[1];
  w->turnFrame = 0;
  w->turnLength = n;
  // The 16-bit cast takes the difference within one turn: 0xF000 to 0x1000 gives 0x2000, or
  // -0xE000 the other way. With target equal to start, the positive way stays put and the other
  // makes a full turn.
  const int32_t d = int32_t(uint16_t(target - w->turnStart));
  w->turnDelta = positive ? d : d - 0x10000;
  return 1;
}

void gmBossPartRotateStep(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || w->turnLength == 0) return;
  const int32_t n = w->turnLength;
  const int32_t i = ++w->turnFrame;
  if (n - i <= 0) {
    obj->angle[1] = uint16_t(w->turnStart + w->turnDelta);
    w->turnLength = 0;
    return;
  }
  obj->angle[1] = uint16_t(w->turnStart + qxTruncInt(gmBossCosEase(float(w->turnDelta), n, i)));
}
