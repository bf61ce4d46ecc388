// The save-data program: saves whichever player's record has changed since
// it was last saved or loaded, showing the saving notice (notice kind 6) for
// at least 30 frames meanwhile. It loads the title sound bank first when that
// is not loaded, so the notice has its sounds, and releases it again at the
// end. A player whose save enable is cleared is never saved; a save that
// cannot be written clears that player's enable, so later saves skip it.
#pragma once

// Starts the program: 0 when one is already running; otherwise 1.
int aoSaveDataStart();
// 0 while the program runs; 1 when none exists or it has finished (the
// finished program is then deleted).
int aoSaveDataPoll();
// 1 when the main player (pad index 0 to 3, save enabled) or the sub player
// (the same) has a record that differs from its copy, compared word by word.
int aoSaveDataIsDirty();
