/*
 * Connects the result screen's hooks to the special stage's result record, snapshot capture, sound
 * and main object. Clearing the play flag does nothing while no main object exists.
 */
#include "special_stage/ssResultHooks.h"

#include "game/manager/flow/gmGameHooks.h"
#include "special_stage/ssGfxPasses.h"
#include "special_stage/ssMain.h"
#include "special_stage/ssResult.h"
#include "special_stage/ssSound.h"

void ssResultHooksFill(GM_GAME_HOOKS* h) {
  h->specialGoalReached = [] { return ssResult.cleared != 0 ? 1 : 0; };
  h->ssSnapCapStart = [](KY_RENDER_TARGET* target) { ssSnapCapStart(target); };
  h->ssSnapCapBusy = ssSnapCapBusy;
  ssSoundGameHooksFill(h);
  h->ssPlayFlagClear = [] {
    if (ssMainInst) ssMainInst->displayFlag = 0;
  };
}
