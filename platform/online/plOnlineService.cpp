/*
 * Runs a game's lobby service: accounts sign in by key, gather in lobbies, exchange packets and
 * keep scores and achievements in a store. A message enters at received(), which opens its seal,
 * and goes through mayTake() and take() to a handler, or waits in its connection's queue for
 * tick(). Connections, accounts and lobbies are linked by number through conns_, byAccount_ and
 * lobbyOf_, which must change together. Store changes gather until commit(), which then sends the
 * answers that depend on them. The clock now_ moves in tick(), so timeouts and allowances need it
 * called regularly.
 */
#include "platform/online/plOnlineService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sodium.h>

#include "platform/online/plOnlineCatalog.h"
#include "platform/online/plOnlineIdentity.h"
#include "platform/online/plOnlineSecret.h"

namespace {

// Senders (accounts, addresses) whose shares are kept before full ones are
// forgotten.
constexpr size_t kServiceSharesKept = 4096;
// The period over which the new-account allowances refill.
constexpr double kServiceHourMs = 3600000.0;
// Connections past the cap that may wait to sign in while the service is
// full (the ENet host keeps as many slots past it).
constexpr size_t kServiceWaitingMax = 8;
// How long a lobby keeps its owner's place with no one else in it.
constexpr uint64_t kServiceCompanyMs = 60000;

// A persona name or lobby data text as the service passes it on: valid
// UTF-8 without control characters (a bad byte becomes '?', a control
// character is dropped).
std::string serviceCleanName(const std::string& in) {
  // The result is never longer than the input: a bad byte gives one '?' and a character gives
  // itself or nothing. It can be empty, so hello() puts a default name in its place and
  // onSetLobbyData() drops an empty key.
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    // The leading byte gives the length and the first bits of the code point. For C3 A9, len is 2
    // and cp starts at 3; the second byte adds 29 hex, and 3 << 6 | 0x29 is E9. A length of 0
    // marks a byte that cannot start a character.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are bad bytes too.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the least value 0x80 for two bytes, so it is refused. Without this
    // check one character could be spelled in several ways, and equal texts would compare as
    // different.
    ok = ok && cp >= kLeast[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // Besides the ASCII controls this drops 80 to 9F hex and the Unicode line and paragraph
    // separators, which could break a name over two lines where it is shown.
    if (cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp > 0x9F) && cp != 0x2028 && cp != 0x2029) {
      out.append(in, i, len);
    }
    i += len;
  }
  return out;
}

// The numeric value of a lobby data text as a list filter reads it: an
// optional sign and digits; anything else matches no filter.
bool serviceNumber(const std::string& text, int64_t* out) {
  // Eleven characters are enough for "-2147483648" and keep v far inside 64 bits, so the loop
  // needs no overflow check. A lone "-" or a leading "+" is no number, while "007" reads as 7.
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

// Returns a pointer into the lobby's own data, valid until that data changes, or null when the key
// is not set. The first match is enough because onSetLobbyData() overwrites a key that is already
// there.
const std::string* serviceData(const PL_WIRE_LOBBY& l, const std::string& key) {
  for (const PL_WIRE_DATA& d : l.data) {
    if (d.key == key) return &d.value;
  }
  return nullptr;
}

}  // namespace

// The allowance for new accounts starts full. The store must be opened before openIdentity(),
// which reads problem_ and the store's state to decide durable_. A seed of 0 becomes 1 because the
// generator in random() would stay at 0 for good.
PlOnlineService::PlOnlineService(const PL_ONLINE_SERVICE_CONFIG& config, SendFn send, DropFn drop, QueuedFn queued)
    : config_(config),
      send_(std::move(send)),
      drop_(std::move(drop)),
      queued_(std::move(queued)),
      rng_(config.seed ? config.seed : 1) {
  newAccounts_.tokens = config_.newAccountsPerHour;
  const bool stored = store_.open(config_.storePath);
  if (!stored) {
    problem_ = store_.problem();
    if (!config_.requireStore) {
      std::fprintf(stderr, "online store %s: %s; the service goes on with an empty store in memory.\n",
                   config_.storePath.c_str(), problem_.c_str());
    }
  }
  openIdentity();
  if (durable_) {
    std::fprintf(stderr, "online store %s: %zu accounts.\n", config_.storePath.c_str(), store_.accountCount());
  }
}

// Loads the identity kept beside a store on disk, or makes a fresh one for this run when there is
// no such file or loading fails. With requireStore set the failure is not printed here but stays
// in problem_, where an earlier store problem is not overwritten.
void PlOnlineService::openIdentity() {
  const bool file = !config_.storePath.empty() && config_.storePath != ":memory:";
  const std::string path = plOnlineIdentityPath(config_.storePath);
  std::string why;
  const bool kept = file && plOnlineIdentityLoad(path, &identity_, &why);
  if (!kept && !plOnlineIdentityFresh(&identity_)) {
    // Without a random source no sign-in can be answered (nor an identity made).
    std::fprintf(stderr, "online service: no identity can be made (the system's random source failed); no one "
                 "can sign in.\n");
  }
  // All three must hold: a kept identity, a store that opened without a problem, and one that is
  // not in memory. hello() passes the result on in each challenge.
  durable_ = kept && problem_.empty() && !store_.inMemory();
  if (!file || kept) return;
  const std::string line = "its identity " + path + ": " + why;
  if (problem_.empty()) problem_ = line;
  if (!config_.requireStore) {
    std::fprintf(stderr, "online service %s; the service goes on with a new identity for this run, and no game "
                 "records a claim on it.\n", line.c_str());
  }
}

// Writes what changed since the last commit(). Answers and sign-ins still held are not sent from
// here.
PlOnlineService::~PlOnlineService() {
  if (!store_.flush()) storeFailed();
}

void PlOnlineService::storeFailed() {
  note("the store could not write", "",
       "online store " + config_.storePath + ": the last changes could not be written (" + store_.error() +
           "); they are lost");
}

