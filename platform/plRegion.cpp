/*
 * Hands out blocks from one mapping of at most 4 GiB, reserved on first use and kept from then on.
 * Positions are offsets from its base. Free ranges are searched from the lowest start for the
 * first that fits, and a table of live blocks lets a free recover the whole range from the user's
 * pointer. One mutex guards both.
 */
#include "platform/plRegion.h"

#include <sys/mman.h>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

constexpr uint64_t kMaxRegion = 1ull << 32;
constexpr uint64_t kMinRegion = 256ull << 20;
constexpr uint64_t kFirstPos = 4096;  // keeps position 0 free to mean "none"
constexpr uint64_t kReleaseBytes = 1ull << 20;

struct Region {
  std::mutex lock;
  uint8_t* base = nullptr;
  uint64_t size = 0;
  // Ranges never overlap or touch, since insertFree joins neighbours.
  std::map<uint64_t, uint64_t> freeRanges;       // start -> length
  std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> live;  // user pos -> (range start, range length)
  uint64_t inUse = 0;
};

Region& region() {
  static Region r;
  return r;
}

// The caller holds the lock. With 4096 bytes free at 4096 and at 12288, freeing 4096 at 8192 first
// joins the range before (start 4096, length 8192), then the one after, leaving a single range of
// 12288 bytes.
void insertFree(Region& r, uint64_t start, uint64_t len) {
  auto next = r.freeRanges.lower_bound(start);
  if (next != r.freeRanges.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      len += prev->second;
      r.freeRanges.erase(prev);
    }
  }
  if (next != r.freeRanges.end() && start + len == next->first) {
    len += next->second;
    r.freeRanges.erase(next);
  }
  r.freeRanges[start] = len;
}

}  // namespace

std::atomic<uint8_t*> gPlRegionBase{nullptr};

bool plRegionInit() {
  Region& r = region();
  std::lock_guard<std::mutex> g(r.lock);
  if (r.base) return true;
  // Halves the request from 4 GiB down to 256 MiB until the system grants one.
  for (uint64_t size = kMaxRegion; size >= kMinRegion; size /= 2) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      // Small pages throughout, whatever the system's default: a large
      // page's first touch commits 2 MiB the kernel must clear, and none
      // made a frame faster (docs/measurements.md, "Performance").
      madvise(p, size, MADV_NOHUGEPAGE);
      r.base = static_cast<uint8_t*>(p);
      r.size = size;
      r.freeRanges[kFirstPos] = size - kFirstPos;
      gPlRegionBase.store(r.base, std::memory_order_release);
      return true;
    }
  }
  return false;
}


uint64_t plRegionSize() {
  return region().size;
}

bool plRegionContains(const void* p) {
  const Region& r = region();
  auto* b = static_cast<const uint8_t*>(p);
  return r.base && b >= r.base && b < r.base + r.size;
}



void* plRegionAlloc(size_t size, size_t align) {
  // Called before the lock is taken, because plRegionInit locks the same non-recursive mutex.
  if (!plRegionInit()) return nullptr;
  Region& r = region();
  if (align < 16) align = 16;
  uint64_t need = (static_cast<uint64_t>(size) + 15) & ~15ull;
  if (need == 0) need = 16;
  std::lock_guard<std::mutex> g(r.lock);
  for (auto it = r.freeRanges.begin(); it != r.freeRanges.end(); ++it) {
    uint64_t start = it->first, len = it->second;
    // The rounding needs align to be a power of two. A 100-byte request aligned to 4096 in a range
    // starting at 4112 gets user 8192 and end 8304, and the live entry records start 4112 and
    // length 4192.
    uint64_t user = (start + align - 1) & ~(static_cast<uint64_t>(align) - 1);
    if (user + need > start + len) continue;
    r.freeRanges.erase(it);
    uint64_t end = user + need;
    // The padding in front stays with the block so that freeing gives it back.
    if (start + len > end) insertFree(r, end, start + len - end);
    r.live[user] = {start, end - start};
    r.inUse += end - start;
    return r.base + user;
  }
  return nullptr;
}

void* plRegionAllocZeroed(size_t size, size_t align) {
  auto* p = static_cast<uint8_t*>(plRegionAlloc(size, align));
  if (!p) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t from = (start + 4095) & ~uintptr_t{4095};
  const uintptr_t to = (start + size) & ~uintptr_t{4095};
  // Dropped pages of a private anonymous mapping read as zero when next touched, so only the
  // partial pages at both ends need clearing. For a block 16 bytes into a page with size 10000,
  // one page is dropped and 4080 and 1824 bytes are cleared.
  if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0) {
    std::memset(p, 0, from - start);
    std::memset(reinterpret_cast<void*>(to), 0, start + size - to);
  } else {
    std::memset(p, 0, size);
  }
  return p;
}

bool plRegionFree(void* p) {
  if (!p || !plRegionContains(p)) return false;
  Region& r = region();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.live.find(static_cast<uint64_t>(static_cast<uint8_t*>(p) - r.base));
  // Pointers into the middle of a block and blocks already freed end here.
  if (it == r.live.end()) return false;
  auto [start, len] = it->second;
  r.live.erase(it);
  r.inUse -= len;
  if (len >= kReleaseBytes) {
    // Give large blocks' pages back to the system; they are committed again on use.
    uint64_t pageStart = (start + 4095) & ~4095ull;
    uint64_t pageEnd = (start + len) & ~4095ull;
    // Only pages wholly inside the block, since neighbours may share the edge pages.
    if (pageEnd > pageStart) madvise(r.base + pageStart, pageEnd - pageStart, MADV_DONTNEED);
  }
  insertFree(r, start, len);
  return true;
}

uint64_t plRegionBytesInUse() {
  Region& r = region();
  std::lock_guard<std::mutex> g(r.lock);
  // Includes alignment padding and rounding, so it can exceed the sizes asked for.
  return r.inUse;
}
