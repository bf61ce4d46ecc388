/*
 * Brings two players from the lobby into a shared exchange through a handshake in steps. Each side
 * writes its own small record to a sync channel and reads the records back into host and guest,
 * and the steps test those two copies. Update drives it all: it publishes first, then checks
 * whether a member has asked to end, then runs the current step, so it must be called until the
 * link is released. The normal path goes from waiting for the game through hello, ready, confirm
 * and commit to the exchange; a cancel or an end request leads to StEnd.
 */
#include "online/lobby/dmLobbyLink.h"

#include <cstring>

#include "online/gmNetProgress.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/net/aoSyncState.h"

// Both players must agree on this layout: flags at byte 0, region at byte 4. aoLobbyReadyRead is
// its mirror and has to change with it.
void aoLobbyReadyWrite(const AO_LOBBY_READY& in, uint8_t out[kAoLobbyReadySize]) {
  aoSyncStore32(out, in.flags);
  aoSyncStore32(out + 4, static_cast<uint32_t>(in.region));
}

AO_LOBBY_READY aoLobbyReadyRead(const uint8_t in[kAoLobbyReadySize]) {
  return AO_LOBBY_READY{aoSyncLoad32(in), static_cast<int32_t>(aoSyncLoad32(in + 4))};
}

namespace {

bool linkOnline() { return aoNetModeGet() >= 2; }

// The session is in game (state 7) while online.
bool linkInGame() {
  const aoLobbySession* s = aoSessionGet();
  return linkOnline() && s && s->State() == aoLobbySession::kInGame;
}

// The session object is gone for a protocol fault: every later query answers offline.
void linkDropSession() {
  aoSessionDelete();
  aoNetModeSet(kAoModeOffline);
}

}  // namespace

int dmLobbyLink::Setup(bool hostSide, bool modeZero) {
  flags = (flags & ~(kDmLinkHost | kDmLinkModeZero)) | (hostSide ? kDmLinkHost : 0u) |
          (modeZero ? kDmLinkModeZero : 0u);
  region = aoSessionRegion();
  return Start();
}

int dmLobbyLink::Start() {
  if (!IsReleased()) return 0;
  // Only the role and mode bits survive; the done, failed and cancel results of an earlier run are
  // cleared here.
  flags = kDmLinkRunning | (flags & (kDmLinkHost | kDmLinkModeZero));
  aoSessionStartGame();
  state.object = this;
  state.Set(&dmLobbyLink::StWaitGame);
  return 1;
}

void dmLobbyLink::Release() {
  if (IsReleased()) return;
  flags &= ~kDmLinkReady;
  // This only asks for the end. The running bit falls in StEnd, so Update has to go on being
  // called after Release.
  if (aoSyncGet()) aoSyncRequestEnd();
}

void dmLobbyLink::Publish() {
  if (!(flags & kDmLinkPublish) || !linkInGame()) return;
  const aoNetSync* sync = aoSyncGet();
  // Once this side has asked to end, or the sync has moved to another phase, the records are left
  // alone.
  if (!sync || sync->own.phase != kAoLobbyReadyPhase || (sync->own.flags & kAoSyncFlagEnd)) return;
  const aoSyncStateChannel* channel = aoCtx().stateChannel;
  if (!channel) {
    linkDropSession();
    return;
  }
  if (channel->size != kAoLobbyReadySize) return;
  if (aoSyncStateInSync()) {
    uint8_t e[kAoLobbyReadySize];
    aoLobbyReadyWrite(own, e);
    aoSyncStateWrite(e);
  }
  for (int32_t m = 0; m < 2; ++m) {
    const uint8_t* e = aoSyncStatePeer(m);
    if (!e) continue;
    const AO_LOBBY_READY r = aoLobbyReadyRead(e);
    // Records are sorted by the role bit they carry and not by member index. One that has no role
    // yet, as before StHello, changes neither copy.
    if (r.flags & kAoReadyHost) host = r;
    if (r.flags & kAoReadyGuest) guest = r;
  }
}

void dmLobbyLink::Update() {
  if (IsReleased()) return;
  Publish();
  const aoNetSync* sync = aoSyncGet();
  // StEnd is excluded so that it is not entered anew on every update while it waits for the other
  // member.
  if (sync && !state.Is(&dmLobbyLink::StEnd) && aoSyncAnyEnd(*sync, aoSyncMembers())) {
    flags &= ~kDmLinkReady;
    aoSyncRequestEnd();
    state.Set(&dmLobbyLink::StEnd);
  }
  state.object = this;
  dmStateDispatch(&state);
}

void dmLobbyLink::StWaitGame() {
  if (!linkOnline()) {
    flags |= kDmLinkFailed;
    if (aoSyncGet()) aoSyncRequestEnd();
    state.Set(&dmLobbyLink::StEnd);
    return;
  }
  if (aoSessionInGame()) state.Set(&dmLobbyLink::StOpenChannel);
}

