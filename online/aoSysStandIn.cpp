#include "online/aoSysStandIn.h"

#include "framework/kyMalloc.h"
#include "online/gmNetStandIn.h"
#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "ui/dmKitHooks.h"

AO_TROPHY* aoTrophy = nullptr;
AO_INVITE_LISTENER* aoInviteListener = nullptr;
int32_t aoMatchingActive = 0;
int32_t aoOnlineSide = 0;

namespace {

// The client's step while running; the real client queues achievements here.
void trophyStep() {}

void inviteListenerDelete() {
  plCallLog("aoInviteListenerDelete");
  if (!aoInviteListener) return;
  kyDelete(aoInviteListener);
  aoInviteListener = nullptr;
}

int trophyExists() {
  return aoTrophy != nullptr;
}

void trophyStart() {
  plCallLog("aoTrophyStart");
  if (!aoTrophy) return;
  aoTrophy->running = 1;
  aoTrophy->callback = trophyStep;
  aoTrophy->state[0] = aoTrophy->state[1] = aoTrophy->state[2] = 0;
  aoTrophy->pending = 0;
}

void trophyDelete() {
  plCallLog("aoTrophyDelete");
  if (!aoTrophy) return;
  aoTrophy->running = 0;
  aoTrophy->callback = nullptr;
  aoTrophy->state[0] = aoTrophy->state[1] = 0;
  aoTrophy->state[2] = -1;
  aoTrophy->pending = 0;
  kyDelete(aoTrophy);
  aoTrophy = nullptr;
}

void syncManagerDelete() {
  plCallLog("aoSyncManagerDelete");
}

void lobbySessionDelete() {
  plCallLog("aoLobbySessionDelete");
}

}  // namespace

void aoInviteListenerCreate() {
  plCallLog("aoInviteListenerCreate");
  if (aoInviteListener) return;
  aoInviteListener = static_cast<AO_INVITE_LISTENER*>(kyNew(sizeof(AO_INVITE_LISTENER)));
  if (aoInviteListener) aoInviteListener->pending = 0;
}

void aoTrophyCreate() {
  plCallLog("aoTrophyCreate");
  if (aoTrophy) return;
  aoTrophy = static_cast<AO_TROPHY*>(kyNew(sizeof(AO_TROPHY)));
  if (aoTrophy) *aoTrophy = AO_TROPHY{0, nullptr, {0, 0, 0}, 0};
}

void aoSyncDropChannels() {
  plCallLog("aoSyncDropChannels");
}

void aoSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->inviteListenerCreate = aoInviteListenerCreate;
  hooks->inviteListenerDelete = inviteListenerDelete;
  hooks->trophyExists = trophyExists;
  hooks->trophyCreate = aoTrophyCreate;
  hooks->trophyStart = trophyStart;
  hooks->trophyDelete = trophyDelete;
  hooks->syncDropChannels = aoSyncDropChannels;
  hooks->syncManagerDelete = syncManagerDelete;
  hooks->lobbySessionDelete = lobbySessionDelete;
  hooks->netEnsure = []() -> gs::CNetQuery* { return gmNetEnsure(); };
  hooks->netStageQuery = []() -> gs::CNetQuery* { return gmNetLockstep; };
  hooks->netAllSpecialClear = gmNetAllSpecialClear;
  hooks->netOpenMask = [](int slot) -> uint32_t { return slot == 0 || slot == 1 ? gmNetProgress[slot].openMask : 0; };
}

void aoKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->matchingActive = [] { return static_cast<int>(aoMatchingActive); };
  hooks->invitePending = [] { return aoInviteListener && aoInviteListener->pending ? 1 : 0; };
  hooks->onlineSide = [] { return static_cast<int>(aoOnlineSide); };
  hooks->netFlagBoth = gmNetFlagBoth;
  hooks->netFlagSet = gmNetFlagSetBoth;
  hooks->netClearedMask = [](int slot) -> uint32_t {
    return slot == 0 || slot == 1 ? gmNetProgress[slot].clearedMask : 0;
  };
}
