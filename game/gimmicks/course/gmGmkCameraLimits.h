// The scroll bounds a gimmick sets around a point: the camera-limit record
// (flag word and four size bytes) placed at (x, y).
#pragma once
#include "game/manager/base/gmGameHooks.h"

struct GM_EVT_REC;

// The bound targets of a record at (x, y), in the order left, top, right,
// bottom. With X = trunc(x), Y = trunc(y): left X + 2a, right X + 2(a + c),
// top Y + 2b, bottom Y + 2(b + d).
void gmGmkCameraLimitTargets(const GM_GMK_LIMITS& limits, float x, float y, int32_t out[4]);
// The limit record a placement record carries: its flag word and parameter
// bytes 6 and 7 (signed), 8 and 9 (unsigned).
GM_GMK_LIMITS gmGmkLimitsOfRec(const GM_EVT_REC& rec);

// Flag 1 sets the left bound to its target, flag 4 the right, flag 2 the
// top, flag 8 the bottom; bounds whose flag is clear stay.
void gmGmkSetCameraLimits(const GM_GMK_LIMITS* limits, float x, float y);
