// What the enemies ask of the folders above them, filled by those folders at
// start-up: the shared switches of the gimmicks. An empty slot means every
// switch off.
#pragma once
#include <cstdint>

struct GM_ENE_HOOKS {
  // 1 while shared switch n (0..63) is on.
  int (*switchOn)(int32_t n);
};

void gmEneHooksSet(const GM_ENE_HOOKS& hooks);
const GM_ENE_HOOKS& gmEneHooks();
// Shared switch n; switches past 63 (and below 0) read as off.
int gmEneSwitchOn(int32_t n);
