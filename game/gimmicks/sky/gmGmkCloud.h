// The cloud maker (type 639) and its cloud (type 791): in zone 4 the maker
// keeps one cloud drifting leftward through the view at its record's speed
// and depth; a cloud that has drifted 720 past the view centre is released,
// and the maker spawns the next one 720 ahead of it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint32_t kGmGmkCloudMakerType = 639;
inline constexpr uint32_t kGmGmkCloudType = 791;
// Where the stage set-up keeps the cloud model set.
inline constexpr int32_t kGmGmkCloudModelSlot = kGmSlotGmkCloud;
inline constexpr float kGmGmkCloudReach = 720.0f;

struct GM_GMK_CLOUD_MAKER {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE cloud;
  void (*state)(GM_GMK_CLOUD_MAKER* work);
};

struct GM_GMK_CLOUD {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_CLOUD* work);
  int32_t variant;  // 0-2, or 3 when chosen at random
  float drift;      // units a frame, negative leftward
};

GM_OBJ_WORK* gmGmkCloudMakerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCloudCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The drift of a record: speed factor (flags 0x18: 1 to 4) x -byte 6 / 10,
// at least -60; a negative byte drifts at -2 x the factor.
float gmGmkCloudDrift(uint16_t flags, int8_t byte6);
