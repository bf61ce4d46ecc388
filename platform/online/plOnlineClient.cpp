#include "platform/online/plOnlineClient.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Packets, and their bytes, that may wait unread: a peer that goes on
// sending to a game that does not read (between scenes, or after its
// session) fills no more than this.
constexpr size_t kClientPacketMax = 8192;
constexpr size_t kClientPacketBytesMax = 256 * 1024;
// Messages the game may send before the sign-in is done (they go once it
// is; past this they are dropped, and their calls fail in time).
constexpr size_t kClientHeldMax = 1024;
// Downloads kept for reading entries (the oldest go first).
constexpr size_t kClientDownloadsKept = 16;

// Calls given up on whose late answers are still recognised.
constexpr size_t kClientExpiredKept = 64;

uint64_t clientNowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool clientTextOk(const char* s, size_t max, bool nonEmpty) {
  if (!s) return false;
  const size_t n = strnlen(s, max + 1);
  return n <= max && (n > 0 || !nonEmpty);
}

}  // namespace

const void* PlOnlineClient::Event::record() const {
  switch (id) {
    case kPlOnlineLobbyJoinRequested: return &joinRequested;
    case kPlOnlineLobbyEnter: return &enter;
    case kPlOnlineLobbyMemberChange: return &memberChange;
    case kPlOnlineLobbyList: return &list;
    case kPlOnlineLobbyCreated: return &created;
    case kPlOnlineAchievementStored: return &stored;
    case kPlOnlineBoardFound: return &board;
    case kPlOnlineEntriesDownloaded: return &entries;
    case kPlOnlineScoreUploaded: return &uploaded;
    default: return nullptr;
  }
}

PlOnlineClient::PlOnlineClient(const PL_ONLINE_CLIENT_CONFIG& config, std::unique_ptr<PlOnlineLink> link)
    : config_(config), link_(std::move(link)) {
  if (config_.name.size() > kPlOnlineNameMax) config_.name.resize(kPlOnlineNameMax);
  if (config_.name.empty()) config_.name = "Player";
  names_[config_.account] = config_.name;
  if (!config_.claimsPath.empty()) claims_ = plOnlineClaimsLoad(config_.claimsPath);
  if (!link_ || config_.account == 0) {
    lost_ = true;
    return;
  }
  if (!plSignInExchange(&exchange_)) {
    std::fprintf(stderr, "online: no sign-in can be made (the system's random source failed: %s); not signed in.\n",
                 std::strerror(errno));
    refusal_ = kPlRefuseNoRandom;
    lose();
    return;
  }
  link_->send(kPlWireControl, plSignInHello(config_.account, config_.name, exchange_.pub));
  // What came back at once (the achievements held) is taken now; callbacks
  // still wait for runCallbacks.
  int channel = 0;
  std::vector<uint8_t> bytes;
  while (!lost_ && link_->poll(&channel, &bytes)) receive(channel, bytes.data(), bytes.size());
}

void PlOnlineClient::transmit(int channel, const std::vector<uint8_t>& bytes) {
  link_->send(channel, seal_.active() ? seal_.seal(channel, bytes) : bytes);
}

void PlOnlineClient::put(int channel, const std::vector<uint8_t>& bytes) {
  if (welcomed_) {
    transmit(channel, bytes);
  } else if (held_.size() < kClientHeldMax) {
    held_.emplace_back(channel, bytes);
  }
}

PlOnlineClient::~PlOnlineClient() {
  if (link_) link_->close();
  sodium_memzero(exchange_.sec, sizeof exchange_.sec);
}

bool PlOnlineClient::loggedOn() const {
  return !lost_ && link_ && link_->up();
}

void PlOnlineClient::lose() {
  if (lost_) return;
  lost_ = true;
  // A refusal has said why already.
  if (!refusal_) std::fprintf(stderr, "online: the link to the lobby service was lost; signed out.\n");
  if (link_) link_->close();
  // Every call still open fails; the lobby is gone with the link.
  for (const auto& [call, id] : open_) {
    Event ev;
    ev.id = id;
    ev.call = call;
    ev.ioFailure = true;
    events_.push_back(ev);
  }
  open_.clear();
  since_.clear();
  joined_ = PL_WIRE_LOBBY{};
  invite_ = PL_WIRE_LOBBY{};
  offer_ = PL_ONLINE_JOIN_REQUESTED{};
}

