// Stand-in for the player's extra life until the player's counters are
// built: the life count of the game manager's state, at most 999.
#pragma once

struct GM_GAME_HOOKS;

void gmPlyAddLife();
// Fills the slot of the game manager's hooks.
void gmPlyLifeHooksFill(GM_GAME_HOOKS* h);
