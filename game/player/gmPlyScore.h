// The least of the player's scoring that the stage layer calls: defeat
// scores with their chain and popup, collected rings; the rebound after
// hitting an enemy is gmPlyAirStates.h's.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_STAGE_HOOKS;
struct GM_GAME_HOOKS;

// Credits an enemy defeat: the slot's chain restarts on the ground and counts
// up in the air (at most 9999); 100, 200, 400, 800 or 1600 points by chain
// step, with a popup at (x, y).
void gmPlyAddDefeatScore(GM_OBJ_WORK* player, float x, float y);
// Adds n rings (count at most 999, total at most 9999) with the pick-up cue;
// an extra life each time the count reaches the next hundred, none above 900.
void gmPlyAddRings(int32_t n);

void gmPlyScoreStageHooksFill(GM_STAGE_HOOKS* hooks);
void gmPlyScoreGameHooksFill(GM_GAME_HOOKS* hooks);
