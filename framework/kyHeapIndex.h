// Index of the framework heap's free blocks, so a first-fit search costs the
// depth of a tree rather than a walk over every block.
//
// A treap in address order: node numbers grow with the address, so the node
// order is the block order. Every node knows the largest free block in each
// of its two subtrees, which lets one walk down find the lowest- (or
// highest-) addressed free block of at least n bytes: exactly the block a walk
// over the list from that end would stop at. Each step of that walk reads one
// node only. The priorities, a hash of the node number, only shape the tree;
// no choice of the heap depends on them.
//
// The index owns no memory. Nodes gives access to the fields, wherever they
// are kept (the heap keeps them in its own block records):
//   uint32_t size(uint32_t node)   the free block's data bytes
//   uint32_t& left(node), right(node), parent(node)   node numbers, 0 = none
//   uint32_t& leftMax(node), rightMax(node)   largest size in each subtree
#pragma once
#include <cstdint>
#include <vector>

template <typename Nodes>
class KyHeapIndex {
 public:
  // Forgets every node.
  void clear(Nodes nodes) {
    n_ = nodes;
    root_ = 0;
  }
  Nodes& nodes() { return n_; }

  // Lowest-numbered node of size >= want, or 0.
  uint32_t findLowest(uint32_t want) {
    uint32_t x = root_;
    if (subMax(x) < want) return 0;
    for (;;) {
      if (n_.leftMax(x) >= want)
        x = n_.left(x);
      else if (n_.size(x) >= want)
        return x;
      else
        x = n_.right(x);  // the rest of the subtree's fits lie there
    }
  }

  // Highest-numbered node of size >= want, or 0.
  uint32_t findHighest(uint32_t want) {
    uint32_t x = root_;
    if (subMax(x) < want) return 0;
    for (;;) {
      if (n_.rightMax(x) >= want)
        x = n_.right(x);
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
    n_.leftMax(x) = n_.rightMax(x) = 0;
    uint32_t p = 0;
    for (uint32_t y = root_; y;) {  // every node passed gets x below it
      p = y;
      uint32_t& max = x < y ? n_.leftMax(y) : n_.rightMax(y);
      if (max < size) max = size;
      y = x < y ? n_.left(y) : n_.right(y);
    }
    n_.parent(x) = p;
    if (!p)
      root_ = x;
    else
      (x < p ? n_.left(p) : n_.right(p)) = x;
    const uint32_t rank = priority(x);
    while (n_.parent(x) && priority(n_.parent(x)) < rank) rotateUp(x);
  }

  void erase(uint32_t x) {
    // Rotate x down until one side is empty, then splice it out.
    for (;;) {
      uint32_t l = n_.left(x), r = n_.right(x);
      if (!l || !r) break;
      rotateUp(priority(l) > priority(r) ? l : r);
    }
    const uint32_t child = n_.left(x) ? n_.left(x) : n_.right(x);
    const uint32_t p = n_.parent(x);
    if (child) n_.parent(child) = p;
    if (!p) {
      root_ = child;
      return;
    }
    const bool onLeft = n_.left(p) == x;
    (onLeft ? n_.left(p) : n_.right(p)) = child;
    (onLeft ? n_.leftMax(p) : n_.rightMax(p)) = subMax(child);
    resize(p);
  }

  // Node y takes the place of node x. Nothing may lie between the two in the
  // order (a block that moved its start). y's size must be set.
  void replace(uint32_t x, uint32_t y) {
    const uint32_t l = n_.left(x), r = n_.right(x), p = n_.parent(x);
    n_.left(y) = l;
    n_.right(y) = r;
    n_.parent(y) = p;
    n_.leftMax(y) = n_.leftMax(x);
    n_.rightMax(y) = n_.rightMax(x);
    if (l) n_.parent(l) = y;
    if (r) n_.parent(r) = y;
    if (!p)
      root_ = y;
    else
      (n_.left(p) == x ? n_.left(p) : n_.right(p)) = y;
    // The maxima first, on the old shape; then y moves to where its priority
    // belongs, and the rotations keep the maxima.
    resize(y);
    const uint32_t rank = priority(y);
    while (n_.parent(y) && priority(n_.parent(y)) < rank) rotateUp(y);
    for (;;) {
      uint32_t a = n_.left(y), b = n_.right(y);
      uint32_t c = !a ? b : !b ? a : priority(a) > priority(b) ? a : b;
      if (!c || priority(c) <= rank) break;
      rotateUp(c);
    }
  }

  // Brings the maxima above x up to date after the largest size in x's
  // subtree changed. Where a maximum comes out as before, none above changes.
  void resize(uint32_t x) {
    for (uint32_t p = n_.parent(x); p; x = p, p = n_.parent(p)) {
      uint32_t& max = n_.left(p) == x ? n_.leftMax(p) : n_.rightMax(p);
      const uint32_t now = subMax(x);
      if (max == now) return;
      max = now;
    }
  }

  // True when the nodes are exactly want, in order, with parents pointing
  // back, priorities in heap order and every maximum right. Each node is met
  // from its parent only, so a broken tree cannot loop.
  bool check(const std::vector<uint32_t>& want) {
    size_t k = 0;
    return checkSubtree(root_, 0, want, k) && k == want.size();
  }

 private:
  static uint32_t priority(uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    return x ^ (x >> 16);
  }

  static uint32_t max3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t m = a > b ? a : b;
    return m > c ? m : c;
  }
  uint32_t subMax(uint32_t x) { return x ? max3(n_.size(x), n_.leftMax(x), n_.rightMax(x)) : 0; }

  // x moves up over its parent; the order and the parent's slot stay.
  void rotateUp(uint32_t x) {
    const uint32_t p = n_.parent(x), g = n_.parent(p);
    if (n_.left(p) == x) {
      const uint32_t b = n_.right(x);
      n_.left(p) = b;
      n_.leftMax(p) = n_.rightMax(x);
      if (b) n_.parent(b) = p;
      n_.right(x) = p;
      n_.rightMax(x) = subMax(p);
    } else {
      const uint32_t b = n_.left(x);
      n_.right(p) = b;
      n_.rightMax(p) = n_.leftMax(x);
      if (b) n_.parent(b) = p;
      n_.left(x) = p;
      n_.leftMax(x) = subMax(p);
    }
    n_.parent(p) = x;
    n_.parent(x) = g;
    if (!g)
      root_ = x;
    else
      (n_.left(g) == p ? n_.left(g) : n_.right(g)) = x;
  }

  bool checkSubtree(uint32_t x, uint32_t parent, const std::vector<uint32_t>& want, size_t& k) {
    if (!x) return true;
    if (n_.parent(x) != parent || (parent && priority(x) > priority(parent))) return false;
    const uint32_t l = n_.left(x), r = n_.right(x);
    if (!checkSubtree(l, x, want, k) || k >= want.size() || want[k] != x) return false;
    ++k;
    return checkSubtree(r, x, want, k) && n_.leftMax(x) == subMax(l) && n_.rightMax(x) == subMax(r);
  }

  Nodes n_{};
  uint32_t root_ = 0;
};
