// Index of the framework heap's free blocks, so a first-fit search costs a
// few steps down a tree rather than a walk over every block.
//
// The heap cuts its area into regions (framework/kyHeap.cpp); each region is
// one slot here and holds a value: the size of the largest free block whose
// head lies in the region, or 0. Above the slots sit levels of bounds, each
// entry at least the largest value of its group of 16 below it, one 64-byte
// line per group. The lowest-numbered slot with a value of at least n is
// found by taking, from the top, the first entry of at least n in each group
// on the way down: the region where a walk over the block list from the low
// end would stop; the highest-numbered one likewise with the last entry.
//
// A value that grows raises the entries above it that it passes; one that
// shrinks leaves them as they are, too high. A search that meets a group
// with no entry of at least n lowers the entry above it to the group's
// largest and goes on with the next one. Most shrinking values (a block
// taken from) are never met that way, so a step of the heap seldom climbs.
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
  // Takes entriesFor(slots) entries at memory (64-byte aligned), which read
  // as zero; null forgets the memory.
  void attach(uint32_t* memory, uint32_t slots);
  uint32_t* memory() const { return levels_[0]; }
  uint32_t slots() const { return slots_; }
  // Every slot back to 0, in time of the slots that are not 0.
  void clear();

  uint32_t at(uint32_t slot) const { return levels_[0][slot]; }
  void set(uint32_t slot, uint32_t value);
  // Lowest / highest slot whose value is at least want (> 0), or kNone. The
  // bounds met on the way may be lowered.
  uint32_t findLowest(uint32_t want) { return find(want, false); }
  uint32_t findHighest(uint32_t want) { return find(want, true); }

  // True when the slots that are not 0 are exactly want (slot, value), in
  // order, and every entry above them is at least the largest of its group
  // (0 only where the whole group is).
  bool check(const std::vector<std::pair<uint32_t, uint32_t>>& want) const;

 private:
  static constexpr int kMaxLevels = 8;  // 2^24 slots need 6 levels
  uint32_t find(uint32_t want, bool highest);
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

// Largest entry of the group.
inline uint32_t maxOf(const uint32_t* group) {
#if defined(__SSE2__)
  auto max = [](__m128i a, __m128i b) {
    __m128i aBigger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aBigger, a), _mm_andnot_si128(aBigger, b));
  };
  auto at = [group](uint32_t i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(group + i)); };
  __m128i m = max(max(at(0), at(4)), max(at(8), at(12)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
#else
  uint32_t m = 0;
  for (uint32_t i = 0; i < KyHeapIndex::kGroup; ++i) m = group[i] > m ? group[i] : m;
  return m;
#endif
}

}  // namespace kyHeapIndexDetail

inline void KyHeapIndex::set(uint32_t slot, uint32_t value) {
  uint32_t* entry = levels_[0] + slot;
  const uint32_t old = *entry;
  *entry = value;
  if (value <= old) return;  // the bounds above stay bounds
  for (int level = 1; level < count_; ++level) {
    slot /= kGroup;
    entry = levels_[level] + slot;
    if (*entry >= value) return;
    *entry = value;
  }
}

inline uint32_t KyHeapIndex::find(uint32_t want, bool highest) {
  // The first or last entry of a group that reaches want.
  auto pick = [highest](uint32_t mask) {
    return static_cast<uint32_t>(highest ? 31 - std::countl_zero(mask) : std::countr_zero(mask));
  };
  if (!count_) return kNone;
  // The path from the top: per level the group and the entries of it that
  // reach want and were not tried yet.
  uint32_t groups[kMaxLevels];
  uint32_t masks[kMaxLevels];
  int level = count_ - 1;
  groups[level] = 0;
  masks[level] = kyHeapIndexDetail::atLeast(levels_[level], want);
  for (;;) {
    const uint32_t mask = masks[level];
    if (!mask) {
      // The bound that led here was too high: it becomes the group's largest.
      if (level == count_ - 1) return kNone;
      levels_[level + 1][groups[level]] = kyHeapIndexDetail::maxOf(levels_[level] + groups[level] * kGroup);
      ++level;
      continue;
    }
    const uint32_t lane = pick(mask);
    masks[level] = mask & ~(1u << lane);
    const uint32_t entry = groups[level] * kGroup + lane;
    if (level == 0) return entry;  // the slots hold exact values
    --level;
    groups[level] = entry;
    masks[level] = kyHeapIndexDetail::atLeast(levels_[level] + entry * kGroup, want);
  }
}
