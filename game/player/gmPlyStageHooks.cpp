/*
 * Fills the stage layer's player slots from the scoring and bank code.
 */
#include "game/player/gmPlyStageHooks.h"

#include "game/objects/gmStageHooks.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/gmPlyScore.h"

void gmPlyStageHooksFill(GM_STAGE_HOOKS* h) {
  gmPlyScoreStageHooksFill(h);
  gmPlyBankStageHooksFill(h);
}
