// The giant ring (types 375 and 776): a large spinning ring through which a
// player carrying at least 50 rings leaves the act for a special stage. It
// shows only where the co-op progress allows an entry from this stage and in
// play mode 0; a touch pulls the player in, then after a pause the other
// player, and hands both to player state 131.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkGiantRingType = 375;
inline constexpr uint32_t kGmGmkGiantRingType2 = 776;
// The model set the stage loader keeps for it (textures in the next slot).
inline constexpr int32_t kGmGmkGiantRingModelSlot = kGmSlotGmkGiantRing;
inline constexpr int32_t kGmGmkGiantRingRings = 50;

// Second general word: the player taken in (slot + 1; 0 while untouched),
// later the other player; third: the waits' count-down.
struct GM_GMK_GIANT_RING {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The ring's model set kept for the stage from the common lists, and its
// release.
void gmGmkGiantRingBuild();
void gmGmkGiantRingRelease();

GM_OBJ_WORK* gmGmkGiantRingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkGiantRingHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Effect 82 on the player, its pad's rumble, "Special1".
void gmGmkGiantRingFlash(GM_PLY_WORK* ply);

// States (second main).
void gmGmkGiantRingIdle(GM_OBJ_WORK* ring);
void gmGmkGiantRingClose(GM_OBJ_WORK* ring);
void gmGmkGiantRingVanish(GM_OBJ_WORK* ring);
void gmGmkGiantRingPartnerWait(GM_OBJ_WORK* ring);
void gmGmkGiantRingPartnerEnd(GM_OBJ_WORK* ring);
