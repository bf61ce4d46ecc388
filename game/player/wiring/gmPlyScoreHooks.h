// The score's slots of the stage hooks and the game manager's hooks: the
// state and vibration slots of a player object, the defeat score, the
// rebound, the rings and the lives.
#pragma once

struct GM_STAGE_HOOKS;
struct GM_GAME_HOOKS;

void gmPlyScoreStageHooksFill(GM_STAGE_HOOKS* hooks);
void gmPlyScoreGameHooksFill(GM_GAME_HOOKS* hooks);
