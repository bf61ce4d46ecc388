/*
 * Passes one hook table to the score filler, then to the bank filler.
 */
#include "game/player/wiring/gmPlyStageHooks.h"

#include "game/objects/gmStageHooks.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/wiring/gmPlyScoreHooks.h"

void gmPlyStageHooksFill(GM_STAGE_HOOKS* h) {
  gmPlyScoreStageHooksFill(h);
  gmPlyBankStageHooksFill(h);
}