void PlOnlineClient::runCallbacks() {
  if (!lost_ && link_) {
    int channel = 0;
    std::vector<uint8_t> bytes;
    while (!lost_ && link_->poll(&channel, &bytes)) receive(channel, bytes.data(), bytes.size());
    if (!lost_ && !link_->up()) lose();
    expireCalls();
  }
  // Only what is due now: events raised by the handlers wait for the next call.
  std::deque<Event> due;
  due.swap(events_);
  for (const Event& ev : due) {
    if (ev.call) {
      auto it = results_.find(ev.call);
      if (it == results_.end()) continue;
      PlOnlineHandler* h = it->second;
      results_.erase(it);
      h->onOnline(ev.id, ev.record(), ev.ioFailure);
      continue;
    }
    std::vector<uint64_t> serials;
    for (const Registration& r : regs_) {
      if (r.id == ev.id) serials.push_back(r.serial);
    }
    for (uint64_t serial : serials) {
      auto it = std::find_if(regs_.begin(), regs_.end(), [&](const Registration& r) { return r.serial == serial; });
      if (it != regs_.end()) it->handler->onOnline(ev.id, ev.record(), false);
    }
  }
}

void PlOnlineClient::registerCallback(PlOnlineHandler* h, int id) {
  if (!h) return;
  for (const Registration& r : regs_) {
    if (r.handler == h && r.id == id) return;
  }
  regs_.push_back(Registration{h, id, nextSerial_++});
}

void PlOnlineClient::unregisterCallback(PlOnlineHandler* h, int id) {
  regs_.erase(std::remove_if(regs_.begin(), regs_.end(),
                             [&](const Registration& r) { return r.handler == h && r.id == id; }),
              regs_.end());
}

void PlOnlineClient::registerCallResult(PlOnlineHandler* h, PlOnlineCall call) {
  if (h && call) results_[call] = h;
}

void PlOnlineClient::unregisterCallResult(PlOnlineHandler* h, PlOnlineCall call) {
  auto it = results_.find(call);
  if (it != results_.end() && it->second == h) results_.erase(it);
}

PlOnlineCall PlOnlineClient::startCall(int id, std::vector<uint8_t>& message) {
  const PlOnlineCall call = nextCall_++;
  // The call handle is the message's first field after its kind.
  for (int i = 0; i < 8; ++i) message[size_t(1 + i)] = uint8_t(call >> (8 * i));
  if (!loggedOn()) {
    Event ev;
    ev.id = id;
    ev.call = call;
    ev.ioFailure = true;
    events_.push_back(ev);
    return call;
  }
  open_[call] = id;
  since_[call] = clientNowMs();
  put(kPlWireControl, message);
  return call;
}

void PlOnlineClient::finishCall(Event ev) {
  since_.erase(ev.call);
  if (expired_.erase(ev.call)) return;  // given up on already
  open_.erase(ev.call);
  events_.push_back(ev);
}

void PlOnlineClient::expireCalls() {
  const uint64_t now = clientNowMs();
  for (auto it = since_.begin(); it != since_.end();) {
    if (now - it->second < config_.callTimeoutMs) {
      ++it;
      continue;
    }
    const PlOnlineCall call = it->first;
    it = since_.erase(it);
    auto o = open_.find(call);
    if (o == open_.end()) continue;
    std::fprintf(stderr, "online: the lobby service did not answer within %u ms; the request failed.\n",
                 unsigned(config_.callTimeoutMs));
    Event ev;
    ev.id = o->second;
    ev.call = call;
    ev.ioFailure = true;
    events_.push_back(ev);
    expired_[call] = o->second;
    open_.erase(o);
    while (expired_.size() > kClientExpiredKept) expired_.erase(expired_.begin());
  }
}

const char* PlOnlineClient::friendPersonaName(PlOnlineId user) const {
  if (!plOnlineIsUser(user)) return "";
  auto it = names_.find(plOnlineAccount(user));
  return it == names_.end() ? "" : it->second.c_str();
}

void PlOnlineClient::learn(const PL_WIRE_LOBBY& l) {
  for (const PL_WIRE_MEMBER& m : l.members) {
    if (!m.name.empty()) names_[m.account] = m.name;
  }
}

const PL_WIRE_LOBBY* PlOnlineClient::find(PlOnlineId lobby, bool withMembers) const {
  if (lobby == 0) return nullptr;
  if (joined_.id == lobby) return &joined_;
  if (invite_.id == lobby) return &invite_;
  if (withMembers) return nullptr;
  for (const PL_WIRE_LOBBY& l : list_) {
    if (l.id == lobby) return &l;
  }
  return nullptr;
}

