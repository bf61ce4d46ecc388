// Steam pipes (types 202-216) that carry the lead through the stage in a
// spinning ball: an entrance swallows him and shoots him into the run at 15
// after 60 frames, corners turn him a quarter turn, an exit catches him and
// throws him out. Straight pieces are scenery.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkPipeTypeFirst = 202;
inline constexpr uint16_t kGmGmkPipeTypeLast = 216;
inline constexpr int32_t kGmGmkPipeModelSlot = kGmSlotGmkPipe;

struct GM_GMK_PIPE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t kind;  // 0-3 corner, 4 and 5 entrance, 6 and 7 exit, 8 and 9 straight
  GM_OBJ_HANDLE player;
  int16_t timer;
  uint8_t busy;
};
// The first general word: a corner's turn latch; the exit's record flags.

inline constexpr GM_OBJ_TYPE_IDS kGmGmkPipeTypes[] = {{kGmGmkPipeTypeFirst, kGmGmkPipeTypeLast}};

GM_OBJ_WORK* gmGmkPipeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkPipeEnterHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPipeExitHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The steps (second main callbacks).
void gmGmkPipeMain(GM_OBJ_WORK* obj);
void gmGmkPipeWait(GM_OBJ_WORK* obj);
void gmGmkPipeWaitExit(GM_OBJ_WORK* obj);
void gmGmkPipeLaunch(GM_OBJ_WORK* obj);
void gmGmkPipeRelease(GM_OBJ_WORK* obj);
void gmGmkPipeRest(GM_OBJ_WORK* obj);
