// The sand tumbler (650): a small tumbling object that the sandstorm's wind
// rolls along the ground. It rests while the air is calm, rolls and hops
// with the wind, spins with its speed, throws up a sand trail while it
// rolls, bounces on hard landings and is flung toward the viewer when it
// hits a wall. Leaving the view while its home is still in view, it comes
// back in at the upwind edge; with its home out of view it ends.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSandTumblerType = 650;

// word[1]: spin angle (accumulated); word[2]: spin speed (angle units a
// frame).
struct GM_GMK_SAND_TUMBLER {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE tumble;  // the child effect that shows it
  GM_OBJ_HANDLE trail;   // the sand trail while it rolls
  GM_VEC3 home;
  int32_t hopTimer;
  float windFactor;  // 1.1 to 1.4
  void (*state)(GM_GMK_SAND_TUMBLER* w);
};

GM_OBJ_WORK* gmGmkSandTumblerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Back at rest: speeds 0, idle, gravity on.
void gmGmkSandTumblerInit(GM_GMK_SAND_TUMBLER* w);
// The states.
void gmGmkSandTumblerIdle(GM_GMK_SAND_TUMBLER* w);
void gmGmkSandTumblerRoll(GM_GMK_SAND_TUMBLER* w);
void gmGmkSandTumblerFling(GM_GMK_SAND_TUMBLER* w);
