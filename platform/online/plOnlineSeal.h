// A signed-in connection's messages, sealed: each is encrypted and
// authenticated (libsodium's ChaCha20-Poly1305) under the keys the sign-in
// agreed, one key each way, so that whoever carries or relays the
// connection can neither read a message nor make, change, replay or drop
// one unnoticed on a reliable channel. The counter of each message is its
// nonce with its channel: implicit on the reliable channels, which deliver
// every message once and in order; carried before the sealed bytes on the
// unreliable one, where a message may be lost or come late, and a counter
// seen before (or older than the 64 last) is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kPlSealKeySize = 32;
// What sealing adds to a message: the tag, and the counter on the
// unreliable channel.
inline constexpr size_t kPlSealTagSize = 16;
inline constexpr size_t kPlSealCounterSize = 8;
inline constexpr size_t kPlSealOverhead = kPlSealTagSize + kPlSealCounterSize;

// The keys of one end: what it reads with and what it sends with.
struct PL_SEAL_KEYS {
  uint8_t rx[kPlSealKeySize] = {};
  uint8_t tx[kPlSealKeySize] = {};
};

class PlOnlineSeal {
 public:
  PlOnlineSeal() = default;
  ~PlOnlineSeal();
  PlOnlineSeal(const PlOnlineSeal&) = delete;
  PlOnlineSeal& operator=(const PlOnlineSeal&) = delete;
  PlOnlineSeal(PlOnlineSeal&& other) noexcept;
  PlOnlineSeal& operator=(PlOnlineSeal&& other) noexcept;

  // Seals every message from now on, both ways.
  void start(const PL_SEAL_KEYS& keys);
  bool active() const { return active_; }
  // The sealed bytes of a message on a transport channel (0 to 2).
  std::vector<uint8_t> seal(int channel, const std::vector<uint8_t>& plain);
  // The message sealed in `bytes`; false when they are not a message of the
  // other end's on that channel (nothing changes then).
  bool open(int channel, const uint8_t* bytes, size_t size, std::vector<uint8_t>* plain);

 private:
  static constexpr int kChannels = 3;
  bool active_ = false;
  PL_SEAL_KEYS keys_;
  uint64_t sent_[kChannels] = {};
  uint64_t taken_[kChannels] = {};  // reliable channels: the next counter
  // The unreliable channel: one past the highest counter taken, and which
  // of the 64 up to it were taken (bit i: counter top - 1 - i).
  uint64_t top_ = 0;
  uint64_t window_ = 0;
};
