// Closing the program writes the players' saves that have changes not yet
// written (a clear recorded by the results, say, while the main menu's save
// step has not come yet), through the same storage and the same checks as
// the save scene: only a player whose save was loaded or made (save enable
// set, pad 0 to 3) and whose record differs from its copy is written.
#pragma once
#include <cstdint>

// Run once, when the close has ended the game's frames: a save already under
// way is finished first, then each changed record is written in turn, each
// wait bounded by seconds of wall time. A write that fails clears that
// player's enable (the storage names the file in one line); a wait that
// runs out is reported in one line. No frame runs meanwhile, so no scene
// moves on while the program closes. Nothing without an initialised storage.
void gsCloseSaveWrite(int64_t seconds);
