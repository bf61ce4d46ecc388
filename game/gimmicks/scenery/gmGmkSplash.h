// The splash area (type 559): an invisible rectangle. While a player is in
// it, three splash effects sit on the player; while the player barely moves
// sideways, a trail of drop segments runs down from its head: a point laid
// every fourth frame, drifting down 4 a frame, a segment from each point to
// the next newer one, thinning until it breaks off. The segments are drawn
// with the stage's environment texture, chosen when their draw is recorded.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkSplashType = 559;
inline constexpr int32_t kGmGmkSplashPoints = 8;

struct GM_GMK_SPLASH_TRAIL {
  float x[kGmGmkSplashPoints], y[kGmGmkSplashPoints];
  uint8_t active[kGmGmkSplashPoints];
  uint8_t ring;  // the next point to lay: the oldest
  GM_OBJ_HANDLE seg[kGmGmkSplashPoints];
};

struct GM_GMK_SPLASH {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE effect[2][3];
  GM_GMK_SPLASH_TRAIL trail[2];
  uint8_t touch[2];
  // A record lays one point a frame, however many of a player's boxes
  // touch the area.
  uint8_t laid[2];
};

// The drop model the segments copy (the stage's resource set-up sets it);
// without it the segments run undrawn.
void gmGmkSplashSetDropModel(const GM_MODEL* model);

GM_OBJ_WORK* gmGmkSplashAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSplashAreaStep(GM_OBJ_WORK* obj);