// Flushes the store once for all requests since the last call, then tells each waiting player how
// it went. A player is never told of a success that the store has not yet written.
void PlOnlineService::commit() {
  const bool ok = store_.flush();
  if (!ok) storeFailed();
  std::vector<Answer> answers;
  // The lists are swapped out first because takeWaiting() below can run handlers that add new
  // answers. Those depend on changes made after this flush and must wait for the next one.
  answers.swap(answers_);
  for (Answer& a : answers) {
    const std::vector<uint8_t>& bytes = ok ? a.done : a.failed;
    // An empty answer means that nothing is said in that case. send() looks the account up again,
    // so an answer to an account that has signed out meanwhile is dropped.
    if (!bytes.empty()) send(a.account, kPlWireControl, bytes);
  }
  uncommitted_.clear();
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& h : held) {
    auto it = conns_.find(h.conn);
    // The connection may have ended since it was held. Comparing asked with the held account also
    // keeps an old entry from signing in another account on the same connection number.
    if (it == conns_.end() || !it->second.committing || it->second.asked != h.account) continue;
    it->second.committing = false;
    if (ok) {
      signedIn(h.conn, it->second);
      // Requests that came in during the wait run now, in their order. takeWaiting() looks the
      // connection up again, which matters because signedIn() may have refused it.
      takeWaiting(h.conn);
    } else {
      // The new account's allowance is given back: nothing was kept.
      if (it->second.claiming) newAccountGiveBack(it->second.address);
      // This must come after the allowance is given back, since refusing destroys the Conn whose
      // address the line above reads.
      refuse(h.conn, kPlRefuseStore, "the store could not keep its new account");
    }
  }
}

// Parks a proven sign-in until the next commit(). While committing is set, mayTake() lets nothing
// of this connection through and prove() accepts no second proof.
void PlOnlineService::hold(uint32_t conn, Conn& c) {
  c.committing = true;
  held_.push_back(Held{conn, c.asked});
}

// Bytes still unread by the connection, as the callback counts them. Without a callback it is 0,
// so the checks against replyBytesMax never hold anything back.
size_t PlOnlineService::queued(uint32_t conn) const {
  return queued_ ? queued_(conn) : 0;
}

// Adds the requests earned since the last call, capped at the burst. At a requestRate of 20, a
// pause of 250 ms earns 250 * 20 / 1000 = 5. The inner min keeps the unsigned difference from
// wrapping when refilled is later than now_.
void PlOnlineService::refill(Conn& c) {
  const double ms = double(now_ - std::min(now_, c.refilled));
  c.refilled = now_;
  c.tokens = std::min(double(config_.requestBurst), c.tokens + ms * config_.requestRate / 1000.0);
}

// Refills a bucket evenly so that an empty one is full after one period. With top 5 and a period
// of 60000 ms, 12000 ms bring 12000 * 5 / 60000 = 1 token. Fractions are kept, and callers ask for
// a whole token before they take one.
void PlOnlineService::fill(Bucket& b, double top, double periodMs) const {
  b.tokens = std::min(top, b.tokens + double(now_ - std::min(now_, b.refilled)) * top / periodMs);
  b.refilled = now_;
}

// Finds or makes the sender's bucket and brings it up to now_. The reference may die at the next
// call on the same table, because that call can erase full buckets.
template <typename Key>
PlOnlineService::Bucket& PlOnlineService::share(std::map<Key, Bucket>& table, const Key& key, double top,
                                                double periodMs) {
  // A share that is full again is forgotten (a new one starts full), which
  // keeps a table to the senders of the last period.
  if (table.size() >= kServiceSharesKept) {
    for (auto it = table.begin(); it != table.end();) {
      fill(it->second, top, periodMs);
      it = it->second.tokens >= top ? table.erase(it) : std::next(it);
    }
  }
  auto [it, added] = table.try_emplace(key, Bucket{top, now_});
  fill(it->second, top, periodMs);
  return it->second;
}

// Takes one invitation from the account's share and one from its address's share, or from neither
// when one of them is short. An empty address has no share of its own.
bool PlOnlineService::takeInvite(const Conn& c) {
  const double top = config_.invitesPerMinute;
  // The two shares live in separate tables, so looking up the second cannot erase the bucket that
  // the first reference points to.
  Bucket& account = share(invitesByAccount_, c.account, top, 60000.0);
  Bucket* address = c.address.empty() ? nullptr : &share(invitesByAddress_, c.address, top, 60000.0);
  if (account.tokens < 1 || (address && address->tokens < 1)) return false;
  account.tokens -= 1;
  if (address) address->tokens -= 1;
  return true;
}

void PlOnlineService::note(const std::string& cause, const std::string& address, const std::string& line) {
  log_.note(now_, cause, address.empty() ? "this process" : address, line);
}

// Logs the reason, tells the player and ends the connection. The Conn is gone afterwards: a caller
// must not touch its reference again, and reports the message as handled, since take() finds out
// by itself that the connection has ended. The text in why is also the cause the log files it
// under.
void PlOnlineService::refuse(uint32_t conn, int reason, const char* why) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return;
  char line[160];
  if (it->second.account) {
    std::snprintf(line, sizeof line, "connection %u (account %u) turned away: %s", conn, it->second.account, why);
  } else {
    std::snprintf(line, sizeof line, "connection %u turned away: %s", conn, why);
  }
  note(why, it->second.address, line);
  PlWireWriter w(kPlMsgRefused);
  w.u8(uint32_t(reason));
  // Sent before end(), while the connection's seal still exists. A player turned away before the
  // challenge gets this message unsealed.
  deliver(conn, kPlWireControl, w.bytes());
  end(conn);
}

// A xorshift generator that repeats its sequence for the same seed. It drives simulated loss and
// jitter; secrets and challenges are drawn elsewhere.
uint32_t PlOnlineService::random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return uint32_t(rng_ >> 16);
}

// Gives 0 both for an unknown connection and for one that has not signed in yet.
uint32_t PlOnlineService::accountOf(uint32_t conn) const {
  auto it = conns_.find(conn);
  return it == conns_.end() ? 0 : it->second.account;
}

// Registers a connection before judging it, so that a refusal can use the normal path: refuse()
// finds its address and disconnected() lowers the count again. Returns false when the connection
// was ended here.
bool PlOnlineService::connected(uint32_t conn, const std::string& address) {
  Conn c;
  c.address = address;
  c.since = c.refilled = c.played = c.company = now_;
  c.tokens = config_.requestBurst;
  conns_[conn] = std::move(c);
  // An empty address is not counted and so never meets the limit. A perAddressMax of 0 turns the
  // limit off.
  const uint32_t fromThere = address.empty() ? 0 : ++perAddress_[address];
  if (config_.perAddressMax && fromThere > config_.perAddressMax) {
    refuse(conn, kPlRefuseAddress, "too many connections from its address");
    return false;
  }
  // When full, a newcomer may take the place of an idle connection once it
  // has signed in (and shown whether it has a standing); with none idle it
  // is turned away at once. Those waiting to sign in past the cap are few.
  const bool full = conns_.size() > config_.maxClients;
  // The newcomer is already in conns_. With maxClients 16 the 17th connection finds the service
  // full but may wait if someone is idle, and so on up to the 24th; the 25th is refused.
  if (full && (!anyIdle() || conns_.size() > config_.maxClients + kServiceWaitingMax)) {
    refuse(conn, kPlRefuseFull, "the service is full");
    return false;
  }
  return true;
}

