/*
 * Backs the result screen's hooks with two plain globals and a snapshot call that only logs
 * whether a target was given; the sound module fills its own slots.
 */
#include "special_stage/ssResultStandIn.h"

#include "game/manager/gmGameHooks.h"
#include "platform/plCallLog.h"
#include "special_stage/ssSound.h"

int32_t gmSpecialGoalReached = 0;
int32_t ssPlayFlag = 0;

void ssSnapCapStart(const KY_RENDER_TARGET* target) {
  plCallLog(target ? "ssSnapCapStart target" : "ssSnapCapStart none");
}

void ssResultHooksFill(GM_GAME_HOOKS* h) {
  h->specialGoalReached = [] { return gmSpecialGoalReached != 0 ? 1 : 0; };
  h->ssSnapCapStart = ssSnapCapStart;
  ssSoundGameHooksFill(h);
  h->ssPlayFlagClear = [] { ssPlayFlag = 0; };
}
