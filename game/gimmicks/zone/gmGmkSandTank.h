// The sand tank: a pit that fills with sand behind the players. The drop
// block (673) places the one sand body (796) and gives it its side, level
// and rise speed; once the players pass it the block drops shut, a stream
// of sand pours from the top of the view and a surface the players can
// stand on rises to its level. Speed areas (674) change the rise speed
// every touch; level areas (675) raise the sand at once, once.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSandTankPlugType = 673;
inline constexpr uint16_t kGmGmkSandTankSpeedType = 674;
inline constexpr uint16_t kGmGmkSandTankLevelType = 675;
inline constexpr uint16_t kGmGmkSandTankBodyType = 796;
// The model set (0 surface, 1 stream, 2 drop block) and the material
// animations.
inline constexpr int32_t kGmGmkSandTankModelSlot = kGmSlotGmkSandTank;
inline constexpr int32_t kGmGmkSandTankMatSlot = kGmSlotGmkSandTank + 2;
// The surface animation frame from which the rise runs at full speed.
inline constexpr float kGmGmkSandTankRiseFrame = 60.0f;
inline constexpr float kGmGmkSandTankAnimRatio = 1.0666667f;

// speed.y: the rise speed (negative: up); word[1]: the saved surface speed;
// word[2]: the timer.
struct GM_GMK_SAND_TANK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL stream;
  uint32_t streamFlags;
  GM_VEC3 streamPos;
  float streamOffset;
  GM_VEC3 streamScale;
  float streamAlpha;
  float level;  // the y the surface stops at
  void (*state)(GM_GMK_SAND_TANK* w);
  float surfaceFrame;  // the surface animation's frame and speed
  float surfaceSpeed;
};

struct GM_GMK_SAND_PLUG {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  float target;  // y it drops to
};

GM_OBJ_WORK* gmGmkSandTankBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandTankPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandTankSpeedCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandTankLevelCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The sand body, spawned at the camera's bottom bound when there is none;
// null when it cannot be made.
GM_GMK_SAND_TANK* gmGmkSandTankBodyGet();
// The live body, or null (never spawns).
GM_GMK_SAND_TANK* gmGmkSandTank();
void gmGmkSandTankSpeedHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkSandTankLevelHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The body's states.
void gmGmkSandTankPour(GM_GMK_SAND_TANK* w);
void gmGmkSandTankPourStep(GM_GMK_SAND_TANK* w);
void gmGmkSandTankRiseRamp(GM_GMK_SAND_TANK* w);
void gmGmkSandTankRising(GM_GMK_SAND_TANK* w);
void gmGmkSandTankFade(GM_GMK_SAND_TANK* w);