// Looks at signed-in connections alone. It does not ask whether an idle one has a standing, so
// makeRoom() may later find none that this newcomer can replace.
bool PlOnlineService::anyIdle() const {
  for (const auto& [conn, c] : conns_) {
    if (c.account != 0 && now_ - c.played >= config_.idleMs) return true;
  }
  return false;
}

// Tells whether an account has a claim to its place: company in its lobby now or within the last
// minute, or a score in the store. The minute runs from sign-in or from the moment the lobby fell
// to one member, so opening a fresh lobby does not restart it.
bool PlOnlineService::standing(uint32_t account) {
  if (const Lobby* l = lobbyOf(account)) {
    if (l->wire.members.size() >= 2) return true;
    // A lobby no one else was in for a minute does not count.
    auto at = byAccount_.find(account);
    auto c = at == byAccount_.end() ? conns_.end() : conns_.find(at->second);
    if (c != conns_.end() && now_ - c->second.company < kServiceCompanyMs) return true;
  }
  return store_.hasScore(account);
}

// Ends one idle connection to admit the newcomer, and returns false when none may go. A newcomer
// without standing cannot push out an account that has one.
bool PlOnlineService::makeRoom(uint32_t newcomer, bool newcomerStanding) {
  uint32_t pick = 0;
  bool pickStanding = true;
  uint64_t oldest = UINT64_MAX;
  for (const auto& [conn, c] : conns_) {
    if (conn == newcomer || c.account == 0 || now_ - c.played < config_.idleMs) continue;
    const bool held = standing(c.account);
    if (held && !newcomerStanding) continue;
    // Prefers an account without standing, then the one idle longest. Given A with standing, last
    // played at 100, and B and C without, at 500 and 300, the pick goes from A to B to C. A pick
    // of 0 means none yet, so connection numbers are taken to be non-zero.
    if (pick == 0 || (pickStanding && !held) || (held == pickStanding && c.played < oldest)) {
      pick = conn;
      pickStanding = held;
      oldest = c.played;
    }
  }
  if (!pick) return false;
  refuse(pick, kPlRefuseIdle, "idle past its time while the service was full");
  return true;
}

// Removes each trace of a connection: the count for its address, its Conn, its place in a lobby
// and its account's entry. A second call for the same number finds nothing and returns.
void PlOnlineService::disconnected(uint32_t conn) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return;
  const uint32_t account = it->second.account;
  if (!it->second.address.empty()) {
    auto at = perAddress_.find(it->second.address);
    if (at != perAddress_.end() && --at->second == 0) perAddress_.erase(at);
  }
  // The account was copied above because this destroys the Conn. leave() then tells the remaining
  // members, with this connection already out of the tables.
  conns_.erase(it);
  if (account) {
    leave(account, kPlMemberDisconnected);
    byAccount_.erase(account);
  }
}

// Clears the service's own state before asking the transport to drop the link, so a disconnect
// reported for it afterwards is harmless.
void PlOnlineService::end(uint32_t conn) {
  disconnected(conn);
  if (drop_) drop_(conn);
}

// Seals the message once the connection's seal has started. Until then it goes in the clear, as
// the challenge in hello() must, because the player needs it to make the same keys.
void PlOnlineService::deliver(uint32_t conn, int channel, const std::vector<uint8_t>& bytes) {
  if (!send_) return;
  auto it = conns_.find(conn);
  if (it != conns_.end() && it->second.seal.active()) {
    send_(conn, channel, it->second.seal.seal(channel, bytes));
  } else {
    send_(conn, channel, bytes);
  }
}

// Does nothing when the account is not signed in, so callers need not check whether a member or a
// delayed packet's receiver is still there.
void PlOnlineService::send(uint32_t account, int channel, const std::vector<uint8_t>& bytes) {
  auto it = byAccount_.find(account);
  if (it != byAccount_.end()) deliver(it->second, channel, bytes);
}

PlOnlineService::Lobby* PlOnlineService::lobbyOf(uint32_t account) {
  auto it = lobbyOf_.find(account);
  if (it == lobbyOf_.end()) return nullptr;
  auto l = lobbies_.find(it->second);
  return l == lobbies_.end() ? nullptr : &l->second;
}

// Sends the whole lobby to each member and not just the change, so a member's copy is replaced at
// once and cannot drift.
void PlOnlineService::broadcastState(const Lobby& l) {
  PlWireWriter w(kPlMsgLobbyState);
  w.lobby(l.wire);
  for (const PL_WIRE_MEMBER& m : l.wire.members) send(m.account, kPlWireControl, w.bytes());
}

// Names the account that changed and the one that made the change. Callers send it after
// broadcastState(), so receivers already hold the new member list.
void PlOnlineService::memberChange(const Lobby& l, uint32_t changed, uint32_t making, uint32_t bits) {
  PlWireWriter w(kPlMsgMemberChange);
  w.u64(l.wire.id).u32(changed).u32(making).u8(bits);
  for (const PL_WIRE_MEMBER& m : l.wire.members) send(m.account, kPlWireControl, w.bytes());
}

// Takes an account out of its lobby, if it has one. The lobby ends with its last member; otherwise
// the rest are told, and why says whether the account left or lost its connection.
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
  if (members.size() == 1) {
    // Alone from now: the lobby holds a place for a minute more.
    auto at = byAccount_.find(members.front().account);
    auto c = at == byAccount_.end() ? conns_.end() : conns_.find(at->second);
    // standing() counts its minute from here for the member left behind.
    if (c != conns_.end()) c->second.company = now_;
  }
  // Joiners are added at the end, so ownership passes to the member who has been there longest.
  // With members 5, 7 and 9 and owner 5 leaving, 7 becomes the owner.
  if (l.wire.owner == account) l.wire.owner = members.front().account;
  broadcastState(l);
  memberChange(l, account, account, why);
}

// Runs a connection's waiting messages in order until one may not go yet. A message held back
// stays at the front, so later ones cannot overtake it.
void PlOnlineService::takeWaiting(uint32_t conn) {
  for (;;) {
    // Looked up afresh on each pass, because the message just handled may have ended the
    // connection.
    auto it = conns_.find(conn);
    if (it == conns_.end() || it->second.waiting.empty()) break;
    Conn& c = it->second;
    const Waiting& next = c.waiting.front();
    if (!mayTake(conn, c, next.channel, next.bytes.data(), next.bytes.size())) break;
    // Moved out of the queue before it is handled. Ending the connection destroys the queue, and
    // the bytes must outlive the handler that reads them.
    Waiting m = std::move(c.waiting.front());
    c.waiting.pop_front();
    if (!take(conn, Taken{m.channel, m.bytes.data(), m.bytes.size(), m.sealed})) break;
  }
}

