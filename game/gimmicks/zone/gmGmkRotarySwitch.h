// The rotary switch of the first stage (type 497): a handle on a base (type
// 770) that a player beside it in state 11 or 12 turns; once it has turned
// the full turns its record asks for, it turns its shared switch on and the
// player hops off. The rotary-switch model set (slot 2166) also holds the
// blocks that such a switch opens (gmGmkRotaryBlock.h).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkRotarySwitchType = 497;
inline constexpr uint16_t kGmGmkRotaryBaseType = 770;
// The rotary-switch model set (textures in 2167) and its collision archive.
inline constexpr int32_t kGmGmkRotaryModelSlot = kGmSlotGmkRotarySwitch;
inline constexpr int32_t kGmGmkRotaryColSlot = kGmSlotGmkRotarySwitch + 2;

struct GM_GMK_ROTARY_SWITCH {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t number;  // shared switch 0..63
  float target;    // full turns x 65536
  int32_t active;  // slot of the player turning it (or who last did)
  float step;
  float angle;  // accumulated turn, signed
  float ticks;  // the same in 1/96 turns (whole numbers)
  float rate;   // 1 or 2, negative when turned from the left
  int32_t turning;
};

// The handle's solid profile pair (collision entries 0 and 1), null until
// built.
extern GM_GMK_PROFILE gmRotaryProfiles;

// Stage 0's set-up: zeroes the shared switches and takes the handle's
// profiles from the collision archive; the exit forgets them. (The model set
// is registered and released by the stage's own rows.)
void gmGmkRotarySwitchBuild();
void gmGmkRotarySwitchRelease();

GM_OBJ_WORK* gmGmkRotarySwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRotaryBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkRotarySwitchTurn(GM_OBJ_WORK* obj);