PlOnlineCall PlOnlineClient::createLobby(int type, int maxMembers) {
  if (type < kPlLobbyPrivate || type > kPlLobbyPublic || maxMembers < 1 || maxMembers > int(kPlOnlineMemberMax)) {
    return 0;
  }
  PlWireWriter w(kPlMsgCreateLobby);
  w.u64(0).u8(uint32_t(type)).u8(uint32_t(maxMembers));
  return startCall(kPlOnlineLobbyCreated, w.bytes());
}

bool PlOnlineClient::setLobbyData(PlOnlineId lobby, const char* key, const char* value) {
  if (!loggedOn() || lobby == 0 || joined_.id != lobby || joined_.owner != config_.account) return false;
  if (!clientTextOk(key, kPlOnlineKeyMax, true) || !clientTextOk(value, kPlOnlineValueMax, false)) return false;
  auto it = std::find_if(joined_.data.begin(), joined_.data.end(), [&](const PL_WIRE_DATA& d) { return d.key == key; });
  if (it != joined_.data.end()) {
    it->value = value;
  } else if (joined_.data.size() >= kPlOnlineDataMax) {
    return false;
  } else {
    joined_.data.push_back(PL_WIRE_DATA{key, value});
  }
  PlWireWriter w(kPlMsgSetLobbyData);
  w.u64(lobby).text(key).text(value);
  put(kPlWireControl, w.bytes());
  return true;
}

const char* PlOnlineClient::lobbyData(PlOnlineId lobby, const char* key) const {
  const PL_WIRE_LOBBY* l = find(lobby, false);
  if (!l || !key) return "";
  for (const PL_WIRE_DATA& d : l->data) {
    if (d.key == key) return d.value.c_str();
  }
  return "";
}

void PlOnlineClient::addListNumericFilter(const char* key, int value, int comparison) {
  if (!clientTextOk(key, kPlOnlineKeyMax, true) || filters_.size() >= kPlOnlineFilterMax) return;
  if (comparison != kPlLobbyCmpEqual && comparison != kPlLobbyCmpNotEqual) return;
  filters_.push_back(Filter{key, value, comparison});
}

void PlOnlineClient::addListSlotsFilter(int slots) {
  slotsFilter_ = std::clamp(slots, 0, int(kPlOnlineMemberMax));
}

PlOnlineCall PlOnlineClient::requestLobbyList() {
  PlWireWriter w(kPlMsgRequestList);
  w.u64(0).u8(uint32_t(filters_.size()));
  for (const Filter& f : filters_) w.text(f.key).i32(f.value).u8(uint32_t(f.cmp));
  w.u8(uint32_t(slotsFilter_));
  filters_.clear();
  slotsFilter_ = 0;
  return startCall(kPlOnlineLobbyList, w.bytes());
}

PlOnlineId PlOnlineClient::lobbyByIndex(int index) const {
  return index >= 0 && size_t(index) < list_.size() ? list_[size_t(index)].id : 0;
}

PlOnlineCall PlOnlineClient::joinLobby(PlOnlineId lobby) {
  if (!plOnlineIsLobby(lobby)) return 0;
  left_.erase(std::remove(left_.begin(), left_.end(), lobby), left_.end());
  PlWireWriter w(kPlMsgJoinLobby);
  w.u64(0).u64(lobby);
  return startCall(kPlOnlineLobbyEnter, w.bytes());
}

void PlOnlineClient::leaveLobby(PlOnlineId lobby) {
  if (lobby == 0 || joined_.id != lobby) return;
  joined_ = PL_WIRE_LOBBY{};
  left_.push_back(lobby);
  if (left_.size() > 16) left_.erase(left_.begin());
  if (!loggedOn()) return;
  PlWireWriter w(kPlMsgLeaveLobby);
  w.u64(lobby);
  put(kPlWireControl, w.bytes());
}

int PlOnlineClient::lobbyMemberLimit(PlOnlineId lobby) const {
  const PL_WIRE_LOBBY* l = find(lobby, false);
  return l ? l->limit : 0;
}

int PlOnlineClient::lobbyMemberCount(PlOnlineId lobby) const {
  const PL_WIRE_LOBBY* l = find(lobby, false);
  return l ? int(l->members.size()) : 0;
}

PlOnlineId PlOnlineClient::lobbyMemberByIndex(PlOnlineId lobby, int index) const {
  const PL_WIRE_LOBBY* l = find(lobby, true);
  if (!l || index < 0 || size_t(index) >= l->members.size()) return 0;
  return plOnlineUserId(l->members[size_t(index)].account);
}

