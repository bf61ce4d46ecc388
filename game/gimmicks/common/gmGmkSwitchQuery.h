// The shared switches as the enemies read them (the Mogu waits for one).
#pragma once
#include <cstdint>

struct GM_ENE_HOOKS;

// 1 while shared switch n (0..63) is on; numbers outside read as off.
int gmGmkSwitchQueryOn(int32_t n);
// Puts the query into the enemies' hooks.
void gmGmkEneHooksFill(GM_ENE_HOOKS* hooks);
