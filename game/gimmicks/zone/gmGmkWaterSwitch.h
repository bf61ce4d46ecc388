// Water level switches: invisible objects that set a new goal for the water
// of a water stage. A directional switch (types 123 to 126 and 492 to 495)
// arms the players on its arming side when one of them touches it, and a
// player that then passes to the other side sets the goal; a restart setter
// (127 and 496) acts once, when placed near the restart point after the
// stage is (re)loaded. The pairs 123/492 ... 127/496 behave alike.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkWaterStageFlag = 0x2000;  // held by a restart setter

// Second general word of a directional switch: time in seconds (low half)
// and goal level (high half); third of a restart setter: its 30 frames.
struct GM_GMK_WATER_SWITCH {
  GM_STAGE_OBJ_WORK so;
  int32_t armed[2];
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkWaterSwitchTypes[] = {{123, 127}, {492, 496}};

GM_OBJ_WORK* gmGmkWaterSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// 1 to 4 by the type's arming side (left, right, above, below), 0 for the
// restart setters.
int32_t gmGmkWaterSwitchKind(uint32_t type);
// The transition in seconds: the sum of (i + 1) over the set bits i of the
// flag word's low ten bits.
int32_t gmGmkWaterSwitchSeconds(uint16_t flags);
// The goal level: byte 6 x 100 + byte 7 (both signed) as an unsigned
// 16-bit value.
uint16_t gmGmkWaterSwitchGoal(uint8_t b6, uint8_t b7);
// Half of the box size from a byte (raised to 34 first).
int32_t gmGmkWaterSwitchHalf(uint8_t b);
// Whether a point lies on the arming side of a switch at (sx, sy).
bool gmGmkWaterSwitchArmSide(int32_t kind, float px, float py, float sx, float sy);
// Within 128 of the restart point in x and in y.
bool gmGmkWaterSwitchNearRestart(float x, float y);

void gmGmkWaterSwitchHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkWaterSwitchStep(GM_OBJ_WORK* sw);
void gmGmkWaterSwitchHoldStep(GM_OBJ_WORK* sw);
