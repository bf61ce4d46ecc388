// Seesaws (types 175 level, 176 right end down, 177 left end down): a board
// on a stand that catches the lead player as a rolling ball when his path
// crosses it, tilts under his stick and lets him roll off either end with
// the speed he had along it. Seesaws of one group (0 to 15) show the tilt of
// the one being ridden.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkSeesawType = 175;  // + 1 right end down, + 2 left end down
inline constexpr int32_t kGmGmkSeesawModelSlot = kGmSlotGmkSeesaw;
inline constexpr int32_t kGmGmkSeesawGroups = 16;
inline constexpr int16_t kGmGmkSeesawNoGroup = -1;
inline constexpr int16_t kGmGmkSeesawLimit = 0x1200;

struct GM_GMK_SEESAW {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  uint16_t group;  // 0..15
  int16_t restAngle;
  int16_t angle;
  int16_t turnSpeed;  // -256..256 while ridden
  int16_t holdTimer;  // frames before the board turns back to rest
  int16_t cueTimer;   // frames before "Seesaw" may play again
  float crossX, crossY;
  float boardPos;    // the ball's signed distance from the board's centre
  float boardSpeed;  // its change a frame
  GM_OBJ_HANDLE rider;
};

// What all seesaws of the stage share.
struct GM_GMK_SEESAW_SHARED {
  GM_OBJ_HANDLE ridden;
  int16_t riddenGroup;  // kGmGmkSeesawNoGroup while none is ridden
  uint16_t liveCount[kGmGmkSeesawGroups];
  int16_t angle[kGmGmkSeesawGroups];
};
extern GM_GMK_SEESAW_SHARED gmGmkSeesawShared;

// The stage set-up's build: the model set, no seesaw ridden, no live ones
// (the groups' angles are kept).
void gmGmkSeesawBuild();
// The stage set-up's release: the model set goes to the release list.
void gmGmkSeesawRelease();

inline constexpr GM_OBJ_TYPE_IDS kGmGmkSeesawTypes[] = {{kGmGmkSeesawType, kGmGmkSeesawType + 2}};

GM_OBJ_WORK* gmGmkSeesawCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The states (second main callbacks).
void gmGmkSeesawStateIdle(GM_OBJ_WORK* obj);
void gmGmkSeesawStateCatch(GM_OBJ_WORK* obj);
void gmGmkSeesawStateRide(GM_OBJ_WORK* obj);

// Where a path through (px, py) with displacement (dx, dy) crosses the line
// of slope tan(a) through (bx, by); parallel within 1.1920929e-7.
void gmGmkSeesawCrossing(float px, float py, float dx, float dy, float bx, float by, int16_t a, float* x, float* y);
