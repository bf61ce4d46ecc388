/*
 * Lets the special stage reach the online mode, session and sync layer through its hook table. The
 * popup and the ranking menu add their own slots at the end.
 */
#include "online/aoSsHooks.h"

#include "online/gmNetPopup.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/ranking/dmRankMenu.h"
#include "online/ssNetLockstep.h"
#include "special_stage/online/ssHooks.h"

void aoSsHooksFill(SS_HOOKS* h) {
  h->onlineMode = [] { return aoNetModeGet(); };
  h->onlineModeSet = [](int32_t mode) { aoNetModeSet(mode); };
  h->sessionActive = [] { return aoSessionState() <= 8 ? 1 : 0; };
  h->syncRestartChannel = [] {
    aoSyncDropChannels();
    aoSyncOpenMsg(32, 32);
  };
  h->netLockstepCreate = ssNetLockstepCreate;
  h->netMemberName = [](int32_t member) -> const char* {
    if (aoNetModeGet() < 2 || !aoSessionInGame()) return nullptr;
    const aoLobbySession* s = aoSessionGet();
    // Members 0 and 1 alone have names here; another index gives the text ERROR, while no running
    // online session gives null.
    if (!s || member < 0 || member >= s->MemberCount() || member > 1) return "ERROR";
    return s->Member(member).name;
  };
  aoPopupSsHooksFill(h);
  dmRankMenuSsHooksFill(h);
}
