// Shutter doors of the final zone's act: a door hangs in its frame and
// slides down to close a passage, driven by one of sixteen frame counters
// that a timer object starts when a player passes it (or when the rival
// race gives the signal). A closing door blocks players; attacks cost it
// hits and its last hit breaks it into debris. The crushing door closes on
// a second counter of its own and kills a player caught under it.
//
// Types: 655 timer, 656 frame spawning the door 793 (height index 0-2),
// 657 second timer, 658 frame spawning the crushing door 794.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkShutterTimerType = 655;
inline constexpr uint16_t kGmGmkShutterBaseType = 656;
inline constexpr uint16_t kGmGmkShutterTimer2Type = 657;
inline constexpr uint16_t kGmGmkShutterBase2Type = 658;
inline constexpr uint16_t kGmGmkShutterDoorType = 793;
inline constexpr uint16_t kGmGmkShutterCrusherType = 794;
inline constexpr int32_t kGmGmkShutterModelSlot = kGmSlotGmkShutter;
inline constexpr int32_t kGmGmkShutterMatSlot = kGmSlotGmkShutter + 2;
inline constexpr int32_t kGmGmkShutterCounters = 16;
inline constexpr int32_t kGmGmkShutterCounterMax = 1200;
inline constexpr int32_t kGmGmkShutterCounter2Max = 300;

// The module's counters and the rival race's signal: the trigger flag
// starts a waiting timer (and is cleared by it); a speed override other
// than 0 is taken by the crushing door once. The signal waits for its
// takers whatever the order in which the timer, the frame and the door
// come into view; the stage's start clears it with the counters.
struct GM_GMK_SHUTTER_STATE {
  int32_t counter[kGmGmkShutterCounters];
  int32_t counter2;
  int32_t trigger;
  float speedOverride;
};
extern GM_GMK_SHUTTER_STATE gmGmkShutterState;
// The rival race's signal: the trigger flag and the crushing door's speed,
// set in one frame.
void gmGmkShutterSignal(int32_t trigger, float speed);
// The counters and the signal at rest (each stage start and restart).
void gmGmkShutterReset();

struct GM_GMK_SHUTTER_DOOR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_SHUTTER_DOOR*);
  int32_t index;         // height index 0-2, 3 for the crusher
  int32_t hits;          // hits left
  GM_OBJ_HANDLE hitter;  // the player that touched it last
  int32_t fromRight;     // 1 when that player was right of the door
  float startY, endY;
  float speed;
  int32_t steps;
  int32_t startFrame;
  int32_t counter;  // counter index (the crusher reads the second counter)
  GM_OBJ_HANDLE spark;
  int32_t closedCue;  // "Shutter02" played
  int32_t movingCue;  // "Shutter01" played
};

GM_OBJ_WORK* gmGmkShutterTimerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkShutterTimer2Create(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkShutterBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkShutterBase2Create(GM_EVT_REC* rec, float x, float y, int32_t extra);
// extra: the hits left.
GM_OBJ_WORK* gmGmkShutterDoorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkShutterCrusherCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// Contacts, as the hit pass makes them (own box, the player's box).
void gmGmkShutterPushBox(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkShutterHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmGmkShutterRivalTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkShutterCrush(GM_HIT_BOX* own, GM_HIT_BOX* other);

// Hits of a frame's parameter byte: 0 gives 1, at most 10.
int32_t gmGmkShutterHits(uint8_t param);
// Debris pieces of a height index (none for the crusher).
int32_t gmGmkShutterDebrisCount(int32_t index);
