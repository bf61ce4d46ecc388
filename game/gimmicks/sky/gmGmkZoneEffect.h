// The zone effect emitter (type 720): an invisible object that emits one
// effect of zone 4's effect row, once (variants 2 and 3) or again after a
// pause each time the last one has played out (variants 0 and 1).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkZoneEffectType = 720;

struct GM_GMK_ZONE_EFFECT {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE effect;
  void (*state)(GM_GMK_ZONE_EFFECT* work);
  int32_t variant;
  int32_t countdown;
  int32_t pause;
};

GM_OBJ_WORK* gmGmkZoneEffectCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The variant of record flags: 0x08 gives 3, 0x04 2, 0x02 1, 0x01 0, tested
// in that order with the last match winning; none gives 0.
int32_t gmGmkZoneEffectVariant(uint16_t flags);
