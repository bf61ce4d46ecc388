// The least of the bosses that the player calls: the chase boss's mode
// (Boss4's scroll state) and the final boss's segment lookups
// (game/bosses/final/gmBossFinal.h).
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// Boss4's scroll state: 0 no chase runs, 1 the chase, 2 the closing chase.
int32_t gmBossChaseMode();
void gmBossPlyHooksFill(GM_PLY_HOOKS* hooks);
