#include "platform/online/plOnlineService.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// The numeric value of a lobby data text as a list filter reads it: an
// optional sign and digits; anything else matches no filter.
bool serviceNumber(const std::string& text, int64_t* out) {
  if (text.empty() || text.size() > 11) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *out = text[0] == '-' ? -v : v;
  return true;
}

const std::string* serviceData(const PL_WIRE_LOBBY& l, const std::string& key) {
  for (const PL_WIRE_DATA& d : l.data) {
    if (d.key == key) return &d.value;
  }
  return nullptr;
}

}  // namespace

PlOnlineService::PlOnlineService(const PL_ONLINE_SERVICE_CONFIG& config, SendFn send, DropFn drop)
    : config_(config), send_(std::move(send)), drop_(std::move(drop)), rng_(config.seed ? config.seed : 1) {
  storeOk_ = store_.open(config_.storePath);
}

uint32_t PlOnlineService::random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return uint32_t(rng_ >> 16);
}

uint32_t PlOnlineService::accountOf(uint32_t conn) const {
  auto it = conns_.find(conn);
  return it == conns_.end() ? 0 : it->second.account;
}

void PlOnlineService::connected(uint32_t conn) {
  conns_[conn] = Conn{};
}

void PlOnlineService::disconnected(uint32_t conn) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return;
  const uint32_t account = it->second.account;
  conns_.erase(it);
  if (account) {
    leave(account, kPlMemberDisconnected);
    byAccount_.erase(account);
  }
}

void PlOnlineService::end(uint32_t conn) {
  disconnected(conn);
  if (drop_) drop_(conn);
}

void PlOnlineService::send(uint32_t account, int channel, const std::vector<uint8_t>& bytes) {
  auto it = byAccount_.find(account);
  if (it != byAccount_.end() && send_) send_(it->second, channel, bytes);
}

PlOnlineService::Lobby* PlOnlineService::lobbyOf(uint32_t account) {
  auto it = lobbyOf_.find(account);
  if (it == lobbyOf_.end()) return nullptr;
  auto l = lobbies_.find(it->second);
  return l == lobbies_.end() ? nullptr : &l->second;
}

void PlOnlineService::broadcastState(const Lobby& l) {
  PlWireWriter w(kPlMsgLobbyState);
  w.lobby(l.wire);
  for (const PL_WIRE_MEMBER& m : l.wire.members) send(m.account, kPlWireControl, w.bytes());
}

void PlOnlineService::memberChange(const Lobby& l, uint32_t changed, uint32_t making, uint32_t bits) {
  PlWireWriter w(kPlMsgMemberChange);
  w.u64(l.wire.id).u32(changed).u32(making).u8(bits);
  for (const PL_WIRE_MEMBER& m : l.wire.members) send(m.account, kPlWireControl, w.bytes());
}

void PlOnlineService::leave(uint32_t account, uint32_t why) {
  auto at = lobbyOf_.find(account);
  if (at == lobbyOf_.end()) return;
  const PlOnlineId id = at->second;
  lobbyOf_.erase(at);
  auto it = lobbies_.find(id);
  if (it == lobbies_.end()) return;
  Lobby& l = it->second;
  auto& members = l.wire.members;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [&](const PL_WIRE_MEMBER& m) { return m.account == account; }),
                members.end());
  if (members.empty()) {
    lobbies_.erase(it);
    return;
  }
  if (l.wire.owner == account) l.wire.owner = members.front().account;
  broadcastState(l);
  memberChange(l, account, account, why);
}

