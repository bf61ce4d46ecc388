// The plank bridge (type 178), a rope bridge of planks between two posts
// that sags under the lead, and the air-bubble vents (types 128 and 519),
// which release breathable bubbles under water. A player who touches a
// bubble breathes (unless in super form) and its drowning count restarts;
// the bubble's air flies into the player's mouth.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkPlankBridgeType = 178;
inline constexpr uint16_t kGmGmkBubbleVentType = 128;
inline constexpr uint16_t kGmGmkBubbleVentType2 = 519;
inline constexpr int32_t kGmGmkPlankBridgeModelSlot = kGmSlotGmkBridge;

struct GM_GMK_PLANK_BRIDGE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The sag under a rider at riderX with the ramp (0-16); the solid's top
// offset is its truncated size.
float gmGmkPlankBridgeSagAt(float bridgeX, int32_t segments, float riderX, int32_t ramp);
// Plank k's draw offset (x, y) for the bridge's state.
void gmGmkPlankBridgePlank(int32_t k, float bridgeX, int32_t segments, float riderX, int32_t ramp, float sag,
                           float* x, float* y);
GM_OBJ_WORK* gmGmkPlankBridgeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkPlankBridgeSag(GM_OBJ_WORK* obj);

// The zone effect column of a use by zone row (-1: none).
enum GM_GMK_BUBBLE_FX : int32_t { kGmGmkBubbleFxIdle, kGmGmkBubbleFxBubble, kGmGmkBubbleFxPop, kGmGmkBubbleFxBreath };
int32_t gmGmkBubbleColumn(int32_t zone, GM_GMK_BUBBLE_FX use);

GM_OBJ_WORK* gmGmkBubbleVentCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkBubbleVentWait(GM_OBJ_WORK* vent);
void gmGmkBubbleVentEmit(GM_OBJ_WORK* vent);
// A bubble at the vent (its zone effect, or a bare carrier without one).
GM_OBJ_WORK* gmGmkAirBubbleInit(GM_OBJ_WORK* vent);
void gmGmkAirBubbleSwayLeft(GM_OBJ_WORK* bubble);
void gmGmkAirBubbleSwayRight(GM_OBJ_WORK* bubble);
void gmGmkAirBubbleTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkAirBubbleGulp(GM_OBJ_WORK* breath);