void dmLobbyLink::StOpenChannel() {
  if (state.frame == 0) {
    // Cleared so that flags from an earlier run cannot pass for this run's answers.
    own = host = guest = AO_LOBBY_READY{};
    aoSyncCreate();
    if (!aoSyncGet()) {
      linkDropSession();
      state.Set(&dmLobbyLink::StHello);
      return;
    }
    aoSyncSetPhase(kAoLobbyReadyPhase);
    aoSyncOpenState(kAoLobbyReadySize, kAoLobbyReadyInterval);
    aoSyncNextStep();
  }
  if (aoSyncPeersAtStep()) state.Set(&dmLobbyLink::StHello);
}

void dmLobbyLink::StHello() {
  if (state.frame == 0) {
    // The role bit goes in before publishing is switched on, so the first record sent already says
    // whose it is.
    own.flags |= (flags & kDmLinkHost) ? kAoReadyHost : kAoReadyGuest;
    own.region = region;
    flags |= kDmLinkPublish;
  }
  const uint32_t role = kAoReadyHost | kAoReadyGuest;
  if ((host.flags & role) && (guest.flags & role)) {
    flags |= kDmLinkReady;
    state.Set(&dmLobbyLink::StWaitReady);
  }
}

void dmLobbyLink::StWaitReady() {
  // Tested before the ready bits, so a cancel wins even when both sides are ready.
  if (Other().flags & kAoReadyCancel) {
    state.Set(&dmLobbyLink::StPeerCancel);
    return;
  }
  if ((host.flags & kAoReadyReady) && (guest.flags & kAoReadyReady)) state.Set(&dmLobbyLink::StConfirm);
}

// Ready can still be withdrawn here. If either side drops it, the own confirm bit is taken back
// and the link waits again; otherwise it moves on once both records show confirm.
void dmLobbyLink::StConfirm() {
  if (state.frame == 0) own.flags |= kAoReadyConfirm;
  if (!(host.flags & kAoReadyReady) || !(guest.flags & kAoReadyReady)) {
    own.flags &= ~kAoReadyConfirm;
    state.Set(&dmLobbyLink::StWaitReady);
    return;
  }
  if ((host.flags & kAoReadyConfirm) && (guest.flags & kAoReadyConfirm)) state.Set(&dmLobbyLink::StCommit);
}

// Asks for a third matching bit, so a side enters the exchange only after seeing ready, confirm
// and commit in both records. If ready is dropped, it goes back one step to StConfirm, which falls
// back to StWaitReady if ready is still missing.
void dmLobbyLink::StCommit() {
  if (state.frame == 0) own.flags |= kAoReadyCommit;
  if (!(host.flags & kAoReadyReady) || !(guest.flags & kAoReadyReady)) {
    own.flags &= ~(kAoReadyConfirm | kAoReadyCommit);
    state.Set(&dmLobbyLink::StConfirm);
    return;
  }
  if ((host.flags & kAoReadyCommit) && (guest.flags & kAoReadyCommit)) state.Set(&dmLobbyLink::StExchange);
}

void dmLobbyLink::StExchange() {
  if (state.frame == 0) {
    gmNetProgressFlags.rule = (flags & kDmLinkModeZero) ? 1 : 0;
    gmNetExchangeCreate();
  }
  // The exchange object's disappearance is the signal that it has finished. The sync manager is
  // not deleted on this path, unlike in StEnd.
  if (gmNetExchangeGet()) return;
  flags |= kDmLinkDone;
  flags &= ~(kDmLinkRunning | kDmLinkReady);
}

void dmLobbyLink::StPeerCancel() {
  flags |= kDmLinkPeerCancel;
  if (aoSyncGet()) aoSyncRequestEnd();
  state.Set(&dmLobbyLink::StEnd);
}

void dmLobbyLink::StEnd() {
  if (const aoNetSync* sync = aoSyncGet()) {
    // The manager stays until every member has flagged its end, since deleting it sooner would cut
    // off a peer that has not finished.
    if (!aoSyncEveryEnd(*sync, aoSyncMembers())) return;
    aoCtx().syncIdle = 0;
    aoSyncDropChannels();
    aoSyncManagerDelete();
  }
  // The failed and peer cancel bits are kept, so the owner can still read why the link ended.
  flags &= ~(kDmLinkRunning | kDmLinkReady);
}

// The buffer must hold 17 bytes. It stays an empty string until the link is ready; after that, a
// missing member or a session no longer in game gives ERROR. The second name needs a member count
// of at least 2.
void dmLobbyLink::MemberName(char* out, bool first) const {
  std::memset(out, 0, 17);
  if (!IsReady()) return;
  const aoLobbySession* s = aoSessionGet();
  const int32_t want = first ? 0 : 1;
  if (linkInGame() && s->MemberCount() > want) {
    aoNameCopy(out, 17, s->Member(want).name);
  } else {
    aoNameCopy(out, 17, "ERROR");
  }
}

bool dmLobbyLink::OwnReady() const {
  // Reads the copy that came back through the channel and not own, so a newly set ready bit counts
  // only after Publish has read it back.
  const AO_LOBBY_READY& mine = (flags & kDmLinkHost) ? host : guest;
  return IsReady() && (mine.flags & kAoReadyReady);
}

bool dmLobbyLink::BothReady() const {
  return IsReady() && (host.flags & kAoReadyReady) && (guest.flags & kAoReadyReady);
}
