// The Uri (types 387 and 388): a walker that patrols between two bounds and,
// by its variant, charges: it winds up, dashes well past its bound, brakes,
// turns and walks back into its range. Variant 0 (type 387) only patrols;
// variant 1 (type 388, placement bit 3 clear) charges at a player in the
// lurk area in front of it; variant 2 (bit 3 set) charges when a player
// touches a Uri trigger area (type 628), every variant-2 Uri at once.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneUriType = 387;
inline constexpr uint16_t kGmEneUriChargeType = 388;
inline constexpr uint16_t kGmEneUriTriggerType = 628;
inline constexpr int32_t kGmEneUriMotionSlot = kGmSlotEneUri + 2;

struct GM_ENE_URI {
  GM_ENE_WORK e;
  int32_t variant;
  int32_t uriPhase;  // 0 patrol, 1 turn, 2 wind-up, 3 dash, 4 brake, 5 recover, 6 walk back
  float speedLimit;
  float accel;
  float leftBound;
  float rightBound;
  float paceLength;   // turn length in motion frames; walking acceleration is its inverse
  float brakeMargin;  // distance before a bound where the walk brakes
  GM_HIT_BOX lurkBox;
  int32_t count;  // idle-effect interval, wind-up frames, dash effect interval
};

// The stage's Uri model sets from the Uri archives (model archive two slots
// below the motion slot, textures one below): set A, for type 387, with the
// texture archive's last entry as its textures on zone-1 stages and the
// second-to-last elsewhere; set B, for type 388, with the archive's own.
void gmEneUriLoad();
// Queues the release of set B, then set A, and forgets both.
void gmEneUriRelease();
// The kept sets (null until loaded); count gets the set's size.
GM_MODEL* gmEneUriSet(bool charging, int32_t* count = nullptr);

GM_OBJ_WORK* gmEneUriCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneUriTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
