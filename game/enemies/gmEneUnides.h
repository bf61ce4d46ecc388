// Cores with four satellites circling them.
//
// The Unides (type 11, satellites type 331) spins its satellites until the
// lead player comes within 96 units, pulses once and then fires them one
// after the other as each passes the bottom of the orbit, and finally
// drifts away. The Uniuni (type 12, satellites type 332) moves slowly while
// its satellites circle close, then stops while the orbit widens,
// alternating every 120 frames; it never fires them.
//
// Satellites have no body box and end with their core through the parent
// link until they are fired.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneUnidesType = 11;
inline constexpr uint16_t kGmEneUnidesSatType = 331;
inline constexpr uint16_t kGmEneUniuniType = 12;
inline constexpr uint16_t kGmEneUniuniSatType = 332;
inline constexpr int32_t kGmEneUnidesMotionSlot = kGmSlotEneUnides + 2;
inline constexpr int32_t kGmEneUniuniMotionSlot = kGmSlotEneUniuni + 2;
inline constexpr int32_t kGmEneUniSatellites = 4;

// The orbit both cores keep.
struct GM_ENE_UNI_ORBIT {
  int32_t orbitTilt;  // about x
  int32_t spin;       // about y, not wrapped
  int32_t orbitRoll;  // about z
  float radius;
};

struct GM_ENE_UNIDES {
  GM_ENE_WORK e;
  GM_ENE_UNI_ORBIT orbit;
  int32_t satellites;  // still attached
  int32_t armed;
  int32_t attacking;
  int32_t pulseCount;
  int32_t pulsing;
  int32_t leaveTimer;
  float pulseScale;
};

struct GM_ENE_UNIUNI {
  GM_ENE_WORK e;
  GM_ENE_UNI_ORBIT orbit;
  float radiusTarget;
  float radiusSpeed;
  int32_t satellites;
  int32_t launch;  // nothing sets it: the Uniuni keeps its satellites
  int32_t phaseTimer;
};

struct GM_ENE_UNI_SAT {
  GM_ENE_WORK e;
  int32_t satIndex;  // 0..3, a quarter turn apart
};

GM_OBJ_WORK* gmEneUnidesCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneUnidesSatCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneUniuniCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneUniuniSatCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// A satellite's offset from its core: (radius, 0, 0) turned about y by
// satIndex quarter turns plus the spin, then about z by the roll, then
// about x by the tilt. Its y is added to the core's y as it is.
GM_VEC3 gmEneUniSatOffset(const GM_ENE_UNI_ORBIT& orbit, int32_t satIndex);
