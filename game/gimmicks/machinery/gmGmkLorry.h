// The lorry (type 223): a mine cart parked on the track. A player touching
// the space above it jumps in and rides in the cart form; the cart then only
// follows its rider, animates, spins its wheels, throws sparks and plays its
// rolling sound. It rolls on alone when the rider leaves the form, flies off
// spinning when the form drops it, and crashes on a track end (types 298 and
// 299), throwing the rider out.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkLorryType = 223;
// Track ends: 298 stops the cart on the map, 299 drops it through.
inline constexpr uint16_t kGmGmkLorryStopType = 298;
inline constexpr uint16_t kGmGmkLorryDropType = 299;
// The five body motions (0 rolling, 1 airborne, 2 landing, 3 standing,
// 4 boarding) come from this resource slot.
inline constexpr int32_t kGmGmkLorryMotionSlot = 2080;
// Body nodes whose world translations the draw keeps: the two wheel axles
// and the node of the cart's own effect.
inline constexpr int32_t kGmGmkLorryNodes[3] = {2, 3, 6};

struct GM_GMK_LORRY {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the body
  GM_MODEL wheel;  // one wheel, drawn at both axles
  void (*state)(GM_GMK_LORRY* w);
  GM_OBJ_HANDLE rider;
  int32_t wheelSpeed;  // wheel turn a frame x 4: 4096 per unit of ground speed
  uint16_t wheelAngle;
  int32_t bodyMotion;          // -1 before the first
  float node[3][3];            // drawing-axis translations of nodes 2, 3 and 6
  uint16_t tilt[3];            // x, y, z lean of body and wheels
  GM_OBJ_HANDLE spark[2];      // the sparks of wheel 0 and wheel 1
  GS_SND_CUE* cue;             // the rolling sound, from boarding to the crash
  int32_t tip;                 // frames of the wreck's rock
  int32_t solidWait;           // frames until the wreck is ground again
};

// Stand-in: only tests hand in these models; the program draws none.
// The lorry's two models (body, wheel). No stage loads them: without a set
// the cart is made and runs undrawn, and its motions count as ended at once.
void gmGmkLorrySetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkLorryCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkLorryBoardHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLorryStopHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// States.
void gmGmkLorryBoardMain(GM_GMK_LORRY* w);
void gmGmkLorryRideMain(GM_GMK_LORRY* w);
void gmGmkLorryFreeMain(GM_GMK_LORRY* w);
void gmGmkLorrySpinMain(GM_GMK_LORRY* w);
void gmGmkLorryCrashMain(GM_GMK_LORRY* w);
void gmGmkLorryTipMain(GM_GMK_LORRY* w);
// State entries.
void gmGmkLorryStateRidden(GM_GMK_LORRY* w);
void gmGmkLorryLeave(GM_PLY_WORK* rider, GM_GMK_LORRY* w);
void gmGmkLorryDrop(GM_PLY_WORK* rider, GM_GMK_LORRY* w);
void gmGmkLorryCrash(GM_GMK_LORRY* w, GM_PLY_WORK* rider, int bounce);

// The rolling sound's "Speed" control from a ground speed, and its volume
// from the distance (dx, dy) to the camera.
float gmGmkLorrySpeedControl(float groundSpeed, bool airborne);
float gmGmkLorryVolume(float dx, float dy);
// "Speed" and, with distanceFlag, the volume of the cue player from subject
// s (null: the cart). Nothing without a cue player.
void gmGmkLorrySound(GM_OBJ_WORK* s, GS_SND_CUE* cue, GM_GMK_LORRY* w, int distanceFlag);
// The sparks of the wheels that have none, of zone effect column 37 or 38.
void gmGmkLorrySparkSpawn(GM_GMK_LORRY* w, int32_t column);
