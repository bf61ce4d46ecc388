// Binding the archive a resource slot holds to a model's motions or
// material animations, and choosing and stepping a material animation.
#pragma once
#include <cstdint>

struct GM_MODEL;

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