PlOnlineId PlOnlineClient::lobbyOwner(PlOnlineId lobby) const {
  const PL_WIRE_LOBBY* l = find(lobby, true);
  return l && l->owner ? plOnlineUserId(l->owner) : 0;
}

void PlOnlineClient::overlayInviteDialog(PlOnlineId lobby) {
  overlays_.push_back(Overlay{"invite", lobby});
  if (!config_.inviteAccount || !loggedOn() || joined_.id != lobby || lobby == 0) return;
  PlWireWriter w(kPlMsgInvite);
  w.u64(lobby).u32(config_.inviteAccount);
  put(kPlWireControl, w.bytes());
}

bool PlOnlineClient::offeredInvite(PL_ONLINE_JOIN_REQUESTED* out) const {
  if (!offer_.lobby) return false;
  if (out) *out = offer_;
  return true;
}

bool PlOnlineClient::answerInvite(bool accept) {
  if (!offer_.lobby) return false;
  if (accept) {
    Event ev;
    ev.id = kPlOnlineLobbyJoinRequested;
    ev.joinRequested = offer_;
    events_.push_back(ev);
  }
  overlays_.push_back(Overlay{accept ? "invitation accepted" : "invitation declined", offer_.lobby});
  offer_ = PL_ONLINE_JOIN_REQUESTED{};
  return true;
}

void PlOnlineClient::overlayToUser(const char* dialog, PlOnlineId user) {
  overlays_.push_back(Overlay{dialog ? std::string(dialog, strnlen(dialog, 64)) : std::string(), user});
}

bool PlOnlineClient::sendP2P(PlOnlineId to, const void* data, uint32_t size, int sendType, int channel) {
  if (!loggedOn() || !plOnlineIsUser(to) || !data || size == 0 || size > kPlOnlinePayloadMax) return false;
  if ((sendType != kPlP2PUnreliable && sendType != kPlP2PReliable) || channel < 0 || channel > kPlOnlineChannelMax) {
    return false;
  }
  PlWireWriter w(kPlMsgSendP2P);
  w.u32(plOnlineAccount(to)).u8(uint32_t(channel)).u8(uint32_t(sendType)).u16(size);
  w.raw(static_cast<const uint8_t*>(data), size);
  put(sendType == kPlP2PReliable ? kPlWireReliable : kPlWireUnreliable, w.bytes());
  return true;
}

bool PlOnlineClient::p2pAvailable(uint32_t* size, int channel) const {
  auto it = packets_.find(channel);
  if (it == packets_.end() || it->second.empty()) return false;
  if (size) *size = uint32_t(it->second.front().bytes.size());
  return true;
}

bool PlOnlineClient::readP2P(void* dest, uint32_t capacity, uint32_t* size, PlOnlineId* from, int channel) {
  auto it = packets_.find(channel);
  if (it == packets_.end() || it->second.empty()) return false;
  Packet& p = it->second.front();
  const size_t n = std::min<size_t>(capacity, p.bytes.size());
  if (dest && n) std::memcpy(dest, p.bytes.data(), n);
  if (size) *size = uint32_t(p.bytes.size());
  if (from) *from = plOnlineUserId(p.from);
  packetBytes_ -= p.bytes.size();
  it->second.pop_front();
  --packetCount_;
  return true;
}

void PlOnlineClient::keep(const PL_WIRE_P2P& m) {
  auto full = [&] { return packetCount_ >= kClientPacketMax || packetBytes_ + m.size > kClientPacketBytesMax; };
  for (auto& [channel, queue] : packets_) {
    for (auto it = queue.begin(); full() && it != queue.end();) {
      if (it->reliable) {
        ++it;
        continue;
      }
      packetBytes_ -= it->bytes.size();
      --packetCount_;
      it = queue.erase(it);
    }
  }
  if (full()) return;
  packets_[m.channel].push_back(Packet{m.peer, m.sendType == kPlP2PReliable, std::vector<uint8_t>(m.bytes, m.bytes + m.size)});
  ++packetCount_;
  packetBytes_ += m.size;
}

bool PlOnlineClient::acceptP2P(PlOnlineId user) {
  if (!plOnlineIsUser(user)) return false;
  accepted_.push_back(user);
  return true;
}

