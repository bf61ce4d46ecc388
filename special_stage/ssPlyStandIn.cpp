#include "special_stage/ssPlyStandIn.h"

#include "game/player/gmPlyHooks.h"

int32_t ssMgrState() { return 0; }

void ssPlyHooksFill(GM_PLY_HOOKS* h) { h->ssMgrState = ssMgrState; }
