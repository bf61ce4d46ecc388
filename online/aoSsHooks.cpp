#include "online/aoSsHooks.h"

#include "online/gmNetPopup.h"
#include "online/net/aoContext.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/ranking/dmRankMenu.h"
#include "special_stage/ssHooks.h"

void aoSsHooksFill(SS_HOOKS* h) {
  h->onlineMode = [] { return aoNetModeGet(); };
  h->onlineModeSet = [](int32_t mode) { aoNetModeSet(mode); };
  h->sessionActive = [] { return aoSessionState() <= 8 ? 1 : 0; };
  h->syncRestartChannel = [] {
    aoSyncDropChannels();
    aoSyncOpenMsg(32, 32);
  };
  aoPopupSsHooksFill(h);
  dmRankMenuSsHooksFill(h);
}
