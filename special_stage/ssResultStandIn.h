// Stand-ins for what the act-clear result screen calls of the special stage,
// until the special stage is built: the goal flag, the play flag and the
// snapshot capture (done at once). The jingles and the music stop are the
// sound object's (ssSound.h).
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;
struct KY_RENDER_TARGET;

// Set when the special stage's goal is reached.
extern int32_t gmSpecialGoalReached;
// The special stage's play flag, cleared when the result panels start.
extern int32_t ssPlayFlag;

void ssSnapCapStart(const KY_RENDER_TARGET* target);

// Fills the slots of the game manager's hooks.
void ssResultHooksFill(GM_GAME_HOOKS* h);
