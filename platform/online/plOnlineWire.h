// The messages between a client and the lobby service. Every message is one
// transport packet: a kind byte and then its fields, little-endian, each
// written and read one by one; a text is a length byte and its bytes. The
// reader is bounds-checked and a message is taken only when it was read to
// its last byte with every value in range.
//
// A reply that would not fit one message comes in parts: each part carries
// the call and a "more" byte (1: parts follow); the call is answered by the
// last part.
//
// Transport channels: 0 carries control messages (reliable, in order),
// 1 reliable peer-to-peer packets and 2 unreliable ones.
//
// Past the sign-in's first two messages (the Hello and the challenge, and a
// refusal before the challenge), every message is sealed (plOnlineSeal.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/plOnlineTypes.h"

// The version a Hello carries (it comes first in the Hello of every
// version). The service turns another version away with kPlRefuseVersion,
// whose message every version reads alike, so that no client meets a
// message it cannot read (3: the challenge sign-in, refusals 7 to 9; 4: keys
// made per service, refusal 10; 5: signatures, the service's identity and
// sealed messages, refusal 11).
inline constexpr uint32_t kPlWireVersion = 5;

enum : int { kPlWireControl = 0, kPlWireReliable = 1, kPlWireUnreliable = 2, kPlWireChannels = 3 };

// Client to service.
enum : uint8_t {
  kPlMsgHello = 1,           // u32 version, u32 account, text name, 32 bytes nonce (plOnlineSignIn.h)
  kPlMsgCreateLobby = 2,     // u64 call, u8 type, u8 member limit
  kPlMsgSetLobbyData = 3,    // u64 lobby, text key, text value
  kPlMsgRequestList = 4,     // u64 call, u8 n, n × {text key, i32 value, u8 cmp}, u8 free slots
  kPlMsgJoinLobby = 5,       // u64 call, u64 lobby
  kPlMsgLeaveLobby = 6,      // u64 lobby
  kPlMsgInvite = 7,          // u64 lobby, u32 account
  kPlMsgSendP2P = 8,         // u32 to, u8 channel, u8 send type, u16 n, n bytes
  kPlMsgFindBoard = 9,       // u64 call, text name, u8 sort, u8 display
  kPlMsgUploadScore = 10,    // u64 call, u64 board, u8 method, i32 score, u8 n, n × i32
  kPlMsgDownload = 11,       // u64 call, u64 board, u8 kind, i32 start, i32 end
  kPlMsgStoreAch = 12,       // u8 n, n × text name
  kPlMsgProof = 13,          // 32 bytes key, 64 bytes signature[, 32 bytes older key] (plOnlineSignIn.h)
};
// Service to client.
enum : uint8_t {
  kPlMsgWelcome = 64,        // u8 n, n × text achievement held
  kPlMsgLobbyCreated = 65,   // u64 call, u8 result, u64 lobby
  kPlMsgLobbyList = 66,      // u64 call, u8 more, u8 n, n × lobby state (a part)
  kPlMsgLobbyEnter = 67,     // u64 call, u64 lobby, u8 response
  kPlMsgLobbyState = 68,     // lobby state (below)
  kPlMsgMemberChange = 69,   // u64 lobby, u32 changed, u32 making, u8 bits
  kPlMsgInvited = 70,        // u32 inviter, lobby state
  kPlMsgP2P = 71,            // u32 from, u8 channel, u8 send type, u16 n, n bytes
  kPlMsgBoardFound = 72,     // u64 call, u64 board, u8 found
  kPlMsgScoreUploaded = 73,  // u64 call, u8 success, u64 board, i32 score, u8 changed, i32 new, i32 old
  kPlMsgEntries = 74,        // u64 call, u64 board, u8 more, u16 n, n × {u32 account, text name, i32 rank, i32 score, u8 k, k × i32} (a part)
  kPlMsgAchStored = 75,      // u8 n, n × text name (newly achieved)
  kPlMsgRefused = 76,        // u8 reason (kPlRefuse*); the service then ends the connection
  kPlMsgChallenge = 77,      // u8 standing, u8 durable, 32 identity, 32 challenge[, 16 salt], 64 signature
};

// The largest message either end sends (before it is sealed,
// plOnlineSeal.h); longer replies come in parts.
inline constexpr size_t kPlWireMessageMax = 16 * 1024;

// An account's secret: it stays with the player (the sign-in proves it
// without sending it, plOnlineSignIn.h).
struct PL_ONLINE_SECRET {
  uint8_t bytes[kPlOnlineSecretSize] = {};
};

// Lobby state: u64 lobby, u8 type, u8 limit, u32 owner, u8 n, n × {u32 account, text name},
// data: u8 n, n × {text key, text value}.

struct PL_WIRE_MEMBER {
  uint32_t account = 0;
  std::string name;
};
struct PL_WIRE_DATA {
  std::string key, value;
};
struct PL_WIRE_LOBBY {
  PlOnlineId id = 0;
  uint8_t type = 0;
  uint8_t limit = 0;
  uint32_t owner = 0;
  std::vector<PL_WIRE_MEMBER> members;
  std::vector<PL_WIRE_DATA> data;
};

// The fields of a peer-to-peer message after its kind (either direction).
struct PL_WIRE_P2P {
  uint32_t peer = 0;  // the receiver (to the service) or the sender (from it)
  int channel = 0;
  int sendType = 0;
  const uint8_t* bytes = nullptr;  // points into the message
  size_t size = 0;
};

class PlWireWriter {
 public:
  explicit PlWireWriter(uint8_t kind) { bytes_.push_back(kind); }
  PlWireWriter& u8(uint32_t v) {
    bytes_.push_back(uint8_t(v));
    return *this;
  }
  PlWireWriter& u16(uint32_t v) { return put(v, 2); }
  PlWireWriter& u32(uint32_t v) { return put(v, 4); }
  PlWireWriter& i32(int32_t v) { return put(uint32_t(v), 4); }
  PlWireWriter& u64(uint64_t v) { return put(v, 8); }
  // A text cut at 255 bytes (callers keep to their own smaller limits).
  PlWireWriter& text(const std::string& s);
  PlWireWriter& raw(const uint8_t* p, size_t n) {
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  PlWireWriter& lobby(const PL_WIRE_LOBBY& l);
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  PlWireWriter& put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// Reads fields; any read past the end or any value out of its range clears
// ok for good (later reads give zeros).
class PlWireReader {
 public:
  PlWireReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t u8();
  uint16_t u16() { return uint16_t(get(2)); }
  uint32_t u32() { return uint32_t(get(4)); }
  int32_t i32() { return int32_t(uint32_t(get(4))); }
  uint64_t u64() { return get(8); }
  // A text of 0..max bytes (min 1 when nonEmpty), without zero bytes.
  std::string text(size_t max, bool nonEmpty = true);
  // A count byte in [minCount, maxCount] and that many texts of 1..max bytes.
  std::vector<std::string> texts(size_t minCount, size_t maxCount, size_t max);
  // `n` raw bytes, pointing into the message.
  const uint8_t* raw(size_t n);
  // A value in [lo, hi]; out of range clears ok.
  int64_t range(int64_t v, int64_t lo, int64_t hi) {
    if (v < lo || v > hi) ok_ = false;
    return v;
  }
  bool lobby(PL_WIRE_LOBBY* out);
  // A whole peer-to-peer message that came on transport channel
  // `transport`: the send type must match the channel.
  bool p2p(int transport, PL_WIRE_P2P* out);
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  // True when every byte was read and every value was in range.
  bool done() const { return ok_ && at_ == n_; }

 private:
  uint64_t get(int n);
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};
