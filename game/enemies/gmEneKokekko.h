// The Kokekko (type 730): a fixed turret firing a shot at a set interval,
// and its holder (type 389), a perch players stand on that spawns it. A
// Kokekko destroyed for good leaves its holder empty when it comes back.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneKokekkoType = 730;
inline constexpr uint16_t kGmEneKokekkoHolderType = 389;
inline constexpr int32_t kGmEneKokekkoMotionSlot = kGmSlotEneKokekko + 2;

GM_OBJ_WORK* gmEneKokekkoCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneKokekkoHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
