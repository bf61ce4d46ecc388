/*
 * Answers questions about the one session held in the current context and passes commands to it.
 * Most queries go through a state lookup that also covers a low mode and a missing session, so
 * they can use the session without a null check of their own. In a frame aoSessionStep comes
 * before aoSessionRun: the first sends the staged payloads and empties the rings, the second
 * advances the session. A failed command either deletes the session at once or makes it leave, and
 * aoSessionRun deletes it when it has no step left.
 */
#include "online/net/aoSession.h"

#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/gsSysSettings.h"

namespace {

// The record answered where no lobby is: its name reads "ERROR".
const AO_LOBBY_INFO kAoErrorInfo = {"ERROR", 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The session when the mode allows it, else null.
aoLobbySession* live() {
  return aoNetModeGet() >= 2 ? aoCtx().session : nullptr;
}

int32_t liveState() {
  aoLobbySession* s = live();
  // -1 equals no State value, so the Done queries answer true without a session. Done therefore
  // does not mean success; callers have to ask for the state they expect next.
  return s ? s->State() : -1;
}

// A command's state check: true when the session is in `state`. Otherwise
// a session is deleted and the mode becomes 0 (nothing below mode 2).
aoLobbySession* commandIn(int32_t state) {
  if (aoNetModeGet() < 2) return nullptr;
  aoLobbySession* s = aoCtx().session;
  if (s && s->State() == state) return s;
  aoSessionDelete();
  aoNetModeSet(kAoModeOffline);
  return nullptr;
}

void open(aoLobbySession* (*make)(const void*), const void* arg) {
  // An existing session is not replaced: it is deleted, the mode goes offline and nothing is
  // opened, so the caller has to open again.
  if (aoCtx().session) {
    aoSessionDelete();
    aoNetModeSet(kAoModeOffline);
    return;
  }
  aoNetModeSet(kAoModeOnline);
  aoCtx().session = make(arg);
}

}  // namespace

aoLobbySession* aoSessionGet() { return aoCtx().session; }

void aoSessionDelete() {
  delete aoCtx().session;
  aoCtx().session = nullptr;
}

int32_t aoSessionState() {
  if (aoNetModeGet() < 2) return 9;
  return aoCtx().session ? aoCtx().session->State() : 11;
}

// Only region 1 has an alternative: it is answered as 3 when altRegion is set.
int32_t aoSessionRegion() { return gsRegion == 1 && aoCtx().altRegion ? 3 : gsRegion; }

bool aoSessionCreateDone() { return liveState() != aoLobbySession::kCreating; }
bool aoSessionSearchDone() { return liveState() != aoLobbySession::kSearching; }
int32_t aoSessionFoundCount() {
  return liveState() == aoLobbySession::kListed ? aoCtx().session->FoundCount() : 0;
}
const AO_LOBBY_INFO* aoSessionFound(int32_t n) {
  return liveState() == aoLobbySession::kListed ? aoCtx().session->Found(n) : nullptr;
}
bool aoSessionJoinDone() { return liveState() != aoLobbySession::kJoining; }
bool aoSessionInLobby() {
  const int32_t s = liveState();
  return s == aoLobbySession::kInLobby || s == aoLobbySession::kStarting;
}
const AO_LOBBY_INFO* aoSessionLobbyInfo() {
  // The record lies inside the session, so the pointer must not be used after the session is
  // deleted.
  switch (liveState()) {
    case aoLobbySession::kCreating:
    case aoLobbySession::kJoining:
    case aoLobbySession::kInLobby:
    case aoLobbySession::kStarting: return &aoCtx().session->Info();
    default: return &kAoErrorInfo;
  }
}
bool aoSessionInGame() { return liveState() == aoLobbySession::kInGame; }
int32_t aoSessionPlayerCount() { return aoSessionInGame() ? aoCtx().session->MemberCount() : 1; }
int32_t aoSessionActiveCount() {
  if (!aoSessionInGame()) return 1;
  int32_t n = 0;
  for (int32_t i = 0; i < 2; ++i) n += aoCtx().session->Member(i).active != 0;
  return n;
}
int32_t aoSessionOwnIndex() { return aoSessionInGame() ? aoCtx().session->OwnIndex() : 0; }
bool aoSessionIsHost() {
  // Outside a game the own side counts as host, so code that splits by role, such as aoRtt, takes
  // the host's path offline.
  return !aoSessionInGame() || aoCtx().session->OwnIndex() == aoCtx().session->OwnerIndex();
}
int32_t aoSessionLobbyCount() {
  const int32_t s = liveState();
  // Relies on the order of State: 5 to 7 are in lobby, starting and in game.
  return s >= aoLobbySession::kInLobby && s <= aoLobbySession::kInGame ? aoCtx().session->MemberCount() : 1;
}
bool aoSessionLeaveDone() { return liveState() != aoLobbySession::kLeft; }

void aoSessionOpen(const AO_LOBBY_SETTINGS& settings) {
  open([](const void* a) { return new aoLobbySession(*static_cast<const AO_LOBBY_SETTINGS*>(a)); }, &settings);
}

void aoSessionOpenInvite(PlOnlineId lobby) {
  // The address of the parameter is enough, since the id is read from it before this call returns.
  open([](const void* a) { return new aoLobbySession(*static_cast<const PlOnlineId*>(a)); }, &lobby);
}

void aoSessionCreateLobby(int32_t privateFlag) {
  if (aoLobbySession* s = commandIn(aoLobbySession::kIdle)) {
    if (!s->CreateLobby(privateFlag)) {
      aoNetModeSet(kAoModeOffline);
      s->Leave();
    }
  }
}

void aoSessionSearch() {
  if (aoLobbySession* s = commandIn(aoLobbySession::kIdle)) {
    if (!s->Search()) {
      aoNetModeSet(kAoModeOffline);
      s->Leave();
    }
  }
}

void aoSessionJoinFound(int32_t n) {
  if (aoNetModeGet() < 2) return;
  aoLobbySession* s = aoCtx().session;
  // The index is tested together with the state because an n outside the list gets the same answer
  // as a wrong state: the session is deleted.
  if (s && s->State() == aoLobbySession::kListed && n >= 0 && n < s->FoundCount()) return s->JoinFound(n);
  aoSessionDelete();
  aoNetModeSet(kAoModeOffline);
}

void aoSessionStartGame() {
  if (aoNetModeGet() < 2) return;
  aoLobbySession* s = aoCtx().session;
  // A repeated request while the game is starting is ignored; passed on to commandIn it would
  // delete the session.
  if (s && s->State() == aoLobbySession::kStarting) return;
  if (aoLobbySession* in = commandIn(aoLobbySession::kInLobby)) in->RequestStart();
}

void aoSessionGoOffline() {
  aoNetModeSet(kAoModeSignedIn);
  if (aoCtx().session) aoCtx().session->Leave();
}

void aoSessionStep() {
  aoLobbySession* s = aoCtx().session;
  if (!s || !s->CurrentStep()) return;
  if (!plOnlineLoggedOn()) {
    aoNetModeSet(kAoModeSignedIn);
    s->Leave();
  }
  plOnlineRunCallbacks();
  s = aoCtx().session;  // a callback never deletes it, but read it again
  if (!s) return;
  int32_t row = -1;
  const int32_t state = s->State();
  if (state >= aoLobbySession::kInLobby && state <= aoLobbySession::kInGame) {
    // Sending has to come before the flush below, which clears the staging area. The row stays -1
    // unless the send worked and the own index lies within the member count; the flush then
    // empties the rings but files no loopback copy.
    if (!s->SendQueued()) {
      aoNetModeSet(kAoModeSignedIn);
      s->Leave();
    } else if (s->OwnIndex() < s->MemberCount()) {
      row = s->OwnIndex();
    }
  }
  s->FlushQueues(row);
}

void aoSessionRun() {
  aoLobbySession* s = aoCtx().session;
  if (!s) return;
  // A session without a step is deleted here, from outside its own step function.
  if (!s->CurrentStep()) {
    aoSessionDelete();
    return;
  }
  if (!plOnlineLoggedOn()) {
    aoNetModeSet(kAoModeSignedIn);
    s->Leave();
  }
  s->StepUpdate();
}

void aoSessionQueueUnreliable(const void* bytes, int32_t length) {
  const int32_t s = liveState();
  // Each queue holds one payload: a second call before the flush replaces the first.
  if (s >= aoLobbySession::kInLobby && s <= aoLobbySession::kInGame) {
    aoNetQueueStage(&aoCtx().session->Unreliable(), bytes, length);
  }
}

void aoSessionQueueReliable(const void* bytes, int32_t length) {
  const int32_t s = liveState();
  if (s >= aoLobbySession::kInLobby && s <= aoLobbySession::kInGame) {
    aoNetQueueStage(&aoCtx().session->Reliable(), bytes, length);
  }
}

int32_t aoSessionRecvCount(int32_t member) {
  aoLobbySession* s = live();
  if (!s || member < 0 || member >= s->MemberCount()) return 0;
  // Counts the unreliable ring only; the count holds until the next flush empties it.
  return aoNetQueueCount(&s->Unreliable(), member);
}
