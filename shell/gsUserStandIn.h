// Stand-in for the save records' pieces that system initialisation and the
// shell services use: the reset of both players' records at start-up, the
// event counter and the cleared stage kinds. The save records built later
// (the 1420-byte records in the system record) replace this file; until then
// the values live here and the reset writes to the call log.
#pragma once
#include <cstdint>

// The event counter's largest value.
inline constexpr int kGsUserCounterMax = 50;

// Resets both players' records, copies them and clears both save enables.
void gsUserResetAll();

// The event counter of the player steered by pad index pad (the main
// player's when it equals gsMainPadIndex, the sub player's when it equals
// gsSubPadIndex); 0 for any other pad.
int gsUserCounter(int pad);
// Stores min(n, 50); nothing for any other pad.
void gsUserSetCounter(int pad, int n);

// The cleared stage kinds of player 0 or 1 (bit k: kind k cleared).
uint16_t gsUserClearedKinds(int player);
void gsUserSetClearedKinds(int player, uint16_t mask);
