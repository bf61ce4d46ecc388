// The least of the bosses that the player calls: the chase boss's mode. The
// boss built later replaces this file.
#pragma once
#include <cstdint>

struct GM_PLY_HOOKS;

// 0: no chase runs.
int32_t gmBossChaseMode();
void gmBossPlyHooksFill(GM_PLY_HOOKS* hooks);
