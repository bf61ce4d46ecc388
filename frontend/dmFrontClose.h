// The program's close over the front end's screens that hold device objects
// outside the preloader: a main-menu visit with what it opened (the lobby,
// the ranking, help and options) goes through its teardown, and the world
// map closes. The game manager's close step runs this first, each frame.
#pragma once

struct GM_GAME_HOOKS;

// One step; 1 once no such screen is left.
int dmFrontCloseStep();
// Fills GM_GAME_HOOKS::frontCloseStep.
void dmFrontCloseHooksFill(GM_GAME_HOOKS* hooks);
