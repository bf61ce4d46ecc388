// Breakable ground (types 140 and 141, the second mirrored): a ledge that
// crumbles under the lead once he stands wholly on it. It shakes for 45
// frames, plays its break motion with "BreakGround", loses its solid and
// goes; it is not destroyed for good, so it comes back whole with its
// layout block. The module also keeps the two parallel lights of zone row 6.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkLight.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkBreakGroundType = 140;
inline constexpr uint16_t kGmGmkBreakGroundMirrorType = 141;
// Models of the set: 0 / 1 whole ground (140 / 141), 2 / 3 breaking.
inline constexpr int32_t kGmGmkBreakGroundModelSlot = kGmSlotGmkBreakGround;
inline constexpr int32_t kGmGmkBreakGroundMotionSlot = kGmSlotGmkBreakGround + 2;
inline constexpr int32_t kGmGmkBreakGroundShakeFrames = 45;

struct GM_GMK_BREAK_GROUND {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_BREAK_GROUND*);
  int32_t timer;       // shake frames left
  int32_t shakeIndex;  // position in the shake table (-1, 0, 1, 0)
  uint16_t side;       // 0 for 140, 0x8000 for 141
  float rangeStart;    // x offsets of the trigger range
  float rangeEnd;
};

GM_OBJ_WORK* gmGmkBreakGroundCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkBreakGroundCreateMirror(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The lights of zone row 6, installed as parallel lights 1 and 2: grey
// 0.65 at intensity 1 from (-0.5, -0.05, -1) and (0.4, -0.05, -1),
// normalised; both active.
void gmGmkBreakGroundSetLights();
const GM_GMK_LIGHT& gmGmkBreakGroundLight(int32_t i);
