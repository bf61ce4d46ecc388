// The candles and lamps of the earlier campaign's dark stage: candle sticks
// (type 297) a player lights by touching, which add to a shared switch while
// they burn; a reset area (300) that puts lit candles and lamp switches of
// its switch out; lamp switches (301) that raise the switch's second level;
// lamp areas (312) that glow while that level is 16 or more; and a light
// switch (313) that raises or lowers the light around the lead.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;

inline constexpr uint16_t kGmGmkCandleStickType = 297;
inline constexpr uint16_t kGmGmkCandleResetType = 300;
inline constexpr uint16_t kGmGmkLampSwitchType = 301;
inline constexpr uint16_t kGmGmkLampAreaType = 312;
inline constexpr uint16_t kGmGmkLightSwitchType = 313;
// The candle model set (textures in 2135).
inline constexpr int32_t kGmGmkCandleModelSlot = kGmSlotGmkCandle;

// First general word of the candle and the triggers.
inline constexpr uint32_t kGmGmkCandleLit = 0x1;
inline constexpr uint32_t kGmGmkCandleTouched = 0x2;

struct GM_GMK_CANDLE_STICK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_OBJ_HANDLE flame;
  int32_t number;
  float burn;  // frames left
};

struct GM_GMK_LAMP_AREA {
  GM_STAGE_OBJ_WORK so;
  int32_t number;
  int32_t width, height;
  uint32_t lamp;  // 0x1 lit, 0x2 always lit
  int32_t brightness;  // 0..32
};

GM_OBJ_WORK* gmGmkCandleStickCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCandleStickTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLampAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// On-defence of the candles' and triggers' boxes: a player's touch.
void gmGmkCandleStickTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