// Moves the clock, which never goes back, and does the work that depends on it. Late sign-ins are
// refused first, waiting requests run next, and commit() follows so that their answers go out in
// the same tick.
void PlOnlineService::tick(uint64_t nowMs) {
  now_ = std::max(now_, nowMs);
  // Numbers are gathered first because refusing a connection or running its messages changes
  // conns_, which must not happen while it is being walked. One that is gone by its turn is
  // skipped.
  std::vector<uint32_t> late, ready;
  for (auto& [conn, c] : conns_) {
    if (c.account == 0 && now_ - c.since >= config_.helloTimeoutMs) late.push_back(conn);
    if (!c.waiting.empty()) ready.push_back(conn);
  }
  for (uint32_t conn : late) refuse(conn, kPlRefuseSlow, "no sign-in in time");
  for (uint32_t conn : ready) takeWaiting(conn);
  commit();
  // Packets due at the same time keep the order in which they were queued. A larger jitter can
  // still put a later packet ahead of an earlier one.
  std::stable_sort(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  size_t n = 0;
  while (n < delayed_.size() && delayed_[n].due <= now_) ++n;
  // Due packets are moved out and erased before they are sent, so delayed_ is not in use while
  // send() runs.
  std::vector<Delayed> due(std::make_move_iterator(delayed_.begin()), std::make_move_iterator(delayed_.begin() + std::ptrdiff_t(n)));
  delayed_.erase(delayed_.begin(), delayed_.begin() + std::ptrdiff_t(n));
  for (const Delayed& d : due) send(d.to, kPlWireUnreliable, d.bytes);
  log_.tick(now_);
}

// Passes a packet between two members of one lobby, applying the configured faults, loss and
// delay. False means it was not allowed. True means it was accepted, even if it is then lost, and
// onSendP2P() counts that as play.
bool PlOnlineService::relay(uint32_t from, uint32_t to, int channel, int sendType, const uint8_t* p, size_t n) {
  // Only members of one lobby reach each other.
  Lobby* l = lobbyOf(from);
  if (!l || to == from) return false;
  bool member = false;
  for (const PL_WIRE_MEMBER& m : l->wire.members) member = member || m.account == to;
  if (!member) return false;
  std::vector<uint8_t> payload(p, p + n);
  int copies = 1;
  const int queue = sendType == kPlP2PReliable ? 1 : 0;
  // Faults apply in turn to the same payload, so one can shorten what another has rewritten. A
  // sender of 0 or a negative queue matches any packet.
  for (PL_ONLINE_FAULT& f : config_.faults) {
    if ((f.sender && f.sender != from) || (f.queue >= 0 && f.queue != queue)) continue;
    // Counts the packets that match this fault. With skip 2 and count 3 the indexes 2, 3 and 4 are
    // hit, that is, the third to the fifth packet. The first test also keeps index - skip from
    // wrapping.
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
  if (payload.empty()) return true;  // truncated to nothing: nothing arrives
  PlWireWriter w(kPlMsgP2P);
  w.u32(from).u8(uint32_t(channel)).u8(uint32_t(sendType)).u16(uint32_t(payload.size())).raw(payload.data(), payload.size());
  auto target = byAccount_.find(to);
  // An unreliable packet is dropped when its receiver is too far behind. A reliable one was held
  // back earlier, by mayTake().
  if (queue == 0 && target != byAccount_.end() && queued(target->second) > config_.replyBytesMax) return true;
  for (int c = 0; c < copies; ++c) {
    if (queue == 1) {
      send(to, kPlWireReliable, w.bytes());
      continue;
    }
    // Rolled for each copy by itself, so one of two duplicates may still arrive. With no loss set,
    // no random number is drawn.
    if (config_.lossPercent && random() % 100 < config_.lossPercent) continue;
    // A delayMs of 30 and a jitterMs of 10 give 30 + random() % 11, so 30 to 40 ms, both ends
    // included.
    const uint64_t delay = config_.delayMs + (config_.jitterMs ? random() % (config_.jitterMs + 1) : 0);
    if (delay == 0) {
      send(to, kPlWireUnreliable, w.bytes());
    } else {
      delayed_.push_back(Delayed{now_ + delay, delayedOrder_++, to, w.bytes()});
    }
  }
  return true;
}

// Sends an invitation in the name of a lobby member, without asking takeInvite(). The receiver
// must be signed in, and false means that nothing was sent.
bool PlOnlineService::injectInvite(uint32_t from, uint32_t to) {
  Lobby* l = lobbyOf(from);
  if (!l || to == 0 || to == from || !byAccount_.count(to)) return false;
  // This entry is what lets the account into a lobby that is not public, see onJoinLobby(). A
  // repeated invitation is sent again but listed once.
  if (std::find(l->invited.begin(), l->invited.end(), to) == l->invited.end()) l->invited.push_back(to);
  PlWireWriter w(kPlMsgInvited);
  w.u32(from).lobby(l->wire);
  send(to, kPlWireControl, w.bytes());
  return true;
}

// Decides whether a message may run now, and spends a request token when it says yes. Each yes
// must therefore be followed by handling the message. Packets between players cost no token.
bool PlOnlineService::mayTake(uint32_t conn, Conn& c, int channel, const uint8_t* bytes, size_t size) {
  // What a sign-in sends while it waits for the store waits with it.
  if (c.committing || queued(conn) > config_.replyBytesMax) return false;
  const bool p2p = size > 0 && bytes[0] == kPlMsgSendP2P;
  if (p2p) {
    // A reliable packet waits while its receiver has too much unread.
    if (channel != kPlWireReliable || size < 5) return true;
    // The receiver's number stands right after the kind byte, lowest byte first: 05 01 00 00 is
    // 261. An unknown receiver does not hold the packet back, and relay() turns it down later.
    const uint32_t to = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 24;
    auto at = byAccount_.find(to);
    return at == byAccount_.end() || queued(at->second) <= config_.replyBytesMax;
  }
  if (config_.requestRate == 0) return true;
  refill(c);
  if (c.tokens < 1) return false;
  c.tokens -= 1;
  return true;
}

// Takes one message from the transport: opens its seal, then runs it, queues it or drops it.
// Returns false when the connection has ended, after which its number must not be used.
bool PlOnlineService::received(uint32_t conn, int channel, const uint8_t* bytes, size_t size) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return false;
  Conn& c = it->second;
  std::vector<uint8_t> opened;
  const bool sealed = c.seal.active();
  if (sealed) {
    if (!c.seal.open(channel, bytes, size, &opened)) {
      // A Hello repeated before the welcome is not answered: the first
      // challenge stands.
      if (c.account == 0 && channel == kPlWireControl && size > 0 && bytes[0] == kPlMsgHello) return true;
      // An unreliable packet not of the other end (or seen before) is lost,
      // as any may be; on a reliable channel the connection is not whole.
      if (channel == kPlWireUnreliable) return true;
      note("messages not sealed by the connection's sign-in", c.address,
           "connection " + std::to_string(conn) + " sent a message not sealed by its sign-in; it was ended");
      end(conn);
      return false;
    }
    // From here bytes points into opened, which lives until this call returns. A message that has
    // to wait is copied for that reason.
    bytes = opened.data();
    size = opened.size();
  }
  const Taken m{channel, bytes, size, sealed};
  // A message may not run while older ones wait, even if it would be allowed by itself. Testing
  // the queue first also keeps mayTake() from spending a token on a message that is going to be
  // queued.
  if (c.waiting.empty() && mayTake(conn, c, channel, bytes, size)) return take(conn, m);
  // An unreliable packet that cannot go now is lost, as on any busy link.
  if (channel == kPlWireUnreliable) return true;
  if (c.waiting.size() >= config_.waitingMax) {
    refuse(conn, kPlRefuseFlood, "too many requests waiting");
    return false;
  }
  c.waiting.push_back(Waiting{channel, std::vector<uint8_t>(bytes, bytes + size), sealed});
  return true;
}

// Reads the kind and runs the handler. A handler's false means a message that breaks the rules,
// and the connection ends without a reason being sent; refusals go through refuse() and return
// true.
bool PlOnlineService::take(uint32_t conn, const Taken& m) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return false;
  PlWireReader r(m.bytes, m.size);
  const uint8_t kind = r.u8();
  Conn& c = it->second;
  // Past the Hello, only what came sealed by the connection's sign-in.
  const bool allowed = m.sealed || (kind == kPlMsgHello && c.account == 0);
  // m.sealed tells how the message arrived, not whether the seal is active now, since hello() may
  // have started the seal while the message waited. Such a message is still judged as unsealed.
  if (!r.ok() || !allowed || m.channel < 0 || m.channel >= kPlWireChannels || !handle(conn, c, m.channel, r, kind)) {
    end(conn);
    return false;
  }
  return conns_.count(conn) != 0;  // false when a refusal ended it
}

