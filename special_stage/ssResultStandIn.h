// Stand-ins for what the act-clear result screen calls of the special stage,
// until the special stage is built: the goal flag, the play flag, the
// snapshot capture (done at once) and the jingles and music stop (logged).
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;
struct KY_RENDER_TARGET;

// Set when the special stage's goal is reached.
extern int32_t gmSpecialGoalReached;
// The special stage's play flag, cleared when the result panels start.
extern int32_t ssPlayFlag;

void ssSnapCapStart(const KY_RENDER_TARGET* target);
void ssSoundPlayClear();
void ssSoundPlay1Up();
void ssSoundPlayNewRecord();
void ssSoundStopMusic(int32_t frames);

// Fills the slots of the game manager's hooks.
void ssResultHooksFill(GM_GAME_HOOKS* h);
