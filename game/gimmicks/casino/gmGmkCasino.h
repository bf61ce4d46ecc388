// What the casino gimmicks share: the model sets the casino stage keeps by
// archive slot, the effect placed at a point and the casino draw.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"

struct GM_MODEL;
struct GM_OBJ_WORK;

// Archive slots under which the casino stage keeps its model sets.
inline constexpr int32_t kGmGmkStopperSetSlot = kGmSlotGmkStopper;
inline constexpr int32_t kGmGmkCasinoSetSlot = kGmSlotGmkBumper;
inline constexpr int32_t kGmGmkFlipperSetSlot = kGmSlotGmkFlipper;
inline constexpr int32_t kGmGmkSlotSetSlot = kGmSlotGmkSlot;
inline constexpr int32_t kGmGmkCatapultSetSlot = kGmSlotGmkCatapult;
// The pinball enemy that the flippers and bumper blocks bounce.
inline constexpr int32_t kGmGmkPinballEnemyType = 338;

// The kept set of an archive slot and its size (null and 0 when none).
GM_MODEL* gmGmkCasinoSet(int32_t archiveSlot, int32_t* count);

// Common effect `id` with `parent`, placed at (x, y, z) with z angle
// `angle`; nothing when no effect could be made.
void gmGmkEffectAt(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z, uint16_t angle);
// The casino draw: the material animation in step with the stage frame,
// the object's model, then `second` (when built) dz nearer with the
// object's angles, scale and draw flags.
void gmGmkCasinoDraw(GM_OBJ_WORK* obj, GM_MODEL* second, float dz);
