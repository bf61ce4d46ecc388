#include "online/net/aoInviteListener.h"

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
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
  if (aoCtx().listener == this) aoCtx().listener = nullptr;
  plOnlineUnregisterCallback(this, kPlOnlineLobbyJoinRequested);
  Unbind();
}

int aoInviteListener::Update(int) {
  plOnlineRunCallbacks();
  return StepUpdate();
}

void aoInviteListener::onOnline(int id, const void* data, bool) {
  if (id != kPlOnlineLobbyJoinRequested || !data) return;
  const auto& r = *static_cast<const PL_ONLINE_JOIN_REQUESTED*>(data);
  if (!aoSteamIdValid(r.lobby)) return;
  if (plOnlineGetNumLobbyMembers(r.lobby) == 2 && plOnlineGetLobbyMemberByIndex(r.lobby, 0) &&
      plOnlineGetLobbyMemberByIndex(r.lobby, 1)) {
    return;  // the lobby is full
  }
  pending = 1;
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
