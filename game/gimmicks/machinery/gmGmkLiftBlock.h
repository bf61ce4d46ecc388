// The shadow block (type 727), a box-shaped scenery model scaled from its
// record, and the lifting blocks of the final zone and the earlier
// campaign's second stage: type 262 lies hidden and rises 64 once the lead
// has passed it (or when boss code raises it), type 263 stands and sinks
// 64 out of sight when boss code lowers it. Elsewhere the lifting blocks
// make nothing.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkShadowBlockType = 727;
inline constexpr uint16_t kGmGmkLiftBlockRiseType = 262;
inline constexpr uint16_t kGmGmkLiftBlockSinkType = 263;
inline constexpr int32_t kGmGmkShadowBlockModelSlot = kGmSlotGmkShadowBlock;
// The lifting blocks' models, registered by the set-ups of the stages that
// place them; their second model's material animation.
inline constexpr int32_t kGmGmkLiftBlockModelSlot = kGmSlotGmkLiftBlock;
inline constexpr int32_t kGmGmkLiftBlockMatSlot = kGmSlotGmkLiftBlock + 2;
inline constexpr float kGmGmkLiftBlockTravel = 64.0f;

struct GM_GMK_SHADOW_BLOCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The second model right after the first: the water slider's destroy
// releases it for both.
struct GM_GMK_LIFT_BLOCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL second;
  GM_OBJ_HANDLE effect;  // effect 47 rising or sinking with the block
};

// A shadow block's side from its record byte: 0 is 64, 255 is 512, others
// twice the byte.
int32_t gmGmkShadowBlockSide(uint8_t byte);
// The depth extent m and the front z l by the record flags.
void gmGmkShadowBlockDepth(uint16_t flags, int32_t* m, int32_t* l);
GM_OBJ_WORK* gmGmkShadowBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

GM_OBJ_WORK* gmGmkLiftBlockRiseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLiftBlockSinkCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Boss code's calls (and the rising block's own): nothing once the block
// is at its target already.
void gmGmkLiftBlockRaise(GM_OBJ_WORK* block);
void gmGmkLiftBlockLower(GM_OBJ_WORK* block);
void gmGmkLiftBlockWait(GM_OBJ_WORK* block);
void gmGmkLiftBlockRising(GM_OBJ_WORK* block);
void gmGmkLiftBlockSinking(GM_OBJ_WORK* block);
