// The shared switches as the enemies read them. The switch records are not
// built yet: until they are, every switch reads as off, and the slot the
// gimmicks fill is where the real reading will go.
#pragma once
#include <cstdint>

struct GM_ENE_HOOKS;

// 1 while shared switch n (0..63) is on; numbers outside read as off.
int gmGmkSwitchQueryOn(int32_t n);
// Puts the query into the enemies' hooks.
void gmGmkEneHooksFill(GM_ENE_HOOKS* hooks);
