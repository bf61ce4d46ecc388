// Trigger areas: invisible rectangles that act on a player standing in them
// every frame: the kill area (type 542) and the player-effect areas (depth
// plane, kill, camera offset and roll, the ending steps, a boss model load,
// the stage event flags); and the fall-warning sign (type 721).
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_OBJ_WORK;

inline constexpr uint16_t kGmGmkKillAreaType = 542;
inline constexpr uint16_t kGmGmkFallSignType = 721;
inline constexpr int32_t kGmGmkFallSignModelSlot = kGmSlotGmkFallSign;

// The player-effect family's types.
inline constexpr GM_OBJ_TYPE_IDS kGmGmkPlayerAreaTypes[] = {{60, 62},   {90, 90},   {101, 101}, {110, 110},
                                                             {196, 196}, {276, 277}, {283, 283}, {286, 286},
                                                             {440, 442}, {444, 444}, {555, 555}};

GM_OBJ_WORK* gmGmkKillAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPlayerAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkFallSignCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkKillAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPlayerAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The stage set-ups' clear of the event flags 0-14 (15, the hit pass's
// cancel byte, is the pass's own).
void gmGmkEvtFlagsClear();
