/*
 * Joins the scripting side's separate fillers and its ending and cut-scene calls in the caller's
 * one hook table.
 */
#include "script/erGameHooks.h"

#include "game/manager/base/gmGameHooks.h"
#include "script/erEndingCtrl.h"
#include "script/game/erCharacterObject.h"
#include "script/game/gmCutscene.h"
#include "script/gmScriptManager.h"

void erGameHooksFill(GM_GAME_HOOKS* h) {
  erCharacterGameHooksFill(h);
  erScriptGameHooksFill(h);
  h->endingCtrlCreate = [] { gmEndingCtrlCreate(); };
  h->cutsceneCreate = [] { gmCutsceneCreate(); };
  // One slot ends both; gmEndingCtrlEnd does nothing when no ending runs.
  h->cutsceneTasksEnd = [] {
    gmEndingCtrlEnd();
    gmCutsceneEnd();
  };
}
