// What the player calls of the folders above it: gimmicks (the camera-limit
// object, the tornado), bosses (the chase boss's mode), the special stage
// (its manager state) and online play (the hit note of the stage
// statistics). Each folder fills its slots (gmGmkPlyHooksFill,
// gmBossPlyHooksFill, ssPlyHooksFill, aoPlyHooksFill) and the program installs
// the table with gmPlyHooksSet; a null slot answers neutrally.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

struct GM_PLY_HOOKS {
  // gmGmkSpawnCameraLimit (code). Null: nothing.
  void (*spawnCameraLimit)(int32_t code);
  // gmGmkTornadoObj: the tornado object. Null: none.
  GM_OBJ_WORK* (*tornadoObj)();
  // gmGmkTornadoEventActive: 1 while the tornado's event runs and the
  // partner is not carried by it. Null: 0.
  int32_t (*tornadoEventActive)();
  // gmGmkTornadoPairReady: 1 when the players can leap onto the tornado
  // together. Null: 0.
  int32_t (*tornadoPairReady)();
  // gmBossChaseMode: the chase boss's mode. Null: 0.
  int32_t (*bossChaseMode)();
  // ssMgrState: the special stage manager's state. Null: 0.
  int32_t (*ssMgrState)();
  // aoNoteHit: a hit taken by a player, for the stage statistics. Null: nothing.
  void (*noteHit)(GM_PLY_WORK* player);
  // 1 when the tornado exists and allows the call of the other player (bit
  // 0x4 of its second status word). Null: 0.
  int32_t (*tornadoCallAllowed)();
  // Clears bits of the special stage manager's state word. Null: nothing.
  void (*ssMgrClearBits)(uint32_t bits);
};

void gmPlyHooksSet(const GM_PLY_HOOKS& hooks);
const GM_PLY_HOOKS& gmPlyHooks();

// The player's calls through the table; null slots answer neutrally.
void gmPlyHookSpawnCameraLimit(int32_t code);
GM_OBJ_WORK* gmPlyHookTornadoObj();
int32_t gmPlyHookTornadoEventActive();
int32_t gmPlyHookTornadoPairReady();
int32_t gmPlyHookBossChaseMode();
int32_t gmPlyHookSsMgrState();
void gmPlyHookNoteHit(GM_PLY_WORK* player);
int32_t gmPlyHookTornadoCallAllowed();
void gmPlyHookSsMgrClearBits(uint32_t bits);
