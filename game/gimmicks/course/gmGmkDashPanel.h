// Dash panels: plates set into the course that throw a touching player into
// a rolling dash at 13.5 in one of eight directions (types 511-514 and
// 700-703 below stage 28, 93-96 from stage 28 on). All the movement is the
// player's dash-panel reaction; the panel is a touch box with a model.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_OBJ_WORK;

inline constexpr int32_t kGmGmkDashPanelModelSlot = kGmSlotGmkDashPanel;

// The direction variant 0..7 of a type on the current stage; -1 when the
// type belongs to the other stage group.
int32_t gmGmkDashPanelVariant(uint32_t type);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkDashPanelTypes[] = {{93, 96}, {511, 514}, {700, 703}};

// Null also for a type of the other stage group: it has no variant there.
GM_OBJ_WORK* gmGmkDashPanelCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
int gmGmkDashPanelAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkDashPanelTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
