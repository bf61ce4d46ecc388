/*
 * Answers the result screen's questions about the pair of progress records, applies its changes to
 * them, and exposes these functions through hook tables. The records are shared state, so a write
 * made here is seen by the next query. A stage number out of range becomes an empty mask or an
 * early return, so that queries answer 0 and writes change nothing.
 */
#include "online/gmNetResultStandIn.h"

#include <string>

#include "game/gimmicks/gmGmkHooks.h"
#include "game/manager/gmGameHooks.h"
#include "online/achievements/aoTrophy.h"
#include "online/gmNetProgressRing.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/gmNetStandIn.h"
#include "platform/plCallLog.h"
#include "shell/gsUser.h"

namespace {

// The range test comes first because shifting a 32-bit value by a negative count, or by 32 or
// more, is undefined.
uint32_t stageBit(int32_t stage) { return stage >= 0 && stage < 32 ? 1u << stage : 0; }

uint8_t specialBit(int32_t k) { return k >= 0 && k < 7 ? static_cast<uint8_t>(1u << k) : 0; }

}  // namespace

int gmNetSpecialClearOwn(int32_t k) { return (gmNetProgress[0].specialCleared & specialBit(k)) != 0; }

int gmNetSpecialClearBoth(int32_t k) {
  return (gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared & specialBit(k)) != 0;
}

int gmNetProgressMissing(int32_t stage) {
  const uint32_t bit = stageBit(stage);
  return (gmNetProgress[1].openMask & bit) && !(gmNetProgress[0].openMask & bit);
}

void gmNetMarkStageAct(int32_t stage) {
  if (gsUserActIndex(stage) >= kGsActCount) return;
  const uint32_t bit = stageBit(stage);
  for (GM_NET_PROGRESS& p : gmNetProgress) {
    if (p.openMask & bit) p.markedMask |= bit;
  }
}

void gmNetSetSpecialEntryAct(int32_t special, int32_t act) {
  const int32_t k = special - kGsStageSpecialFirst;
  if (k < 0 || k > 6 || act < 0 || act >= kGsStageNone) return;
  for (GM_NET_PROGRESS& p : gmNetProgress) {
    // The first entry wins: act 5 replaces a stored 36, and a later act 9 leaves that 5 in place.
    if (p.entryStage[k] == kGsStageNone) p.entryStage[k] = static_cast<uint8_t>(act);
  }
}

void gmNetProgressSetClear(int32_t stage) {
  for (GM_NET_PROGRESS& p : gmNetProgress) {
    p.clearedMask |= stageBit(stage);
    // Stage 20 gives k = 2 and sets 0x04; stage 3 gives k = -15, for which specialBit adds
    // nothing.
    p.specialCleared |= specialBit(stage - kGsStageSpecialFirst);
  }
}

void aoGmkHooksFill(GM_GMK_HOOKS* h) {
  h->trophyEvent = aoTrophyEvent;
  h->netProgressRingAllowed = gmNetProgressRingAllowed;
}

void aoResultHooksFill(GM_GAME_HOOKS* h) {
  h->trophyEvent = aoTrophyEvent;
  h->netGoOffline = aoSessionGoOffline;
  // Looks the session up when the hook is called, not when the table is filled; without a session
  // it does nothing.
  h->netLobbyLeave = [] {
    if (aoLobbySession* s = aoSessionGet()) s->Leave();
  };
  h->netSpecialClearOwn = gmNetSpecialClearOwn;
  h->netSpecialClearBoth = gmNetSpecialClearBoth;
  h->netAllSpecialClear = gmNetAllSpecialClear;
  h->netFlagBoth = gmNetFlagBoth;
  h->netFlagSetBoth = gmNetFlagSetBoth;
  h->netProgressMissing = gmNetProgressMissing;
  h->netMarkStageAct = gmNetMarkStageAct;
  h->netSetSpecialEntryAct = gmNetSetSpecialEntryAct;
  h->netProgressSetClear = gmNetProgressSetClear;
}
