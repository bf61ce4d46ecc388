// The propeller (type 576): a fan whose air column, a box above it, catches
// airborne players and lifts them between its sides up to its top. It turns
// all the time, hums louder as the lead comes near and shows two zone
// effects above it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkPropellerType = 576;
// The propeller set (textures in the next slot), its motions and material
// animations.
inline constexpr int32_t kGmGmkPropellerModelSlot = kGmSlotGmkPropeller;
inline constexpr int32_t kGmGmkPropellerMotionSlot = kGmSlotGmkPropeller + 2;
inline constexpr int32_t kGmGmkPropellerMatSlot = kGmSlotGmkPropeller + 3;

// Record flags: the column lifts the other way; riders are drawn to the
// centre; riders of another column are taken whatever its height; bits 3-4
// the strength.
inline constexpr uint16_t kGmGmkPropellerReverse = 0x1;
inline constexpr uint16_t kGmGmkPropellerCentre = 0x2;
inline constexpr uint16_t kGmGmkPropellerAnyHeight = 0x4;
// A lead this far or farther from the point 50 above it hears nothing.
inline constexpr float kGmGmkPropellerHearing = 384.0f;

// The placed object's work with its model; the second general word holds
// the column's direction value (1 or -1), the third the strength.
struct GM_GMK_PROPELLER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* gmGmkPropellerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The strength of record flags bits 3-4: 25, 30, 40, 50.
int32_t gmGmkPropellerStrength(uint16_t flags);
// The volume for the lead at `lead`: 1 at the point 50 above the propeller,
// falling to 0 at kGmGmkPropellerHearing.
float gmGmkPropellerVolumeAt(const GM_OBJ_WORK* propeller, const GM_VEC3& lead);
int gmGmkPropellerAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPropellerLift(GM_HIT_BOX* own, GM_HIT_BOX* other);
