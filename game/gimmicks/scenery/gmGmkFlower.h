// The flower (type 649) and its head (type 792): a zone-2 decoration that
// sways when a player brushes it fast enough and sways back before its
// motion ends; the head plays its own motion once, and the record remembers
// that it was knocked, so a flower made again comes without it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint32_t kGmGmkFlowerType = 649;
inline constexpr uint32_t kGmGmkFlowerHeadType = 792;
// Where the stage set-up keeps the flower's model set, and its motions.
inline constexpr int32_t kGmGmkFlowerModelSlot = kGmSlotGmkFlower;
inline constexpr int32_t kGmGmkFlowerMotionSlot = kGmSlotGmkFlower + 2;
// Below this blend step a brush does not sway the flower.
inline constexpr float kGmGmkFlowerSwayMin = 0.016f;

struct GM_GMK_FLOWER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_FLOWER* work);
  GM_OBJ_HANDLE head;
};

GM_OBJ_WORK* gmGmkFlowerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkFlowerHeadCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The blend step a player brushing at speed v gives: |v x 0.004|.
float gmGmkFlowerSway(float v);
