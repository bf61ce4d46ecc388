// Trap pillars (type 284 shooting up, 285 down): solid columns that wait for
// their stage event flag (record flags bits 0-3), then run until the map or
// their travel limit stops them, throwing dust. A plunger springs toward the
// column and back when it stops, and a link stretches between the two.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_OBJ_WORK;

inline constexpr uint16_t kGmGmkTrapPillarTypeUp = 284;
inline constexpr uint16_t kGmGmkTrapPillarTypeDown = 285;
inline constexpr int32_t kGmGmkTrapPillarModelSlot = kGmSlotGmkTrapPillar;
// The column's first general word: bit 0x1 once it has stopped.
inline constexpr uint32_t kGmGmkTrapPillarArrived = 0x1;

GM_OBJ_WORK* gmGmkTrapPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The column's steps.
void gmGmkTrapPillarWait(GM_OBJ_WORK* obj);
void gmGmkTrapPillarMove(GM_OBJ_WORK* obj);
// The companions' steps.
void gmGmkTrapPillarPlungerWait(GM_OBJ_WORK* obj);
void gmGmkTrapPillarPlungerIn(GM_OBJ_WORK* obj);
void gmGmkTrapPillarPlungerOut(GM_OBJ_WORK* obj);
void gmGmkTrapPillarLinkWait(GM_OBJ_WORK* obj);
void gmGmkTrapPillarLinkMain(GM_OBJ_WORK* obj);
