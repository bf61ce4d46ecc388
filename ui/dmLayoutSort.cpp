// Sorting the draw list: stable, largest depth first, in the order an
// exchange sort gives that swaps neighbours only when their depths are out of
// order (equal depths keep the order they were collected in).
//
// A screen collects much the same list every frame. A list already in depth
// order is left as it is, and one that the order of the last full sort puts
// in depth order takes that order again; both are checked pair by pair, so
// either gives exactly what a full sort would. Otherwise longer lists whose
// depths are all numbers are sorted by the bytes of their depths, and the rest
// by insertion runs merged through the scratch pairs.
#include <cstring>

#include "ui/dmLayout_local.h"

namespace {

DM_LAYOUT_POOLS& Pools = dmLayoutPools;

bool inDepthOrder(const DM_LAYOUT_PAIR* pairs, int32_t count) {
  // A depth that is not a number fails the test and takes the sort.
  for (int32_t i = 1; i < count; ++i)
    if (!(pairs[i - 1].depth >= pairs[i].depth)) return false;
  return true;
}

// The pairs in the order of the last full sort (of as many pairs), when that
// puts them in depth order with equal depths in their collection order:
// then it is the order a full sort gives.
bool inLastOrder(DM_LAYOUT_PAIR* pairs, int32_t count) {
  if (count != Pools.sortOrderCount) return false;
  const int32_t* order = Pools.sortOrder;
  DM_LAYOUT_PAIR* to = Pools.sortScratch;
  for (int32_t i = 0; i < count; ++i) to[i] = pairs[order[i]];
  for (int32_t i = 1; i < count; ++i) {
    const float a = to[i - 1].depth, b = to[i].depth;
    if (a > b || (a == b && order[i - 1] < order[i])) continue;
    return false;  // also for a depth that is not a number
  }
  std::memcpy(pairs, to, sizeof(DM_LAYOUT_PAIR) * uint32_t(count));
  return true;
}

// A key that orders like the depth, largest first, with equal depths (0 and
// -0 too) alike.
inline uint32_t depthKey(float d) {
  uint32_t bits;
  std::memcpy(&bits, &d, 4);
  if (d == 0.0f) bits = 0;
  // Ascending with the depth, then turned round.
  return ~((bits & 0x80000000u) ? ~bits : bits | 0x80000000u);
}

// Stable passes over the bytes of the keys, the lowest first, without a
// comparison to mispredict. False, with the pairs as they were, when a depth
// is not a number.
constexpr int32_t kRadixFrom = 64;

bool radixSort(DM_LAYOUT_PAIR* pairs, int32_t count) {
  uint32_t counts[4][256] = {};
  for (int32_t i = 0; i < count; ++i) {
    const float d = pairs[i].depth;
    if (d != d) return false;
    const uint32_t key = depthKey(d);
    ++counts[0][key & 0xFF];
    ++counts[1][(key >> 8) & 0xFF];
    ++counts[2][(key >> 16) & 0xFF];
    ++counts[3][key >> 24];
  }
  DM_LAYOUT_PAIR* from = pairs;
  DM_LAYOUT_PAIR* to = Pools.sortScratch;
  for (int b = 0; b < 4; ++b) {
    const int shift = 8 * b;
    uint32_t* c = counts[b];
    if (c[(depthKey(from[0].depth) >> shift) & 0xFF] == uint32_t(count)) continue;  // one value: nothing moves
    uint32_t start = 0;
    for (int v = 0; v < 256; ++v) {
      const uint32_t n = c[v];
      c[v] = start;
      start += n;
    }
    for (int32_t i = 0; i < count; ++i) to[c[(depthKey(from[i].depth) >> shift) & 0xFF]++] = from[i];
    DM_LAYOUT_PAIR* t = from;
    from = to;
    to = t;
  }
  if (from != pairs) std::memcpy(pairs, from, sizeof(DM_LAYOUT_PAIR) * uint32_t(count));
  return true;
}

// Insertion runs, then merges: n log n for a list in any order, with the
// comparisons of the exchange sort (also for depths that are not numbers).
constexpr int32_t kInsertionRun = 16;

void insertionSort(DM_LAYOUT_PAIR* pairs, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    const DM_LAYOUT_PAIR p = pairs[i];
    int32_t k = i;
    while (k > 0 && pairs[k - 1].depth < p.depth) {
      pairs[k] = pairs[k - 1];
      --k;
    }
    pairs[k] = p;
  }
}

void mergeSort(DM_LAYOUT_PAIR* pairs, int32_t count) {
  for (int32_t i = 0; i < count; i += kInsertionRun)
    insertionSort(pairs + i, count - i < kInsertionRun ? count - i : kInsertionRun);
  DM_LAYOUT_PAIR* from = pairs;
  DM_LAYOUT_PAIR* to = Pools.sortScratch;
  for (int32_t width = kInsertionRun; width < count; width *= 2) {
    for (int32_t lo = 0; lo < count; lo += 2 * width) {
      const int32_t mid = lo + width < count ? lo + width : count;
      const int32_t hi = lo + 2 * width < count ? lo + 2 * width : count;
      int32_t a = lo, b = mid, o = lo;
      // The left run wins ties: equal depths keep their order.
      while (a < mid && b < hi) to[o++] = from[b].depth > from[a].depth ? from[b++] : from[a++];
      while (a < mid) to[o++] = from[a++];
      while (b < hi) to[o++] = from[b++];
    }
    DM_LAYOUT_PAIR* t = from;
    from = to;
    to = t;
  }
  if (from != pairs) std::memcpy(pairs, from, sizeof(DM_LAYOUT_PAIR) * uint32_t(count));
}

}  // namespace

void dmLayoutSortPairs(DM_LAYOUT_PAIR* pairs, int32_t count) {
  if (inDepthOrder(pairs, count) || inLastOrder(pairs, count)) return;
  for (int32_t i = 0; i < count; ++i) pairs[i].order = i;
  if (count < kRadixFrom || !radixSort(pairs, count)) mergeSort(pairs, count);
  for (int32_t i = 0; i < count; ++i) Pools.sortOrder[i] = pairs[i].order;
  Pools.sortOrderCount = count;
}
