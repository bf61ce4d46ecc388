// The least of the bosses that the player calls: the chase boss's mode
// (Boss4's scroll state) and the final boss's part lookups (stand-ins until
// the final boss replaces them).
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// Boss4's scroll state: 0 no chase runs, 1 the chase, 2 the closing chase.
int32_t gmBossChaseMode();
// No final boss yet: no part, rotation 0.
GM_OBJ_WORK* gmBossFinalGetPartObject(uint32_t code);
uint16_t gmBossFinalGetPartCode(GM_OBJ_WORK* obj);
void gmBossPlyHooksFill(GM_PLY_HOOKS* hooks);
