// Steam jets (types 219 up, 220 right, 221 down, 222 left): pipe mouths
// that blow steam along their direction. A periodic jet blows for about 60
// frames, pauses for its period, shaking and puffing a warning in the last
// quarter of the pause, and blows again, in phase with the stage's frame
// counter; a jet of period 0 blows without end. The blow throws the lead
// player along it. The cut-scene scripts hold every jet blowing or restart
// their cycles.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSteamType = 219;  // up; + 1 right, + 2 down, + 3 left
inline constexpr int32_t kGmGmkSteamModelSlot = kGmSlotGmkSteam;

// Contact flags.
inline constexpr uint16_t kGmGmkSteamTouched = 0x1;  // the lead's box met the steam this frame
inline constexpr uint16_t kGmGmkSteamPushing = 0x2;  // the lead was pushed last frame

struct GM_GMK_STEAM {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t direction;  // 0 up, 1 right, 2 down, 3 left
  int16_t timer;
  uint16_t dirBits;  // 0x4000 vertical push, 0x8000 negative (up or left)
  uint16_t size;     // 0 small, 1 medium, 2 large
  int16_t period;    // frames; 0 blows for good
  float speed;       // push speed, units a frame
  uint16_t contact;
  GM_OBJ_HANDLE contactPly;
  GM_OBJ_HANDLE rotor, steam;
  GM_OBJ_HANDLE puff[3];
  float restX, restY;
};
// The second general word counts a continuous jet's burst cycle (0..180),
// the third the shake index (0..9).

inline constexpr GM_OBJ_TYPE_IDS kGmGmkSteamTypes[] = {{kGmGmkSteamType, kGmGmkSteamType + 3}};

GM_OBJ_WORK* gmGmkSteamCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The draw callback: the model drawn unturned. Jets are known by it.
void gmGmkSteamDraw(GM_OBJ_WORK* obj);

// The steps (second main callbacks).
void gmGmkSteamSetUp(GM_OBJ_WORK* obj);
void gmGmkSteamBlowStep(GM_OBJ_WORK* obj);
void gmGmkSteamPauseStep(GM_OBJ_WORK* obj);
void gmGmkSteamContinuousMain(GM_OBJ_WORK* obj);
void gmGmkSteamHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The cut-scene scripts' calls on one jet: restart ends a blow at once
// (-1) or puts a pause two frames before its warning (the new timer); hold
// keeps a blow going for 0x7FFF / trunc(period / 60) frames (0x7FFF) or
// starts the warning on the next step (the new timer). Other states: the
// value passed.
int32_t gmGmkSteamScriptRestart(GM_OBJ_WORK* jet, int32_t value);
int32_t gmGmkSteamScriptHold(GM_OBJ_WORK* jet, int32_t value);
// Every jet of the stage: restart when arg is not 0, else hold.
void gmGmkSteamScript(int32_t arg);
