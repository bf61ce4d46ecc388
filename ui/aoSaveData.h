// The save-data program: saves the main player's record when it has changed
// since it was last saved or loaded (the one save file holds his record; the
// second player's is never written, see gsUserSaveDirty), showing the saving
// notice (notice kind 6) for
// at least 30 frames meanwhile. It loads the title sound bank first when that
// is not loaded, so the notice has its sounds, and releases it again at the
// end. A player whose save enable is cleared is never saved; a save that
// cannot be written clears that player's enable, so later saves skip it.
#pragma once

struct DM_PRELOAD_KIND;

// Starts the program: 0 when one is already running; otherwise 1.
int aoSaveDataStart();
// 0 while the program runs; 1 when none exists or it has finished (the
// finished program is then deleted).
int aoSaveDataPoll();
// 1 when the main player (pad index 0 to 3, save enabled) has a record that
// differs from its copy, compared word by word.
int aoSaveDataIsDirty();

// Preloader kind 4, the save-data holder: a save-data program of its own
// that the screens of a preload set start and poll. create makes the holder
// (its program idle), is-ready holds while it exists and is not saving,
// release deletes it once it is not saving, is-released holds once it is gone.
void aoSaveDataPreloadOps(DM_PRELOAD_KIND* kind);
// Starts the holder's program: 0 without a holder or while it runs; else 1.
int aoSaveDataHolderStart();
// 1 while the holder's program runs (0 without a holder).
int aoSaveDataHolderRunning();