PlOnlineCall PlOnlineClient::findOrCreateBoard(const char* name, int sort, int display) {
  if (!clientTextOk(name, kPlOnlineBoardNameMax, true)) return 0;
  if (sort < kPlSortAscending || sort > kPlSortDescending || display < kPlDisplayNumeric ||
      display > kPlDisplaySeconds) {
    return 0;
  }
  PlWireWriter w(kPlMsgFindBoard);
  w.u64(0).text(name).u8(uint32_t(sort)).u8(uint32_t(display));
  return startCall(kPlOnlineBoardFound, w.bytes());
}

PlOnlineCall PlOnlineClient::uploadScore(uint64_t board, int method, int32_t score, const int32_t* details,
                                         int count) {
  if (board == 0 || (method != kPlUploadKeepBest && method != kPlUploadForce)) return 0;
  if (count < 0 || count > int(kPlOnlineDetailMax) || (count > 0 && !details)) return 0;
  PlWireWriter w(kPlMsgUploadScore);
  w.u64(0).u64(board).u8(uint32_t(method)).i32(score).u8(uint32_t(count));
  for (int i = 0; i < count; ++i) w.i32(details[i]);
  return startCall(kPlOnlineScoreUploaded, w.bytes());
}

PlOnlineCall PlOnlineClient::downloadEntries(uint64_t board, int kind, int start, int end) {
  if (board == 0 || kind < kPlEntriesGlobal || kind > kPlEntriesFriends) return 0;
  if (kind == kPlEntriesGlobal && (start < 1 || end < start || end > kPlOnlineRankMax)) return 0;
  if (kind == kPlEntriesAroundUser && (start < -kPlOnlineRankMax || end < start || end > kPlOnlineRankMax)) return 0;
  PlWireWriter w(kPlMsgDownload);
  w.u64(0).u64(board).u8(uint32_t(kind)).i32(start).i32(end);
  return startCall(kPlOnlineEntriesDownloaded, w.bytes());
}

bool PlOnlineClient::downloadedEntry(uint64_t entries, int index, PL_ONLINE_ENTRY* entry, int32_t* details,
                                     int maxDetails) const {
  auto it = downloads_.find(entries);
  if (it == downloads_.end() || index < 0 || size_t(index) >= it->second.size()) return false;
  const Entry& e = it->second[size_t(index)];
  if (entry) *entry = e.e;
  for (int i = 0; details && i < maxDetails && size_t(i) < e.details.size(); ++i) details[i] = e.details[size_t(i)];
  return true;
}

// Held only once the service has reported it stored; one set here and not
// yet stored is not.
bool PlOnlineClient::achievement(const char* name, bool* achieved) const {
  if (!clientTextOk(name, kPlOnlineAchNameMax, true)) return false;
  const auto it = achievements_.find(name);
  if (achieved) *achieved = it != achievements_.end() && it->second;
  return true;
}

// An achievement not stored yet goes with the next store again, so a store
// lost with the link is sent once more when it is set again.
bool PlOnlineClient::setAchievement(const char* name) {
  if (!clientTextOk(name, kPlOnlineAchNameMax, true)) return false;
  const auto it = achievements_.find(name);
  if (it != achievements_.end() && it->second) return true;
  if (it == achievements_.end()) {
    if (achievements_.size() >= kPlOnlineAchMax) return false;
    achievements_[name] = false;
  }
  if (std::find(unstored_.begin(), unstored_.end(), name) == unstored_.end()) unstored_.emplace_back(name);
  return true;
}

bool PlOnlineClient::storeStats() {
  if (!loggedOn()) return false;
  if (unstored_.empty()) return true;
  PlWireWriter w(kPlMsgStoreAch);
  w.u8(uint32_t(unstored_.size()));
  for (const std::string& a : unstored_) w.text(a);
  unstored_.clear();
  put(kPlWireControl, w.bytes());
  return true;
}

bool PlOnlineClient::receive(int channel, const uint8_t* bytes, size_t size) {
  if (lost_) return false;
  std::vector<uint8_t> opened;
  const bool sealed = seal_.active();
  if (sealed) {
    if (!seal_.open(channel, bytes, size, &opened)) {
      // An unreliable packet not of the service (or seen before) is lost, as
      // any may be; on a reliable channel the link is not whole.
      if (channel == kPlWireUnreliable) return true;
      lose();
      return false;
    }
    bytes = opened.data();
    size = opened.size();
  }
  PlWireReader r(bytes, size);
  const uint8_t kind = r.u8();
  // Before the challenge only it, or a refusal, comes unsealed.
  const bool allowed = sealed || kind == kPlMsgChallenge || kind == kPlMsgRefused;
  if (!r.ok() || !allowed || !handle(channel, r, kind)) {
    lose();
    return false;
  }
  return true;
}

