// A fixed map of up to N (64 unless given) {id, value} pairs: the
// class-based bosses' part registry, each part's node map and the final
// boss's map of its seven parts. The live pairs occupy the last `count`
// places of the array; a new pair goes just in front of the first live one,
// so lookups meet the most recent first. Ids are unique within a map.
#pragma once
#include <cstdint>

namespace gm::boss {

template <typename V, int32_t N = 64>
class CIdMapOf {
 public:
  static constexpr int32_t kCapacity = N;
  struct Pair {
    int32_t id;
    V value;
  };

  // The existing pair when id is present; end() (nothing stored) when the
  // map is full; else the new pair.
  Pair* Insert(int32_t id, V value) {
    if (Pair* p = Lookup(id); p != end()) return p;
    if (count_ >= kCapacity) return end();
    ++count_;
    Pair* p = first();
    p->id = id;
    p->value = value;
    return p;
  }
  // The pair of id, or end().
  Pair* Lookup(int32_t id) {
    for (Pair* p = first(); p != end(); ++p)
      if (p->id == id) return p;
    return end();
  }
  const Pair* Lookup(int32_t id) const { return const_cast<CIdMapOf*>(this)->Lookup(id); }
  // 1 when id was present and is gone, 0 otherwise.
  int32_t Erase(int32_t id) {
    Pair* p = Lookup(id);
    if (p == end()) return 0;
    EraseAt(p);
    return 1;
  }
  // Swaps the pair with the first live pair (when it is not that one) and
  // drops the first place: the order of the rest changes.
  void EraseAt(Pair* p) {
    if (count_ <= 0 || p < first() || p >= end()) return;
    if (p != first()) {
      const Pair keep = *p;
      *p = *first();
      *first() = keep;
    }
    --count_;
  }
  void Clear() { count_ = 0; }
  int32_t Count() const { return count_; }
  Pair* first() { return pairs_ + (kCapacity - count_); }
  Pair* end() { return pairs_ + kCapacity; }

 private:
  int32_t count_ = 0;
  Pair pairs_[kCapacity]{};
};

// The node map: node key to entry index.
using CIdMap = CIdMapOf<int32_t>;

}  // namespace gm::boss
