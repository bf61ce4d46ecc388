// Easings of the bosses and the rival fights: a value stepped toward an end
// a fixed fraction at a time, the timed moves and turns eased by a cosine
// that Boss2's and Boss3's bodies make, and the eased yaw turn of Boss1 and
// Boss4.
#pragma once
#include <cstdint>

struct GM_VEC3;

inline constexpr float kGmBossDegree = 182.04443f;  // angle units a degree
inline constexpr int32_t kGmBossHalfTurn = 0x7FFF;

// a = a + t * (b - a), n + 1 times; the result is b - (b - a) * (1 - t)^(n+1)
// (eases out toward b).
float gmBossApproachRepeat(int32_t n, float a, float b, float t);
// start + (end - start) * t^(n+1), by repeating value = start + t * (value -
// start) n + 1 times from value = end (eases in from start).
float gmBossPowerEaseIn(int32_t n, float start, float end, float t);

// The eased share of a timed move or turn at frame f of n: (1 - cos(f / n *
// 180 degrees)) / 2, the angle truncated to whole angle units.
float gmBossCosEase(float f, float n);

// A timed move of a body's position and a timed turn of its yaw, each eased
// by gmBossCosEase; the body keeps its yaw itself.
struct GM_BOSS_EASED_MOVE {
  float moveStart[3], moveTarget[3];
  float moveFrame, moveFrames;
  uint16_t turnStart;
  int32_t turn;  // the whole turn in angle units, signed by its way
  float turnFrame, turnFrames;
};

// A move from `at` to (x, y) at at's z over `frames` (not above 0: 1).
void gmBossEasedMoveStart(GM_BOSS_EASED_MOVE* m, const GM_VEC3& at, float x, float y, float frames);
// One frame of the move on `pos` (the target itself once the frames are
// over); the frames left.
float gmBossEasedMoveStep(GM_BOSS_EASED_MOVE* m, GM_VEC3* pos);
// A turn from `yaw` to `target` over `frames`: toward larger angles with
// `increasing`, else toward smaller ones.
void gmBossEasedTurnStart(GM_BOSS_EASED_MOVE* m, uint16_t yaw, uint16_t target, float frames, int increasing);
// A turn from `yaw` by `turn` angle units over `frames`.
void gmBossEasedTurnBy(GM_BOSS_EASED_MOVE* m, uint16_t yaw, int32_t turn, float frames);
// One frame of the turn on `yaw`; the frames left (0, and the yaw left
// alone, while no turn of a frame or more is set).
float gmBossEasedTurnStep(GM_BOSS_EASED_MOVE* m, uint16_t* yaw);

// The phase step of a turn over `frames` frames (half a turn, done in the
// first step, for a turn of no length).
int32_t gmBossTurnPhaseStep(int32_t frames);
// One step along the easing curve of a turn of `total` angle units: the
// phase moves by `step` (held at half a turn) and the offset follows; 1 once
// the phase has arrived. Every first-set boss turns by it.
int gmBossTurnEase(int32_t* phase, int32_t step, int32_t total, int32_t* offset);
