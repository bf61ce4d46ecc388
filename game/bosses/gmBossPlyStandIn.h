// The least of the bosses that the player calls: the chase boss's mode and
// the final boss's part lookups. The
// boss built later replaces this file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;

// 0: no chase runs.
int32_t gmBossChaseMode();
// No final boss yet: no part, rotation 0.
GM_OBJ_WORK* gmBossFinalGetPartObject(uint32_t code);
uint16_t gmBossFinalGetPartCode(GM_OBJ_WORK* obj);
void gmBossPlyHooksFill(GM_PLY_HOOKS* hooks);
