/*
 * Connects the hook tables of the shell, the layout kit and the front end to online play.
 * Functions that already have the right form are set directly; the other slots are small wrappers
 * that turn a flag into an int, look up the current object or check an index before the exchanged
 * progress records are read. The teardown wrappers for the sync layer and the session log before
 * they act.
 */
#include "online/aoSysHooks.h"

#include "frontend/dmFrontHooks.h"
#include "online/achievements/aoTrophy.h"
#include "online/lobby/dmLobby.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoInviteListener.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/ranking/dmRankMenu.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "ui/dmKitHooks.h"

void aoSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->inviteListenerCreate = aoInviteListenerCreate;
  hooks->inviteListenerDelete = aoInviteListenerDelete;
  hooks->trophyExists = [] { return aoTrophyGet() != nullptr ? 1 : 0; };
  hooks->trophyCreate = aoTrophyCreate;
  hooks->trophyStart = aoTrophyStart;
  hooks->trophyDelete = aoTrophyDelete;
  hooks->syncDropChannels = [] {
    plCallLog("aoSyncDropChannels");
    aoSyncDropChannels();
  };
  hooks->syncManagerDelete = [] {
    plCallLog("aoSyncManagerDelete");
    aoSyncManagerDelete();
  };
  hooks->lobbySessionDelete = [] {
    plCallLog("aoLobbySessionDelete");
    aoSessionDelete();
  };
  hooks->netEnsure = []() -> gs::CNetQuery* { return gmNetEnsure(); };
  // May give null, unlike netEnsure, which makes the lockstep first.
  hooks->netStageQuery = []() -> gs::CNetQuery* { return gmNetGet(); };
  hooks->netAllSpecialClear = gmNetAllSpecialClear;
  hooks->netProgressResetLocal = gmNetProgressResetLocal;
  // Slots other than 0 and 1 read as an empty mask, so the record array is not indexed outside the
  // pair.
  hooks->netOpenMask = [](int slot) -> uint32_t { return slot == 0 || slot == 1 ? gmNetProgress[slot].openMask : 0; };
}

void aoKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->matchingActive = [] { return static_cast<int>(aoMatchingActive); };
  hooks->invitePending = [] { return aoInvitePending() ? 1 : 0; };
  hooks->onlineSide = [] { return static_cast<int>(aoOnlineSide); };
  hooks->netFlagBoth = gmNetFlagBoth;
  hooks->netFlagSet = gmNetFlagSetBoth;
  hooks->netClearedMask = [](int slot) -> uint32_t {
    return slot == 0 || slot == 1 ? gmNetProgress[slot].clearedMask : 0;
  };
}

void aoFrontHooksFill(DM_FRONT_HOOKS* hooks) {
  hooks->netMarkedMask = [](int slot) -> uint32_t {
    return slot == 0 || slot == 1 ? gmNetProgress[slot].markedMask : 0;
  };
  hooks->netEntryStage = [](int slot, int k) -> int {
    // Either index out of range gives 36: slot 1 with k 7, for example, since k runs from 0 to 6.
    return (slot == 0 || slot == 1) && k >= 0 && k < 7 ? gmNetProgress[slot].entryStage[k] : 36;
  };
  hooks->personaName = [] { return plOnlineGetPersonaName(); };
  hooks->saveStageCleared = gmNetSaveStageCleared;
  hooks->saveBestScore = gmNetSaveBestScore;
  hooks->saveHasTime = gmNetSaveHasTime;
  hooks->saveBestTime = gmNetSaveBestTime;
  hooks->lobbyStart = [] { return dmLobbyStart(dmLobbyGet()); };
  hooks->lobbyNetState = dmLobbyNetState;
  hooks->lobbyIsGone = dmLobbyIsGone;
  hooks->lobbyDone = [] { return dmLobbyDone; };
  hooks->lobbyRelease = [] {
    // The lobby may be gone by the time of the call; then nothing is released.
    if (dmLobby* lobby = dmLobbyCurrent()) lobby->layer.Release();
  };
  dmRankMenuFrontHooksFill(hooks);
  hooks->netProgressResetLocal = gmNetProgressResetLocal;
}
