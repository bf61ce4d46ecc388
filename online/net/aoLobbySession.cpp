/*
 * Runs one two-player lobby from creating, searching or joining it, through the start, to
 * exchanging packets and leaving. Service results arrive in onOnline, which changes state_; the
 * step functions notice the new state and move on. Refresh rereads the member list from the
 * service and so detects a peer who came or left. A failed join, a failed refresh in a step, or
 * cancel held while creating, searching, joining or waiting goes through Fail and Leave to
 * StepReset, which clears the session. Data travels through two queues, unreliable and reliable,
 * which SendQueued and ReceivePackets serve.
 */
#include "online/net/aoLobbySession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/kyMalloc.h"
#include "online/net/aoContext.h"
#include "platform/online/plOnlineApi.h"
#include "shell/gsSysSettings.h"

namespace {

// A bound on the packets read in one frame, so a flood cannot hold the frame.
constexpr int kAoReadsPerFrame = 1024;

const char* lobbyDataOf(void* source, const char* key) {
  return plOnlineGetLobbyData(*static_cast<const PlOnlineId*>(source), key);
}

bool below(int32_t value, int32_t limit) { return value >= 0 && value < limit; }

}  // namespace

// At most one result is awaited per object: replacing a call first unregisters the old one, so its
// late answer no longer reaches the owner. Zero stands for no call and registers nothing.
void AoCallResult::Set(PlOnlineHandler* owner, PlOnlineCall next) {
  if (call) plOnlineUnregisterCallResult(owner, call);
  call = next;
  if (call) plOnlineRegisterCallResult(owner, call);
}

void* aoLobbySession::operator new(size_t size) noexcept { return kyNew(size); }
void aoLobbySession::operator delete(void* p) { kyDelete(p); }

aoLobbySession::aoLobbySession(const AO_LOBBY_SETTINGS& settings) : settings_(settings) { Init(); }

aoLobbySession::aoLobbySession(PlOnlineId invitedLobby) {
  Init();
  lobby_ = invitedLobby;
  entered_.Set(this, plOnlineJoinLobby(invitedLobby));
  stayWhenAlone_ = 0;
  state_ = kJoining;
  SetStep(&aoLobbySession::StepJoining);
}

void aoLobbySession::Init() {
  state_ = kIdle;
  SetStep(&aoLobbySession::StepEmpty);
  // A host waits alone until a guest comes, and goes back to waiting when the guest leaves;
  // searching and joining clear this.
  stayWhenAlone_ = 1;
  aoNetQueueInit(&unreliable_, kAoUnreliableCapacity);
  aoNetQueueInit(&reliable_, kAoReliableCapacity);
  plOnlineRegisterCallback(this, kPlOnlineLobbyMemberChange);
  memberCallback_ = true;
}

aoLobbySession::~aoLobbySession() {
  if (aoCtx().session == this) aoCtx().session = nullptr;
  if (memberCallback_) plOnlineUnregisterCallback(this, kPlOnlineLobbyMemberChange);
  created_.Clear(this);
  entered_.Clear(this);
  listed_.Clear(this);
  aoNetQueueFree(&unreliable_);
  aoNetQueueFree(&reliable_);
  if (found_) kyDelete(found_);
}

// Search, JoinFound, Reset and the destructor free the table, so the pointer must not be kept past
// them.
const AO_LOBBY_INFO* aoLobbySession::Found(int32_t n) const {
  return found_ && n >= 0 && n < foundCount_ ? &found_[n] : nullptr;
}

// Refuses settings out of range before anything changes. Otherwise it only starts the request: the
// lobby has no id until OnCreated, and StepCreating waits for that.
bool aoLobbySession::CreateLobby(int32_t privateFlag) {
  const AO_LOBBY_SETTINGS& s = settings_;
  if (!below(s.player, kAoPlayerLimit) || !below(s.change, kAoChangeLimit) || !below(s.mode, kAoModeLimit) ||
      !below(s.act, kAoActLimit) || !below(s.region, kAoRegionLimit) || !below(s.range, kAoRangeLimit)) {
    return false;
  }
  private_ = privateFlag ? 1 : 0;
  info_ = AO_LOBBY_INFO{};
  aoNameCopy(info_.name, 18, plOnlineGetPersonaName());
  info_.memberLimit = 2;
  info_.memberCount = 1;
  info_.player = s.player;
  info_.change = s.change;
  info_.mode = s.mode;
  info_.act = s.act;
  info_.region = s.region;
  created_.Set(this, plOnlineCreateLobby(private_ ? kPlLobbyPrivate : kPlLobbyPublic, 2));
  state_ = kCreating;
  SetStep(&aoLobbySession::StepCreating);
  return true;
}

