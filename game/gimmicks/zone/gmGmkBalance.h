// The balance land of the first zone's second act (type 558): a platform
// floating 10 above the water that tilts toward its rider and pushes him
// down the slope, tips over forward when pressed into (or stood on by both
// players), and flips into a spring pad when hit in the homing attack.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkBalanceType = 558;
inline constexpr int32_t kGmGmkBalanceModelSlot = kGmSlotGmkBalance;
inline constexpr int32_t kGmGmkBalanceMotionSlot = kGmSlotGmkBalance + 2;
inline constexpr int32_t kGmGmkBalanceColSlot = kGmSlotGmkBalance + 3;

struct GM_GMK_BALANCE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*modeStep)(GM_GMK_BALANCE*);    // tilt, tip, flip or none
  void (*motionStep)(GM_GMK_BALANCE*);  // back to idle after the spring motion
  int32_t tilt, target;
  int32_t tipSpeed, flipSpeed;
  int32_t tipAccel, flipAccel;
  GM_OBJ_HANDLE splash;
};

// Stage 1's set-up and exit: the model set and the spring pad's profile.
void gmGmkBalanceBuild();
void gmGmkBalanceRelease();
extern GM_GMK_PROFILE gmGmkBalanceProfile;

GM_OBJ_WORK* gmGmkBalanceCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The mode steps, named for tests.
void gmGmkBalanceTilt(GM_GMK_BALANCE* w);
void gmGmkBalanceTipStep(GM_GMK_BALANCE* w);
void gmGmkBalanceFlipStep(GM_GMK_BALANCE* w);
// The spring's launch speed for parameter byte p6 at z angle a.
void gmGmkBalanceSpringSpeed(int8_t p6, uint16_t a, float* vx, float* vy);
