/*
 * Fills the game manager's hook table for the special stage; the four modules write their slots
 * first, so the direct assignments after them win wherever a slot is written twice.
 */
#include "special_stage/loop/ssGameHooks.h"

#include "game/manager/base/gmGameHooks.h"
#include "special_stage/course/ssCourse.h"
#include "special_stage/course/ssCourseCtrl.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/course/ssPlayer.h"
#include "special_stage/loop/ssResultHooks.h"
#include "special_stage/screens/ssRetry.h"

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
