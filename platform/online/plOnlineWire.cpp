/*
 * Turns refusal reasons into sentences for the player and holds the longer parts of the message
 * writer and reader. The writer appends fields to one growing buffer. The reader moves a position
 * forward through a byte run it does not own. A failed check clears its one flag, and later reads
 * then fail too, so a caller can read a run of fields and test once at the end. The two lobby
 * functions must keep the same field order, as nothing in the bytes names a field.
 */
#include "platform/online/plOnlineWire.h"

const char* plOnlineRefusalText(int reason) {
  switch (reason) {
    case kPlRefuseVersion: return "the lobby service runs another version of the game (both must run the same one)";
    case kPlRefuseSecret:
      return "this account belongs to someone else on the lobby service (its key is another secret's): start the "
             "game with the account file you first signed in with there, or with another account";
    case kPlRefuseFull: return "the lobby service is full; try again later";
    case kPlRefuseSlow: return "the sign-in took too long; try again";
    case kPlRefuseFlood:
      return "the lobby service ended the connection: too many requests or sign-ins from this address; try again in "
             "a minute";
    case kPlRefuseTaken: return "this account signed in on the lobby service from elsewhere (the newer sign-in holds it)";
    case kPlRefuseAddress:
      return "the lobby service takes no more connections from this address; close another game on this network or "
             "try again later";
    case kPlRefuseIdle:
      return "the lobby service was full and this connection had been idle too long; start online play again to sign "
             "in";
    case kPlRefuseBusy: return "the lobby service takes no more new accounts for now; try again later";
    case kPlRefuseStore: return "the lobby service could not keep this new account; try again later";
    case kPlRefuseOlder:
      return "this account was made on the lobby service by an older version of the game, and this game's older key "
             "of it does not match: sign in once with the account file and the service address you used then";
    case kPlRefuseOtherService:
      return "the lobby service at this address is not the one this account was claimed on there (another identity); "
             "to claim the account on it, remove that address's line from the account's .claims file";
    case kPlRefuseUnsigned:
      return "the lobby service's answer is not signed by the identity it shows (something on the way changed it); "
             "try again, or check the service's address";
    case kPlRefuseNoRandom: return "no sign-in can be made: the system's random source failed";
    default: return "the lobby service refused the sign-in";
  }
}

PlWireWriter& PlWireWriter::text(const std::string& s) {
  const size_t n = s.size() > 255 ? 255 : s.size();
  bytes_.push_back(uint8_t(n));
  bytes_.insert(bytes_.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
  return *this;
}

PlWireWriter& PlWireWriter::lobby(const PL_WIRE_LOBBY& l) {
  // The member count, like the data count below, goes out as one byte, so neither list may hold
  // more than 255 entries.
  u64(l.id).u8(l.type).u8(l.limit).u32(l.owner).u8(uint32_t(l.members.size()));
  for (const PL_WIRE_MEMBER& m : l.members) u32(m.account).text(m.name);
  u8(uint32_t(l.data.size()));
  for (const PL_WIRE_DATA& d : l.data) text(d.key).text(d.value);
  return *this;
}

uint64_t PlWireReader::get(int n) {
  // at_ never passes n_, so the subtraction cannot wrap. A failed read leaves the position where
  // it was.
  if (!ok_ || n_ - at_ < size_t(n)) {
    ok_ = false;
    return 0;
  }
  uint64_t v = 0;
  // The lowest byte comes first: 0x34 then 0x12 gives 0x1234.
  for (int i = 0; i < n; ++i) v |= uint64_t(p_[at_ + size_t(i)]) << (8 * i);
  at_ += size_t(n);
  return v;
}

uint8_t PlWireReader::u8() {
  return uint8_t(get(1));
}

std::string PlWireReader::text(size_t max, bool nonEmpty) {
  const size_t n = u8();
  // ok_ is tested as well because a failed length read gives 0, which would otherwise pass as an
  // empty text.
  if (!ok_ || n > max || (nonEmpty && n == 0) || n_ - at_ < n) {
    ok_ = false;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(p_ + at_), n);
  at_ += n;
  if (s.find('\0') != std::string::npos) {
    ok_ = false;
    return {};
  }
  return s;
}

std::vector<std::string> PlWireReader::texts(size_t minCount, size_t maxCount, size_t max) {
  // range() hands back the value even when it is out of bounds, so the loop also tests ok_ and
  // reads nothing after a bad count.
  const size_t n = size_t(range(u8(), int64_t(minCount), int64_t(maxCount)));
  std::vector<std::string> out;
  for (size_t i = 0; i < n && ok_; ++i) out.push_back(text(max));
  return out;
}

const uint8_t* PlWireReader::raw(size_t n) {
  if (!ok_ || n_ - at_ < n) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* p = p_ + at_;
  at_ += n;
  return p;
}

// Fills the output while checking it, so after a false return it may hold part of a lobby. Bytes
// may follow the lobby, as in a list of them; the caller checks for the message's end.
bool PlWireReader::lobby(PL_WIRE_LOBBY* out) {
  out->id = u64();
  if (!plOnlineIsLobby(out->id)) fail();
  out->type = uint8_t(range(u8(), kPlLobbyPrivate, kPlLobbyPublic));
  out->limit = uint8_t(range(u8(), 1, kPlOnlineMemberMax));
  out->owner = u32();
  // The count is held to the lobby's own limit: with a limit of 4, a count of 5 fails.
  const size_t members = size_t(range(u8(), 0, out->limit));
  out->members.clear();
  // An empty lobby must have owner 0. Otherwise the owner has to turn up among the members, and
  // since account 0 is refused there, a lobby with members cannot have owner 0.
  bool ownerIn = members == 0 && out->owner == 0;
  for (size_t i = 0; i < members && ok_; ++i) {
    PL_WIRE_MEMBER m;
    m.account = u32();
    m.name = text(kPlOnlineNameMax, false);
    if (m.account == 0) fail();
    for (const PL_WIRE_MEMBER& other : out->members) {
      if (other.account == m.account) fail();
    }
    if (m.account == out->owner) ownerIn = true;
    out->members.push_back(std::move(m));
  }
  if (!ownerIn) fail();
  const size_t data = size_t(range(u8(), 0, kPlOnlineDataMax));
  out->data.clear();
  for (size_t i = 0; i < data && ok_; ++i) {
    PL_WIRE_DATA d;
    d.key = text(kPlOnlineKeyMax);
    d.value = text(kPlOnlineValueMax, false);
    // Keys are unique within a lobby, so a repeated one fails the message. A value may be empty, a
    // key may not.
    for (const PL_WIRE_DATA& other : out->data) {
      if (other.key == d.key) fail();
    }
    out->data.push_back(std::move(d));
  }
  return ok_;
}

bool PlWireReader::p2p(int transport, PL_WIRE_P2P* out) {
  out->peer = u32();
  out->channel = u8();
  out->sendType = u8();
  out->size = size_t(range(u16(), 1, kPlOnlinePayloadMax));
  out->bytes = raw(out->size);
  // The message must end exactly with the payload. An out-of-range size has already cleared ok_,
  // so raw() gave null and done() is false here.
  if (!done() || out->peer == 0) return false;
  if (out->sendType == kPlP2PReliable) return transport == kPlWireReliable;
  return out->sendType == kPlP2PUnreliable && transport == kPlWireUnreliable;
}
