// Rising spike rows: a base (type 264) that spawns its row (type 359); the
// row waits hidden 32 below its base and rises out of it on command, and
// while up hurts a player standing on it. A boss raises and lowers every
// row at once; the rows' own timers run only with bit 0x1 of their first
// general word. Both draw five copies from the spike set (models 2 and 0);
// without the set the rows work undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkRiseSpikeBaseType = 264;
inline constexpr uint32_t kGmGmkRiseSpikeType = 359;
// How far the row rises, over how many frames; its timers.
inline constexpr float kGmGmkRiseSpikeDepth = 32.0f;
inline constexpr int32_t kGmGmkRiseSpikeFrames = 10;
inline constexpr int32_t kGmGmkRiseSpikeDownTime = 480;
inline constexpr int32_t kGmGmkRiseSpikeUpTime = 180;
inline constexpr uint32_t kGmGmkRiseSpikeTimed = 0x1;

struct GM_GMK_RISE_SPIKE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* gmGmkRiseSpikeBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRiseSpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The row's states (second main callbacks).
void gmGmkRiseSpikeIdle(GM_OBJ_WORK* row);
void gmGmkRiseSpikeRise(GM_OBJ_WORK* row);
void gmGmkRiseSpikeUp(GM_OBJ_WORK* row);
void gmGmkRiseSpikeLower(GM_OBJ_WORK* row);

// The boss's commands over every row: timers off, and a row not already
// rising or up (lowering or down) switched, "Boss2_06" once per row raised.
void gmGmkRiseSpikeRaiseAll();
void gmGmkRiseSpikeLowerAll();
