/*
 * Builds placement entries as raw little-endian bytes and joins them into a layer file, whose
 * offset table is reserved first and filled in as each block is appended.
 */
#include "tests/support/writers/stages/evtLayerWriter.h"

#include <cstddef>

std::vector<uint8_t> evtObjEntry(uint8_t x, uint8_t y, uint16_t type, uint16_t flags, std::vector<uint8_t> param) {
  // Pads a short param with zeros and drops bytes past the fourth, so {} is accepted.
  param.resize(4);
  return {x, y, uint8_t(type), uint8_t(type >> 8), uint8_t(flags), uint8_t(flags >> 8),
          param[0], param[1], param[2], param[3], 0, 0};
}

std::vector<uint8_t> evtDecoEntry(uint8_t x, uint8_t y, uint16_t type) {
  return {x, y, uint8_t(type), uint8_t(type >> 8)};
}

std::vector<uint8_t> evtRingEntry(uint8_t x, uint8_t y) { return {x, y}; }

std::vector<uint8_t> evtLayerWrite(const EvtLayerDesc& desc) {
  const uint32_t blocks = uint32_t(desc.w) * desc.h;
  std::vector<uint8_t> out;
  auto put16 = [&out](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto set32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  put16(desc.w);
  put16(desc.h);
  out.resize(4 + blocks * 4);
  for (uint32_t i = 0; i < blocks; ++i) {
    // The offset is taken after this padding. In a 2 x 1 layer with one ring in block 0, the
    // blocks start at 12 and 16.
    if (out.size() % 2) out.push_back(0);
    set32(4 + i * 4, uint32_t(out.size()));
    const auto it = desc.blocks.find(i);
    const size_t n = it == desc.blocks.end() ? 0 : it->second.size();
    put16(uint32_t(n));
    for (size_t k = 0; k < n; ++k) out.insert(out.end(), it->second[k].begin(), it->second[k].end());
  }
  return out;
}
