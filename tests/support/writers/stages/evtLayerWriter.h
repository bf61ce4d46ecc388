// Placement layer files: W x H blocks, each a 16-bit entry count and its
// entries (12 bytes for objects, 4 for decorations, 2 for rings).
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct EvtLayerDesc {
  uint16_t w = 1, h = 1;
  // Entries by block index (bx + by x W); each entry its raw bytes. Blocks
  // not listed are written empty.
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> blocks{};
};

std::vector<uint8_t> evtObjEntry(uint8_t x, uint8_t y, uint16_t type, uint16_t flags = 0,
                                 std::vector<uint8_t> param = {0, 0, 0, 0});
std::vector<uint8_t> evtDecoEntry(uint8_t x, uint8_t y, uint16_t type);
std::vector<uint8_t> evtRingEntry(uint8_t x, uint8_t y);
// The file: header, block table, then the blocks in order (each at an even
// offset).
std::vector<uint8_t> evtLayerWrite(const EvtLayerDesc& desc);
