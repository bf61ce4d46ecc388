// Collision blocks for map and solid fixtures: height cells built from what
// is solid per quarter unit, angle and attribute cells, blocks in any
// rotation and flip, and the collision files of a small map (layer, height,
// angle and attribute files) byte for byte.
//
// An extent value is in quarter units: 0 empty, 32 full, +k solid from k to
// the cell's far end, -k solid from the cell's start to k.
#pragma once
#include <cstdint>
#include <vector>

namespace collfix {

// One 8 x 8-unit cell: entry i holds the x extent of quarter row i (low
// byte) and the y extent of quarter column i (high byte), 6-bit signed.
struct Cell {
  uint16_t e[32] = {};
};
uint8_t encode6(int v);
int decode6(uint8_t b);
Cell cellUniform(int xValue, int yValue);
Cell cellFull();
// Solid where solid(qx, qy) says (quarter units inside the cell); each row
// and column must be empty, full, a prefix or a suffix.
template <typename F>
Cell cellFrom(F solid);

// 64 cells (row-major) with their angle and attribute bytes.
struct Block {
  Cell cells[64];
  uint8_t angle[64] = {};
  uint8_t attr[64] = {};
};
Block blockEmpty();
Block blockFull(uint8_t attr = 0, uint8_t angle = 0);
// Whether the quarter-unit point (qx, qy), 0..255, is solid.
bool blockSolidAt(const Block& b, int qx, int qy);
// The block as a reference with that rotation and flips shows it.
Block blockTransformed(const Block& b, int rotation, bool flipX, bool flipY);

uint16_t blockRef(uint16_t id, int rotation = 0, bool flipX = false, bool flipY = false);

// A map of W x H blocks; block id i is blocks[i] (id 0 is the empty block).
struct Map {
  uint16_t w = 0, h = 0;
  std::vector<Block> blocks{blockEmpty()};
  std::vector<uint16_t> layer[2];
  Map(uint16_t width, uint16_t height);
  uint16_t add(const Block& b);
  void set(int layer, int bx, int by, uint16_t ref);
  void fill(int layer, int bx0, int by0, int bx1, int by1, uint16_t ref);
  std::vector<uint8_t> layerFile(int layer) const;
  std::vector<uint8_t> heightFile() const;
  std::vector<uint8_t> angleFile() const;
  std::vector<uint8_t> attrFile() const;
};

// A solid's height profile: (w / 8) x (h / 8) cells of 32 entries.
std::vector<uint16_t> profileHeights(const std::vector<Cell>& cells);

template <typename F>
Cell cellFrom(F solid) {
  Cell c;
  for (int i = 0; i < 32; ++i) {
    int xs[32], ys[32];
    for (int j = 0; j < 32; ++j) {
      xs[j] = solid(j, i) ? 1 : 0;
      ys[j] = solid(i, j) ? 1 : 0;
    }
    auto value = [](const int* s) {
      int n = 0;
      for (int j = 0; j < 32; ++j) n += s[j];
      if (n == 0) return 0;
      if (n == 32) return 32;
      return s[0] ? -n : 32 - n;
    };
    c.e[i] = uint16_t(encode6(value(xs)) | (encode6(value(ys)) << 8));
  }
  return c;
}

}  // namespace collfix