bool PlOnlineClient::challenged(const PL_SIGNIN_CHALLENGE& c) {
  const char* service = config_.service.c_str();
  const unsigned account = config_.account;
  if (!plSignInChallengeSigned(c, exchange_.pub, config_.account)) {
    std::fprintf(stderr, "online: the lobby service %s answered with a challenge its identity did not sign "
                 "(something on the way changed it); not signed in.\n", service);
    refusal_ = kPlRefuseUnsigned;
    lose();
    return true;
  }
  // The identity met before: at any name it is the same service; another
  // one at a name where the account met one is not.
  bool met = false, other = false;
  for (const PL_ONLINE_CLAIM& claim : claims_) {
    if (claim.account != config_.account || !claim.known) continue;
    const bool same = std::equal(std::begin(claim.identity), std::end(claim.identity), c.identity);
    met = met || same;
    other = other || (!same && claim.service == config_.service);
  }
  if (other && !met) {
    std::fprintf(stderr, "online: the lobby service at %s is not the one account %u was claimed on there (its "
                 "identity is another): another service stands at that address now, or the service lost its "
                 "identity file; not signed in. To claim the account on this service, remove the lines of account "
                 "%u at %s from %s.\n", service, account, account, service,
                 config_.claimsPath.empty() ? "the account's claims file" : config_.claimsPath.c_str());
    refusal_ = kPlRefuseOtherService;
    lose();
    return true;
  }
  PL_SEAL_KEYS keys;
  if (!plSignInClientKeys(exchange_, c.challenge, &keys)) return false;
  if (!c.durable) {
    std::fprintf(stderr, "online: the lobby service %s keeps nothing of this session (it runs without its store "
                 "or its identity file): what is stored there now is lost when it stops, and no claim of account %u "
                 "is recorded.\n", service, account);
  } else if (c.standing == kPlStandingNew && met) {
    std::fprintf(stderr, "online: the lobby service %s no longer knows account %u, which this game signed in there "
                 "before (it lost its store); claiming the account there again.\n", service, account);
  } else if (c.standing == kPlStandingOlder || c.standing == kPlStandingOlderSalted) {
    std::fprintf(stderr, "online: account %u on the lobby service %s was made by an older version of the game; it "
                 "moves to this version's key now.\n", account, service);
  }
  challenge_ = c;
  challenged_ = true;
  const std::vector<uint8_t> proof = plSignInProof(c, exchange_.pub, config_.account, config_.secret, config_.service);
  sodium_memzero(exchange_.sec, sizeof exchange_.sec);
  seal_.start(keys);
  sodium_memzero(&keys, sizeof keys);
  transmit(kPlWireControl, proof);
  return true;
}

void PlOnlineClient::remember() {
  if (!challenge_.durable) return;
  PL_ONLINE_CLAIM claim;
  claim.account = config_.account;
  claim.known = true;
  std::copy(std::begin(challenge_.identity), std::end(challenge_.identity), claim.identity);
  claim.service = config_.service;
  if (std::find(claims_.begin(), claims_.end(), claim) != claims_.end()) return;
  claims_.push_back(claim);
  if (!config_.claimsPath.empty()) plOnlineClaimsAdd(config_.claimsPath, claim);
}

bool PlOnlineClient::handle(int channel, PlWireReader& r, uint8_t kind) {
  if (kind == kPlMsgP2P) {
    PL_WIRE_P2P m;
    if (!r.p2p(channel, &m)) return false;
    keep(m);
    return true;
  }
  if (channel != kPlWireControl) return false;
  switch (kind) {
    case kPlMsgRefused: return onRefused(r);
    case kPlMsgChallenge: return onChallenge(r);
    case kPlMsgWelcome: return onWelcome(r);
    case kPlMsgLobbyCreated: return onLobbyCreated(r);
    case kPlMsgLobbyList: return onLobbyList(r);
    case kPlMsgLobbyEnter: return onLobbyEnter(r);
    case kPlMsgLobbyState: return onLobbyState(r);
    case kPlMsgMemberChange: return onMemberChange(r);
    case kPlMsgInvited: return onInvited(r);
    case kPlMsgBoardFound: return onBoardFound(r);
    case kPlMsgScoreUploaded: return onScoreUploaded(r);
    case kPlMsgEntries: return onEntries(r);
    case kPlMsgAchStored: return onAchStored(r);
    default: return false;
  }
}

