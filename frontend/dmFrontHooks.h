// What the front end needs of online play beyond the slots of the kit's
// table (DM_KIT_HOOKS) and the shell's (GS_SYS_HOOKS) that already reach it:
// the rest of the exchanged co-op progress records and the player's persona
// name. Online play fills its slots at start-up (aoFrontHooksFill) and the
// program installs the table with dmFrontSetHooks. A null slot answers as
// noted, so the front end runs on its own in tests.
#pragma once
#include <cstdint>

struct DM_FRONT_HOOKS {
  // [world map] The third stage mask (bit n for stage n) of exchanged
  // progress record 0 (own) or 1 (peer). Null: 0 (nothing marked).
  uint32_t (*netMarkedMask)(int slot);
  // [world map] Special-stage entry byte k (0 to 6) of progress record 0 or
  // 1: the stage that special stage k is entered from, 36 none. Null: 36.
  int (*netEntryStage)(int slot, int k);
  // [world map] The signed-in player's persona name, a terminated text the
  // front end copies at once (any length; it keeps at most 16 bytes). Null
  // slot or null result: an empty name.
  const char* (*personaName)();
  // [world map] The save queries by stage (the co-op set in online play,
  // else the main player's): cleared, best score, a best time recorded,
  // best time in frames. Null: not cleared, 0, no time, 0.
  int (*saveStageCleared)(int32_t stage);
  uint32_t (*saveBestScore)(int32_t stage);
  int (*saveHasTime)(int32_t stage);
  uint32_t (*saveBestTime)(int32_t stage);
  // [main menu] The lobby: get it (made on first use) and start it when it
  // is not running (1 started, 0 try again next frame); what to do before
  // opening it (2 take an invitation, 1 online, 0 offline); whether it is
  // gone; the lobby-done flag (1 a game starts or the player signed out, 0
  // cancelled); its release (the teardown begins while it is active).
  // Null: 0, 0, gone, 0, nothing.
  int (*lobbyStart)();
  int (*lobbyNetState)();
  int (*lobbyIsGone)();
  int32_t (*lobbyDone)();
  void (*lobbyRelease)();
  // [world map, main menu] The ranking menu controller (made on first use
  // by each slot): the load, open and close requests and their polls (1
  // done); start the ranking (player index, direct flag: 1 from the world
  // map, 0 from the main menu) and whether it runs (not during the
  // requests); the main menu's start (player 0, direct 0) and idle poll (1
  // also when no controller exists); the cancel flag (a running ranking
  // closes and returns); at teardown release the screens' archives and
  // delete the controller. Null: nothing, done, not busy, idle.
  void (*rankMenuLoad)();
  int (*rankMenuIsLoaded)();
  void (*rankMenuOpen)();
  int (*rankMenuIsOpened)();
  void (*rankMenuClose)();
  int (*rankMenuIsClosed)();
  void (*rankMenuStart)(int32_t player, int32_t direct);
  int (*rankMenuIsBusy)();
  void (*rankMenuStartFromMenu)();
  int (*rankMenuIsIdle)();
  void (*rankMenuCancel)();
  void (*rankMenuReleaseAll)();
  // [main menu] gmNetProgressResetLocal: the local co-op progress record
  // reset before a visit of the menu's input and before a row starts a game
  // or the lobby. Null: nothing.
  void (*netProgressResetLocal)();
};

// Copies the table; null slots keep their defaults.
void dmFrontSetHooks(const DM_FRONT_HOOKS& hooks);
// The installed table (all null before dmFrontSetHooks).
const DM_FRONT_HOOKS& dmFrontHooks();
