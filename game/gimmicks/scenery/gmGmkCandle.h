// The carried candle (type 296): given to the lead to carry through a dark
// act (the player's drawing puts it in the hand through its candle link),
// with a small chain of flame effects that lean with the player's speed,
// change to a stretched flame when the player moves fast and give way to a
// ball flame while the player is rolled up.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkCandleType = 296;
// The lead's second flag word bit while it carries a candle.
inline constexpr uint32_t kGmGmkCandleCarried = 0x80000000;
// General word 0 bit 0 of the candle: the fast flame burns.
inline constexpr uint32_t kGmGmkCandleFast = 0x1;

struct GM_GMK_CANDLE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_OBJ_HANDLE ball;  // the ball flame, none when absent
};

GM_OBJ_WORK* gmGmkCandleCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The candle and its flames show unless the player is rolled up, in motions
// 4 to 7, or hidden itself.
bool gmGmkCandleVisible(const GM_PLY_WORK* player);
// The speed that picks the flame, and the one the flames lean with.
float gmGmkCandleFlameSpeed(const GM_PLY_WORK* player);
float gmGmkCandleLeanSpeed(const GM_PLY_WORK* player);
// The flames' lean for w: t = -4w degrees held to 15 either way; the
// flame's z angle is its parent's less trunc(t x -182.04443).
int32_t gmGmkCandleLean(float w);