PlOnlineCall PlOnlineClient::takeCall(PlWireReader& r, int id) {
  const PlOnlineCall call = r.u64();
  auto it = open_.find(call);
  auto gone = expired_.find(call);
  const bool mine = (it != open_.end() && it->second == id) || (gone != expired_.end() && gone->second == id);
  if (!mine) r.fail();
  return call;
}

bool PlOnlineClient::onRefused(PlWireReader& r) {
  refusal_ = int(r.range(r.u8(), 1, kPlRefuseLast));
  if (!r.done()) {
    refusal_ = kPlRefuseNone;
    return false;
  }
  std::fprintf(stderr, "online: %s; signed out.\n", plOnlineRefusalText(refusal_));
  lose();
  return true;
}

bool PlOnlineClient::onChallenge(PlWireReader& r) {
  // One challenge, before anything is sealed.
  PL_SIGNIN_CHALLENGE challenge;
  if (challenged_ || !plSignInReadChallenge(r, &challenge)) return false;
  return challenged(challenge);
}

bool PlOnlineClient::onWelcome(PlWireReader& r) {
  const std::vector<std::string> names = r.texts(0, kPlOnlineAchMax, kPlOnlineAchNameMax);
  if (!r.done() || welcomed_ || !challenged_) return false;
  for (const std::string& a : names) achievements_[a] = true;
  welcomed_ = true;
  remember();
  // What the game sent while the sign-in went on goes now, in order.
  std::deque<std::pair<int, std::vector<uint8_t>>> held;
  held.swap(held_);
  for (auto& [channel, bytes] : held) transmit(channel, bytes);
  return true;
}

bool PlOnlineClient::onLobbyCreated(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineLobbyCreated);
  ev.created.result = int(r.range(r.u8(), kPlResultOk, kPlResultFail));
  ev.created.lobby = r.u64();
  if (!r.done() || (ev.created.result == kPlResultOk && !plOnlineIsLobby(ev.created.lobby))) return false;
  if (ev.created.lobby != joined_.id) ev.created.result = kPlResultFail;  // its state came first
  ev.id = kPlOnlineLobbyCreated;
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onLobbyList(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineLobbyList);
  const bool more = r.range(r.u8(), 0, 1) == 1;
  if (ev.call != partCall_) partLobbies_.clear();
  partCall_ = ev.call;
  const size_t n = size_t(r.range(r.u8(), 0, int64_t(kPlOnlineListMax - partLobbies_.size())));
  for (size_t i = 0; i < n && r.ok(); ++i) {
    PL_WIRE_LOBBY l;
    r.lobby(&l);
    partLobbies_.push_back(std::move(l));
  }
  if (!r.done()) return false;
  if (more) return true;
  partCall_ = 0;
  list_ = std::move(partLobbies_);
  partLobbies_.clear();
  ev.id = kPlOnlineLobbyList;
  ev.list.count = uint32_t(list_.size());
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onLobbyEnter(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineLobbyEnter);
  ev.enter.lobby = r.u64();
  ev.enter.response = uint32_t(r.range(r.u8(), kPlEnterSuccess, kPlEnterFull));
  if (!r.done() || !plOnlineIsLobby(ev.enter.lobby)) return false;
  ev.id = kPlOnlineLobbyEnter;
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onLobbyState(PlWireReader& r) {
  PL_WIRE_LOBBY l;
  if (!r.lobby(&l) || !r.done()) return false;
  bool self = false;
  for (const PL_WIRE_MEMBER& m : l.members) self = self || m.account == config_.account;
  if (!self) return false;
  learn(l);
  // A state sent before the service saw this client leave is old news.
  if (std::find(left_.begin(), left_.end(), l.id) != left_.end()) return true;
  if (invite_.id == l.id) invite_ = l;
  joined_ = std::move(l);
  return true;
}

bool PlOnlineClient::onMemberChange(PlWireReader& r) {
  Event ev;
  ev.memberChange.lobby = r.u64();
  const uint32_t changed = r.u32();
  const uint32_t making = r.u32();
  ev.memberChange.stateChange = uint32_t(r.range(r.u8(), 1, 7));
  if (!r.done() || !plOnlineIsLobby(ev.memberChange.lobby) || changed == 0 || making == 0) return false;
  ev.memberChange.changed = plOnlineUserId(changed);
  ev.memberChange.makingChange = plOnlineUserId(making);
  ev.id = kPlOnlineLobbyMemberChange;
  events_.push_back(ev);
  return true;
}

