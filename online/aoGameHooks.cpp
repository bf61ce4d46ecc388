/*
 * Connects the hook tables of the game manager, the result screens and the gimmicks to online
 * play. aoGameHooksFill runs the result, achievement and popup fillers and sets the lockstep's own
 * slots. Those slots look up the current lockstep when they are called, so they can be filled
 * before one exists; netEnsure is the one that makes it. The start exchange and the round-trip
 * measurement share the slot netExchangeReset.
 */
#include "online/aoGameHooks.h"

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmGameHooks.h"
#include "online/achievements/aoTrophy.h"
#include "online/gmNetLockstep.h"
#include "special_stage/online/ssNet.h"
#include "online/gmNetPopup.h"
#include "online/gmNetProgress.h"
#include "online/gmNetProgressRing.h"
#include "online/aoResultVoteHooks.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"

namespace {

GM_NET_LINK* netLinkEnsure() { return &gmNetEnsure()->link; }

// The game manager calls this twice per stage load: when the load begins
// (the start values are in the link) and when it is done.
void netExchangeReset() {
  gmNetLockstep* l = gmNetGet();
  if (!l) return;
  // stop[0] and stop[1] are the published end request and end done; with either set, neither
  // exchange is begun.
  if (l->link.stop[0] || l->link.stop[1]) return;
  // BeginStart sets the flag to 1, so the first call of a load exchanges the start values; the
  // second clears the flag for the next load and measures the round trip.
  if (!l->startOwn.flag) {
    l->BeginStart(l->link.startWord[0], l->link.seed[0]);
  } else {
    l->startOwn.flag = 0;
    l->BeginRoundTrip();
  }
}

}  // namespace

void aoResultHooksFill(GM_GAME_HOOKS* h) {
  h->trophyEvent = aoTrophyEvent;
  h->netGoOffline = aoSessionGoOffline;
  h->netLobbyLeave = [] {
    if (aoLobbySession* s = aoSessionGet()) s->Leave();
  };
  h->netSpecialClearOwn = gmNetSpecialClearOwn;
  h->netSpecialClearBoth = gmNetSpecialClearBoth;
  h->netAllSpecialClear = gmNetAllSpecialClear;
  h->netFlagBoth = gmNetFlagBoth;
  h->netFlagSetBoth = gmNetFlagSetBoth;
  h->netProgressMissing = [](int32_t stage) { return gmNetProgressMissing(0, stage); };
  h->netMarkStageAct = gmNetProgressSetMarked;
  h->netSetSpecialEntryAct = [](int32_t special, int32_t act) { gmNetSetEntryStage(special, act); };
  h->netProgressSetClear = gmNetProgressSetClear;
}

void aoGmkHooksFill(GM_GMK_HOOKS* h) {
  h->trophyEvent = aoTrophyEvent;
  h->netProgressRingAllowed = gmNetProgressRingAllowed;
}

void aoGameHooksFill(GM_GAME_HOOKS* h) {
  aoResultGameHooksFill(h);
  aoResultHooksFill(h);
  aoPopupGameHooksFill(h);
  // The stage's lockstep, else the special stage's.
  h->netResultQuery = []() -> gm::CResultNetQuery* {
    if (gmNetLockstep* l = gmNetGet()) return l;
    return ssNetInstance();
  };
  h->netEnsure = netLinkEnsure;
  // Null without a lockstep, where netEnsure would make one.
  h->netLink = []() -> GM_NET_LINK* { return gmNetGet() ? &gmNetGet()->link : nullptr; };
  h->netDelete = gmNetLockstepDelete;
  h->netExchangeReset = netExchangeReset;
  h->netRestartInput = [] {
    if (gmNetLockstep* l = gmNetGet()) l->RestartInput();
  };
  h->netStartEndPhase = [] {
    if (gmNetLockstep* l = gmNetGet()) l->StartEndPhase();
  };
  h->netBeginValueSync = [](const uint8_t block[16]) {
    if (gmNetLockstep* l = gmNetGet()) l->BeginValueSync(block);
  };
  h->netNextSpecialStage = gmNetNextSpecialStage;
  h->netProgressBothBit0 = [] { return static_cast<int>(gmNetProgress[0].openMask & gmNetProgress[1].openMask & 1u); };
  h->netProgressBothCampaign = [] {
    // Needs bits 28 to 31 set on both sides: masks 0xF0000000 and 0x70000000 leave 0x70000000 and
    // give 0.
    return (gmNetProgress[0].clearedMask & gmNetProgress[1].clearedMask & 0xF0000000u) == 0xF0000000u ? 1 : 0;
  };
}
