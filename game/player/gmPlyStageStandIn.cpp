/*
 * Fills the scoring and bank slots, then gives the two model-set slots functions that only write
 * to the call log.
 */
#include "game/player/gmPlyStageStandIn.h"

#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyBanks.h"
#include "game/player/gmPlyScore.h"
#include "platform/plCallLog.h"

void gmPlyStageHooksFill(GM_STAGE_HOOKS* h) {
  gmPlyScoreStageHooksFill(h);
  gmPlyBankStageHooksFill(h);
  h->plyModelSetRegister = [] { plCallLog("gmPlyModelSetRegister"); };
  h->plyModelSetRelease = [] { plCallLog("gmPlyModelSetRelease"); };
}
