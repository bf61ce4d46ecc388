/*
 * Seals and opens messages with a counter per channel and direction. On the reliable channels the
 * counter is not sent, so both ends must start() at the same point and open in the order sealed.
 * The receiving state moves only after decryption has verified the tag, so a forged message cannot
 * shift it.
 */
#include "platform/online/plOnlineSeal.h"

#include <sodium.h>

#include <cstring>
#include <utility>

#include "platform/online/plOnlineWire.h"

namespace {

static_assert(kPlSealKeySize == crypto_aead_chacha20poly1305_ietf_KEYBYTES);
static_assert(kPlSealTagSize == crypto_aead_chacha20poly1305_ietf_ABYTES);

// The nonce of a message: its channel and its counter.
void sealNonce(int channel, uint64_t counter, uint8_t out[crypto_aead_chacha20poly1305_ietf_NPUBBYTES]) {
  std::memset(out, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
  // The channels share one key and each counts from 0, so the channel must be in the nonce or
  // their first messages would repeat one. Counter 258 on channel 2 gives 2, 0, 0, 0, 2, 1 and six
  // zeros.
  out[0] = uint8_t(channel);
  for (int i = 0; i < 8; ++i) out[4 + i] = uint8_t(counter >> (8 * i));
}

}  // namespace

PlOnlineSeal::~PlOnlineSeal() {
  sodium_memzero(&keys_, sizeof keys_);
}

PlOnlineSeal::PlOnlineSeal(PlOnlineSeal&& other) noexcept {
  *this = std::move(other);
}

PlOnlineSeal& PlOnlineSeal::operator=(PlOnlineSeal&& other) noexcept {
  if (this == &other) return *this;
  active_ = other.active_;
  keys_ = other.keys_;
  std::memcpy(sent_, other.sent_, sizeof sent_);
  std::memcpy(taken_, other.taken_, sizeof taken_);
  top_ = other.top_;
  window_ = other.window_;
  sodium_memzero(&other.keys_, sizeof other.keys_);
  // The source is left inactive and without keys: two objects sealing under the same keys and
  // counters would repeat nonces.
  other.active_ = false;
  return *this;
}

void PlOnlineSeal::start(const PL_SEAL_KEYS& keys) {
  keys_ = keys;
  active_ = true;
  std::memset(sent_, 0, sizeof sent_);
  std::memset(taken_, 0, sizeof taken_);
  // All counters return to 0, so each start needs new keys.
  top_ = window_ = 0;
}

std::vector<uint8_t> PlOnlineSeal::seal(int channel, const std::vector<uint8_t>& plain) {
  if (!active_ || channel < 0 || channel >= kChannels) return {};
  const uint64_t counter = sent_[channel]++;
  uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
  sealNonce(channel, counter, nonce);
  const size_t head = channel == kPlWireUnreliable ? kPlSealCounterSize : 0;
  std::vector<uint8_t> out(head + plain.size() + kPlSealTagSize);
  for (size_t i = 0; i < head; ++i) out[i] = uint8_t(counter >> (8 * i));
  unsigned long long n = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + head, &n, plain.data(), plain.size(), nullptr, 0, nullptr,
                                            nonce, keys_.tx);
  out.resize(head + size_t(n));
  return out;
}

bool PlOnlineSeal::open(int channel, const uint8_t* bytes, size_t size, std::vector<uint8_t>* plain) {
  if (!active_ || channel < 0 || channel >= kChannels) return false;
  const bool unreliable = channel == kPlWireUnreliable;
  const size_t head = unreliable ? kPlSealCounterSize : 0;
  // Also keeps the size computed for the plain text below from wrapping.
  if (size < head + kPlSealTagSize) return false;
  uint64_t counter = taken_[channel];
  // The counter sent in clear is checked against the window first, then proven by the tag, as it
  // makes the nonce. With top_ 100 the oldest still accepted is 36 (bit 63); 35 is refused.
  if (unreliable) {
    counter = 0;
    for (size_t i = 0; i < head; ++i) counter |= uint64_t(bytes[i]) << (8 * i);
    // Seen before, or too old to tell.
    if (counter < top_ && (top_ - counter > 64 || (window_ >> (top_ - 1 - counter) & 1))) return false;
  }
  uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
  sealNonce(channel, counter, nonce);
  std::vector<uint8_t> out(size - head - kPlSealTagSize);
  unsigned long long n = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &n, nullptr, bytes + head, size - head, nullptr, 0, nonce,
                                                keys_.rx) != 0) {
    return false;
  }
  out.resize(size_t(n));
  if (!unreliable) {
    ++taken_[channel];
  } else if (counter >= top_) {
    // With top_ 10, counter 12 shifts by 3: bit 0 is now 12, bits 1 and 2 (11 and 10) stay clear
    // so those may still come, and top_ is 13. A shift of 64 or more is undefined in C++, hence
    // the 0.
    const uint64_t shift = counter + 1 - top_;
    window_ = (shift >= 64 ? 0 : window_ << shift) | 1;
    top_ = counter + 1;
  } else {
    window_ |= uint64_t(1) << (top_ - 1 - counter);
  }
  *plain = std::move(out);
  return true;
}
