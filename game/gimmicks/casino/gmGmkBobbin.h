// The bobbin bumper (type 170): a round bumper that bounces a player caught
// within 28 of its centre away from it ("Casino1"), scores 10 outside the
// special stages and also bounces the objects of type 338.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_OBJ_WORK;

inline constexpr uint16_t kGmGmkBobbinType = 170;
inline constexpr int32_t kGmGmkBobbinModelSlot = kGmSlotGmkBobbin;

GM_OBJ_WORK* gmGmkBobbinCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkBobbinHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
