// The avalanche chase of the snow zone's first act: a trigger area (type
// 607) brings in the avalanche (type 786), a snow mass with a solid body
// that slides after the players, shakes the camera and the pads in ever
// faster pulses and kills a player it catches, until it leaves; snow slabs
// (types 608 to 610, and 627 without collision) put a player who stands on
// one on a board riding down (the last one throws the rider at its end),
// with a rumble sound while slabs live.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

inline constexpr uint32_t kGmGmkAvalancheTriggerType = 607;
inline constexpr uint32_t kGmGmkAvalancheSlabType = 608;  // 608..610
inline constexpr uint32_t kGmGmkAvalancheSlabFlatType = 627;
inline constexpr uint32_t kGmGmkAvalancheType = 786;
// Resource slots of the avalanche's models (textures next), motions,
// material animations and collision shapes.
inline constexpr int32_t kGmGmkAvalancheModelSlot = kGmSlotGmkAvalanche;
inline constexpr int32_t kGmGmkAvalancheMotionSlot = kGmSlotGmkAvalanche + 2;
inline constexpr int32_t kGmGmkAvalancheMatSlot = kGmSlotGmkAvalanche + 3;
inline constexpr int32_t kGmGmkAvalancheColSlot = kGmSlotGmkAvalanche + 4;
// The fixed z angle the avalanche and its boards are drawn with.
inline constexpr uint16_t kGmGmkAvalancheDrawAngle = 0x1300;

// Trigger: general word 0 records who touched it (0x1 a player of
// character kind 0, 0x2 any other).
struct GM_GMK_AVALANCHE_TRIGGER {
  GM_STAGE_OBJ_WORK so;
  void (*state)(GM_GMK_AVALANCHE_TRIGGER* w);
};

struct GM_GMK_AVALANCHE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_AVALANCHE* w);
  int32_t shakeTimer;
  int32_t pulseCounter;
  int32_t pulsePeriod;
};

// General word 1 holds the main model's material-animation frame count,
// general word 2 its motion's.
struct GM_GMK_AVALANCHE_SLAB {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL extra[2];
  void (*state)(GM_GMK_AVALANCHE_SLAB* w);
  int32_t index;  // 0..3 for types 608, 609, 610, 627
};

// Stage 4's set-up and exit: the model set and the collision shapes.
void gmGmkAvalancheBuild();
void gmGmkAvalancheRelease();

// The live avalanche (null while there is none) and the live slab count.
GM_GMK_AVALANCHE* gmGmkAvalancheLive();
int32_t gmGmkAvalancheSlabCount();

// The chase speed: with R the view's left edge (camera x - half the view
// width) and s the lead's ground speed, for the avalanche at x.
float gmGmkAvalancheChaseSpeed(float x, float r, float s);

GM_OBJ_WORK* gmGmkAvalancheTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkAvalancheCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkAvalancheSlabTypes[] = {
    {kGmGmkAvalancheSlabType, kGmGmkAvalancheSlabType + 2}
};

GM_OBJ_WORK* gmGmkAvalancheSlabCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkAvalancheSlabCreate2(GM_EVT_REC* rec, float x, float y, int32_t extra);
