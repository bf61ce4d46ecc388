// The regions of the framework heap that hold a block's head, as levels of
// 64-bit words: bit i of a bottom word stands for one region, bit i of a word
// above for a non-empty word below it. The next or previous member of any
// number is found in a few words, however far away it lies: a block of any
// size learns where the next one starts in a bounded number of steps
// (framework/kyHeap.cpp).
//
// The words live in memory the heap reserves beside its area at start-up; no
// operation allocates.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

class KyHeapRegionSet {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // 64-bit words needed for count members.
  static size_t wordsFor(uint32_t count);
  // Takes wordsFor(count) words at memory, which read as zero (the empty
  // set); null forgets the memory.
  void attach(uint64_t* memory, uint32_t count);

  bool contains(uint32_t i) const { return (levels_[0][i >> 6] >> (i & 63)) & 1; }
  void insert(uint32_t i);
  void erase(uint32_t i);
  // The smallest member at or above i / the largest at or below i; kNone
  // when there is none (i may lie past the end or be kNone).
  uint32_t next(uint32_t i) const;
  uint32_t prev(uint32_t i) const;
  // Empties the set in time of its members.
  void clear();
  // True when every word above the bottom has exactly the bits of the words
  // below it that are not 0.
  bool check() const;

 private:
  static constexpr int kMaxLevels = 6;
  void clearWord(int level, uint32_t w);
  uint64_t* levels_[kMaxLevels] = {};  // 0: one bit a member; top: one word
  uint32_t words_[kMaxLevels] = {};
  int count_ = 0;
  uint32_t members_ = 0;  // as attached
};

inline void KyHeapRegionSet::insert(uint32_t i) {
  for (int level = 0; level < count_; ++level, i >>= 6) {
    uint64_t& w = levels_[level][i >> 6];
    const uint64_t before = w;
    w = before | (uint64_t{1} << (i & 63));
    if (before) return;  // the word was counted above already
  }
}

inline void KyHeapRegionSet::erase(uint32_t i) {
  for (int level = 0; level < count_; ++level, i >>= 6) {
    uint64_t& w = levels_[level][i >> 6];
    w &= ~(uint64_t{1} << (i & 63));
    if (w) return;
  }
}

inline uint32_t KyHeapRegionSet::next(uint32_t i) const {
  if (i >= members_) return kNone;
  // Up until a word holds a member at or past the place reached ...
  int level = 0;
  uint64_t w = levels_[0][i >> 6] & (~uint64_t{0} << (i & 63));
  while (!w) {
    i = (i >> 6) + 1;  // the words past this one
    if (++level == count_ || i >= words_[level - 1]) return kNone;
    w = levels_[level][i >> 6] & (~uint64_t{0} << (i & 63));
  }
  // ... then down to the first member under it.
  i = (i & ~uint32_t{63}) + static_cast<uint32_t>(std::countr_zero(w));
  while (level-- > 0) i = i * 64 + static_cast<uint32_t>(std::countr_zero(levels_[level][i]));
  return i;
}

inline uint32_t KyHeapRegionSet::prev(uint32_t i) const {
  if (i == kNone) return kNone;
  if (i >= members_) i = members_ - 1;
  int level = 0;
  uint64_t w = levels_[0][i >> 6] & (~uint64_t{0} >> (63 - (i & 63)));
  while (!w) {
    if (i < 64) return kNone;
    i = (i >> 6) - 1;  // the words before this one
    if (++level == count_) return kNone;
    w = levels_[level][i >> 6] & (~uint64_t{0} >> (63 - (i & 63)));
  }
  i = (i & ~uint32_t{63}) + static_cast<uint32_t>(63 - std::countl_zero(w));
  while (level-- > 0) i = i * 64 + static_cast<uint32_t>(63 - std::countl_zero(levels_[level][i]));
  return i;
}
