#include "game/objects/gmEvtLayer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct EvtSpan {
  uint64_t begin, end;
};

uint16_t evtRead16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t evtRead32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

int gmEvtLayerCheck(uint8_t* bytes, uint32_t size, uint32_t entryBytes, GM_EVT_LAYER* layer, const char** why) {
  const char* unused = nullptr;
  const char*& problem = why ? *why : unused;
  problem = nullptr;
  *layer = GM_EVT_LAYER{};
  if (!bytes || size < 4 || entryBytes == 0) {
    problem = "shorter than its 4-byte header";
    return 0;
  }
  const uint32_t w = evtRead16(bytes), h = evtRead16(bytes + 2);
  const uint64_t blocks = uint64_t(w) * h;
  const uint64_t tableEnd = 4 + blocks * 4;
  if (tableEnd > size) {
    problem = "its block table runs past its end";
    return 0;
  }
  const bool aligned = entryBytes % 2 == 0 && entryBytes > kGmEvtRingEntryBytes;
  // The entries are written while the stage runs (a spawned entry is marked
  // consumed, an object counts hits in it): no block may lie over the block
  // table, and no block's count over another block's entries, or a mark
  // would move a block or change its count after this check.
  std::vector<EvtSpan> entries;
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint32_t off = evtRead32(bytes + 4 + i * 4);
    if (off < tableEnd || uint64_t(off) + 2 > size) {
      problem = "a block offset lies outside its entries";
      return 0;
    }
    if (aligned && off % 2 != 0) {
      problem = "a block offset is odd";
      return 0;
    }
    const uint32_t n = evtRead16(bytes + off);
    const uint64_t end = uint64_t(off) + 2 + uint64_t(n) * entryBytes;
    if (end > size) {
      problem = "a block's entries run past its end";
      return 0;
    }
    if (n) entries.push_back({uint64_t(off) + 2, end});
  }
  if (!entries.empty()) {
    // The entries' union as sorted disjoint spans; each count's two bytes
    // must lie outside it.
    std::sort(entries.begin(), entries.end(), [](const EvtSpan& a, const EvtSpan& b) { return a.begin < b.begin; });
    size_t kept = 0;
    for (const EvtSpan& s : entries) {
      if (kept && s.begin <= entries[kept - 1].end)
        entries[kept - 1].end = std::max(entries[kept - 1].end, s.end);
      else
        entries[kept++] = s;
    }
    entries.resize(kept);
    for (uint64_t i = 0; i < blocks; ++i) {
      const uint64_t off = evtRead32(bytes + 4 + i * 4);
      // The last span starting before the count's second byte.
      auto it = std::upper_bound(entries.begin(), entries.end(), off + 1,
                                 [](uint64_t at, const EvtSpan& s) { return at < s.begin; });
      if (it != entries.begin() && std::prev(it)->end > off) {
        problem = "a block's count lies inside another block's entries";
        return 0;
      }
    }
  }
  *layer = GM_EVT_LAYER{bytes, size, uint16_t(w), uint16_t(h), entryBytes};
  return 1;
}

uint32_t gmEvtLayerBlock(const GM_EVT_LAYER& layer, int32_t bx, int32_t by, uint8_t** entries) {
  *entries = nullptr;
  if (!layer.bytes || bx < 0 || by < 0 || bx >= layer.w || by >= layer.h) return 0;
  const uint32_t off = evtRead32(layer.bytes + 4 + (uint32_t(bx) + uint32_t(by) * layer.w) * 4);
  *entries = layer.bytes + off + 2;
  return evtRead16(layer.bytes + off);
}

bool gmEvtLayerHasPlayerStart(const GM_EVT_LAYER& layer) {
  if (layer.entryBytes != kGmEvtObjEntryBytes) return false;
  for (int32_t by = 0; by < layer.h; ++by) {
    for (int32_t bx = 0; bx < layer.w; ++bx) {
      uint8_t* entries = nullptr;
      const uint32_t n = gmEvtLayerBlock(layer, bx, by, &entries);
      for (uint32_t i = 0; i < n; ++i) {
        GM_EVT_REC rec;
        std::memcpy(&rec, entries + i * kGmEvtObjEntryBytes, sizeof rec);
        const bool start = rec.type == kGmEvtPlayerStartType || rec.type == kGmEvtPlayerStartType2;
        if (start && (rec.flags & kGmEvtPlayerStartActive) && rec.x != 255) return true;
      }
    }
  }
  return false;
}
