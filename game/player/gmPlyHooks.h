// What the player calls of the folders above it: gimmicks (the camera-limit
// object, the tornado), bosses (the chase boss's mode), the special stage
// (its manager state) and online play (the hit note of the stage
// statistics). Each folder fills its slots (…PlyHooksFill) and the program
// installs the table with gmPlyHooksSet; a null slot answers neutrally.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

struct GM_PLY_HOOKS {
  // gmGmkSpawnCameraLimit (code). Null: nothing.
  void (*spawnCameraLimit)(int32_t code);
  // gmGmkTornadoObj: the tornado object. Null: none.
  GM_OBJ_WORK* (*tornadoObj)();
  // gmBossChaseMode: the chase boss's mode. Null: 0.
  int32_t (*bossChaseMode)();
  // ssMgrState: the special stage manager's state. Null: 0.
  int32_t (*ssMgrState)();
  // aoNoteHit: a hit taken by a player, for the stage statistics. Null: nothing.
  void (*noteHit)(GM_PLY_WORK* player);
};

void gmPlyHooksSet(const GM_PLY_HOOKS& hooks);
const GM_PLY_HOOKS& gmPlyHooks();

void gmGmkSpawnCameraLimit(int32_t code);
GM_OBJ_WORK* gmGmkTornadoObj();
int32_t gmBossChaseMode();
int32_t ssMgrState();
void aoNoteHit(GM_PLY_WORK* player);
