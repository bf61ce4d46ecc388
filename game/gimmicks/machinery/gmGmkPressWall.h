// The press wall (type 190): a solid wall as tall as the view that slides in
// from the left behind the lead once the camera has passed its start, with
// the looping cue "MovingWall", shaking and throwing up dust; at most one
// per stage. Stop points (191) hold it back, speed triggers (192) change
// its speed or stop it. Stage kind 8 (zone 8) shakes to a halt; kind 9
// (zone 9) slows after its box hits something and resumes.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkPressWallType = 190;
inline constexpr uint16_t kGmGmkPressWallStopType = 191;
inline constexpr uint16_t kGmGmkPressWallTriggerType = 192;
inline constexpr int32_t kGmGmkPressWallModelSlot = kGmSlotGmkPressWall;
// The wall's first general word: started at once (kind 8) or its box hit
// something (kind 9).
inline constexpr uint32_t kGmGmkPressWallFlag = 0x1;

struct GM_GMK_PRESSWALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t kind;  // 8 or 9
  float baseY;
  float speed;  // units a frame
  uint16_t shake;
  uint16_t dustTimer;
  float height;    // 0: as tall as the view
  float curSpeed;  // while stopping or slowing
  int32_t stop;
  GM_OBJ_HANDLE dust;
  GS_SND_CUE* cue;
};

// The live wall, or null.
GM_GMK_PRESSWALL* gmGmkPressWall();

GM_OBJ_WORK* gmGmkPressWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPressWallStopCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPressWallTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The wall's steps.
void gmGmkPressWallWait(GM_OBJ_WORK* obj);
void gmGmkPressWallMain(GM_OBJ_WORK* obj);
void gmGmkPressWallStop(GM_OBJ_WORK* obj);
void gmGmkPressWallStopped(GM_OBJ_WORK* obj);
void gmGmkPressWallSlow(GM_OBJ_WORK* obj);
void gmGmkPressWallResume(GM_OBJ_WORK* obj);
void gmGmkPressWallHalt(GM_OBJ_WORK* obj);
