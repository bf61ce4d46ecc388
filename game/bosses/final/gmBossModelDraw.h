// One extra model instance that a final-boss part draws itself, at a place
// it chooses each frame: the core's shield, the rings' rims, the segments'
// overlays.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"

// Draw flags handed to gmModelDraw.
inline constexpr uint32_t kGmBossDrawShown2 = 0x4;          // shown while enable bit 0x2 is set
inline constexpr uint32_t kGmBossDrawPaused = 0x10;         // drawn while the object system is paused
inline constexpr uint32_t kGmBossDrawHidden = 0x20;
inline constexpr uint32_t kGmBossDrawOwnMatrix = 0x1000000;  // the model's rotation matrix, not the angles
inline constexpr uint32_t kGmBossDrawAnimEnded = 0x2000000;  // set by the model
inline constexpr uint32_t kGmBossDrawInitFlags = 0x400000 | kGmBossDrawHidden;
// Enable flags.
inline constexpr uint32_t kGmBossDrawInUse = 0x1;
inline constexpr uint32_t kGmBossDrawVariant2 = 0x2;

struct GM_BOSS_MODEL_DRAW {
  GM_MODEL model;
  GM_VEC3 pos;
  GM_VEC3 scale;
  uint16_t angles[3];
  uint32_t drawFlags;
  uint32_t enable;
};

// Hidden, not in use, the model, place and angles cleared, unit scale.
void gmBossModelDrawInit(GM_BOSS_MODEL_DRAW* rec);
// The model's animations released.
void gmBossModelDrawRelease(GM_BOSS_MODEL_DRAW* rec);
// Draws the record when it is in use; draw flag 0x10 follows the object
// system's paused bits (0x1, 0x10000000) at the time of the draw.
void gmBossModelDrawRun(GM_BOSS_MODEL_DRAW* rec);
