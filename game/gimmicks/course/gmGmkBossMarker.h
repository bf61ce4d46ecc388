// Invisible markers that steer or signal bosses: the path marker (type 278)
// redirects or stops the arena boss's body (an enemy of type 341) when it
// passes within 64; the position marker (type 282) is only read by the boss
// of type 55; the trigger line (type 281) tells that boss that the lead has
// reached it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkBossPathMarkerType = 278;
inline constexpr uint32_t kGmGmkBossTriggerType = 281;
inline constexpr uint32_t kGmGmkBossMarkerType = 282;
// The enemies the markers look for: the arena boss's body and the boss of
// type 55, and the bit the trigger line sets in the latter's flag word.
inline constexpr uint32_t kGmGmkBossBodyType = 341;
inline constexpr uint32_t kGmGmkBossFinalType = 55;
inline constexpr uint32_t kGmGmkBossTriggerBit = 0x400000;

GM_OBJ_WORK* gmGmkBossPathMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkBossMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkBossTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

void gmGmkBossPathMarkerMain(GM_OBJ_WORK* marker);
void gmGmkBossTriggerMain(GM_OBJ_WORK* marker);
// Whether (dx, dy) lies within 64 (each axis and the distance).
bool gmGmkBossPathMarkerNear(float dx, float dy);
// The first enemy whose record has type 55 gets the trigger bit: 1, or 0
// when there is none.
int32_t gmGmkBossTriggerSignal();

// What the boss of type 55 reads of the first position marker: x, y and
// the count (byte 8 + signed byte 6) x 8 / 64. False without a marker.
struct GM_GMK_BOSS_MARKER_INFO {
  float x, y;
  int32_t count;
};
bool gmGmkBossMarkerRead(GM_GMK_BOSS_MARKER_INFO* out);
