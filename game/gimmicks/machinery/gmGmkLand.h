// Moving platforms: the slabs players ride (back-and-forth, rectangle lap,
// route, stretching), the route holder and its points, and the two pieces
// of the same model set (a spinning piece and a texture-animated one). All
// draw the stage's LAND model set, which the stage set-up builds and its
// exit releases.
//
// A platform runs as a carrier (before the players): it moves in its own
// step and hands the move over as its displacement with map collision off,
// so the object layer's ride step carries whoever stands on it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

// Platform flags (the object's first general word).
inline constexpr uint32_t kGmGmkLandTouched = 0x1;
inline constexpr uint32_t kGmGmkLandWaits = 0x2;
inline constexpr uint32_t kGmGmkLandFalls = 0x4;
inline constexpr uint32_t kGmGmkLandAllSides = 0x8;
inline constexpr uint32_t kGmGmkLandMirror = 0x10;
inline constexpr uint32_t kGmGmkLandStretchWaits = 0x20;
inline constexpr uint32_t kGmGmkLandStopAtEnd = 0x40;
inline constexpr uint32_t kGmGmkLandBackward = 0x80;

inline constexpr uint32_t kGmGmkLandSpinType = 273;
inline constexpr uint32_t kGmGmkLandDecoType = 274;
inline constexpr uint32_t kGmGmkLandDecoTurnedType = 275;
inline constexpr uint32_t kGmGmkLandRoutePointType = 541;
inline constexpr uint32_t kGmGmkLandRouteType = 767;
inline constexpr int32_t kGmGmkLandRoutes = 8;
inline constexpr int32_t kGmGmkLandRoutePoints = 8;
// Frames from the first touch until a falling platform drops, and its fall cap.
inline constexpr uint32_t kGmGmkLandFallDelay = 30;
inline constexpr float kGmGmkLandFallCap = 7.5f;
// The texture animations of the decorated piece.
inline constexpr int32_t kGmGmkLandDecoAnimSlot = kGmSlotGmkLand3 + 2;

enum : uint32_t { kGmGmkLandSwing = 0, kGmGmkLandLoop = 1, kGmGmkLandRoute = 2 };

struct GM_GMK_LAND {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  uint32_t variant;   // 0..3
  uint32_t pathKind;  // kGmGmkLandSwing, Loop, Route
  // Back-and-forth: the path's centre.
  float centre[2];
  // Rectangle: corner offset from the placement position, width, height.
  int16_t rect[4];
  // Route: the point aimed at and the route's number.
  uint32_t routeIndex;
  uint32_t routeNo;
  uint32_t arrived;
  uint16_t travel[2];  // back-and-forth x and y sizes
  int16_t phaseOffset;
  uint16_t speed;
  uint32_t startPhase;
  uint32_t fall;  // frames counted toward the drop
  float baseWidth;
  float stretch;  // stretch factor
  uint32_t stretchSpeed;
  int32_t stretchPhase;
  uint32_t stretchOffset;
  GM_SOLID endSolid;  // the stretching variant's right end
  GM_MODEL extra[3];  // the stretching variant's centre, left and right end
  bool extraOn[3];
};

struct GM_GMK_LAND_ROUTE {
  GM_STAGE_OBJ_WORK so;
  struct Route {
    GM_VEC3 point[kGmGmkLandRoutePoints];
    uint32_t count;
  } route[kGmGmkLandRoutes];
};

// The LAND set of the stage's zone: registered at stage set-up, queued for
// release at its exit.
void gmGmkLandBuild();
void gmGmkLandRelease();
// The resource slot of the zone's LAND models (textures in the next slot).
int32_t gmGmkLandModelSlot(int32_t zone);

inline constexpr GM_OBJ_TYPE_IDS kGmGmkLandTypes[] = {{81, 83}, {98, 98}, {534, 540}};

GM_OBJ_WORK* gmGmkLandCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLandRouteCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLandRoutePointCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLandSpinCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLandDecoCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// Stores point `index` of route `route` (making the holder when there is
// none); 1 when stored, 0 for a route or index out of range.
int32_t gmGmkLandRouteSetPoint(int32_t route, int32_t index, const GM_VEC3& point);
// Point `index` of route `route`, or null (no holder, out of range, beyond
// the route's count).
const GM_VEC3* gmGmkLandRoutePoint(int32_t route, int32_t index);
// The live route holder, or null.
GM_GMK_LAND_ROUTE* gmGmkLandRouteHolder();

// The start phase of a back-and-forth platform and of a rectangle lap.
uint32_t gmGmkLandSwingStart(const GM_GMK_LAND* w, float placeX, float placeY, uint32_t platformFlags);
uint32_t gmGmkLandLoopStart(const GM_GMK_LAND* w);
