// Index of the framework heap's free blocks, so a first-fit search costs a
// few steps down a tree rather than a walk over every block.
//
// The heap area is cut into slots of 128 bytes; a block's head record lies in
// exactly one slot, and no slot holds two heads (a block and its records take
// at least 128 bytes). Each slot holds a value: 0, or the free block whose head
// lies there. Above the slots sit levels of maxima, each entry the largest
// value of a group of 16 below it, one 64-byte line per group. The
// lowest-numbered slot with a value of at least n is found by taking, from the
// top, the first entry of at least n in each group on the way down: exactly
// the block a walk over the block list from the low end would stop at; the
// highest-numbered one likewise with the last entry.
//
// The index lives in one array reserved beside the heap at start-up, about a
// thirtieth of the area; no operation allocates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
  static constexpr int kMaxLevels = 8;  // 2 GiB of area is 2^24 slots: 6 levels
  uint32_t find(uint32_t want, bool highest) const;
  void clearGroup(int level, uint32_t group);
  bool checkGroup(int level, uint32_t group, const std::vector<std::pair<uint32_t, uint32_t>>& want,
                  size_t& k) const;

  uint32_t* levels_[kMaxLevels] = {};  // 0: the slots; top: one group
  int count_ = 0;                      // levels in use
};
