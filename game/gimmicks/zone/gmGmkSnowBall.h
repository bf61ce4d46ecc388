// The snow balls of the snow zone's first act, on one model: the pushable
// ball (type 589), which rolls with its pushers, grows with the distance
// rolled, hurts enemies (and players when fast), carries a standing player
// and rolls up one who falls onto it; and the rolling ball (type 590), which
// waits until a player passes its trigger area the set way, then rolls at a
// fixed speed. Both leave a trail of snow spray while they roll.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSolid.h"

inline constexpr uint32_t kGmGmkSnowBallType = 589;
inline constexpr uint32_t kGmGmkRollingSnowBallType = 590;
// The snow ball model set's resource slot (textures next), built by stage
// 4's set-up rows.
inline constexpr int32_t kGmGmkSnowBallModelSlot = kGmSlotGmkSnowBall;
inline constexpr float kGmGmkSnowBallPushStep = 0.035400390625f;
inline constexpr float kGmGmkSnowBallPushCap = 3.5f;

// The third general word: the pad pulse counter (589), or, as a float, the
// distance left to roll before the ball may be culled (590).
struct GM_GMK_SNOW_BALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_SOLID rest;  // on top of a ball at rest (589)
  GM_SOLID wall;  // against a wall, once one was met (589)
  uint16_t roll;
  float radius;
  float maxRadius;
  GM_OBJ_HANDLE trail;
};

// The radius after rolling at v from r, up to cap.
float gmGmkSnowBallGrow(float r, float v, float cap);

GM_OBJ_WORK* gmGmkSnowBallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRollingSnowBallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
