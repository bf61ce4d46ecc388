/*
 * Binds the result screen's hook slots to the special stage's globals, which the lambdas read at
 * each call and not when the table is filled.
 */
#include "special_stage/loop/ssResultHooks.h"

#include "game/manager/base/gmGameHooks.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/base/ssSound.h"

void ssResultHooksFill(GM_GAME_HOOKS* h) {
  h->specialGoalReached = [] { return ssResult.cleared != 0 ? 1 : 0; };
  h->ssSnapCapStart = [](KY_RENDER_TARGET* target) { ssSnapCapStart(target); };
  h->ssSnapCapBusy = ssSnapCapBusy;
  ssSoundGameHooksFill(h);
  h->ssPlayFlagClear = [] {
    // Without a loop object there is no flag to clear.
    if (ssMainInst) ssMainInst->displayFlag = 0;
  };
}