void PlOnlineService::tick(uint64_t nowMs) {
  now_ = std::max(now_, nowMs);
  std::stable_sort(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  size_t n = 0;
  while (n < delayed_.size() && delayed_[n].due <= now_) ++n;
  std::vector<Delayed> due(std::make_move_iterator(delayed_.begin()), std::make_move_iterator(delayed_.begin() + std::ptrdiff_t(n)));
  delayed_.erase(delayed_.begin(), delayed_.begin() + std::ptrdiff_t(n));
  for (const Delayed& d : due) send(d.to, kPlWireUnreliable, d.bytes);
}

void PlOnlineService::relay(uint32_t from, uint32_t to, int channel, int sendType, const uint8_t* p, size_t n) {
  // Only members of one lobby reach each other.
  Lobby* l = lobbyOf(from);
  if (!l || to == from) return;
  bool member = false;
  for (const PL_WIRE_MEMBER& m : l->wire.members) member = member || m.account == to;
  if (!member) return;
  std::vector<uint8_t> payload(p, p + n);
  int copies = 1;
  const int queue = sendType == kPlP2PReliable ? 1 : 0;
  for (PL_ONLINE_FAULT& f : config_.faults) {
    if ((f.sender && f.sender != from) || (f.queue >= 0 && f.queue != queue)) continue;
    const uint32_t index = f.seen++;
    if (index < f.skip || index - f.skip >= f.count) continue;
    if (f.action == PL_ONLINE_FAULT::kRewrite) {
      for (size_t i = 0; i < f.bytes.size() && f.offset + i < payload.size(); ++i) payload[f.offset + i] = f.bytes[i];
    } else if (f.action == PL_ONLINE_FAULT::kTruncate) {
      if (f.length < payload.size()) payload.resize(f.length);
    } else {
      copies = 2;
    }
  }
  if (payload.empty()) return;  // truncated to nothing: nothing arrives
  PlWireWriter w(kPlMsgP2P);
  w.u32(from).u8(uint32_t(channel)).u8(uint32_t(sendType)).u16(uint32_t(payload.size())).raw(payload.data(), payload.size());
  for (int c = 0; c < copies; ++c) {
    if (queue == 1) {
      send(to, kPlWireReliable, w.bytes());
      continue;
    }
    if (config_.lossPercent && random() % 100 < config_.lossPercent) continue;
    const uint64_t delay = config_.delayMs + (config_.jitterMs ? random() % (config_.jitterMs + 1) : 0);
    if (delay == 0) {
      send(to, kPlWireUnreliable, w.bytes());
    } else {
      delayed_.push_back(Delayed{now_ + delay, delayedOrder_++, to, w.bytes()});
    }
  }
}

bool PlOnlineService::injectInvite(uint32_t from, uint32_t to) {
  Lobby* l = lobbyOf(from);
  if (!l || to == 0 || to == from || !byAccount_.count(to)) return false;
  if (std::find(l->invited.begin(), l->invited.end(), to) == l->invited.end()) l->invited.push_back(to);
  PlWireWriter w(kPlMsgInvited);
  w.u32(from).lobby(l->wire);
  send(to, kPlWireControl, w.bytes());
  return true;
}

bool PlOnlineService::received(uint32_t conn, int channel, const uint8_t* bytes, size_t size) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return false;
  PlWireReader r(bytes, size);
  const uint8_t kind = r.u8();
  if (!r.ok() || channel < 0 || channel >= kPlWireChannels || !handle(conn, it->second, channel, r, kind)) {
    end(conn);
    return false;
  }
  return true;
}

