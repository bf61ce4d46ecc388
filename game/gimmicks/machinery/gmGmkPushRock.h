// The pushable rock (type 122): a player on the ground pushes it from its
// side (record flags 0: from the left, else from the right); the player's
// push step makes it wobble, then roll away from the lead, faster and
// faster; once fast it can be ridden until it meets a wall, where it stops
// and falls away. A jump into the resting rock bounces the player off.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkPushRockType = 122;
// The rock's model set (element 0), kept with the boulders'.
inline constexpr int32_t kGmGmkPushRockModelSlot = kGmSlotGmkRock;
// The rolling thresholds: slow up to 0.5, medium up to 3.0, then fast.
inline constexpr float kGmGmkPushRockSlowAccel = 0.0234375f;
inline constexpr float kGmGmkPushRockMediumAccel = 0.0546875f;
inline constexpr float kGmGmkPushRockSlopeFactor = 0.046875f;
inline constexpr float kGmGmkPushRockSpeedLimit = 15.0f;
// The ridden rock's pad pulses: every 30 frames, 10 frames at 0x2000.
inline constexpr uint16_t kGmGmkPushRockRumble = 0x2000;

// word[1]: the drawn tilt (x angle); word[2]: the spin (drawn z angle).
struct GM_GMK_PUSH_ROCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_PUSH_ROCK* w);
  GM_OBJ_HANDLE dust;
  float wobble;       // drawn x offset (y moves by -0.5 x it)
  float wobbleSpeed;  // its change a frame
  GS_SND_CUE* cue;
  int32_t rideCounter;
  GM_OBJ_HANDLE target;  // the lead
};

GM_OBJ_WORK* gmGmkPushRockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The contact box (at rest) and the ride box (rolling fast).
void gmGmkPushRockTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPushRockMount(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Called by the player's push step: the wobble at its 15th frame before the
// end, the roll at its end. Nothing for an object that is no pushable rock.
void gmGmkRockWobbleStart(GM_OBJ_WORK* rock);
void gmGmkRockRollStart(GM_OBJ_WORK* rock);

// The states, for tests to tell where the rock is.
void gmGmkRockWobble(GM_GMK_PUSH_ROCK* w);
void gmGmkPushRockRollSlow(GM_GMK_PUSH_ROCK* w);
void gmGmkPushRockRollMedium(GM_GMK_PUSH_ROCK* w);
void gmGmkPushRockRolling(GM_GMK_PUSH_ROCK* w);
void gmGmkPushRockRidden(GM_GMK_PUSH_ROCK* w);
