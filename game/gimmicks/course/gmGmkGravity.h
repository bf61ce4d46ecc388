// The gravity controller and the gravity areas. One controller per stage
// keeps a gravity record for each of the two player slots and applies the
// requests of the frame: the player's up direction (its move angle) with
// its speed turned along, the pad map swapped while upside down, and the
// camera rolled after the players. Requests come from the areas (types 676
// to 699), from the player while it stands on a turned object and from the
// bosses; each lasts one frame, and two in one frame blend halfway.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkGravityType = 799;
inline constexpr uint32_t kGmGmkGravityAreaFirst = 676;
inline constexpr uint32_t kGmGmkGravityAreaLast = 699;
// A turn bigger than this takes the new angle at once (no blend).
inline constexpr int32_t kGmGmkGravitySnap = 0x4aaa;
// The state a carried co-op pair is released to by a flip or a big turn.
inline constexpr int32_t kGmGmkGravityReleaseState = 16;
// The player's third flag word: gravity handled this frame.
inline constexpr uint32_t kGmGmkGravityHandled = 0x1000000;

struct GM_GMK_GRAVITY_REC {
  uint32_t angle;    // the requested up direction, blended
  uint32_t count;    // requests this frame
  uint32_t flipped;  // 1 while upside down
  uint32_t value;    // the quarter turn stored with a flipped request
};

struct GM_GMK_GRAVITY {
  GM_STAGE_OBJ_WORK so;
  GM_GMK_GRAVITY_REC rec[2];
};

GM_OBJ_WORK* gmGmkGravityCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkGravityAreaTypes[] = {{676, 699}};

GM_OBJ_WORK* gmGmkGravityAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The live controller, or null; Get makes one at (0, 0) when there is none.
GM_GMK_GRAVITY* gmGmkGravityLive();
GM_GMK_GRAVITY* gmGmkGravityGet();
// A plain request for the player's slot (0 or 1) this frame.
void gmGmkGravitySet(GM_PLY_WORK* player, uint16_t angle);
// 1 while the slot is upside down; 0 for another slot or without controller.
int gmGmkGravityIsFlipped(int32_t slot);
// The stored angle of the player's slot; 0 without controller or for a
// slot above 1.
uint16_t gmGmkGravityGetAngle(GM_OBJ_WORK* player);
// One request: returns 1 when the slot's flipped state changed (the player
// turned about, its pad map swapped).
int32_t gmGmkGravitySetPlayer(int32_t slot, GM_GMK_GRAVITY* ctrl, uint16_t angle, int flipped, uint16_t value,
                              int reset);
// The up direction of an area type for a player at (px, py), the area at
// (ax, ay); -1 for a type that is no gravity area.
int32_t gmGmkGravityAreaAngle(uint32_t type, float ax, float ay, float px, float py);
// Rolls camera 0 toward the players' view angle (the controller's step
// after applying the requests): nothing while nobody can steer it.
void gmGmkGravityRollCamera(GM_GMK_GRAVITY* ctrl);
// The camera roll's step from roll toward the view angle r.
int32_t gmGmkGravityRollStep(int32_t roll, int32_t r);
