// Rail blocks of the second zone: the turning block (type 593), which flips
// over by half turns in step with the stage frame counter and carries the
// players standing still on it, and the sliding blocks (594 to 603, 611,
// 612), which travel between two bounds, some only once, some only after a
// player has stepped on them. The same module holds the depth-plane switch
// (type 592), the invisible line that moves the stage's depth layers while
// the deciding player is on its switching side.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkPlaneSwitchType = 592;
inline constexpr uint32_t kGmGmkRailTurnType = 593;
inline constexpr int32_t kGmGmkRailModelSlot = kGmSlotGmkRail;
inline constexpr int32_t kGmGmkRailMatSlot = kGmSlotGmkRail + 2;
inline constexpr int32_t kGmGmkRailColSlot = kGmSlotGmkRail + 3;
inline constexpr int32_t kGmGmkRailPairs = 6;
// Stage flag of the switched depth plane; the ring manager's matching bit.
inline constexpr uint32_t kGmStPlaneSwitched = 0x20000000;
inline constexpr uint32_t kGmRingPlaneSwitched = 0x20;

struct GM_GMK_RAIL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_RAIL*);
  uint32_t dirFlag;  // 0x1 reverses the turn
  int32_t variant;   // 0 turning, 1-6 vertical, 7-12 horizontal
  int16_t turnSpeed;
  uint16_t baseAngle;
  uint16_t angle;
  float pivot;  // never set: the turn is about the block's centre
  float slideSpeed;
  float low, high;
  float rider[2];  // the slot's player stood still on it last frame
  int32_t pause;
  int32_t cuePlaying;  // "Rail01" started for the current turn
};

// The profile pairs and model set of the stage (stage 5's set-up and exit).
void gmGmkRailBuild();
void gmGmkRailRelease();
extern GM_GMK_PROFILE gmGmkRailProfiles[kGmGmkRailPairs];

inline constexpr GM_OBJ_TYPE_IDS kGmGmkRailTypes[] = {{593, 603}, {611, 612}};

GM_OBJ_WORK* gmGmkRailCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPlaneSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The variant of a rail type id (-1 for other ids).
int32_t gmGmkRailVariant(uint32_t type);
// Slide speed of record flags 0x1/0x2: none 1.0, 0x1 0.8, 0x2 0.4, both 2.0.
float gmGmkRailSlideSpeed(uint16_t flags);
// The turning block's angle for this stage frame: rest at base for `pause`
// frames, turn at s a frame for T = 0x8000 / |s| frames (4096 for s = 0),
// rest at base + 0x8000, turn on. *turning (when not null) tells which.
uint16_t gmGmkRailTurnAngle(uint16_t base, int16_t s, int32_t pause, bool* turning = nullptr);
// A rotation about z by `angle` about the point (0, pivot) of the model.
QX_MATRIX gmGmkRailTurnMatrix(uint16_t angle, float pivot);
// Carries the players of slots 0 and 1 that stand still on `carrier`
// through its turn by angle change d: the first frame a player stands still
// only sets his mark, from the second his ride displacement for the frame is
// his offset turned by d less the offset (or the offset less the turned one,
// `reverse`); a player who leaves or moves loses his mark.
void gmGmkCarryStill(GM_OBJ_WORK* carrier, float marks[2], uint16_t d, bool reverse);
// The player the plane switch of line code `code` listens to in online
// co-op: the one not carried, else the one farther along the line's axis
// (the lead when level); null when both are carried or the code is unknown.
GM_PLY_WORK* gmGmkPlaneSwitchPickPlayer(GM_OBJ_WORK* sw, uint32_t code);