// Splits a long answer into messages within kPlWireMessageMax. Each part repeats the head, then
// has a flag that is 1 when more follow, the count of its items and the items. A narrow count
// holds at most 255, so a caller whose parts may have more asks for the wide one.
void PlOnlineService::sendParts(uint32_t account, const std::vector<uint8_t>& head, bool wideCount,
                                std::vector<std::vector<uint8_t>>& items) {
  // Each item was written after a kind byte of 0, which is left out.
  const size_t countSize = wideCount ? 2 : 1;
  size_t at = 0;
  // Runs at least once, so an empty list still sends one part with count 0 and the player's call
  // gets its answer.
  do {
    size_t n = 0, bytes = head.size() + 1 + countSize;
    while (at + n < items.size() && bytes + items[at + n].size() - 1 <= kPlWireMessageMax) bytes += items[at + n++].size() - 1;
    if (n == 0 && at < items.size()) n = 1;  // never: an item is far below a message
    std::vector<uint8_t> part(head);
    part.push_back(at + n < items.size() ? 1 : 0);
    // The wide count goes out lowest byte first: 300 items are written as 44 and 1, since 300 is 1
    // * 256 + 44.
    part.push_back(uint8_t(n));
    if (wideCount) part.push_back(uint8_t(n >> 8));
    for (size_t i = at; i < at + n; ++i) part.insert(part.end(), items[i].begin() + 1, items[i].end());
    send(account, kPlWireControl, part);
    at += n;
  } while (at < items.size());
}

// Asks whether one more account may be made, by the allowance for the whole service and the one
// for the address. hello() only asks, with take false; prove() takes, so a sign-in that is never
// proved costs nothing.
bool PlOnlineService::newAccountAllowed(const std::string& address, bool take) {
  Bucket* all = nullptr;
  Bucket* own = nullptr;
  if (config_.newAccountsPerHour) {
    fill(newAccounts_, config_.newAccountsPerHour, kServiceHourMs);
    all = &newAccounts_;
  }
  // The process's own connections are not limited per address.
  if (config_.newAccountsPerAddress && !address.empty()) {
    own = &share(newAccountsBy_, address, config_.newAccountsPerAddress, kServiceHourMs);
  }
  // Both are tested before either is charged. A refusal by one must not use up the other.
  if ((all && all->tokens < 1) || (own && own->tokens < 1)) return false;
  if (take) {
    if (all) all->tokens -= 1;
    if (own) own->tokens -= 1;
  }
  return true;
}

// Undoes what newAccountAllowed() took, under the same conditions. Filling first and capping at
// the top keeps a returned token from lifting an allowance above its limit.
void PlOnlineService::newAccountGiveBack(const std::string& address) {
  if (config_.newAccountsPerHour) {
    fill(newAccounts_, config_.newAccountsPerHour, kServiceHourMs);
    newAccounts_.tokens = std::min<double>(config_.newAccountsPerHour, newAccounts_.tokens + 1);
  }
  if (config_.newAccountsPerAddress && !address.empty()) {
    Bucket& own = share(newAccountsBy_, address, config_.newAccountsPerAddress, kServiceHourMs);
    own.tokens = std::min<double>(config_.newAccountsPerAddress, own.tokens + 1);
  }
}

