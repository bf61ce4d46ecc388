// Stand-in for the player, as much of it as the stage flow uses: player
// objects that stand still, whose state words tests script (bit 0x400 of the
// first: defeated; bit 8 of the second: carrying the other), the partner
// control's state with its idle test, and the player's slots of the game
// manager's hooks. The player built later replaces this file.
#pragma once
#include <cstdint>

#include "game/player/gmPlyWork.h"

struct GM_GAME_HOOKS;

// Creates a player object (priority 0x1100 + slot, never culled). Null when
// the pool is full.
GM_OBJ_WORK* gmPlyCreate(int32_t kind, int32_t startValue, int32_t slot);

// The partner-control state as the idle test reads it.
struct GM_PARTNER_CTRL {
  int32_t initialised;
  int32_t pendingRequest;
  int32_t pendingState;
  int32_t aiPending;     // the partner AI record's pending work
  uint32_t messageBits;  // the partner message bitset
  int32_t queueIdle;     // the message queue's idle state
  int32_t queueBanks[2];
  int32_t active;        // the AI record and the queue marked active
};
extern GM_PARTNER_CTRL gmPartnerCtrl;

// Fills the player's slots of the game manager's hooks.
void gmPlyGameHooksFill(GM_GAME_HOOKS* hooks);
