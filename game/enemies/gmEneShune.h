// The Shune (type 384): patrols at its creation height between two bounds
// and, when a player comes near, leaps out in an arc, falls back, dives into
// the background and resurfaces at its patrol height, splashing whenever it
// crosses the water level.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneShuneType = 384;
inline constexpr int32_t kGmEneShuneMotionSlot = kGmSlotEneShune + 2;
inline constexpr int32_t kGmEneShuneMatSlot = kGmSlotEneShune + 3;

// shuneFlags
inline constexpr uint32_t kGmShuneUnderWater = 0x1;
inline constexpr uint32_t kGmShuneFalling = 0x2;
inline constexpr uint32_t kGmShuneLeaping = 0x4;
inline constexpr uint32_t kGmShuneEntered = 0x8;
inline constexpr uint32_t kGmShuneSurfacing = 0x10;
inline constexpr uint32_t kGmShunePastTop = 0x20;

struct GM_ENE_SHUNE {
  GM_ENE_WORK e;
  // The trail and wake effects end on their own (their motion ends or the
  // Shune goes): the handles read as none from then on.
  GM_OBJ_HANDLE trailEff;
  GM_OBJ_HANDLE wakeEff;
  GM_SNM_SYS snm;  // node 16, the fin; node 5, the tail
  float tailTilt;
  uint32_t shuneFlags;
  float arcSpeed;
  int32_t delay;     // patrol: frames before the next leap; dive: phase of the vertical arc
  int32_t arcPhase;  // leap: phase of the vertical arc; dive: phase of the depth arc
  int16_t diveStep;
  int16_t trailAngle;
  int32_t leapFacing;
  int32_t patrolHeight;  // integer y of the creation position
};

GM_OBJ_WORK* gmEneShuneCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The trail's angle in degrees during the leap, from the offset (dx, dy) of
// the fin: the direction by acos over 3.14 (not pi), turned half round
// unless the trail faces left and mirrored when dy < 0. A zero-length
// offset gives 0.
float gmEneShuneTrailAngle(float dx, float dy, bool faceLeft);