// Answers the first message of a sign-in with a challenge and starts the seal. Nothing is written
// to the store yet. It returns false for a malformed message and true otherwise, even when the
// connection was refused.
bool PlOnlineService::hello(uint32_t conn, Conn& c, PlWireReader& r) {
  const uint32_t version = r.u32();
  // Checked before the other fields are read, because their layout belongs to this version.
  // Another version is then told the reason instead of failing as malformed.
  if (r.ok() && version != kPlWireVersion) {
    refuse(conn, kPlRefuseVersion, "another version of the messages");
    return true;  // already ended
  }
  const uint32_t account = r.u32();
  const std::string name = serviceCleanName(r.text(kPlOnlineNameMax));
  const uint8_t* nonce = r.raw(kPlSignInNonceSize);
  if (!r.done() || account == 0) return false;
  // Each answer tells whether the account exists: one address may not ask
  // for many.
  if (config_.hellosPerAddress && !c.address.empty()) {
    // At most hellosPerAddress at once, refilled over a minute. The token is spent before the
    // store is asked, so unfinished sign-ins count too.
    Bucket& asked = share(hellosBy_, c.address, config_.hellosPerAddress, 60000.0);
    if (asked.tokens < 1) {
      refuse(conn, kPlRefuseFlood, "too many sign-ins from its address");
      return true;
    }
    asked.tokens -= 1;
  }
  PL_SIGNIN_CHALLENGE& ch = c.challenge;
  std::vector<uint8_t> key, kept, salt;
  // What the store knows decides the standing, and with it the form of proof that prove() will
  // read: a current key, an older key with or without a salt, or no key at all.
  if (store_.signer(account, &key)) {
    // A key the store holds damaged can never be proved.
    if (key.size() != kPlSignInKeySize) {
      refuse(conn, kPlRefuseSecret, "the account's key in the store is damaged");
      return true;
    }
    ch.standing = kPlStandingHeld;
  } else {
    switch (store_.olderKey(account, &kept, &salt)) {
      case PlOnlineStore::kOlderHashed: ch.standing = kPlStandingOlder; break;
      case PlOnlineStore::kOlderSalted:
        if (salt.size() != kPlSignInSaltSize) {
          refuse(conn, kPlRefuseOlder, "the account's older key in the store is damaged");
          return true;
        }
        ch.standing = kPlStandingOlderSalted;
        std::copy(salt.begin(), salt.end(), ch.salt);
        break;
      default:
        ch.standing = kPlStandingNew;
        if (!newAccountAllowed(c.address, false)) {
          refuse(conn, kPlRefuseBusy, "no more new accounts for now");
          return true;
        }
    }
  }
  ch.durable = durable_;
  // The exchange of this sign-in: the challenge is its public half.
  PL_SIGNIN_EXCHANGE mine;
  PL_SEAL_KEYS keys;
  const bool exchanged = plSignInExchange(&mine) && plSignInServiceKeys(mine, nonce, &keys);
  // The secret half is wiped on failure as well, which is why the result is tested on the next
  // line and not before.
  sodium_memzero(mine.sec, sizeof mine.sec);
  if (!exchanged) return false;
  // The challenge, the player's nonce and the account are all kept because prove() checks the
  // signature against each of them. From here on asked is set, and handle() ignores a repeated
  // hello.
  std::copy(mine.pub, mine.pub + kPlSignInNonceSize, ch.challenge);
  std::copy(nonce, nonce + kPlSignInNonceSize, c.nonce);
  c.asked = account;
  c.name = name.empty() ? "Player" : name;
  // The order matters: the challenge must leave before the seal starts, since the player cannot
  // open a sealed message without it. Messages after it are sealed both ways.
  deliver(conn, kPlWireControl, plSignInChallenge(&ch, identity_, nonce, account));
  c.seal.start(keys);
  sodium_memzero(&keys, sizeof keys);
  return true;
}

// Checks the signed proof against the challenge kept by hello(), then signs the account in, claims
// it for a new key or refuses. It returns false for a malformed proof or one that comes without an
// open challenge.
bool PlOnlineService::prove(uint32_t conn, Conn& c, PlWireReader& r) {
  PL_SIGNIN_PROOF p;
  if (c.asked == 0 || c.committing || !plSignInReadProof(r, c.challenge.standing, &p)) return false;
  // Signed for this service's identity and this exchange, by the key given.
  if (!plSignInProofSigned(p, identity_.pub, c.challenge.challenge, c.nonce, c.asked)) {
    refuse(conn, kPlRefuseSecret, "a proof not signed for this service and sign-in");
    return true;
  }
  const std::vector<uint8_t> player(p.player, p.player + kPlSignInKeySize);
  std::vector<uint8_t> key, kept, salt;
  // The store is asked again because another connection may have claimed the account since
  // hello(). The sizes are compared first, as sodium_memcmp() reads the same length from both
  // keys.
  if (store_.signer(c.asked, &key)) {
    // The account's key signs in; a key another connection's claim wrote
    // signs in once it is committed.
    if (key.size() != player.size() || sodium_memcmp(key.data(), player.data(), player.size()) != 0) {
      refuse(conn, kPlRefuseSecret, "wrong secret for the account");
    } else if (std::find(uncommitted_.begin(), uncommitted_.end(), c.asked) != uncommitted_.end()) {
      hold(conn, c);
    } else {
      signedIn(conn, c);
    }
    return true;
  }
  const PlOnlineStore::Older older = store_.olderKey(c.asked, &kept, &salt);
  if (older != PlOnlineStore::kOlderCount) {
    // An account of an older version moves to this key only with the older
    // key its owner holds.
    const uint8_t standing = older == PlOnlineStore::kOlderHashed ? kPlStandingOlder : kPlStandingOlderSalted;
    // The standing must still be the one in the challenge, because the proof was read in the form
    // that standing calls for.
    if (!p.hasOlder || standing != c.challenge.standing || !plSignInOlderMatches(standing, p.older, kept)) {
      refuse(conn, kPlRefuseOlder, "wrong older key for an account of an older version");
      return true;
    }
  } else if (!newAccountAllowed(c.address, true)) {
    refuse(conn, kPlRefuseBusy, "no more new accounts for now");
    return true;
  } else {
    // Marks that an allowance was taken, so that it can be given back if the store fails. An older
    // account that moves to a new key takes none.
    c.claiming = true;
  }
  // Welcomed once the key is committed; turned away when the store cannot
  // take it.
  if (!store_.putSigner(c.asked, player)) {
    // Given back before refuse(), which destroys the Conn and its address.
    if (c.claiming) newAccountGiveBack(c.address);
    c.claiming = false;
    refuse(conn, kPlRefuseStore, "the store could not keep its new account");
    return true;
  }
  // Until commit() clears this list, another connection proving the same key is held too, instead
  // of being welcomed on a key that could still be lost.
  uncommitted_.push_back(c.asked);
  hold(conn, c);
  return true;
}

// Completes a proven sign-in: frees or finds a place, links account and connection, and sends the
// welcome. It may refuse this very connection when the service is full, so callers must not use c
// afterwards.
void PlOnlineService::signedIn(uint32_t conn, Conn& c) {
  const uint32_t account = c.asked;
  // A challenge is answered once.
  c.asked = 0;
  c.claiming = false;
  // The owner signing in again replaces a connection it left behind.
  auto held = byAccount_.find(account);
  // Ending the old connection also takes the account out of its lobby and erases its byAccount_
  // entry. It must come before the new entry is written below, or that one would be erased
  // instead.
  if (held != byAccount_.end()) refuse(held->second, kPlRefuseTaken, "the account signed in again");
  // A full service takes it in the place of an idle connection, if one may go.
  if (byAccount_.size() >= config_.maxClients && !makeRoom(conn, standing(account))) {
    refuse(conn, kPlRefuseFull, "the service is full");
    return;
  }
  c.account = account;
  c.played = c.company = now_;
  // The welcome goes out through send(), which finds the connection by this entry.
  byAccount_[account] = conn;
  store_.putUser(account, c.name);
  PlWireWriter w(kPlMsgWelcome);
  const std::vector<std::string> held2 = store_.achievements(config_.appId, account);
  w.u8(uint32_t(held2.size()));
  for (const std::string& a : held2) w.text(a);
  send(account, kPlWireControl, w.bytes());
}

