// What the act-clear result screen calls of the special stage, through the
// game manager's hooks: the goal flag (the run's cleared word), the play
// flag (the loop's display flag), the snapshot capture and its busy word.
// The jingles and the music stop are the sound object's (ssSound.h).
#pragma once

struct GM_GAME_HOOKS;

// Fills the slots of the game manager's hooks.
void ssResultHooksFill(GM_GAME_HOOKS* h);
