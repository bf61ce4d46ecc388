// Stand-in for the partner control as the stage flow uses it (its state with
// the idle test), and the player's slots of the game manager's hooks: the
// real creation and the player's status (bit 0x400: carried or defeated) and
// mode words. The computer controller built later replaces the stand-in.
#pragma once
#include <cstdint>

#include "game/player/gmPlyWork.h"

struct GM_GAME_HOOKS;

// Particle burst of a kind (0-5) at a position, with size and strength:
// logged until the player effects exist.
void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength);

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
