// The red star ring (type 719): a collectible that spins in place. Touching
// it collects it for the act (cue "RedStar01", effect 164), it spins on to a
// side view and vanishes, and the game manager keeps the checkpoint that was
// current then, so that a restart from that same checkpoint undoes the
// collection. A ring already in the main player's save data shows the second
// model. In stage 12 the tornado collects it too.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkRedStarType = 719;
inline constexpr int32_t kGmGmkRedStarModelSlot = kGmSlotGmkRedStar;
// gmStageFlags bit: the act's red star has been collected (the stage start
// clears it on a restart from the checkpoint current at the collection).
inline constexpr uint32_t kGmStRedStar = kGmStCheckpoint;

// General word 1 holds the angle at which the vanishing ring ends.
struct GM_GMK_RED_STAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* gmGmkRedStarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkRedStarSpin(GM_OBJ_WORK* obj);
void gmGmkRedStarVanish(GM_OBJ_WORK* obj);
void gmGmkRedStarCollect(GM_OBJ_WORK* obj);
// Box 2's contact with a player, and box 0's with the tornado (stage 12).
void gmGmkRedStarHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkRedStarTornadoHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
