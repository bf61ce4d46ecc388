// The special stage's slots of the game manager's hooks.
#pragma once

struct GM_GAME_HOOKS;
// Its set-up, its players, the course controller's start and release, and
// its step of the program's close.
void ssGameHooksFill(GM_GAME_HOOKS* hooks);
