// Closing the program writes the main player's save when it has changes not yet
// written (a clear recorded by the results, say, while the main menu's save
// step has not come yet), through the same storage and the same checks as
// the save scene: only the main player's record, when his save was loaded or
// made (save enable set, pad 0 to 3) and it differs from its copy.
#pragma once
#include <cstdint>

// Run once, when the close has ended the game's frames: a save already under
// way is finished first and its result taken (what it wrote counts as
// saved), then the main player's record is written when it still differs,
// each wait bounded by seconds of wall time. A write that fails clears that
// player's enable (the storage names the file in one line); a wait that
// runs out is reported in one line. No frame runs meanwhile, so no scene
// moves on while the program closes. Nothing without an initialised storage.
void gsCloseSaveWrite(int64_t seconds);
