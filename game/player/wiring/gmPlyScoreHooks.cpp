/*
 * Fills the score, state and vibration entries of the stage's and the game manager's hook tables;
 * both share one state lookup, which answers -1 for a null player.
 */
#include "game/player/wiring/gmPlyScoreHooks.h"

#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/moves/gmPlyAirStates.h"

namespace {

int32_t plyScoreStateNo(GM_OBJ_WORK* p) { return p ? gmPlyWork(p)->state : -1; }

uint32_t plyScoreVibSlots(GM_OBJ_WORK* p) {
  if (!p) return 0;
  const GM_PLY_WORK* w = gmPlyWork(p);
  // While held together both slots are named, 1 | 2 = 3. Otherwise slot 0 gives 1, slot 1 gives 2
  // and slot 2 none.
  if (w->mode & kGmPlyMdCoopHold) return 3;
  return w->slot <= 1 ? 1u << w->slot : 0;
}

}  // namespace

void gmPlyScoreStageHooksFill(GM_STAGE_HOOKS* h) {
  h->plyStateNo = plyScoreStateNo;
  h->plyVibSlots = plyScoreVibSlots;
  h->plyAddDefeatScore = gmPlyEnemyScore;
  h->plyRebound = gmPlyRebound;
}

void gmPlyScoreGameHooksFill(GM_GAME_HOOKS* h) {
  h->plyAddRings = gmPlyAddRings;
  h->plyStateNo = plyScoreStateNo;
  h->plyAddLife = gmPlyAddLife;
}
