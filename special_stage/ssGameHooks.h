// The special stage's slots of the game manager's hooks.
#pragma once

struct GM_GAME_HOOKS;
// Its set-up, its players and the course controller's start and release.
void ssGameHooksFill(GM_GAME_HOOKS* hooks);