bool PlOnlineClient::onInvited(PlWireReader& r) {
  const uint32_t inviter = r.u32();
  PL_WIRE_LOBBY l;
  if (!r.lobby(&l) || !r.done() || inviter == 0 || inviter == config_.account) return false;
  learn(l);
  // Shown to the player; it becomes a join request only when accepted.
  // One invitation of an inviter waits at a time: the same inviter
  // again while it waits only brings its lobby up to date, unannounced.
  const bool again = offer_.lobby != 0 && offer_.inviter == plOnlineUserId(inviter);
  offer_.lobby = l.id;
  offer_.inviter = plOnlineUserId(inviter);
  if (!again) {
    overlays_.push_back(Overlay{"invitation", l.id});
    std::fprintf(stderr, "online: %s invites you to a game (F7 accepts, F8 declines).\n",
                 friendPersonaName(offer_.inviter)[0] ? friendPersonaName(offer_.inviter) : "a player");
  }
  invite_ = std::move(l);
  return true;
}

bool PlOnlineClient::onBoardFound(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineBoardFound);
  ev.board.board = r.u64();
  ev.board.found = r.range(r.u8(), 0, 1) == 1;
  if (!r.done() || ev.board.found != (ev.board.board != 0)) return false;
  ev.id = kPlOnlineBoardFound;
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onScoreUploaded(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineScoreUploaded);
  ev.uploaded.success = r.range(r.u8(), 0, 1) == 1;
  ev.uploaded.board = r.u64();
  ev.uploaded.score = r.i32();
  ev.uploaded.changed = r.range(r.u8(), 0, 1) == 1;
  ev.uploaded.globalRankNew = int32_t(r.range(r.i32(), 0, kPlOnlineRankMax));
  ev.uploaded.globalRankPrevious = int32_t(r.range(r.i32(), 0, kPlOnlineRankMax));
  if (!r.done()) return false;
  ev.id = kPlOnlineScoreUploaded;
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onEntries(PlWireReader& r) {
  Event ev;
  ev.call = takeCall(r, kPlOnlineEntriesDownloaded);
  const uint64_t board = r.u64();
  const bool more = r.range(r.u8(), 0, 1) == 1;
  if (ev.call != partCall_) {
    partEntries_.clear();
    partNames_.clear();
  }
  partCall_ = ev.call;
  std::vector<Entry>& entries = partEntries_;
  std::vector<std::pair<uint32_t, std::string>>& names = partNames_;
  const size_t n = size_t(r.range(r.u16(), 0, int64_t(kPlOnlineEntriesMax - entries.size())));
  for (size_t i = 0; i < n && r.ok(); ++i) {
    Entry e{};
    const uint32_t account = r.u32();
    std::string name = r.text(kPlOnlineNameMax, false);
    e.e.globalRank = int32_t(r.range(r.i32(), 1, kPlOnlineRankMax));
    e.e.score = r.i32();
    const size_t k = size_t(r.range(r.u8(), 0, kPlOnlineDetailMax));
    for (size_t j = 0; j < k && r.ok(); ++j) e.details.push_back(r.i32());
    if (account == 0) r.fail();
    e.e.user = plOnlineUserId(account);
    e.e.detailCount = int32_t(e.details.size());
    if (!name.empty()) names.emplace_back(account, std::move(name));
    entries.push_back(std::move(e));
  }
  if (!r.done() || board == 0) return false;
  if (more) return true;
  partCall_ = 0;
  for (auto& [account, name] : names) names_[account] = std::move(name);
  names.clear();
  const uint64_t handle = nextDownload_++;
  downloads_[handle] = std::move(entries);
  entries.clear();
  while (downloads_.size() > kClientDownloadsKept) downloads_.erase(downloads_.begin());
  ev.id = kPlOnlineEntriesDownloaded;
  ev.entries.board = board;
  ev.entries.entries = handle;
  ev.entries.count = int(downloads_[handle].size());
  finishCall(ev);
  return true;
}

bool PlOnlineClient::onAchStored(PlWireReader& r) {
  const std::vector<std::string> names = r.texts(0, kPlOnlineAchMax, kPlOnlineAchNameMax);
  if (!r.done()) return false;
  for (const std::string& a : names) {
    achievements_[a] = true;
    Event s;
    s.id = kPlOnlineAchievementStored;
    s.stored.gameId = kPlOnlineAppId;
    std::memcpy(s.stored.name, a.data(), a.size());
    events_.push_back(s);
  }
  return true;
}
