// The set of the heap's regions that hold a block's head.
#include "framework/kyHeapRegionSet.h"

namespace {

uint32_t wordsOf(uint32_t n) { return (n + 63) / 64; }

}  // namespace

size_t KyHeapRegionSet::wordsFor(uint32_t count) {
  size_t total = 0;
  uint32_t n = count ? count : 1;
  do {
    n = wordsOf(n);
    total += n;
  } while (n > 1);
  return total;
}

void KyHeapRegionSet::attach(uint64_t* memory, uint32_t count) {
  *this = KyHeapRegionSet{};
  if (!memory) return;
  members_ = count ? count : 1;
  uint32_t n = members_;
  do {
    n = wordsOf(n);
    levels_[count_] = memory;
    words_[count_++] = n;
    memory += n;
  } while (n > 1);
}

void KyHeapRegionSet::clear() {
  if (count_) clearWord(count_ - 1, 0);
}

// Zeroes word w of a level and, below every bit of it, the word it stands for.
void KyHeapRegionSet::clearWord(int level, uint32_t w) {
  uint64_t& word = levels_[level][w];
  if (level > 0)
    for (uint64_t bits = word; bits; bits &= bits - 1) clearWord(level - 1, w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
  word = 0;
}

bool KyHeapRegionSet::check() const {
  for (int level = 1; level < count_; ++level) {
    for (uint32_t w = 0; w < words_[level]; ++w) {
      uint64_t want = 0;
      for (uint32_t b = 0; b < 64 && w * 64 + b < words_[level - 1]; ++b)
        if (levels_[level - 1][w * 64 + b]) want |= uint64_t{1} << b;
      if (levels_[level][w] != want) return false;
    }
  }
  return true;
}
