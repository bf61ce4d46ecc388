// The corner springs of the earlier campaign's fourth zone (types 148 and
// 149): touching the corner throws the lead diagonally upward, right for 148
// and left for 149, at least as fast as it ran. A throw taken from the
// player's launch motions is remembered and reused by every spring touched
// within 60 frames, each spring giving it its own direction.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_MODEL;
struct GM_OBJ_WORK;

// The spring model set (registered by the stage set-ups of stages 31 to 33).
inline constexpr int32_t kGmGmkSpringModelSlot = kGmSlotGmkSpring;

// The shared memory of the last remembered throw.
extern int16_t gmGmkSpringMemoryTimer;
extern float gmGmkSpringMemoryVx;
extern float gmGmkSpringMemoryVy;

inline constexpr uint16_t kGmGmkSpringRightType = 148;
inline constexpr uint16_t kGmGmkSpringLeftType = 149;

GM_OBJ_WORK* gmGmkSpringCreateRight(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpringCreateLeft(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSpringHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkSpringMemoryStep(GM_OBJ_WORK* obj);
// The spring's claim on the memory: 61 when it set it, then one above the
// shared timer while it counts it down, 0 once another spring took over.
int16_t gmGmkSpringMemoryCounter(const GM_OBJ_WORK* obj);
// Forgets the remembered throw (stage start).
void gmGmkSpringMemoryReset();