bool aoLobbySession::Search() {
  const AO_LOBBY_SETTINGS& s = settings_;
  if (!below(s.region, kAoRegionLimit) || !below(s.range, kAoRangeLimit)) return false;
  if (found_) kyDelete(found_);
  found_ = static_cast<AO_LOBBY_INFO*>(kyNew(sizeof(AO_LOBBY_INFO) * kAoFoundMax));
  if (found_) std::memset(static_cast<void*>(found_), 0, sizeof(AO_LOBBY_INFO) * kAoFoundMax);
  foundCount_ = 0;
  stayWhenAlone_ = 0;
  // The two sides must differ in player, so a searcher with 0 finds lobbies with 1 and the
  // reverse. A setting outside its range adds no filter and so does not narrow the search; region
  // and range had to be valid above.
  if (below(s.player, 2)) plOnlineAddLobbyNumericFilter("player", s.player, kPlLobbyCmpNotEqual);
  if (below(s.change, 2)) plOnlineAddLobbyNumericFilter("change", s.change, kPlLobbyCmpEqual);
  if (below(s.mode, 2)) plOnlineAddLobbyNumericFilter("mode", s.mode, kPlLobbyCmpEqual);
  if (below(s.act, kAoActLimit)) plOnlineAddLobbyNumericFilter("act", s.act, kPlLobbyCmpEqual);
  if (s.range == 1) plOnlineAddLobbyNumericFilter("region", s.region, kPlLobbyCmpEqual);
  plOnlineAddLobbySlotsFilter(1);
  listed_.Set(this, plOnlineRequestLobbyList());
  state_ = kSearching;
  SetStep(&aoLobbySession::StepSearching);
  return true;
}

void aoLobbySession::JoinFound(int32_t n) {
  const AO_LOBBY_INFO* entry = Found(n);
  if (!entry) return;
  // entry points into found_, so it is copied before the table is freed.
  info_ = *entry;
  const PlOnlineId id = foundIds_[n];
  kyDelete(found_);
  found_ = nullptr;
  foundCount_ = 0;
  stayWhenAlone_ = 0;
  entered_.Set(this, plOnlineJoinLobby(id));
  state_ = kJoining;
  SetStep(&aoLobbySession::StepJoining);
}

// Leaves the service's lobby at once but puts off the clearing to StepReset. Until that has run,
// kLeft makes a second call do nothing.
void aoLobbySession::Leave() {
  if (state_ == kLeft) return;
  if (lobby_) plOnlineLeaveLobby(lobby_);
  lobby_ = 0;
  SetStep(&aoLobbySession::StepReset);
  state_ = kLeft;
}

void aoLobbySession::Fail() {
  aoNetModeSet(kAoModeSignedIn);
  Leave();
}

void aoLobbySession::Reset() {
  if (lobby_) plOnlineLeaveLobby(lobby_);
  state_ = kIdle;
  FlushQueues(-1);
  lobby_ = 0;
  if (found_) kyDelete(found_);
  found_ = nullptr;
  foundCount_ = 0;
  info_ = AO_LOBBY_INFO{};
  startRequest_ = 0;
  memberCount_ = 0;
  members_[0] = members_[1] = AO_LOBBY_MEMBER{};
  stayWhenAlone_ = 0;
  ownIndex_ = ownerIndex_ = 0;
}

void aoLobbySession::FlushQueues(int32_t row) {
  aoNetQueueFlush(row, &unreliable_);
  aoNetQueueFlush(row, &reliable_);
}

// Returns false when the session cannot go on: the peer left and this side does not stay alone,
// the count is not 1 or 2, or a member id is malformed. The steps then call Fail. A full refresh
// also copies names and accepts packets from the peer; the light one skips both.
bool aoLobbySession::Refresh(bool full) {
  const int32_t count = plOnlineGetNumLobbyMembers(lobby_);
  const PlOnlineId own = plOnlineGetUserId();
  const PlOnlineId owner = plOnlineGetLobbyOwner(lobby_);
  if (!stayWhenAlone_ && memberCount_ == 2 && count == 1) return false;
  if (count < 1 || count > 2) return false;
  for (int32_t i = 0; i < count; ++i) {
    const PlOnlineId id = plOnlineGetLobbyMemberByIndex(lobby_, i);
    if (!aoSteamIdValid(id)) return false;
    AO_LOBBY_MEMBER& m = members_[i];
    m.active = 1;
    // The id is kept by both refreshes: packets are matched against it.
    m.id = id;
    if (full) aoNameCopy(m.name, kAoPersonaNameSize, plOnlineGetFriendPersonaName(id));
    if (id == owner) ownerIndex_ = i;
    if (id == own) ownIndex_ = i;
    if (full && id != own) plOnlineAcceptP2PSession(id);
  }
  // Alone again: a start request is dropped, and state_ falls back so that StepStart1 and
  // StepStart2 see the change. The steps that refresh fully choose their next step themselves; the
  // light refresh has to move the step here.
  if (count == 1) {
    members_[1] = AO_LOBBY_MEMBER{};
    startRequest_ = 0;
    state_ = kInLobby;
    if (!full) SetStep(&aoLobbySession::StepLobbyWait);
  }
  memberCount_ = count;
  info_.memberCount = count;
  return true;
}