bool PlOnlineService::handle(uint32_t conn, Conn& c, int channel, PlWireReader& r, uint8_t kind) {
  if (kind != kPlMsgSendP2P && channel != kPlWireControl) return false;
  if (c.account == 0) {
    // The first message names the account; one account has one connection.
    if (kind != kPlMsgHello) return false;
    const uint32_t version = r.u32();
    const uint32_t account = r.u32();
    std::string name = r.text(kPlOnlineNameMax);
    if (!r.done() || version != kPlWireVersion || account == 0 || byAccount_.count(account)) return false;
    c.account = account;
    c.name = name;
    byAccount_[account] = conn;
    store_.putUser(account, name);
    PlWireWriter w(kPlMsgWelcome);
    const std::vector<std::string> held = store_.achievements(config_.appId, account);
    w.u8(uint32_t(held.size()));
    for (const std::string& a : held) w.text(a);
    send(account, kPlWireControl, w.bytes());
    return true;
  }
  const uint32_t me = c.account;
  switch (kind) {
    case kPlMsgCreateLobby: {
      const uint64_t call = r.u64();
      const int type = int(r.range(r.u8(), kPlLobbyPrivate, kPlLobbyPublic));
      const int limit = int(r.range(r.u8(), 1, kPlOnlineMemberMax));
      if (!r.done() || call == 0) return false;
      leave(me, kPlMemberLeft);
      Lobby l;
      l.wire.id = plOnlineLobbyId(nextLobby_++);
      l.wire.type = uint8_t(type);
      l.wire.limit = uint8_t(limit);
      l.wire.owner = me;
      l.wire.members.push_back(PL_WIRE_MEMBER{me, c.name});
      const PlOnlineId id = l.wire.id;
      lobbies_[id] = l;
      lobbyOf_[me] = id;
      broadcastState(lobbies_[id]);
      PlWireWriter w(kPlMsgLobbyCreated);
      w.u64(call).u8(kPlResultOk).u64(id);
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgSetLobbyData: {
      const PlOnlineId id = r.u64();
      std::string key = r.text(kPlOnlineKeyMax);
      std::string value = r.text(kPlOnlineValueMax, false);
      if (!r.done() || !plOnlineIsLobby(id)) return false;
      Lobby* l = lobbyOf(me);
      // Only the owner writes; a write that crossed a change of owner is dropped.
      if (!l || l->wire.id != id || l->wire.owner != me) return true;
      for (PL_WIRE_DATA& d : l->wire.data) {
        if (d.key == key) {
          d.value = value;
          broadcastState(*l);
          return true;
        }
      }
      if (l->wire.data.size() >= kPlOnlineDataMax) return true;
      l->wire.data.push_back(PL_WIRE_DATA{key, value});
      broadcastState(*l);
      return true;
    }
    case kPlMsgRequestList: {
      const uint64_t call = r.u64();
      const size_t n = size_t(r.range(r.u8(), 0, kPlOnlineFilterMax));
      struct Filter {
        std::string key;
        int32_t value;
        int cmp;
      };
      std::vector<Filter> filters;
      for (size_t i = 0; i < n && r.ok(); ++i) {
        Filter f;
        f.key = r.text(kPlOnlineKeyMax);
        f.value = r.i32();
        f.cmp = r.u8();
        if (f.cmp != kPlLobbyCmpEqual && f.cmp != kPlLobbyCmpNotEqual) r.fail();
        filters.push_back(std::move(f));
      }
      const int slots = int(r.range(r.u8(), 0, kPlOnlineMemberMax));
      if (!r.done() || call == 0) return false;
      std::vector<const PL_WIRE_LOBBY*> found;
      for (const auto& [id, l] : lobbies_) {
        if (found.size() >= kPlOnlineListMax) break;
        if (l.wire.type != kPlLobbyPublic) continue;
        if (int(l.wire.limit) - int(l.wire.members.size()) < slots) continue;
        bool match = true;
        for (const Filter& f : filters) {
          const std::string* v = serviceData(l.wire, f.key);
          int64_t number = 0;
          if (!v || !serviceNumber(*v, &number)) {
            match = false;
          } else if (f.cmp == kPlLobbyCmpEqual) {
            match = match && number == f.value;
          } else {
            match = match && number != f.value;
          }
        }
        if (match) found.push_back(&l.wire);
      }
      PlWireWriter w(kPlMsgLobbyList);
      w.u64(call).u8(uint32_t(found.size()));
      for (const PL_WIRE_LOBBY* l : found) w.lobby(*l);
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgJoinLobby: {
      const uint64_t call = r.u64();
      const PlOnlineId id = r.u64();
      if (!r.done() || call == 0 || !plOnlineIsLobby(id)) return false;
      auto it = lobbies_.find(id);
      int response = kPlEnterSuccess;
      if (it == lobbies_.end()) {
        response = kPlEnterGone;
      } else {
        Lobby& l = it->second;
        bool already = false;
        for (const PL_WIRE_MEMBER& m : l.wire.members) already = already || m.account == me;
        const bool invited = std::find(l.invited.begin(), l.invited.end(), me) != l.invited.end();
        if (already) {
          response = kPlEnterSuccess;
        } else if (l.wire.type != kPlLobbyPublic && !invited) {
          response = kPlEnterNotAllowed;
        } else if (l.wire.members.size() >= l.wire.limit) {
          response = kPlEnterFull;
        } else {
          leave(me, kPlMemberLeft);
          // leave() cannot have removed this lobby: the user was not in it.
          Lobby& joined = lobbies_[id];
          joined.wire.members.push_back(PL_WIRE_MEMBER{me, c.name});
          lobbyOf_[me] = id;
          broadcastState(joined);
          memberChange(joined, me, me, kPlMemberEntered);
        }
      }
      PlWireWriter w(kPlMsgLobbyEnter);
      w.u64(call).u64(id).u8(uint32_t(response));
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgLeaveLobby: {
      const PlOnlineId id = r.u64();
      if (!r.done() || !plOnlineIsLobby(id)) return false;
      auto at = lobbyOf_.find(me);
      if (at != lobbyOf_.end() && at->second == id) leave(me, kPlMemberLeft);
      return true;
    }
    case kPlMsgInvite: {
      const PlOnlineId id = r.u64();
      const uint32_t to = r.u32();
      if (!r.done() || !plOnlineIsLobby(id) || to == 0) return false;
      Lobby* l = lobbyOf(me);
      if (l && l->wire.id == id) injectInvite(me, to);
      return true;
    }
    case kPlMsgSendP2P: {
      PL_WIRE_P2P m;
      if (!r.p2p(channel, &m)) return false;
      relay(me, m.peer, m.channel, m.sendType, m.bytes, m.size);
      return true;
    }
    case kPlMsgFindBoard: {
      const uint64_t call = r.u64();
      std::string name = r.text(kPlOnlineBoardNameMax);
      const int sort = int(r.range(r.u8(), kPlSortAscending, kPlSortDescending));
      const int display = int(r.range(r.u8(), kPlDisplayNumeric, kPlDisplaySeconds));
      if (!r.done() || call == 0) return false;
      PL_STORE_BOARD b;
      const bool found = store_.findOrCreateBoard(config_.appId, name, sort, display, &b);
      PlWireWriter w(kPlMsgBoardFound);
      w.u64(call).u64(found ? b.id : 0).u8(found);
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgUploadScore: {
      const uint64_t call = r.u64();
      const uint64_t board = r.u64();
      const int method = int(r.range(r.u8(), kPlUploadKeepBest, kPlUploadForce));
      const int32_t score = r.i32();
      const size_t n = size_t(r.range(r.u8(), 0, kPlOnlineDetailMax));
      std::vector<int32_t> details;
      for (size_t i = 0; i < n && r.ok(); ++i) details.push_back(r.i32());
      if (!r.done() || call == 0 || board == 0) return false;
      const PL_STORE_UPLOAD u = store_.upload(board, me, method, score, details);
      PlWireWriter w(kPlMsgScoreUploaded);
      w.u64(call).u8(u.success).u64(board).i32(u.score).u8(u.changed).i32(u.rankNew).i32(u.rankOld);
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgDownload: {
      const uint64_t call = r.u64();
      const uint64_t board = r.u64();
      const int kind = int(r.range(r.u8(), kPlEntriesGlobal, kPlEntriesFriends));
      const int32_t start = r.i32();
      const int32_t end = r.i32();
      if (kind == kPlEntriesGlobal && (start < 1 || end < start || end > kPlOnlineRankMax)) r.fail();
      if (kind == kPlEntriesAroundUser && (start < -kPlOnlineRankMax || end < start || end > kPlOnlineRankMax)) {
        r.fail();
      }
      if (!r.done() || call == 0 || board == 0) return false;
      std::vector<PL_STORE_ENTRY> entries;
      store_.entries(board, kind, me, start, end, kPlOnlineEntriesMax, &entries);
      PlWireWriter w(kPlMsgEntries);
      w.u64(call).u64(board).u16(uint32_t(entries.size()));
      for (const PL_STORE_ENTRY& e : entries) {
        w.u32(e.account).text(store_.userName(e.account)).i32(e.rank).i32(e.score).u8(uint32_t(e.details.size()));
        for (int32_t d : e.details) w.i32(d);
      }
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    case kPlMsgStoreAch: {
      const std::vector<std::string> names = r.texts(1, kPlOnlineAchMax, kPlOnlineAchNameMax);
      if (!r.done()) return false;
      std::vector<std::string> newly;
      store_.setAchievements(config_.appId, me, names, uint64_t(std::time(nullptr)), &newly);
      PlWireWriter w(kPlMsgAchStored);
      w.u8(uint32_t(newly.size()));
      for (const std::string& a : newly) w.text(a);
      send(me, kPlWireControl, w.bytes());
      return true;
    }
    default:
      return false;
  }
}