// Before sign-in a connection may send just a hello or a proof. All kinds but packets between
// players must come on the control channel, and an unknown kind ends the connection.
bool PlOnlineService::handle(uint32_t conn, Conn& c, int channel, PlWireReader& r, uint8_t kind) {
  if (kind != kPlMsgSendP2P && channel != kPlWireControl) return false;
  if (c.account == 0) {
    // A sign-in under way keeps its challenge: a hello repeated meanwhile is
    // not answered, so the proof for the first challenge still signs in, and
    // one connection draws no string of fresh challenges (nor asks about
    // other accounts) without a connection of its own.
    if (kind == kPlMsgHello) return c.asked != 0 || hello(conn, c, r);
    return kind == kPlMsgProof && prove(conn, c, r);
  }
  switch (kind) {
    case kPlMsgCreateLobby: return onCreateLobby(c, r);
    case kPlMsgSetLobbyData: return onSetLobbyData(c, r);
    case kPlMsgRequestList: return onRequestList(c, r);
    case kPlMsgJoinLobby: return onJoinLobby(c, r);
    case kPlMsgLeaveLobby: return onLeaveLobby(c, r);
    case kPlMsgInvite: return onInvite(c, r);
    case kPlMsgSendP2P: return onSendP2P(c, channel, r);
    case kPlMsgFindBoard: return onFindBoard(c, r);
    case kPlMsgUploadScore: return onUploadScore(c, r);
    case kPlMsgDownload: return onDownload(c, r);
    case kPlMsgStoreAch: return onStoreAch(c, r);
    default: return false;
  }
}

// Opens a lobby with the caller as owner and single member. An account is in one lobby at a time,
// so it leaves its present one first, and its members are told.
bool PlOnlineService::onCreateLobby(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const uint64_t call = r.u64();
  const int type = int(r.range(r.u8(), kPlLobbyPrivate, kPlLobbyPublic));
  const int limit = int(r.range(r.u8(), 1, kPlOnlineMemberMax));
  if (!r.done() || call == 0) return false;
  // Not play: a lobby no one joins holds a place for a minute only.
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
  // The lobby's state is sent before the answer to the call, so the player already knows the lobby
  // when the call completes.
  broadcastState(lobbies_[id]);
  PlWireWriter w(kPlMsgLobbyCreated);
  w.u64(call).u8(kPlResultOk).u64(id);
  send(me, kPlWireControl, w.bytes());
  return true;
}

// Sets one text of the caller's lobby and sends the new state to its members. Writes that cannot
// be applied return true and are dropped, since false would end the connection.
bool PlOnlineService::onSetLobbyData(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const PlOnlineId id = r.u64();
  // Other users read these as text: cleaned as persona names are.
  const std::string key = serviceCleanName(r.text(kPlOnlineKeyMax));
  const std::string value = serviceCleanName(r.text(kPlOnlineValueMax, false));
  if (!r.done() || !plOnlineIsLobby(id)) return false;
  if (key.empty()) return true;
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
  // A full lobby takes no new keys, but those it has can still be changed by the loop above.
  if (l->wire.data.size() >= kPlOnlineDataMax) return true;
  l->wire.data.push_back(PL_WIRE_DATA{key, value});
  broadcastState(*l);
  return true;
}

