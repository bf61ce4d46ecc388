// The kit's heaps: first fit over a block the caller owns, blocks kept in
// address order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plAudioLocal.h"

// Hands out aligned pieces of a caller's memory while the bookkeeping stays outside it in a
// vector; nothing here writes to the block or releases it. Only used pieces are recorded, so free
// space is whatever lies between them, and a freed piece joins its free neighbours without a merge
// step. Nothing here locks, so calls that change one heap must not overlap.
struct PlAudioHeap {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  struct Block {
    uint32_t offset, size;
    std::string name;
  };
  std::vector<Block> blocks;  // in address order
};

PlAudioHeap* plAudioHeapCreate(void* block, uint32_t size) {
  if (!block || size == 0) return nullptr;
  auto* h = new PlAudioHeap;
  h->base = static_cast<uint8_t*>(block);
  h->size = size;
  plAudioNameObject(h);
  if (plAudioRecording()) plAudioRecord("heapCreate " + plAudioName(h) + " " + std::to_string(size));
  return h;
}

void plAudioHeapDestroy(PlAudioHeap* h) {
  if (!h) return;
  if (plAudioRecording()) plAudioRecord("heapDestroy " + plAudioName(h));
  plAudioForgetObject(h);
  delete h;
}

void* plAudioHeapAlloc(PlAudioHeap* h, uint32_t size, const char* name, uint32_t alignment) {
  if (!h || size == 0) return nullptr;
  // The mask below works only for powers of two, so 0 or 12 becomes 8.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 8;
  const std::string label = name ? name : "";
  const uintptr_t base = reinterpret_cast<uintptr_t>(h->base);
  uint64_t from = 0;
  size_t at = 0;
  for (;; ++at) {
    // Aligns the real address, not the offset: with a base ending in hex 4 and alignment 16, the
    // first block starts at offset 12.
    const uint64_t start = ((base + from + alignment - 1) & ~uintptr_t{alignment - 1}) - base;
    const uint64_t limit = at < h->blocks.size() ? h->blocks[at].offset : h->size;
    if (start + size <= limit) {
      h->blocks.insert(h->blocks.begin() + static_cast<ptrdiff_t>(at),
                       PlAudioHeap::Block{static_cast<uint32_t>(start), size, label});
      if (plAudioRecording()) plAudioRecord("heapAlloc " + plAudioName(h) + " " + label + " " + std::to_string(size));
      return h->base + start;
    }
    if (at >= h->blocks.size()) break;
    from = uint64_t{h->blocks[at].offset} + h->blocks[at].size;
  }
  if (plAudioRecording()) {
    plAudioRecord("heapAlloc refused " + plAudioName(h) + " " + label + " " + std::to_string(size));
  }
  return nullptr;
}

void plAudioHeapFree(PlAudioHeap* h, void* p) {
  if (!h || !p) return;
  // Only the exact start of a block matches; a pointer into its middle is ignored.
  const uint64_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(h->base);
  auto it = std::find_if(h->blocks.begin(), h->blocks.end(),
                         [&](const PlAudioHeap::Block& b) { return b.offset == offset; });
  if (it == h->blocks.end()) return;
  if (plAudioRecording()) plAudioRecord("heapFree " + plAudioName(h) + " " + it->name);
  h->blocks.erase(it);
}

uint32_t plAudioHeapBytesInUse(const PlAudioHeap* h) {
  if (!h) return 0;
  // Sums the requested sizes, so gaps left by alignment are not counted.
  uint32_t n = 0;
  for (const auto& b : h->blocks) n += b.size;
  return n;
}
