// The casino stoppers: a small block that catches the lead landing on it
// from above (or rising into it from below), pulls it into its centre and
// holds it. Type 146 pays 8 x 1000 points while it holds the player; type
// 147 starts a slot machine and holds the player until the machine is done.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GS_SND_CUE;

inline constexpr uint32_t kGmGmkStopperType = 146;
inline constexpr uint32_t kGmGmkStopperSlotType = 147;

struct GM_GMK_STOPPER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_STOPPER* w);
  GM_OBJ_HANDLE held;
  int16_t timer;
  int32_t machine;  // -1 for type 146, the slot machine's id for 147
  GS_SND_CUE* cue;  // type 146's own while paying
};

GM_OBJ_WORK* gmGmkStopperCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkStopperSlotCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Back to idle: ready for the next player.
void gmGmkStopperReset(GM_GMK_STOPPER* w);
