// Closing the program writes the players' saves that have changes not yet
// written (a clear recorded by the results, say, while the main menu's save
// step has not come yet), through the same storage and the same checks as
// the save scene: only a player whose save was loaded or made (save enable
// set, pad 0 to 3) and whose record differs from its copy is written.
#pragma once

// Forgets any earlier close's progress (a close request).
void gsCloseSaveBegin();
// One step, run once per frame while the program closes: waits for a save
// already under way, then writes each player's changed record in turn.
// Returns 1 once no save is due and the storage is idle (a write that fails
// clears that player's enable and is reported by the storage in one line).
int gsCloseSaveStep();
