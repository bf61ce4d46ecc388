// Index of the framework heap's free blocks, so a first-fit search costs the
// depth of a tree rather than a walk over every block.
//
// A treap in address order: node numbers grow with the address, so the node
// order is the block order. Every node knows the largest free block in its
// subtree, which lets one walk down find the lowest- (or highest-) addressed
// free block of at least n bytes: exactly the block a walk over the list from
// that end would stop at. The priorities only shape the tree; no choice of the
// heap depends on them.
//
// The index owns no memory. Nodes gives access to the fields, wherever they
// are kept (the heap keeps them in its own block records):
//   uint32_t size(uint32_t node)   the free block's data bytes
//   uint32_t& left(node), right(node), parent(node)   node numbers, 0 = none
//   uint32_t& max(node)            largest size in the node's subtree
//   uint32_t& priority(node)       the treap's heap order (larger is higher)
#pragma once
#include <cstdint>

template <typename Nodes>
class KyHeapIndex {
 public:
  // Forgets every node; seed picks the priorities of the nodes to come.
  void clear(Nodes nodes, uint32_t seed) {
    n_ = nodes;
    root_ = 0;
    random_ = seed ? seed : 1;
  }
  uint32_t root() const { return root_; }
  Nodes& nodes() { return n_; }

  // Lowest-numbered node of size >= want, or 0.
  uint32_t findLowest(uint32_t want) {
    uint32_t x = root_;
    if (!x || n_.max(x) < want) return 0;
    for (;;) {
      uint32_t l = n_.left(x);
      if (l && n_.max(l) >= want)
        x = l;
      else if (n_.size(x) >= want)
        return x;
      else
        x = n_.right(x);  // the subtree's maximum lies there
    }
  }

  // Highest-numbered node of size >= want, or 0.
  uint32_t findHighest(uint32_t want) {
    uint32_t x = root_;
    if (!x || n_.max(x) < want) return 0;
    for (;;) {
      uint32_t r = n_.right(x);
      if (r && n_.max(r) >= want)
        x = r;
      else if (n_.size(x) >= want)
        return x;
      else
        x = n_.left(x);
    }
  }

  // Adds node x, whose size is set; no node of that number may be present.
  void insert(uint32_t x) {
    const uint32_t size = n_.size(x);
    n_.left(x) = n_.right(x) = 0;
    n_.max(x) = size;
    n_.priority(x) = nextPriority();
    uint32_t p = 0;
    for (uint32_t y = root_; y;) {  // every node passed gets x below it
      if (n_.max(y) < size) n_.max(y) = size;
      p = y;
      y = x < y ? n_.left(y) : n_.right(y);
    }
    n_.parent(x) = p;
    if (!p)
      root_ = x;
    else if (x < p)
      n_.left(p) = x;
    else
      n_.right(p) = x;
    while (n_.parent(x) && n_.priority(n_.parent(x)) < n_.priority(x)) rotateUp(x);
  }

  void erase(uint32_t x) {
    // Rotate x down until one side is empty, then splice it out.
    for (;;) {
      uint32_t l = n_.left(x), r = n_.right(x);
      if (!l || !r) break;
      rotateUp(n_.priority(l) > n_.priority(r) ? l : r);
    }
    uint32_t child = n_.left(x) ? n_.left(x) : n_.right(x);
    uint32_t p = n_.parent(x);
    if (child) n_.parent(child) = p;
    linkFromParent(p, x, child);
    resize(p);  // p's maximum still counts x
  }

  // Node y takes the place of node x, with x's links and priority. Nothing
  // may lie between the two in the order (a block that moved its start).
  // y's size must be set; the maxima are brought up to date.
  void replace(uint32_t x, uint32_t y) {
    uint32_t l = n_.left(x), r = n_.right(x), p = n_.parent(x);
    n_.max(y) = n_.max(x);
    n_.priority(y) = n_.priority(x);
    n_.left(y) = l;
    n_.right(y) = r;
    n_.parent(y) = p;
    if (l) n_.parent(l) = y;
    if (r) n_.parent(r) = y;
    linkFromParent(p, x, y);
    resize(y);
  }

  // Brings the maxima from x upwards up to date after one size below changed.
  // Where a maximum comes out as before, none above it can change.
  void resize(uint32_t x) {
    for (; x; x = n_.parent(x)) {
      uint32_t before = n_.max(x);
      pull(x);
      if (n_.max(x) == before) return;
    }
  }

 private:
  uint32_t subMax(uint32_t x) { return x ? n_.max(x) : 0; }

  void pull(uint32_t x) {
    uint32_t m = n_.size(x), l = subMax(n_.left(x)), r = subMax(n_.right(x));
    if (l > m) m = l;
    if (r > m) m = r;
    n_.max(x) = m;
  }

  void linkFromParent(uint32_t p, uint32_t old, uint32_t now) {
    if (!p)
      root_ = now;
    else if (n_.left(p) == old)
      n_.left(p) = now;
    else
      n_.right(p) = now;
  }

  // x moves up over its parent; the order stays.
  void rotateUp(uint32_t x) {
    uint32_t p = n_.parent(x), g = n_.parent(p);
    if (n_.left(p) == x) {
      uint32_t b = n_.right(x);
      n_.left(p) = b;
      if (b) n_.parent(b) = p;
      n_.right(x) = p;
    } else {
      uint32_t b = n_.left(x);
      n_.right(p) = b;
      if (b) n_.parent(b) = p;
      n_.left(x) = p;
    }
    n_.parent(p) = x;
    n_.parent(x) = g;
    linkFromParent(g, p, x);
    pull(p);
    pull(x);
  }

  // xorshift32: the tree takes the same shape on every run.
  uint32_t nextPriority() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
  }

  Nodes n_{};
  uint32_t root_ = 0;
  uint32_t random_ = 1;
};
