/*
 * Defines the zeroed globals the achievement tests read, and an invitation query that answers
 * false during demo play or without its hook.
 */
#include "game/manager/base/gmTrophyInputs.h"

#include "ui/dmKitHooks.h"

uint16_t gmCollectMask = 0;
int32_t gmRankModeWord = 0;
int32_t gmSpecialFlag = 0;
int32_t gmSpecialWord = 0;
int32_t gmClearTable[kGmClearTableSize] = {};
int32_t gmGameModeWord = 0;
int32_t gmDemoPlay = 0;

bool gmNetInvitePending() {
  if (gmDemoPlay) return false;
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.invitePending && h.invitePending() != 0;
}
