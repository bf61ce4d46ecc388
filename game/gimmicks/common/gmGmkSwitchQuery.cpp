/*
 * Forwards the enemies' switch query to the gimmicks' switch state through a function pointer in
 * their hooks.
 */
#include "game/gimmicks/common/gmGmkSwitchQuery.h"

#include "game/enemies/gmEneHooks.h"
#include "game/gimmicks/common/gmGmkSwitch.h"

int gmGmkSwitchQueryOn(int32_t n) { return gmGmkSwitchIsOn(n); }

// Only switchOn is written; the other hooks keep what they held.
void gmGmkEneHooksFill(GM_ENE_HOOKS* hooks) { hooks->switchOn = gmGmkSwitchQueryOn; }
