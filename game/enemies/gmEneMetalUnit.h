// The MetalUnit (type 733): a small flyer a carrier holds at one of its
// matrices for a set time; it pops out toward the camera, rises in an arc
// homing in on the lead player, flies an arc back into the play plane and
// drops away spinning. Hittable only once its fly arc descends.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneMetalUnitType = 733;
inline constexpr int32_t kGmEneMetalUnitMotionSlot = kGmSlotEneMetalUnit + 2;

struct GM_ENE_METAL_UNIT {
  GM_ENE_WORK e;
  // The carrier's matrix that holds the unit, valid only while the carrier
  // lives: it is read through the carrier's handle, and once the carrier has
  // ended the unit holds where it is, as one without a carrier does.
  const KY_MATRIX* followMatrix;
  GM_OBJ_HANDLE carrier;
  KY_MATRIX extraRot;  // the model's extra rotation
  int32_t timer;
  float flyLength;     // L, at least 1
  int32_t armed;       // the fly arc has descended: hittable
  GM_SNM_SYS snm;      // node 37
};

GM_OBJ_WORK* gmEneMetalUnitCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The frames the unit waits on its carrier before it pops out (the spawn
// takes them from parameter byte 8, which holds no more than 255).
void gmEneMetalUnitSetWait(GM_OBJ_WORK* unit, int32_t frames);
// The carrier's link: its matrix together with its own handle (null matrix:
// no link). Follows at once.
void gmEneMetalUnitSetFollow(GM_OBJ_WORK* unit, GM_OBJ_WORK* carrier, const KY_MATRIX* matrix);
// Puts the unit at its link's translation (y negated) turned by the link's
// rotation; nothing without a link or once the carrier has ended.
void gmEneMetalUnitFollow(GM_OBJ_WORK* unit);
