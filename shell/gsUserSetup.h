// The user set-up: the reset of the players' records with their copies and
// save enables, and the GsUserSetup object that loads a player's record when
// a player joins, creating a fresh save file when none can be read.
#pragma once

// Resets both records (gsUserReset), copies each into its copy and clears
// both save enables (start-up).
void gsUserResetAll();
// The same for player 0 (main) or 1 (sub); nothing for any other player.
void gsUserResetPlayer(int player);
