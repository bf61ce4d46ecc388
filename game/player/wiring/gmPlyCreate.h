// Player creation: the player object with its models, boxes, tables and
// callbacks, in slot 0 or 1 (2: the rival of a boss fight).
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The stage's start position, where slot 0 starts (slot 1 24 units to its
// left). The placement of the start point sets it; (0, 0) until then.
extern GM_VEC3 gmPlyStartPosition;

// Kinds above 2 (and below 0) make a lead character. Null when the object
// pool is full.
GM_OBJ_WORK* gmPlyCreate(int32_t kind, int32_t padIndex, int32_t slot);
