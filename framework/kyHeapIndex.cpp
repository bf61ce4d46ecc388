// Index of the framework heap's free blocks: levels of group maxima over
// 128-byte slots.
#include "framework/kyHeapIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kGroup = KyHeapIndex::kGroup;

// Entries of the level above a level of n entries, padded to whole groups.
uint32_t groupsOf(uint32_t n) {
  uint32_t groups = (n + kGroup - 1) / kGroup;
  return (groups + kGroup - 1) / kGroup * kGroup;
}

// Bit i set when entry i of the group is at least want (1 or more). Every
// value is below 2^31, so a signed compare serves.
uint32_t atLeast(const uint32_t* group, uint32_t want) {
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi32(static_cast<int>(want - 1));
  auto fits = [group, below](uint32_t i) {
    return _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(group + i)), below);
  };
  // The sixteen all-ones or all-zeros results narrowed to one byte each.
  __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(fits(0), fits(4)), _mm_packs_epi32(fits(8), fits(12)));
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
#else
  uint32_t mask = 0;
  for (uint32_t i = 0; i < kGroup; ++i) mask |= static_cast<uint32_t>(group[i] >= want) << i;
  return mask;
#endif
}

// Largest entry of the group but entry lane. The group is read before
// anything is written to it: a wide read of an entry just written would wait
// for the write to land. Nothing here waits on the value that replaces the
// entry, so the work for several levels can overlap.
uint32_t maxBut(const uint32_t* group, uint32_t lane) {
#if defined(__SSE2__)
  const __m128i laneV = _mm_set1_epi32(static_cast<int>(lane));
  __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  __m128i m = _mm_setzero_si128();
  auto max = [](__m128i a, __m128i b) {
    __m128i aBigger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aBigger, a), _mm_andnot_si128(aBigger, b));
  };
  for (uint32_t i = 0; i < kGroup; i += 4) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(group + i));
    __m128i here = _mm_cmpeq_epi32(index, laneV);
    m = max(m, _mm_andnot_si128(here, v));
    index = _mm_add_epi32(index, _mm_set1_epi32(4));
  }
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
#else
  uint32_t m = 0;
  for (uint32_t i = 0; i < kGroup; ++i) {
    uint32_t v = i == lane ? 0 : group[i];
    m = v > m ? v : m;
  }
  return m;
#endif
}

uint32_t maxOf(const uint32_t* group) {
  uint32_t rest = maxBut(group, 0);
  return group[0] > rest ? group[0] : rest;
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
  std::memset(memory, 0, entriesFor(slots) * sizeof(uint32_t));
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

void KyHeapIndex::set(uint32_t slot, uint32_t value) {
  int level = 0;
  uint32_t old = levels_[0][slot];
  // Each entry is written after its group was read (see maxBut).
  while (level + 1 < count_ && value != old) {
    const uint32_t group = slot / kGroup;
    const uint32_t before = levels_[level + 1][group];
    uint32_t max = before;
    if (value > before)
      max = value;
    else if (old == before)  // the old value may have been the only maximum
      max = std::max(maxBut(levels_[level] + group * kGroup, slot % kGroup), value);
    levels_[level][slot] = value;
    if (max == before) return;  // nothing above can change either
    old = before;
    value = max;
    slot = group;
    ++level;
  }
  levels_[level][slot] = value;
}

uint32_t KyHeapIndex::find(uint32_t want, bool highest) const {
  // The first or last entry of a group that reaches want.
  auto pick = [highest](uint32_t mask) {
    return static_cast<uint32_t>(highest ? 31 - std::countl_zero(mask) : std::countr_zero(mask));
  };
  if (!count_) return kNone;
  uint32_t mask = atLeast(levels_[count_ - 1], want);
  if (!mask) return kNone;
  uint32_t entry = pick(mask);
  // Each entry above is the maximum of its group below, so one of them fits.
  for (int level = count_ - 2; level >= 0; --level)
    entry = entry * kGroup + pick(atLeast(levels_[level] + entry * kGroup, want));
  return entry;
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
    } else if (maxOf(levels_[level - 1] + entry * kGroup) != g[i] || !checkGroup(level - 1, entry, want, k)) {
      return false;
    }
  }
  return true;
}
