// Breakable pillars of the first zone's third act. The single pillar (474)
// takes several hits: each tilts it and it swings back, the last topples it
// to the ground. A pillar row (488) builds a row of pillars (769) 100
// apart, each with a top plate (768) to stand on; a pillar of the row falls
// at its first effective hit and knocks its neighbour over, and a trigger
// box (489) can topple a registered row when a player leaves it through an
// enabled side. Fallen pillars raise dust and go; a row whose fall reached
// its end never returns.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkPillarType = 474;
inline constexpr uint16_t kGmGmkPillarRowType = 488;
inline constexpr uint16_t kGmGmkPillarTriggerType = 489;
inline constexpr uint16_t kGmGmkPillarTopType = 768;
inline constexpr uint16_t kGmGmkPillarPieceType = 769;
// The single pillar's set and the row pillars' (model 0 standing, 1 broken).
inline constexpr int32_t kGmGmkPillarModelSlot = kGmSlotGmkPillar;
inline constexpr int32_t kGmGmkPillarRowModelSlot = kGmSlotGmkPillarRow;
inline constexpr int32_t kGmGmkPillarRows = 3;

// Work of the single pillar and of the row pillars.
struct GM_GMK_PILLAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t state;  // 0 upright, 1 hit, 2 swing back, 3 falling, 4 flat
  int16_t tilt;
  int16_t tiltSpeed;
  GM_OBJ_HANDLE dust;
  int32_t countdown;  // frames until release once flat (-1 before)
  int32_t direction;  // 474: 1 hit from the right side (tilt grows), else 0; 769: 1 or -1
  int16_t target;     // tilt at which the hit swing ends
  int32_t pushedNext;  // 769: the neighbour was pushed
  GM_OBJ_HANDLE left, right, top;  // 769: neighbours and top plate
};

struct GM_GMK_PILLAR_ROW {
  GM_STAGE_OBJ_WORK so;
  int32_t progress;  // 0 none, 1 a pillar falls, 2 the fall reached an end
  GM_OBJ_HANDLE leftmost, rightmost;
};

GM_OBJ_WORK* gmGmkPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPillarRowCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPillarPieceCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPillarTopCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPillarTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The touch box's contacts (accept, on-defence) of both kinds and the trigger.
int gmGmkPillarAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPillarTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmGmkPieceAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPieceTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPillarTriggerTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The falls' speed steps (integer, truncating): 474 by 200, 769 by 50.
int16_t gmGmkPillarFallSpeed(int16_t tilt, int16_t speed, int32_t direction);
int16_t gmGmkPieceFallSpeed(int16_t tilt, int16_t speed, int32_t direction);
// The single pillar's swing-back step (k: its full hit points).
void gmGmkPillarSwingStep(int16_t* tilt, int16_t* speed, int32_t hitPoints, int32_t k);
// The tilt about the pillar's foot corner.
QX_MATRIX gmGmkTiltMatrix(int16_t tilt);

// The rows that triggers may still topple.
GM_OBJ_WORK* gmGmkPillarRowRegistered(int32_t i);
