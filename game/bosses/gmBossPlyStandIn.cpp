#include "game/bosses/gmBossPlyStandIn.h"

#include "game/player/gmPlyHooks.h"

int32_t gmBossChaseMode() { return 0; }

void gmBossPlyHooksFill(GM_PLY_HOOKS* h) { h->bossChaseMode = gmBossChaseMode; }