// --- service results ---------------------------------------------------------

void aoLobbySession::onOnline(int id, const void* data, bool ioFailure) {
  switch (id) {
    case kPlOnlineLobbyCreated:
      created_.call = 0;
      if (!ioFailure && data) OnCreated(*static_cast<const PL_ONLINE_LOBBY_CREATED*>(data));
      break;
    case kPlOnlineLobbyList:
      listed_.call = 0;
      if (!ioFailure && data) OnList(*static_cast<const PL_ONLINE_LOBBY_LIST*>(data));
      break;
    case kPlOnlineLobbyEnter:
      entered_.call = 0;
      if (!ioFailure && data) OnEntered(*static_cast<const PL_ONLINE_LOBBY_ENTER*>(data));
      break;
    case kPlOnlineLobbyMemberChange:
      if (data && lobby_ && static_cast<const PL_ONLINE_MEMBER_CHANGE*>(data)->lobby == lobby_ &&
          state_ >= kInLobby && state_ <= kInGame) {
        // The light pass returns the step to StepLobbyWait when the peer has gone and this side
        // stays; the full pass fills in the name of one who came and accepts their packets. A
        // false result is ignored here, as the running step refreshes again and fails by itself.
        Refresh(false);
        Refresh(true);
      }
      break;
    default: break;
  }
}

void aoLobbySession::OnCreated(const PL_ONLINE_LOBBY_CREATED& r) {
  if (r.result != kPlResultOk || state_ != kCreating) return;
  lobby_ = r.lobby;
  aoDebugPrint("local lobby SteamID: %llu\n", static_cast<unsigned long long>(lobby_));
  char text[64];
  snprintf(text, sizeof text, "%s's", plOnlineGetPersonaName());
  plOnlineSetLobbyData(lobby_, "name", text);
  const struct {
    const char* key;
    int32_t value;
  } values[] = {{"player", settings_.player}, {"change", settings_.change}, {"mode", settings_.mode},
                {"act", settings_.act},       {"region", settings_.region}, {"range", settings_.range}};
  for (const auto& v : values) {
    snprintf(text, sizeof text, "%d", v.value);
    plOnlineSetLobbyData(lobby_, v.key, text);
  }
  plOnlineSetLobbyData(lobby_, "priv", private_ ? "1" : "0");
  role_ = 1;
  ownIndex_ = ownerIndex_ = 0;
  state_ = kInLobby;
}

void aoLobbySession::OnList(const PL_ONLINE_LOBBY_LIST& r) {
  if (state_ != kSearching) return;
  foundCount_ = 0;
  const int32_t n = int32_t(std::min<uint32_t>(r.count, kAoFoundMax));
  for (int32_t i = 0; i < n && found_; ++i) {
    PlOnlineId id = plOnlineGetLobbyByIndex(i);
    if (!aoSteamIdValid(id)) continue;
    AO_LOBBY_INFO entry{};
    // Set before the read, which carries these three over. position counts accepted lobbies only:
    // if the second of three is rejected, the third gets position 1, in line with foundIds_.
    entry.memberLimit = plOnlineGetLobbyMemberLimit(id);
    entry.memberCount = plOnlineGetNumLobbyMembers(id);
    entry.position = foundCount_;
    if (!aoLobbyInfoRead(lobbyDataOf, &id, true, gsRegion, &entry)) continue;
    found_[foundCount_] = entry;
    foundIds_[foundCount_] = id;
    ++foundCount_;
  }
  state_ = kListed;
}

void aoLobbySession::OnEntered(const PL_ONLINE_LOBBY_ENTER& r) {
  if (state_ != kJoining) return;
  PlOnlineId id = r.lobby;
  AO_LOBBY_INFO read = info_;
  // A refused join, or a lobby whose data does not read, is a failed join.
  if (r.response != kPlEnterSuccess || !aoSteamIdValid(id) || !aoLobbyInfoRead(lobbyDataOf, &id, false, 0, &read)) {
    // Stored so that Leave, called by Fail, leaves this lobby.
    lobby_ = id;
    Fail();
    return;
  }
  lobby_ = id;
  info_ = read;
  state_ = kInLobby;
  role_ = 2;
  ownIndex_ = 1;
  ownerIndex_ = 0;
}

