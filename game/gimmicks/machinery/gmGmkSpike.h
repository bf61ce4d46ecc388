// Spikes: fixed rows pointing one of four ways and retracting rows that
// slide in and out on a fixed cycle, each with its base (and, in the earlier
// campaign's stages, a second layer) as part objects. Below stage 28 the
// zone variant is built, from stage 28 the classic one; the classic spikes
// retract by their y scale.
//
// The spike module also fills the gimmick light of zone index 9.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkLight.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"
#include "graphics/qxMath.h"

struct GM_EVT_REC;

// The spike model set (models; the textures follow in the next slot).
inline constexpr int32_t kGmGmkSpikeModelSlot = kGmSlotGmkSpike;
inline constexpr uint32_t kGmGmkSpikeZoneBaseType = 761;
inline constexpr uint32_t kGmGmkSpikeClassicBaseType = 358;
inline constexpr uint32_t kGmGmkSpikeClassicLayerType = 357;
// Frames a retracting spike waits between moves, and its first wait.
inline constexpr int32_t kGmGmkSpikeWait = 60;
inline constexpr int32_t kGmGmkSpikeFirstCount = -30;

enum : uint16_t {
  kGmGmkSpikeUp = 0,
  kGmGmkSpikeLeft = 1,
  kGmGmkSpikeDown = 2,
  kGmGmkSpikeRight = 3,
  kGmGmkSpikeRetractUp = 4,
  kGmGmkSpikeRetractDown = 5,
};

struct GM_GMK_SPIKE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  float offset;    // zone retracting spikes: 0 out, 36 fully in
  int32_t counter;
  int32_t state;   // retracting: 0 the next move goes in (classic: grows), 1 the other way
  int32_t solidFrames;  // classic solid step
  uint32_t solidStep;   // 0x1 active, 0x2 grow, 0x4 shrink
  uint16_t direction;
  uint16_t firstCycle;
};

// Solid-step flags.
inline constexpr uint32_t kGmGmkSpikeStepOn = 0x1;
inline constexpr uint32_t kGmGmkSpikeStepGrow = 0x2;
inline constexpr uint32_t kGmGmkSpikeStepShrink = 0x4;

inline constexpr GM_OBJ_TYPE_IDS kGmGmkSpikeTypes[] = {{84, 87}, {445, 448}};

GM_OBJ_WORK* gmGmkSpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkSpikeRetractTypes[] = {{88, 89}, {449, 450}};

GM_OBJ_WORK* gmGmkSpikeRetractCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpikeBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpikeLayerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The direction of a spike type on the current stage: the zone types 445 to
// 450 below stage 28, the classic types 84 to 89 from it; -1 for a type of
// the other family, whose create makes nothing.
int32_t gmGmkSpikeDirection(uint32_t type);

// Fills the gimmick light for the stage and installs it as the second
// parallel light: called by the light set-up in zone index 9.
void gmGmkSpikeSetLight();
const GM_GMK_LIGHT& gmGmkSpikeLight();
