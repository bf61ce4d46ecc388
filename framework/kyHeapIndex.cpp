// Index of the framework heap's free blocks: levels of group maxima over the
// heap's regions.
#include "framework/kyHeapIndex.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kGroup = KyHeapIndex::kGroup;
using kyHeapIndexDetail::maxOf;

// Entries of the level above a level of n entries, padded to whole groups.
uint32_t groupsOf(uint32_t n) {
  uint32_t groups = (n + kGroup - 1) / kGroup;
  return (groups + kGroup - 1) / kGroup * kGroup;
}

}  // namespace

size_t KyHeapIndex::entriesFor(uint32_t slots) {
  size_t total = 0;
  uint32_t n = slots <= kGroup ? kGroup : (slots + kGroup - 1) / kGroup * kGroup;
  for (;;) {
    total += n;
    if (n == kGroup) return total;
    n = groupsOf(n);
  }
}

void KyHeapIndex::attach(uint32_t* memory, uint32_t slots) {
  *this = KyHeapIndex{};
  if (!memory) return;
  slots_ = slots;
  uint32_t n = slots <= kGroup ? kGroup : (slots + kGroup - 1) / kGroup * kGroup;
  for (;;) {
    levels_[count_++] = memory;
    if (n == kGroup) return;
    memory += n;
    n = groupsOf(n);
  }
}

void KyHeapIndex::clear() {
  if (count_) clearGroup(count_ - 1, 0);
}

// Zeroes the group and, below every entry that is not 0, its own group.
void KyHeapIndex::clearGroup(int level, uint32_t group) {
  uint32_t* g = levels_[level] + group * kGroup;
  for (uint32_t i = 0; i < kGroup; ++i) {
    if (!g[i]) continue;
    if (level > 0) clearGroup(level - 1, group * kGroup + i);
    g[i] = 0;
  }
}

bool KyHeapIndex::check(const std::vector<std::pair<uint32_t, uint32_t>>& want) const {
  size_t k = 0;
  return !count_ ? want.empty() : checkGroup(count_ - 1, 0, want, k) && k == want.size();
}

bool KyHeapIndex::checkGroup(int level, uint32_t group, const std::vector<std::pair<uint32_t, uint32_t>>& want,
                             size_t& k) const {
  const uint32_t* g = levels_[level] + group * kGroup;
  for (uint32_t i = 0; i < kGroup; ++i) {
    if (!g[i]) continue;
    const uint32_t entry = group * kGroup + i;
    if (level == 0) {
      if (k >= want.size() || want[k] != std::pair{entry, g[i]}) return false;
      ++k;
    } else if (maxOf(levels_[level - 1] + entry * kGroup) > g[i] || !checkGroup(level - 1, entry, want, k)) {
      return false;
    }
  }
  return true;
}
