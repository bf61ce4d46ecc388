// The pulley: a handle (type 116) that a player grabs and rides along its
// rope, level or sloping, until it is thrown off at the rope's end; and the
// rope's fixed pieces (types 117 to 121). The handle takes no stick input:
// it runs on the speed it was given.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkPulleyType = 116;
inline constexpr uint16_t kGmGmkPulleyPieceFirst = 117;
inline constexpr uint16_t kGmGmkPulleyPieceLast = 121;
// Stand-in: no stage loads slots 1973 and 1975; the program draws no pulley.
// The handle's motions and the model set. No stage loads them yet, so the
// handle and its pieces run undrawn.
inline constexpr int32_t kGmGmkPulleyMotionSlot = 1975;
inline constexpr int32_t kGmGmkPulleyModelSlot = 1973;

// Record flags: the rope runs to the left of the start; the rope slopes.
inline constexpr uint16_t kGmGmkPulleyLeft = 0x1;
inline constexpr uint16_t kGmGmkPulleySlope = 0x2;
// First general word: the handle was at rest.
inline constexpr uint32_t kGmGmkPulleyRest = 0x8000;
// Frames the handle takes no hits after a ride.
inline constexpr int32_t kGmGmkPulleyRehit = 36;

struct GM_GMK_PULLEY {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_PULLEY* w);
  GM_OBJ_HANDLE spark;
  bool sparking;
};

GM_OBJ_WORK* gmGmkPulleyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkPulleyPieceTypes[] = {{117, 121}};

GM_OBJ_WORK* gmGmkPulleyPieceCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The rope's ends (left, right) from the start x and the record.
void gmGmkPulleyEnds(const GM_GMK_PULLEY* w, float* left, float* right);
void gmGmkPulleyGrab(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkPulleyRide(GM_GMK_PULLEY* w);
void gmGmkPulleyReturn(GM_GMK_PULLEY* w);
// Back to rest at x (0 keeps x).
void gmGmkPulleyReset(GM_GMK_PULLEY* w, float x);
// Throws the player off the rope's end with speed.
void gmGmkPulleyRelease(GM_GMK_PULLEY* w, GM_PLY_WORK* ply, float speed);
