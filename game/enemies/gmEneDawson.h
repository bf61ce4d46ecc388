// The Dawson (type 731, its second body part 732): a gun-carrying enemy
// players can stand on. Placed with flags bit 0x02 it stands alone, fires at
// a player in its search area and reacts to a rider; without it, it is a
// satellite a gimmick keeps in a figure-eight orbit, throws along a curved
// path and can release. Its state function lives in a field of its own,
// run by its second main.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneDawsonType = 731;
inline constexpr uint16_t kGmEneDawsonPartType = 732;
inline constexpr int32_t kGmEneDawsonMotionSlot = kGmSlotEneDawson + 2;

struct GM_ENE_DAWSON {
  GM_ENE_WORK e;
  int32_t variant;  // 1 satellite, 0 stand-alone
  int32_t stateNo;  // 0..9
  GM_OBJ_FUNC state;
  float slideTimer, slideStep;
  float targetX, targetY;
  float orbitOffset[3];
  float orbitRadius;
  uint16_t orbitAngle;
  float z0;
  float flightT;
  float rejoinShift;
  float timer;  // the satellite's start timer is the object's third free word
  GM_SNM_SYS snm;
};

GM_OBJ_WORK* gmEneDawsonCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneDawsonPartCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Stores the slide timer and step, the speeds and the target (no Dawson:
// nothing).
void gmEneDawsonSetSlide(GM_OBJ_WORK* dawson, float slideTimer, float slideStep, float speedX, float speedY,
                         float targetX, float targetY);
// Throws an orbiting or rejoining satellite (states 6 and 8; ignored in any
// other state) along a path of a - delay frames.
void gmEneDawsonThrow(GM_OBJ_WORK* dawson, float a, float b, float c, float delay);
// Releases a satellite: it leaves its gimmick and drifts away.
void gmEneSetState9(GM_OBJ_WORK* dawson);
