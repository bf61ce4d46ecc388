/*
 * Holds one table of function pointers through which player code reaches gimmicks, bosses, the
 * special stage and online play without including them. gmPlyHooksSet replaces the whole table,
 * and each call function tests its own slot every time, so the table may be installed late or
 * partly filled. An empty slot makes an action do nothing and a query return a fixed neutral
 * value. Callers therefore cannot tell an empty slot from a real answer of the same value.
 */
#include "game/player/base/gmPlyHooks.h"

namespace {
// Zero-initialised, so every slot is null and answers neutrally until the first gmPlyHooksSet.
GM_PLY_HOOKS plyHooks{};
}  // namespace

// Copies the table, so the caller's own may go out of scope. Slots that are null in the new table
// drop what was installed before; to change one slot, start from a copy of gmPlyHooks().
void gmPlyHooksSet(const GM_PLY_HOOKS& hooks) { plyHooks = hooks; }
const GM_PLY_HOOKS& gmPlyHooks() { return plyHooks; }

void gmPlyHookSpawnCameraLimit(int32_t code) {
  if (plyHooks.spawnCameraLimit) plyHooks.spawnCameraLimit(code);
}
GM_OBJ_WORK* gmPlyHookTornadoObj() { return plyHooks.tornadoObj ? plyHooks.tornadoObj() : nullptr; }
int32_t gmPlyHookTornadoEventActive() {
  return plyHooks.tornadoEventActive ? plyHooks.tornadoEventActive() : 0;
}
int32_t gmPlyHookTornadoPairReady() { return plyHooks.tornadoPairReady ? plyHooks.tornadoPairReady() : 0; }
int32_t gmPlyHookBossChaseMode() { return plyHooks.bossChaseMode ? plyHooks.bossChaseMode() : 0; }
int32_t gmPlyHookSsMgrState() { return plyHooks.ssMgrState ? plyHooks.ssMgrState() : 0; }
void gmPlyHookNoteHit(GM_PLY_WORK* player) {
  if (plyHooks.noteHit) plyHooks.noteHit(player);
}
int gmPlyHookGravityFlipped(int32_t slot) { return plyHooks.gravityFlipped ? plyHooks.gravityFlipped(slot) : 0; }
// Both outputs are cleared before the hook runs, so they are defined even with an empty slot;
// neither pointer may be null.
void gmPlyHookScrollShift(uint32_t* flags, float* shift) {
  *flags = 0;
  *shift = 0.0f;
  if (plyHooks.scrollShift) plyHooks.scrollShift(flags, shift);
}
GM_OBJ_WORK* gmPlyHookBossFinalPartObject(uint32_t code) {
  return plyHooks.bossFinalPartObject ? plyHooks.bossFinalPartObject(code) : nullptr;
}
uint16_t gmPlyHookBossFinalPartCode(GM_OBJ_WORK* obj) {
  return plyHooks.bossFinalPartCode ? plyHooks.bossFinalPartCode(obj) : 0;
}
int32_t gmPlyHookTornadoCallAllowed() { return plyHooks.tornadoCallAllowed ? plyHooks.tornadoCallAllowed() : 0; }
void gmPlyHookSsMgrClearBits(uint32_t bits) {
  if (plyHooks.ssMgrClearBits) plyHooks.ssMgrClearBits(bits);
}
void gmPlyHookTornadoEventSet(uint32_t bits) {
  if (plyHooks.tornadoEventSet) plyHooks.tornadoEventSet(bits);
}

void gmPlyHookGravitySet(GM_PLY_WORK* player, uint16_t angle) {
  if (plyHooks.gravitySet) plyHooks.gravitySet(player, angle);
}
void gmPlyHookBigRockSway(GM_OBJ_WORK* rock) {
  if (plyHooks.bigRockSway) plyHooks.bigRockSway(rock);
}
void gmPlyHookBigRockRoll(GM_OBJ_WORK* rock) {
  if (plyHooks.bigRockRoll) plyHooks.bigRockRoll(rock);
}
int32_t gmPlyHookLightRingSwing(GM_PLY_WORK* player) {
  return plyHooks.lightRingSwing ? plyHooks.lightRingSwing(player) : 0;
}
int32_t gmPlyHookJetWallSegments(uint32_t flags) {
  // Falls back to 3 rather than 0, the low end of the slot's range, so a caller never gets a
  // column without segments.
  return plyHooks.jetWallSegments ? plyHooks.jetWallSegments(flags) : 3;
}
int32_t gmPlyHookCardRideStep(GM_PLY_WORK* player) {
  return plyHooks.cardRideStep ? plyHooks.cardRideStep(player) : 0;
}
void gmPlyHookWaterSliderStart() {
  if (plyHooks.waterSliderStart) plyHooks.waterSliderStart();
}

int gmPlyHookCoopPointFind(int32_t id, float point[2]) {
  // An empty slot leaves point as the caller had it, so read it only after a non-zero return.
  return plyHooks.coopPointFind ? plyHooks.coopPointFind(id, point) : 0;
}

void gmPlyHookTornadoFollowPlayer() {
  if (plyHooks.tornadoFollowPlayer) plyHooks.tornadoFollowPlayer();
}
void gmPlyHookTornadoKeepPlayer() {
  if (plyHooks.tornadoKeepPlayer) plyHooks.tornadoKeepPlayer();
}
uint8_t gmPlyHookTornadoStatus() { return plyHooks.tornadoStatus ? plyHooks.tornadoStatus() : 0; }
int32_t gmPlyHookTornadoStandPoint(float point[3]) {
  return plyHooks.tornadoStandPoint ? plyHooks.tornadoStandPoint(point) : 0;
}
void gmPlyHookTornadoRejoinBit(int32_t on) {
  if (plyHooks.tornadoRejoinBit) plyHooks.tornadoRejoinBit(on);
}
