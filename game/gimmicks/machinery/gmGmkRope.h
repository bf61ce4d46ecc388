// The swing rope (types 129 hanging, 130 and 131 held out to the left and
// the right): the lead grabs it and swings like a pendulum, pumps the swing
// with the stick and jumps off with a speed taken from the swing.
//
// Angles are QX_ANGLE units held as signed integers: the amplitude A (its
// sign is the direction of the current half-swing) in the second general
// word, the angle Θ (0 hangs straight down) in the third. The first general
// word holds the rope index in bits 16 and up and the no-jump count-down in
// bits 0-7. The rider's distance along the rope has a field of its own: the
// stage-object flag word it once shared holds flags the object layer reads.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkRopeTypeHang = 129;
inline constexpr uint16_t kGmGmkRopeTypeLeft = 130;
inline constexpr uint16_t kGmGmkRopeTypeRight = 131;
inline constexpr int32_t kGmGmkRopeModelSlot = kGmSlotGmkRope;
inline constexpr int32_t kGmGmkRopeMotionSlot = kGmSlotGmkRope + 2;
// The model node the rider hangs from.
inline constexpr int32_t kGmGmkRopeHoldNode = 13;

struct GM_GMK_ROPE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_OBJ_HANDLE rider;
  int32_t distance;  // the rider's place along the rope, 0 to 96
  // Node 13's world matrix, taken by the model's node hook while the
  // rope is drawn; until then the rope's own place.
  KY_MATRIX node;
};

GM_OBJ_WORK* gmGmkRopeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The rope's length from record byte 6: (byte / 100 + 1) x 64, cut.
int32_t gmGmkRopeLength(int8_t byte6);
// The model of the rope set by byte 6: below 20 model 0, 20 to 49 model 2,
// 50 and up model 1.
int32_t gmGmkRopeModel(int8_t byte6);
// One angle step toward the amplitude: fast near the bottom, slow near the
// turning points.
int32_t gmGmkRopeStep(int32_t amplitude, int32_t angle);
// The motion frame of angle Θ within [first, last].
float gmGmkRopeFrame(int32_t angle, float first, float last);
// The stick pumping: back when A <= 0, forward when A > 0 or the pump back
// left A at 0 or more.
int32_t gmGmkRopePumpBack(int32_t amplitude, int32_t angle, int32_t stick);
int32_t gmGmkRopePumpForward(int32_t amplitude, int32_t angle, int32_t stick);
// The jump-off speed (X, Y upward) from A, Θ and byte 6.
void gmGmkRopeJumpSpeed(int32_t amplitude, int32_t angle, int8_t byte6, float* x, float* y);

void gmGmkRopeGrab(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkRopeSwingFirst(GM_OBJ_WORK* obj);
void gmGmkRopeSwing(GM_OBJ_WORK* obj);
void gmGmkRopeFree(GM_OBJ_WORK* obj);
