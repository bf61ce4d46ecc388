// Wall sconces and torches of the first two zones, each lighting a light
// area of the stage environment around its flame (the swinging torch sways
// when a fast player runs through it), and the grip point a player running
// toward it at speed catches hold of.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

// The sconce and torch set (textures in the next slot), the swinging
// torch's motions and material animations.
inline constexpr int32_t kGmGmkTorchModelSlot = kGmSlotGmkTorch;
inline constexpr int32_t kGmGmkTorchMotionSlot = kGmSlotGmkTorch + 2;
inline constexpr int32_t kGmGmkTorchMatSlot = kGmSlotGmkTorch + 3;
inline constexpr uint32_t kGmGmkGripType = 164;
inline constexpr uint32_t kGmGmkSwingTorchType = 651;
inline constexpr uint32_t kGmGmkFixedTorchType = 652;
// Player state while holding a grip.
inline constexpr int32_t kGmGmkGripState = 110;
// The slowest speed that swings a torch, as its blend rate (speed 4).
inline constexpr float kGmGmkTorchSwingRate = 0.016f;

struct GM_GMK_TORCH {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkSconceTypes[] = {{560, 565}};

GM_OBJ_WORK* gmGmkSconceCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkTorchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkGripCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The light area type for an object at depth z with the record flags
// (0x40 chooses by depth, 0x80 shifts the choice).
uint32_t gmGmkTorchLightType(uint16_t flags, float z);
// Spawns the light area at (x, y) for the object, its parent.
GM_OBJ_WORK* gmGmkTorchLightSpawn(GM_OBJ_WORK* obj, float x, float y);
