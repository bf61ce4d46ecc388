/*
 * Fills the game manager's hook table for the special stage: four modules write their own slots
 * first, then the set-up, player, course and close-step slots are assigned directly.
 */
#include "special_stage/ssGameHooks.h"

#include "game/manager/flow/gmGameHooks.h"
#include "special_stage/ssCourse.h"
#include "special_stage/ssCourseCtrl.h"
#include "special_stage/ssEvMain.h"
#include "special_stage/ssPlayer.h"
#include "special_stage/ssResultHooks.h"
#include "special_stage/ssRetry.h"

void ssGameHooksFill(GM_GAME_HOOKS* h) {
  ssCourseGameHooksFill(h);
  ssRetryGameHooksFill(h);
  ssResultHooksFill(h);
  ssPlayerGameHooksFill(h);
  h->ssStageSetup = ssCourseBuild;
  h->ssPlayerCreate = ssPlayerCreate;
  h->ssCourseCreate = ssCourseCreate;
  h->ssCourseRelease = ssCourseRelease;
  h->ssCloseStep = ssCloseStep;
}
