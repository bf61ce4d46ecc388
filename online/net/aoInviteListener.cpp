/*
 * Runs the online service's callbacks once per update and turns a join request into a pending flag
 * and a lobby id. The constructor registers for the request and the destructor unregisters.
 * Callbacks run first in an update, before the offer line is drawn and the step runs. The instance
 * lives in the current context, where the free functions create, find and delete it.
 */
#include "online/net/aoInviteListener.h"

#include <cstdio>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbyData.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plCallLog.h"

void* aoInviteListener::operator new(size_t size) noexcept { return kyNew(size); }
void aoInviteListener::operator delete(void* p) { kyDelete(p); }

aoInviteListener::aoInviteListener() {
  SetStep(&aoInviteListener::StepEmpty);
  plOnlineRegisterCallback(this, kPlOnlineLobbyJoinRequested);
  Bind("Invite", 0);
}

aoInviteListener::~aoInviteListener() {
  // The context may hold a different listener or none, so only a pointer to this object is
  // cleared.
  if (aoCtx().listener == this) aoCtx().listener = nullptr;
  plOnlineUnregisterCallback(this, kPlOnlineLobbyJoinRequested);
  Unbind();
}

int aoInviteListener::Update(int) {
  plOnlineRunCallbacks();
  ShowOffer();
  return StepUpdate();
}

// Stand-in: an invitation is a line of debug text, F7 accepting and F8
// declining; no screen of the game asks the player.
void aoInviteListener::ShowOffer() {
  PL_ONLINE_JOIN_REQUESTED offer{};
  if (!plOnlineInviteOffered(&offer)) return;
  const char* name = plOnlineGetFriendPersonaName(offer.inviter);
  char line[128];
  std::snprintf(line, sizeof line, "%s invites you to a game: F7 accepts, F8 declines", name && *name ? name : "A player");
  kyDrawPushDebugText(kKyDrawKeyLast, kAoInviteColumn, kAoInviteRow, line);
}

void aoInviteListener::onOnline(int id, const void* data, bool) {
  if (id != kPlOnlineLobbyJoinRequested || !data) return;
  const auto& r = *static_cast<const PL_ONLINE_JOIN_REQUESTED*>(data);
  if (!aoSteamIdValid(r.lobby)) return;
  // Two members that both have an id leave no room to join; the request is dropped and an earlier
  // pending one is kept.
  if (plOnlineGetNumLobbyMembers(r.lobby) == 2 && plOnlineGetLobbyMemberByIndex(r.lobby, 0) &&
      plOnlineGetLobbyMemberByIndex(r.lobby, 1)) {
    return;  // the lobby is full
  }
  pending = 1;
  // Without a main pad aoCancelHeld reports false, so pad 0 is taken for the join that follows.
  if (gsMainPadIndex < 0) gsMainPadIndex = 0;
  lobby = r.lobby;
}

void aoInviteListenerCreate() {
  plCallLog("aoInviteListenerCreate");
  if (!aoCtx().listener) aoCtx().listener = new aoInviteListener();
}

void aoInviteListenerDelete() {
  plCallLog("aoInviteListenerDelete");
  delete aoCtx().listener;
  aoCtx().listener = nullptr;
}

aoInviteListener* aoInviteListenerGet() { return aoCtx().listener; }

int32_t aoInvitePending() { return aoCtx().listener ? aoCtx().listener->pending : 0; }
