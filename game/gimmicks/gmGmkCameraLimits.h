// The scroll bounds a gimmick sets around a point: the camera-limit record
// (flag word and four size bytes) placed at (x, y).
#pragma once
#include "game/manager/gmGameHooks.h"

// With X = trunc(x), Y = trunc(y): flag 1 sets the left bound to X + 2a,
// flag 4 the right bound to X + 2(a + c), flag 2 the top bound to Y + 2b,
// flag 8 the bottom bound to Y + 2(b + d); bounds whose flag is clear stay.
void gmGmkSetCameraLimits(const GM_GMK_LIMITS* limits, float x, float y);