// --- steps ---------------------------------------------------------------------

void aoLobbySession::StepEmpty() {}

void aoLobbySession::StepCreating() {
  if (aoCancelHeld()) return Fail();
  if (state_ == kInLobby) SetStep(&aoLobbySession::StepLobbyWait);
}

void aoLobbySession::StepSearching() {
  if (aoCancelHeld()) return Fail();
  if (state_ == kListed) SetStep(&aoLobbySession::StepEmpty);
}

void aoLobbySession::StepJoining() {
  if (aoCancelHeld()) return Fail();
  if (state_ != kInLobby) return;
  // Counting two members in advance lets the first Refresh notice a host who has already gone:
  // with a count of 1 and stayWhenAlone_ zero it fails instead of leaving the guest alone in the
  // lobby.
  memberCount_ = 2;
  ownIndex_ = 1;
  ownerIndex_ = 0;
  stayWhenAlone_ = 0;
  SetStep(&aoLobbySession::StepLobbyWait);
}

void aoLobbySession::StepLobbyWait() {
  if (aoCancelHeld() || !Refresh(true)) return Fail();
  // Refresh has just cleared the request if nobody else is here, so a start needs two members.
  if (startRequest_) {
    SetStep(&aoLobbySession::StepStart1);
    state_ = kStarting;
  }
}

void aoLobbySession::StepStart1() {
  if (aoCancelHeld() || !Refresh(true)) return Fail();
  SetStep(state_ == kStarting ? &aoLobbySession::StepStart2 : &aoLobbySession::StepLobbyWait);
}

void aoLobbySession::StepStart2() {
  if (aoCancelHeld() || !Refresh(true)) return Fail();
  if (state_ != kStarting) return SetStep(&aoLobbySession::StepLobbyWait);
  SetStep(&aoLobbySession::StepGame);
  state_ = kInGame;
}

void aoLobbySession::StepGame() {
  if (!Refresh(false)) return Fail();
  // Refresh may have just sent the session back to the lobby; packets are then left unread. Cancel
  // is not tested in this step, so holding it does not end a game.
  if (state_ == kInGame) ReceivePackets();
}

void aoLobbySession::StepReset() {
  Reset();
  StepEnd();
  SetFrameCounter(kAoFramesFrozen);
}

// --- transport -----------------------------------------------------------------

bool aoLobbySession::SendQueued() {
  const int32_t count = plOnlineGetNumLobbyMembers(lobby_);
  for (int32_t i = 0; i < count; ++i) {
    if (i == ownIndex_) continue;
    const PlOnlineId to = plOnlineGetLobbyMemberByIndex(lobby_, i);
    if (!aoSteamIdValid(to)) return false;
    AO_NET_QUEUE* queues[2] = {&unreliable_, &reliable_};
    for (uint16_t q = 0; q < 2; ++q) {
      const int32_t len = queues[q]->stagedLength;
      if (len <= 0) continue;
      std::memcpy(sendBuffer_, queues[q]->staged, size_t(len));
      // Two bytes follow the data, the queue number and a zero: 10 staged bytes go out as 12, with
      // 0 or 1 at offset 10. The receiving side needs this to choose the queue.
      sendBuffer_[len] = uint8_t(q);
      sendBuffer_[len + 1] = 0;
      plOnlineSendP2PPacket(to, sendBuffer_, uint32_t(len + 2), q ? kPlP2PReliable : kPlP2PUnreliable, 0);
    }
  }
  return true;
}

void aoLobbySession::ReceivePackets() {
  uint8_t packet[kAoNetPacketMax + 2];
  uint32_t size = 0;
  for (int reads = 0; reads < kAoReadsPerFrame && plOnlineIsP2PPacketAvailable(&size, 0); ++reads) {
    PlOnlineId from = 0;
    if (!plOnlineReadP2PPacket(packet, sizeof packet, &size, &from, 0)) break;
    int32_t length = 0;
    const int32_t queue = aoP2PPacketSplit(packet, size, &length);
    if (queue < 0) continue;
    int32_t row = -1;
    // The sender's id as reported by the service, not anything in the packet, picks the row.
    for (int32_t i = 0; i < memberCount_ && i < 2; ++i) {
      if (members_[i].active && members_[i].id == from) row = i;
    }
    if (row < 0) continue;  // not a member: dropped
    aoNetQueuePush(row, packet, queue ? &reliable_ : &unreliable_, length);
  }
}
