// The Snow (type 393): a large armoured walker that takes three hits. It
// patrols between two bounds and stomps and turns at the ends, runs at a
// trigger area (type 640) when a player enters it, and swings its arm at the
// end of the run or when a player enters its search area. Every hit knocks
// the player back; where it falls it leaves debris (type 736).
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneSnowType = 393;
inline constexpr uint16_t kGmEneSnowTriggerType = 640;
inline constexpr uint16_t kGmEneSnowDebrisType = 736;
inline constexpr int32_t kGmEneSnowMotionSlot = kGmSlotEneSnow + 2;

// The trigger area's kind flags bit its Snow sets once it has recovered.
inline constexpr int32_t kGmEneSnowTriggerRearm = 0x1;

struct GM_ENE_SNOW {
  GM_ENE_WORK e;
  int32_t phase;  // 0 patrolling, 1 turning, 2 running at a trigger, 3 swinging
  float leftBound;
  float rightBound;
  int32_t hitsLeft;
  float savedSpeedX;      // speed x saved when a hit interrupts
  GM_OBJ_FUNC savedStep;  // step saved when a hit interrupts
  GM_HIT_BOX swingBox;    // extra attack box following the hand
  int32_t holdTime;       // frames the arm is held up before the swing
  int32_t count;          // frames of the current step
  float handPos[3];
  GM_SNM_SYS snm;  // node 7, the left hand
};

GM_OBJ_WORK* gmEneSnowCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneSnowTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// An invisible trigger area (also the Uri's): its third box spans bytes 6 to
// 6 + 8 in x and 7 to 7 + 9 in y, answered by onTouch. On stages above 27
// and whenever online play is off it meets only the first player's side.
GM_OBJ_WORK* gmEneTriggerAreaCreate(GM_EVT_REC* rec, float x, float y, GM_HIT_FUNC onTouch);
GM_OBJ_WORK* gmEneSnowDebrisCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
