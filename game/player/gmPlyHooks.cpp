/*
 * Keeps one program-wide copy of the hook table and tests a slot before calling it, so an unfilled
 * one yields zero, a null pointer or no action.
 */
#include "game/player/gmPlyHooks.h"

namespace {
GM_PLY_HOOKS plyHooks{};
}  // namespace

// Copies the table, so later changes to the caller's own need another call.
void gmPlyHooksSet(const GM_PLY_HOOKS& hooks) { plyHooks = hooks; }
const GM_PLY_HOOKS& gmPlyHooks() { return plyHooks; }

void gmGmkSpawnCameraLimit(int32_t code) {
  if (plyHooks.spawnCameraLimit) plyHooks.spawnCameraLimit(code);
}
GM_OBJ_WORK* gmGmkTornadoObj() { return plyHooks.tornadoObj ? plyHooks.tornadoObj() : nullptr; }
int32_t gmBossChaseMode() { return plyHooks.bossChaseMode ? plyHooks.bossChaseMode() : 0; }
int32_t ssMgrState() { return plyHooks.ssMgrState ? plyHooks.ssMgrState() : 0; }
void aoNoteHit(GM_PLY_WORK* player) {
  if (plyHooks.noteHit) plyHooks.noteHit(player);
}
