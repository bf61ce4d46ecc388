// The player's co-op readiness the HUD's co-op prompt reads.
#pragma once

struct GM_OBJ_WORK;
struct GM_GAME_HOOKS;

// True when the player's co-op call value is positive, it lacks player flag
// 0x400000 and the other player is not in state 157.
bool gmPlyCoopReady(GM_OBJ_WORK* player);
// The co-op slots of the game manager's hooks.
void gmPlyCoopGameHooksFill(GM_GAME_HOOKS* hooks);
