// How the online harnesses cut one input into transport messages: each is
// a channel byte, a 16-bit little-endian length and that many bytes (a
// length past the end takes what is left). The seeds are written the same way.
// The channel byte's top bit sends the message unsealed, to a connection
// that has not signed in (the harness seals the others, as the signed-in
// sender does); its low two bits are the channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t kOnlineFrameUnsealed = 0x80;

struct OnlineFrame {
  int channel;
  bool unsealed;
  std::vector<uint8_t> bytes;
};

inline std::vector<OnlineFrame> onlineFrames(const uint8_t* data, size_t size) {
  std::vector<OnlineFrame> frames;
  size_t at = 0;
  while (size - at >= 3) {
    OnlineFrame f;
    f.channel = data[at] & 3;
    f.unsealed = (data[at] & kOnlineFrameUnsealed) != 0;
    size_t n = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
    at += 3;
    if (n > size - at) n = size - at;
    f.bytes.assign(data + at, data + at + n);
    at += n;
    frames.push_back(std::move(f));
  }
  return frames;
}

inline void onlineFrameAppend(std::vector<uint8_t>* out, int channel, const std::vector<uint8_t>& bytes) {
  out->push_back(uint8_t(channel));
  out->push_back(uint8_t(bytes.size()));
  out->push_back(uint8_t(bytes.size() >> 8));
  out->insert(out->end(), bytes.begin(), bytes.end());
}
