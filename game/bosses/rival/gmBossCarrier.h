// The carrier (object type 748): the flying machine that brings the rival
// into the zone-2 fight. A zone-boss part with four part states: hidden,
// appear (fly in from behind the players to the hold point), hold (stay
// there while the view scrolls; the rival jumps off) and leave (fly off to
// the right, then hidden again). The rival rides its seat, node 10; eight
// small effects sit on nodes 9 to 2. Its cue follows it across the view and
// both pads pulse while it is out.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossPart.h"

struct GM_EVT_REC;
struct GM_VEC3;

inline constexpr int32_t kGmBossCarrierStates = 4;
inline constexpr int32_t kGmBossCarrierNodes = 9;
inline constexpr int32_t kGmBossCarrierHidden = 0;
inline constexpr int32_t kGmBossCarrierAppear = 1;
inline constexpr int32_t kGmBossCarrierHold = 2;
inline constexpr int32_t kGmBossCarrierLeave = 3;

struct GM_BOSS_CARRIER_WORK {
  GM_BOSS_WORK boss;
  int32_t nodeEntry[kGmBossCarrierNodes];  // node table entries of nodes 10, 9, ..., 2
};

GM_OBJ_WORK* gmBossCarrierCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Part state 0 (also the final-zone props'): hidden, suspended, no per-frame
// movement.
void gmBossCarrierHidden(GM_OBJ_WORK* obj);
void gmBossCarrierAppear(GM_OBJ_WORK* obj);
void gmBossCarrierHold(GM_OBJ_WORK* obj);
void gmBossCarrierLeave(GM_OBJ_WORK* obj);
// Per-frame movement of part states 1 and 2 (toward the hold point) and of
// part state 3 (away to the departure point).
void gmBossCarrierApproach(GM_OBJ_WORK* obj);
void gmBossCarrierDepart(GM_OBJ_WORK* obj);
// The cue's base volume by where the carrier is against the view.
void gmBossCarrierCueVolume(GM_OBJ_WORK* obj);
// The game position of the seat the rival rides; false (out untouched) when
// obj is not a carrier.
bool gmBossCarrierSeat(GM_OBJ_WORK* obj, GM_VEC3* out);
// The carrier's part state; -1 when obj is not a live part.
int32_t gmBossCarrierState(GM_OBJ_WORK* obj);
