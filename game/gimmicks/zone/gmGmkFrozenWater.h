// The frozen water (type kGmEneFrozenWaterType) of the snow zone's water
// act: a spring that, once struck, wells up into a ball of water, grows to
// its full size after a hold and freezes into an ice ball players stand on
// all round. While it is water it pushes players back to its rim; once
// frozen, two turning spokes (one per player slot) carry the players on its
// round surface. A frozen ball stays frozen when it comes back. At most one
// per group of the Azara slot table lives at a time: its x is the group's
// target x.
#pragma once
#include <cstdint>

#include "game/enemies/gmEneAzara.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSolid.h"
#include "platform/plDevice.h"

struct QX_DRAW_CONTEXT;

// The model set the stage set-up keeps under this slot (textures next): the
// water model, then the ice model; the water's motion in the motion slot.
inline constexpr int32_t kGmGmkFrozenWaterModelSlot = kGmSlotGmkFrozenWater;
inline constexpr int32_t kGmGmkFrozenWaterMotionSlot = kGmSlotGmkFrozenWater + 2;

// General word 1 holds the shine step (float), general word 2 a frame
// counter. The scales are in model units of the water model (R = its radius
// x 3.2): the ball's world radius is scale x R.
struct GM_GMK_FROZEN_WATER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the water, attached
  GM_MODEL ice;    // a copy of the set's ice model, not attached
  int16_t size;    // the full size s (parameter byte 8)
  float target;     // S = s / R
  float growStep;   // (s - 10) / (30 R)
  float hold;       // frames left of the rise's hold
  float startScale;  // 10 / R
  float unitScale;   // 1 / R
  float shine;       // 0 water .. 1 ice
  GM_SOLID spoke[2];  // one per player slot
  int32_t group;
  int32_t holdsGroup;  // 1 when the group entry is this ball's x
};

// What the draw hands the material callback, copied into the frame's draw
// memory: the scale pair of the water shader, the stage water's texture and
// its shader constants of the frame. The render thread reads only this copy.
struct GM_GMK_FROZEN_WATER_DRAW {
  float pair[2];
  PlBaseTexture* texture;
  GM_WATER_CONSTS consts;
};

GM_OBJ_WORK* gmGmkFrozenWaterCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The material callback of both models (render thread): for the water
// material (entry flag 0x20000000, material profile 6) with draw data given,
// the water shader's textures and constants (gmGmkFrozenWaterShader); then
// the default set-up.
int32_t gmGmkFrozenWaterMaterial(QX_DRAW_CONTEXT* ctx, void* data);
// Global texture slot 1 = the water's texture (clamped, linear, no mip), the
// water's constants in user uniforms 0-3 and the scale pair in uniform 4.
void gmGmkFrozenWaterShader(const GM_GMK_FROZEN_WATER_DRAW* data);
