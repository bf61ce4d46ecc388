// The world-shift trigger (type 261): an invisible box of the sky stage that,
// when touched, moves the whole scene (players, enemies, effects with their
// particles, decorations and the camera) by a fixed offset in one frame, so
// a stretch of sky can be flown through again and again. Gimmicks stay put.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkWorldShiftType = 261;
// First general word: touched this frame.
inline constexpr uint32_t kGmGmkWorldShiftTouched = 0x1;

GM_OBJ_WORK* gmGmkWorldShiftCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkWorldShiftTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Moves the scene by (dx, dy), then spawns the new view's objects.
void gmGmkWorldShift(float dx, float dy);
