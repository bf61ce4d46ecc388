/*
 * Walks the bytes of a log from header to last complete frame, carrying one running checksum, and
 * decides whether a failed check is a torn end or damage in the middle. The bytes are only read,
 * and *why is set only when the answer is false.
 */
#include "platform/online/plOnlineStoreLog.h"

namespace {

constexpr size_t kLogHeaderSize = 32;
constexpr size_t kLogFrameHeaderSize = 24;
constexpr uint32_t kLogMagic = 0x377f0682;  // low bit set: big-endian checksum words

uint32_t logBig(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t logLittle(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Runs the checksum on over `size` bytes (a multiple of 8).
void logChecksum(bool big, const uint8_t* p, size_t size, uint32_t s[2]) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    // The order matters: the second sum takes in the first one already updated. Both wrap at 32
    // bits.
    s[0] += (big ? logBig(p + i) : logLittle(p + i)) + s[1];
    s[1] += (big ? logBig(p + i + 4) : logLittle(p + i + 4)) + s[0];
  }
}

}  // namespace

bool plOnlineStoreLogWhole(const uint8_t* b, size_t size, std::string* why) {
  if (size < kLogHeaderSize) return true;
  const uint32_t magic = logBig(b);
  const uint32_t page = logBig(b + 8);
  const bool big = (magic & 1) != 0;
  uint32_t s[2] = {0, 0};
  logChecksum(big, b, 24, s);
  // The page size sets the frame stride below, so its range is checked before any frame is
  // located.
  const bool header = (magic & ~1u) == kLogMagic && page >= 512 && page <= 65536 && (page & (page - 1)) == 0 &&
                      s[0] == logBig(b + 24) && s[1] == logBig(b + 28);
  if (!header) {
    if (size == kLogHeaderSize) return true;
    *why = "its header fails its check, and " + std::to_string(size - kLogHeaderSize) + " bytes of frames follow";
    return false;
  }
  const size_t frame = kLogFrameHeaderSize + page;
  // Division drops an incomplete last frame: with 4096-byte pages a frame is 4120 bytes, so 8372
  // bytes hold two frames and 100 bytes left over.
  const size_t frames = (size - kLogHeaderSize) / frame;
  const uint8_t* salts = b + 16;
  const auto sameRun = [&](const uint8_t* f) {
    for (int i = 0; i < 8; ++i) {
      if (f[8 + i] != salts[i]) return false;
    }
    return true;
  };
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* f = b + kLogHeaderSize + i * frame;
    // A frame of an earlier run of the log: the log ends here.
    if (!sameRun(f)) return true;
    // Summed in a copy, so s moves on only past a good frame.
    uint32_t t[2] = {s[0], s[1]};
    logChecksum(big, f, 8, t);
    logChecksum(big, f + kLogFrameHeaderSize, page, t);
    if (logBig(f) != 0 && t[0] == logBig(f + 16) && t[1] == logBig(f + 20)) {
      s[0] = t[0];
      s[1] = t[1];
      continue;
    }
    // A bad frame: damage only when commits of this run come after it.
    size_t commits = 0;
    // Later frames can't be checksummed, since their sums run on from the bad one; matching salts
    // and a nonzero size mark a commit.
    for (size_t j = i + 1; j < frames; ++j) {
      const uint8_t* g = b + kLogHeaderSize + j * frame;
      commits += sameRun(g) && logBig(g + 4) != 0;
    }
    if (commits == 0) return true;
    *why = "frame " + std::to_string(i + 1) + " of " + std::to_string(frames) + " fails its check, and " +
           std::to_string(commits) + " commits after it would be lost";
    return false;
  }
  return true;
}
