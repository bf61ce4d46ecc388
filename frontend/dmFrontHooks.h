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
};

// Copies the table; null slots keep their defaults.
void dmFrontSetHooks(const DM_FRONT_HOOKS& hooks);
// The installed table (all null before dmFrontSetHooks).
const DM_FRONT_HOOKS& dmFrontHooks();
