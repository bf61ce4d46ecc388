// The rolling boulder and the rock dropper. A boulder (378) waits on its
// holder (114 makes both) above the course, drops when a player passes
// beneath it and then rolls after the lead, keeping just behind him,
// rumbling his pad, hopping and shaking the screen; it gives up once it has
// fallen 512 below him. A dropper (115) drops a rock (371) into its holder
// (377) every period; the holder tips and the rock tumbles on down.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkRockHolderBoulderType = 114;
inline constexpr uint16_t kGmGmkRockDropperType = 115;
inline constexpr uint16_t kGmGmkDropRockType = 371;
inline constexpr uint16_t kGmGmkRockHolderType = 377;
inline constexpr uint16_t kGmGmkBoulderType = 378;
// The rock model set (element 0 the rock, 1 the holder) and the holder's
// motions (0 at rest, 1 tipping).
inline constexpr int32_t kGmGmkRockModelSlot = kGmSlotGmkRock;
inline constexpr int32_t kGmGmkRockMotionSlot = kGmSlotGmkRock + 2;
// A dropped rock's gravity and fall cap.
inline constexpr float kGmGmkDropRockGravity = 0.08203125f;
inline constexpr float kGmGmkDropRockFallCap = 8.0f;
// The boulder's endless rumble while near the lead.
inline constexpr uint16_t kGmGmkBoulderRumble = 0x4000;

struct GM_GMK_ROCK_HOLDER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// word[1]: the drawn tilt (x angle).
struct GM_GMK_BOULDER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_BOULDER* w);
  GM_OBJ_HANDLE dust;
  float hopHeight;  // negative target of the hop; 0 while coming down
  float hopOffset;  // drawn y offset
  float keep;       // the distance it keeps behind the lead
  float threshold;  // the lead's speed below which it simply approaches
  uint16_t spin;
  int32_t direction;  // 0 not chosen, 1 toward +x, 2 toward -x
  GS_SND_CUE* cue;
  int32_t vibrating;
  GM_OBJ_HANDLE holder;
  GM_OBJ_HANDLE target;  // the lead
};

// word[2]: frames counted.
struct GM_GMK_ROCK_DROPPER {
  GM_STAGE_OBJ_WORK so;
  int32_t period;
  GM_OBJ_HANDLE holder;
};

// word[1]: the drawn tilt; word[2]: frames counted.
struct GM_GMK_DROP_ROCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_DROP_ROCK* w);
  GM_OBJ_HANDLE effect;
  int32_t wait;  // frames it rests in the holder: 30 or 0
  uint16_t roll;
  int16_t rollSpeed;
  GM_OBJ_HANDLE holder;
};

GM_OBJ_WORK* gmGmkRockHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRockHolderBoulderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkBoulderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRockDropperCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// extra: the fast flag (the rock rests 30 frames in the holder).
GM_OBJ_WORK* gmGmkDropRockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The trigger column's callback: the holder tips and the boulder drops.
void gmGmkBoulderTrigger(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The holder plays its tipping motion, then rests again.
void gmGmkRockHolderTipStart(GM_OBJ_WORK* holder);

// The states, for tests to tell where a boulder or rock is.
void gmGmkBoulderFall(GM_GMK_BOULDER* w);
void gmGmkBoulderRoll(GM_GMK_BOULDER* w);
void gmGmkDropRockFall(GM_GMK_DROP_ROCK* w);
void gmGmkDropRockWait(GM_GMK_DROP_ROCK* w);
void gmGmkDropRockTumble(GM_GMK_DROP_ROCK* w);
void gmGmkDropRockAway(GM_GMK_DROP_ROCK* w);