// Answers with the public lobbies that have enough free places and pass each filter, up to
// kPlOnlineListMax of them.
bool PlOnlineService::onRequestList(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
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
    // Marks the whole message as bad. The loop stops at its next test, and r.done() below then
    // ends the connection.
    if (f.cmp != kPlLobbyCmpEqual && f.cmp != kPlLobbyCmpNotEqual) r.fail();
    filters.push_back(std::move(f));
  }
  const int slots = int(r.range(r.u8(), 0, kPlOnlineMemberMax));
  if (!r.done() || call == 0) return false;
  std::vector<const PL_WIRE_LOBBY*> found;
  for (const auto& [id, l] : lobbies_) {
    if (found.size() >= kPlOnlineListMax) break;
    if (l.wire.type != kPlLobbyPublic) continue;
    // A limit of 8 with 6 members leaves 2 free: a request for 2 keeps the lobby and one for 3
    // skips it.
    if (int(l.wire.limit) - int(l.wire.members.size()) < slots) continue;
    bool match = true;
    for (const Filter& f : filters) {
      const std::string* v = serviceData(l.wire, f.key);
      int64_t number = 0;
      // A missing or non-numeric text fails the not-equal filter as well. A lobby must have a
      // number under the key to be compared at all.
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
  std::vector<std::vector<uint8_t>> items;
  for (const PL_WIRE_LOBBY* l : found) {
    PlWireWriter item(0);
    item.lobby(*l);
    items.push_back(std::move(item.bytes()));
  }
  PlWireWriter head(kPlMsgLobbyList);
  head.u64(call);
  // The pointers in found stay good up to here because nothing has changed lobbies_ since they
  // were taken.
  sendParts(me, head.bytes(), false, items);
  return true;
}

// Enters a lobby if it exists, the caller may join and there is room. Each outcome is answered
// with a code, so a refused join keeps the connection.
bool PlOnlineService::onJoinLobby(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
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
    // The invitation stays listed after it is used, so an invited account can leave and come back
    // while the lobby exists.
    const bool invited = std::find(l.invited.begin(), l.invited.end(), me) != l.invited.end();
    if (already) {
      // Joining one's own lobby again succeeds without telling the members anything. It is tested
      // first, so that a full lobby does not turn away someone already in it.
      response = kPlEnterSuccess;
    } else if (l.wire.type != kPlLobbyPublic && !invited) {
      response = kPlEnterNotAllowed;
    } else if (l.wire.members.size() >= l.wire.limit) {
      response = kPlEnterFull;
    } else {
      // Reached just when the account really enters, so failed or repeated joins do not keep an
      // idle connection from being replaced. The former lobby is left at this point too, and a
      // refused join leaves it alone.
      c.played = now_;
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

// A request naming a lobby the caller is not in, perhaps one it has already left, is ignored and
// does not touch its present lobby.
bool PlOnlineService::onLeaveLobby(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const PlOnlineId id = r.u64();
  if (!r.done() || !plOnlineIsLobby(id)) return false;
  auto at = lobbyOf_.find(me);
  if (at != lobbyOf_.end() && at->second == id) leave(me, kPlMemberLeft);
  return true;
}

// Any member may invite, not just the owner. The sender gets no answer, whether or not the
// invitation went out.
bool PlOnlineService::onInvite(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const PlOnlineId id = r.u64();
  const uint32_t to = r.u32();
  if (!r.done() || !plOnlineIsLobby(id) || to == 0) return false;
  Lobby* l = lobbyOf(me);
  // The share is taken after the lobby is checked but before the receiver is looked up, so
  // inviting an account that is not signed in still costs one.
  if (!l || l->wire.id != id || !takeInvite(c)) return true;  // over the rate: not sent
  injectInvite(me, to);
  return true;
}

// Counts as play when relay() accepts the packet. One sent to an account outside the lobby is
// dropped without an answer and does not keep the connection from being idle.
bool PlOnlineService::onSendP2P(Conn& c, int channel, PlWireReader& r) {
  const uint32_t me = c.account;
  PL_WIRE_P2P m;
  if (!r.p2p(channel, &m)) return false;
  if (relay(me, m.peer, m.channel, m.sendType, m.bytes, m.size)) c.played = now_;
  return true;
}

// Gives the number of one of the game's score boards, making the board in the store on first use.
// A failed search is answered with number 0 and keeps the connection.
bool PlOnlineService::onFindBoard(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const uint64_t call = r.u64();
  std::string name = r.text(kPlOnlineBoardNameMax);
  const int sort = int(r.range(r.u8(), kPlSortAscending, kPlSortDescending));
  const int display = int(r.range(r.u8(), kPlDisplayNumeric, kPlDisplaySeconds));
  if (!r.done() || call == 0) return false;
  // Only the game's boards, in their own order.
  PL_ONLINE_BOARD_RULE rule;
  PL_STORE_BOARD b;
  // The tests run left to right, so the store is reached only with a name the game defines and
  // with that board's own order and display. Players cannot create boards of other kinds.
  bool found = plOnlineGameBoard(name, &rule) && rule.sort == sort && rule.display == display &&
               store_.findOrCreateBoard(config_.appId, name, sort, display, &b);
  // A board already stored with another order or display is brought to the game's rule, and is not
  // reported as found when that fails.
  if (found && (b.sort != rule.sort || b.display != rule.display)) {
    found = store_.setBoardOrder(b.id, rule.sort, rule.display);
  }
  PlWireWriter w(kPlMsgBoardFound);
  w.u64(call).u64(found ? b.id : 0).u8(found);
  send(me, kPlWireControl, w.bytes());
  return true;
}

// Stores a score and queues the answer for commit() instead of sending it at once. An attempt
// counts as play even when the score is refused.
bool PlOnlineService::onUploadScore(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const uint64_t call = r.u64();
  const uint64_t board = r.u64();
  const int method = int(r.range(r.u8(), kPlUploadKeepBest, kPlUploadForce));
  const int32_t score = r.i32();
  const size_t n = size_t(r.range(r.u8(), 0, kPlOnlineDetailMax));
  std::vector<int32_t> details;
  for (size_t i = 0; i < n && r.ok(); ++i) details.push_back(r.i32());
  if (!r.done() || call == 0 || board == 0) return false;
  // A value the board cannot hold is refused.
  PL_STORE_BOARD b;
  PL_STORE_UPLOAD u;
  // With an unknown board or a score outside the rule's range, u stays as it was constructed, and
  // those values go into the answer.
  if (store_.board(board, &b)) {
    const PL_ONLINE_BOARD_RULE rule = plOnlineBoardRule(b.sort);
    if (score >= rule.lowest && score <= rule.highest) u = store_.upload(board, me, method, score, details);
  }
  PlWireWriter w(kPlMsgScoreUploaded);
  w.u64(call).u8(u.success).u64(board).i32(u.score).u8(u.changed).i32(u.rankNew).i32(u.rankOld);
  // A change is acknowledged once it is committed.
  PlWireWriter failed(kPlMsgScoreUploaded);
  // The answer for a flush that fails: no success, no change, no ranks, and the score as it was
  // sent.
  failed.u64(call).u8(0).u64(board).i32(score).u8(0).i32(0).i32(0);
  answers_.push_back(Answer{me, std::move(w.bytes()), u.changed ? std::move(failed.bytes()) : w.bytes()});
  c.played = now_;
  return true;
}

// Sends a stretch of a board's entries, split into parts when one message cannot hold them. It
// writes nothing to the store, so the answer need not wait for commit().
bool PlOnlineService::onDownload(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  const uint64_t call = r.u64();
  const uint64_t board = r.u64();
  const int kind = int(r.range(r.u8(), kPlEntriesGlobal, kPlEntriesFriends));
  const int32_t start = r.i32();
  const int32_t end = r.i32();
  // Global ranks count from 1. The range around a user may start below 0, as it is relative to the
  // user, and for both kinds the end may not come before the start.
  if (kind == kPlEntriesGlobal && (start < 1 || end < start || end > kPlOnlineRankMax)) r.fail();
  if (kind == kPlEntriesAroundUser && (start < -kPlOnlineRankMax || end < start || end > kPlOnlineRankMax)) {
    r.fail();
  }
  if (!r.done() || call == 0 || board == 0) return false;
  std::vector<PL_STORE_ENTRY> entries;
  store_.entries(board, kind, me, start, end, kPlOnlineEntriesMax, &entries);
  std::vector<std::vector<uint8_t>> items;
  for (const PL_STORE_ENTRY& e : entries) {
    PlWireWriter item(0);
    // Names are cleaned on the way out too, so what is sent does not depend on how a name got into
    // the store.
    item.u32(e.account).text(serviceCleanName(store_.userName(e.account))).i32(e.rank).i32(e.score);
    item.u8(uint32_t(e.details.size()));
    for (int32_t d : e.details) item.i32(d);
    items.push_back(std::move(item.bytes()));
  }
  PlWireWriter head(kPlMsgEntries);
  head.u64(call).u64(board);
  sendParts(me, head.bytes(), true, items);
  return true;
}

// Stores the achievements that the game defines and answers with the list the store gives back in
// newly. If none of the names is known, the answer is still queued.
bool PlOnlineService::onStoreAch(Conn& c, PlWireReader& r) {
  const uint32_t me = c.account;
  std::vector<std::string> names = r.texts(1, kPlOnlineAchMax, kPlOnlineAchNameMax);
  if (!r.done()) return false;
  // Names the game does not define are not stored.
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !plOnlineGameAchievement(n); }),
              names.end());
  std::vector<std::string> newly;
  // Takes the time of day in seconds, not now_, which is the service's own clock in milliseconds.
  store_.setAchievements(config_.appId, me, names, uint64_t(std::time(nullptr)), &newly);
  PlWireWriter w(kPlMsgAchStored);
  w.u8(uint32_t(newly.size()));
  for (const std::string& a : newly) w.text(a);
  // The failure answer is empty, so commit() sends nothing when the flush fails and the player
  // gets no word that the achievements were kept.
  answers_.push_back(Answer{me, std::move(w.bytes()), {}});
  c.played = now_;
  return true;
}
