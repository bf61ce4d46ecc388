#include "game/objects/gmEvtLayer.h"

namespace {

uint16_t evtRead16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t evtRead32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

int gmEvtLayerCheck(uint8_t* bytes, uint32_t size, uint32_t entryBytes, GM_EVT_LAYER* layer) {
  *layer = GM_EVT_LAYER{};
  if (!bytes || size < 4 || entryBytes == 0) return 0;
  const uint32_t w = evtRead16(bytes), h = evtRead16(bytes + 2);
  const uint64_t blocks = uint64_t(w) * h;
  if (4 + blocks * 4 > size) return 0;
  const bool aligned = entryBytes % 2 == 0 && entryBytes > kGmEvtRingEntryBytes;
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint32_t off = evtRead32(bytes + 4 + i * 4);
    if (uint64_t(off) + 2 > size) return 0;
    if (aligned && off % 2 != 0) return 0;
    const uint32_t n = evtRead16(bytes + off);
    if (uint64_t(off) + 2 + uint64_t(n) * entryBytes > size) return 0;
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
