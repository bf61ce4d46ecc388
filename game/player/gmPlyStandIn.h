// Stand-in for the player, as much of it as the stage flow uses: player
// objects that stand still, whose state words tests script (bit 0x400 of the
// first: defeated; bit 8 of the second: carrying the other), the partner
// control's state with its idle test, and the player's slots of the game
// manager's hooks. The player built later replaces this file.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

struct GM_GAME_HOOKS;

// The player record: the common object work, then what the flow reads.
struct GM_PLY_WORK {
  GM_OBJ_WORK obj;
  uint8_t slot;  // 0 player 1, 1 player 2
  int32_t kind;  // 0 lead, 1 partner, 2 rival
  uint32_t state;   // 0x400 defeated, 0x400000 set by the stage start
  uint32_t state2;  // 0x100 carrying the other player
  uint32_t score;
  int32_t stateNo;  // the state number hits and the camera read
  uint8_t coop;     // co-op: a defeat shakes both pads
  float coopCall;   // above 0 while the player calls the other for a co-op move
};

// A player state's entry function, run by gmPlySwitchState when set.
using GM_PLY_STATE_ENTRY = void (*)(GM_OBJ_WORK* player);
// The stand-in's state table: entry functions by state (null: none).
inline constexpr int32_t kGmPlyStateCount = 32;
extern GM_PLY_STATE_ENTRY gmPlyStateEntries[kGmPlyStateCount];

// Logged: "gmPlyLand <slot>".
void gmPlyLand(GM_OBJ_WORK* player);
// Logged: "gmPlySwitchState <slot> <state>"; then the state's entry function.
void gmPlySwitchState(GM_OBJ_WORK* player, int32_t state);
// The rival player's object: none in the stand-in.
GM_OBJ_WORK* gmRivalPlayer();

// Creates a player object (priority 0x1100 + slot, never culled). Null when
// the pool is full.
GM_OBJ_WORK* gmPlyCreate(int32_t kind, int32_t startValue, int32_t slot);
// Particle burst of a kind (0-5) at a position, with size and strength:
// logged until the player effects exist.
void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength);
inline GM_PLY_WORK* gmPlyWork(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_PLY_WORK*>(obj);
}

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
