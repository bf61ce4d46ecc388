// What the casino gimmicks share: binding the archive a resource slot holds
// to a model's motions or material animations, choosing a material
// animation, and the model sets the casino stage keeps by archive slot.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_MODEL;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;

// Archive slots under which the casino stage keeps its model sets.
inline constexpr int32_t kGmGmkStopperSetSlot = 2003;
inline constexpr int32_t kGmGmkCasinoSetSlot = 2008;
inline constexpr int32_t kGmGmkFlipperSetSlot = 2023;
inline constexpr int32_t kGmGmkSlotSetSlot = 2029;
inline constexpr int32_t kGmGmkCatapultSetSlot = 2038;
// The pinball enemy that the flippers and bumper blocks bounce.
inline constexpr int32_t kGmGmkPinballEnemyType = 338;

// The kept set of an archive slot and its size (null and 0 when none).
GM_MODEL* gmGmkCasinoSet(int32_t archiveSlot, int32_t* count);

// Binds the motion archive of resource slot `resSlot` to bank 0 of the
// model; nothing without a model or the slot.
void gmGmkBindSlotMotions(GM_MODEL* model, int32_t resSlot);
// The same for material animations. entry < 0 binds the slot's data whole;
// otherwise member `entry` of the archive the slot holds.
void gmGmkBindSlotMatAnims(GM_MODEL* model, int32_t resSlot, int32_t entry = -1);
// Material animation n from frame 0; nothing without bound animations.
void gmGmkSelectMatAnim(GM_MODEL* model, int32_t n);
// The frame of the chosen material animation: `frame` modulo its length
// (a length of 0 leaves it at 0).
void gmGmkMatAnimAt(GM_MODEL* model, float frame);

// The player a handle names, or null (gone, or not a player).
GM_PLY_WORK* gmGmkPlayerOf(GM_OBJ_HANDLE h);
// Common effect `id` with `parent`, placed at (x, y, z) with z angle
// `angle`; nothing when no effect could be made.
void gmGmkEffectAt(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z, uint16_t angle);
// The casino draw: the material animation in step with the stage frame,
// the object's model, then `second` (when built) dz nearer with the
// object's angles, scale and draw flags.
void gmGmkCasinoDraw(GM_OBJ_WORK* obj, GM_MODEL* second, float dz);
