// The stage's map archives for block-map and collision tests: the layout
// archive (entries 0 to 10, then the parallax pairs 11 + 2i, 12 + 2i) and the
// "_ATTR" archive (attribute, height and angle files), from a collfix map.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/collBlockWriter.h"

namespace collfix {

// A block grid (W, H, W x H references) and an anchor grid (W, H, W x H bytes).
std::vector<uint8_t> gridFile(uint16_t w, uint16_t h, const std::vector<uint16_t>& refs);
std::vector<uint8_t> anchorFile(uint16_t w, uint16_t h, const std::vector<uint8_t>& bytes);

struct LayoutDesc {
  std::vector<uint8_t> mainGrid, backGrid, mainAnchor, backAnchor;
  // Parallax pairs (grid, anchor grid) of layers 0.. in order; the archive
  // ends behind the last pair.
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> parallax;
  // Entries 6 to 10, the placement layers: object layers 0, 1, 2, the
  // decoration layer and the ring layer (evtLayerWriter.h); empty by default.
  std::vector<uint8_t> placement[5];
  // Written in place of the map's collision layers 0 and 1 when not empty.
  std::vector<uint8_t> collisionLayer0{};
  std::vector<uint8_t> collisionLayer1{};
  // When 0 or more, the archive ends after that many members.
  int members = -1;
};
// Entries 4 and 5 are the map's collision layers.
std::vector<uint8_t> layoutArchive(const Map& m, const LayoutDesc& desc);
std::vector<uint8_t> attrArchive(const Map& m);

}  // namespace collfix
