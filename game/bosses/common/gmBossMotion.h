// Motion and contact helpers of every boss: start a motion, ask whether it
// has run out, make it last a given number of frames, play one half of a
// motion row, and compare two hit boxes to know from which side a player
// touched the boss. Free functions
// over GM_OBJ_WORK, its model and GM_HIT_BOX; none allocates or keeps state.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_HIT_BOX;

// Side bits of gmBossBoxSide: where B lies as seen from A (y grows downward).
inline constexpr int kGmBossSideLeft = 1;
inline constexpr int kGmBossSideAbove = 2;
inline constexpr int kGmBossSideRight = 4;
inline constexpr int kGmBossSideBelow = 8;

// Clears the loop and motion-ended display bits. With blend, switches through
// gmModelBlendMotion; otherwise stores the id on play slot 0 from frame 0.
// Either needs a model with a motion controller: without one only the two
// bits change. Finally sets the loop bit when loop is nonzero.
void gmBossSetMotion(uint32_t motionId, GM_OBJ_WORK* obj, int loop, int blend);

// True when the motion-ended bit is set, else when E < F with
// E = last - first - 1 of the current motion and F = frame + speed * timeStep.
// Also true for an object that will never play a motion (no model, a model
// whose build was refused, or one built with no motion bound): a wait on a
// refused part's motion ends at once.
int gmBossIsMotionDone(const GM_OBJ_WORK* obj);
// True when the current motion passes its last whole frame in this step
// (E < F, the bit not read); out (optional) receives F - E, or 0 when false.
int gmBossMotionOvershoot(const GM_OBJ_WORK* obj, float* out);
// True when the ended bit is set or the object will never play a motion;
// else true when the overshoot o exceeds (speed * timeStep) * fraction and
// gmBossIsMotionDone holds.
int gmBossIsMotionNearEnd(const GM_OBJ_WORK* obj, float fraction);
// (last - first) / frames of the given motion: the speed that makes it last
// that many game frames. 0 when frames <= 0 or without model or controller.
float gmBossMotionSpeedFor(const GM_OBJ_WORK* obj, uint32_t motionId, float frames);

// One half of a motion row (Boss3's and Boss4's motion tables): the body's
// or the other part's motion. With skip the object's motion is left as it
// is; speed and blend rate are set either way.
struct GM_BOSS_ROW_HALF {
  uint16_t motion;
  uint8_t skip;
  uint8_t loop;
  float speed;
  int32_t blend;
  float blendRate;
};
// A motion row: half 0 for the body, half 1 for the other part.
struct GM_BOSS_MOTION_ROW {
  GM_BOSS_ROW_HALF half[2];
};
// Plays the half on target (nothing when either is null).
void gmBossPlayRowHalf(const GM_BOSS_ROW_HALF* half, GM_OBJ_WORK* target);

// True when the x centre of either box lies within the other's x extent;
// out (optional) receives centre(B) - centre(A).
int gmBossBoxOverlapX(const GM_HIT_BOX* a, const GM_HIT_BOX* b, float* out);
int gmBossBoxOverlapY(const GM_HIT_BOX* a, const GM_HIT_BOX* b, float* out);
// One kGmBossSide... bit of B seen from A: left or right (right when the
// centres are equal) when they overlap in y, else above or below.
int gmBossBoxSide(const GM_HIT_BOX* a, const GM_HIT_BOX* b);

struct GM_VEC3;
// 0 when p and q lie strictly on the same side of y = h; otherwise out is
// the point of segment q->p at y = h (q itself when q lies on it) and 1.
int gmBossSegmentCrossY(GM_VEC3* out, float h, const GM_VEC3* p, const GM_VEC3* q);
