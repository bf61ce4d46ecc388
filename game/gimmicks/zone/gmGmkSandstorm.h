// The sandstorm: one controller (632) keeps a wind, pushes the players with
// it, veils the view with up to 16 translucent sand layers, lets dust clouds
// drift across, raises dust at the players' feet and plays a storm cue that
// follows the wind's strength. Boundary lines (633) give each side of a
// line its own wind area; one-shot triggers (672) set an area when the lead
// is near. The sand tumblers read the same wind.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkSandstormType = 632;
inline constexpr uint16_t kGmGmkSandBoundaryType = 633;
inline constexpr uint16_t kGmGmkSandTriggerType = 672;
// The veil model set (16 models) and their material animations.
inline constexpr int32_t kGmGmkSandstormModelSlot = kGmSlotGmkSandstorm;
inline constexpr int32_t kGmGmkSandstormMatSlot = kGmSlotGmkSandstorm + 2;
inline constexpr int kGmGmkSandVeils = 16;
inline constexpr int kGmGmkSandAreas = 9;

// Controller flags (first general word).
inline constexpr uint32_t kGmGmkSsChanging = 0x1;
inline constexpr uint32_t kGmGmkSsMayCross = 0x2;
inline constexpr uint32_t kGmGmkSsStrongFading = 0x4;
inline constexpr uint32_t kGmGmkSsWeakFading = 0x8;

// The wind of each area, also the levels' thresholds.
extern const float gmSandWindTable[kGmGmkSandAreas];

// A level's veils: spawn interval (base -1: none), hold time (base -1:
// endless), most alive at once, alpha.
struct GM_GMK_SAND_LEVEL {
  int32_t intervalBase, intervalMask;
  int32_t holdBase, holdMask;
  int32_t maxVeils;
  float alpha;
};
extern const GM_GMK_SAND_LEVEL gmSandLevelTable[kGmGmkSandAreas];

struct GM_GMK_SAND_VEIL {
  int32_t hold;  // frames; -1 endless
  float fade;
  int32_t phase;  // 0 free, 1 fading in, 2 holding, 3 fading out
};

struct GM_GMK_SANDSTORM {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL veilModel[kGmGmkSandVeils];
  uint32_t liveMask;
  int32_t liveCount;
  GM_GMK_SAND_VEIL veil[kGmGmkSandVeils];
  int32_t spawnCounter[2];
  int32_t orderPos[2];
  int32_t veilLevel;
  int32_t area, requestedArea;
  float lastLine, requestLine;
  int32_t lastSide, requestSide;  // 0 crossed to the left, 1 to the right, -1 a point trigger
  float wind, startWind;
  GM_OBJ_HANDLE dust[2];
  int32_t cloudTimer;
  GS_SND_CUE* strongCue;  // "Sandstorm01"
  GS_SND_CUE* weakCue;    // "Sandstorm02"
  float strongVolume, weakVolume;
  float strongStep, weakStep;
};

// The level (0 to 8) of a wind.
int32_t gmGmkSandstormLevel(float wind);
// The live controller, or null.
GM_GMK_SANDSTORM* gmGmkSandstorm();
// Asks the controller for an area (dropped without one).
void gmGmkSandstormRequest(int32_t area, int32_t side, float line);
// The area codes of a boundary's sides and of a trigger, from record flags.
int32_t gmGmkSandBoundaryLeftArea(uint16_t flags);
int32_t gmGmkSandBoundaryRightArea(uint16_t flags);
int32_t gmGmkSandTriggerArea(uint16_t flags);

GM_OBJ_WORK* gmGmkSandstormCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandBoundaryCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
