// Index of the framework heap's free blocks, so a first-fit search costs a
// few steps down a tree rather than a walk over every block.
//
// The heap cuts its area into regions (framework/kyHeap.cpp); each region is
// one slot here and holds a value: the size of the largest free block whose
// head lies in the region, or 0. Above the slots sit levels of maxima, each
// entry the largest value of a group of 16 below it, one 64-byte line per
// group. The lowest-numbered slot with a value of at least n is found by
// taking, from the top, the first entry of at least n in each group on the way
// down: the region where a walk over the block list from the low end would
// stop; the highest-numbered one likewise with the last entry.
//
// The index lives in memory the heap reserves beside its area at start-up; no
// operation allocates.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class KyHeapIndex {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint32_t kGroup = 16;  // entries of one 64-byte line

  // uint32_t entries needed for slots slots.
  static size_t entriesFor(uint32_t slots);
  // Takes entriesFor(slots) entries at memory (64-byte aligned) and zeroes
  // them; null forgets the memory.
  void attach(uint32_t* memory, uint32_t slots);
  uint32_t* memory() const { return levels_[0]; }
  uint32_t slots() const { return slots_; }
  // Every slot back to 0, in time of the slots that are not 0.
  void clear();

  uint32_t at(uint32_t slot) const { return levels_[0][slot]; }
  void set(uint32_t slot, uint32_t value);
  // Lowest / highest slot whose value is at least want (> 0), or kNone.
  uint32_t findLowest(uint32_t want) const { return find(want, false); }
  uint32_t findHighest(uint32_t want) const { return find(want, true); }

  // True when the slots that are not 0 are exactly want (slot, value), in
  // order, and every entry above them is the maximum of its group.
  bool check(const std::vector<std::pair<uint32_t, uint32_t>>& want) const;

 private:
  static constexpr int kMaxLevels = 8;  // 2^24 slots need 6 levels
  uint32_t find(uint32_t want, bool highest) const;
  void clearGroup(int level, uint32_t group);
  bool checkGroup(int level, uint32_t group, const std::vector<std::pair<uint32_t, uint32_t>>& want,
                  size_t& k) const;

  uint32_t* levels_[kMaxLevels] = {};  // 0: the slots; top: one group
  int count_ = 0;                      // levels in use
  uint32_t slots_ = 0;                 // as attached
};

// Searches and updates are inline: every heap operation makes a few, and
// they are short.
namespace kyHeapIndexDetail {

// Bit i set when entry i of the group is at least want (1 or more). Every
// value is below 2^31, so a signed compare serves.
inline uint32_t atLeast(const uint32_t* group, uint32_t want) {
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
  for (uint32_t i = 0; i < KyHeapIndex::kGroup; ++i) mask |= static_cast<uint32_t>(group[i] >= want) << i;
  return mask;
#endif
}

// Largest entry of the group but entry lane. The group is read before
// anything is written to it: a wide read of an entry just written would wait
// for the write to land. Nothing here waits on the value that replaces the
// entry, so the work for several levels can overlap.
inline uint32_t maxBut(const uint32_t* group, uint32_t lane) {
#if defined(__SSE2__)
  const __m128i laneV = _mm_set1_epi32(static_cast<int>(lane));
  __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  __m128i m = _mm_setzero_si128();
  auto max = [](__m128i a, __m128i b) {
    __m128i aBigger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aBigger, a), _mm_andnot_si128(aBigger, b));
  };
  for (uint32_t i = 0; i < KyHeapIndex::kGroup; i += 4) {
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
  for (uint32_t i = 0; i < KyHeapIndex::kGroup; ++i) {
    uint32_t v = i == lane ? 0 : group[i];
    m = v > m ? v : m;
  }
  return m;
#endif
}

}  // namespace kyHeapIndexDetail

inline void KyHeapIndex::set(uint32_t slot, uint32_t value) {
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
      max = std::max(kyHeapIndexDetail::maxBut(levels_[level] + group * kGroup, slot % kGroup), value);
    levels_[level][slot] = value;
    if (max == before) return;  // nothing above can change either
    old = before;
    value = max;
    slot = group;
    ++level;
  }
  levels_[level][slot] = value;
}

inline uint32_t KyHeapIndex::find(uint32_t want, bool highest) const {
  // The first or last entry of a group that reaches want.
  auto pick = [highest](uint32_t mask) {
    return static_cast<uint32_t>(highest ? 31 - std::countl_zero(mask) : std::countr_zero(mask));
  };
  if (!count_) return kNone;
  uint32_t mask = kyHeapIndexDetail::atLeast(levels_[count_ - 1], want);
  if (!mask) return kNone;
  uint32_t entry = pick(mask);
  // Each entry above is the maximum of its group below, so one of them fits.
  for (int level = count_ - 2; level >= 0; --level)
    entry = entry * kGroup + pick(kyHeapIndexDetail::atLeast(levels_[level] + entry * kGroup, want));
  return entry;
}
