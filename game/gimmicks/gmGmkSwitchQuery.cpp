#include "game/gimmicks/gmGmkSwitchQuery.h"

#include "game/enemies/gmEneHooks.h"

int gmGmkSwitchQueryOn(int32_t n) {
  if (n < 0 || n >= 64) return 0;
  return 0;  // no switch records yet: all off
}

void gmGmkEneHooksFill(GM_ENE_HOOKS* hooks) { hooks->switchOn = gmGmkSwitchQueryOn; }
