// The lorry track's invisible markers. Direction markers (types 224 to 247)
// set the cart's track direction: 224 to 239 from a table, 240 to 247 along
// a quarter circle of radius 128. Air markers (269 to 272) set an axis
// direction while the rider is in the air and lock out the direction
// markers until one with record flag 0x4. Signal markers (265 to 268) raise
// one of the rider's four signal bits. The rider's speed turns with the
// direction.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkLorryMarkerFirst = 224;
inline constexpr uint16_t kGmGmkLorryCurveFirst = 240;
inline constexpr uint16_t kGmGmkLorryMarkerLast = 247;
inline constexpr uint16_t kGmGmkLorrySignalFirst = 265;
inline constexpr uint16_t kGmGmkLorrySignalLast = 268;
inline constexpr uint16_t kGmGmkLorryAirFirst = 269;
inline constexpr uint16_t kGmGmkLorryAirLast = 272;

// Record flags: ignore a rider on plane 1; ignore one on plane 0; a
// direction marker that lifts the air markers' lock.
inline constexpr uint16_t kGmGmkLorryMarkSkipPlane1 = 0x1;
inline constexpr uint16_t kGmGmkLorryMarkSkipPlane0 = 0x2;
inline constexpr uint16_t kGmGmkLorryMarkUnlock = 0x4;

inline constexpr GM_OBJ_TYPE_IDS kGmGmkLorryMarkerTypes[] = {{224, 247}, {269, 272}};

GM_OBJ_WORK* gmGmkLorryMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkLorrySignalTypes[] = {{265, 268}};

GM_OBJ_WORK* gmGmkLorrySignalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkLorryMarkerHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLorryAirMarkerHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLorrySignalHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The direction a curve marker of `type` at (x, y) gives a rider at
// (px, py); false when the rider is outside the marker's quadrant.
bool gmGmkLorryCurveDirection(uint16_t type, float x, float y, float px, float py, uint16_t* direction);
