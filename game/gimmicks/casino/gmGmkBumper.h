// The casino bumpers (types 166 to 169: horizontal, two diagonals,
// vertical): a touching player is caught for a moment and shot off the
// bumper's face for points. Each takes a limited number of hits (record
// byte 11 counts the used ones, so a bumper comes back with what it had
// left) and vanishes when used up; the last bumper of a group to go scores
// 500 instead of 10.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

inline constexpr uint32_t kGmGmkBumperType = 166;  // to 169

// General word 1 bit 0x1: still has hits; general word 2: hits left.
struct GM_GMK_BUMPER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_BUMPER* w);
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkBumperTypes[] = {{kGmGmkBumperType, kGmGmkBumperType + 3}};

GM_OBJ_WORK* gmGmkBumperCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// 1 when this bumper has no hits left, has a group and no other bumper of
// that group still has hits.
int gmGmkBumperIsLastOfGroup(GM_OBJ_WORK* bumper);
