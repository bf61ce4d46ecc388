/*
 * Packs solid extents into 6-bit cell entries, gathers cells into blocks, and writes a map's
 * layers and block tables as file bytes. A Map hands out block ids through add; blockRef joins an
 * id with its rotation and flips, and set or fill stores that reference in a layer. References
 * index the blocks vector and the table files follow its order, so blocks must not be reordered
 * once referenced.
 */
#include "tests/support/writers/stages/collBlockWriter.h"

#include "tests/support/writers/common/byteWriter.h"

namespace collfix {

// Both 32 and -32 come out as 0x20, which decode6 reads as 32 (full); -8 becomes 0x38 and decodes
// back to -8.
uint8_t encode6(int v) {
  if (v == 32) return 0x20;
  return uint8_t(v & 0x3F);
}

int decode6(uint8_t b) {
  int v = b & 0x3F;
  if (v & 0x20) v -= 64;
  return v == -32 ? 32 : v;
}

Cell cellUniform(int xValue, int yValue) {
  Cell c;
  for (auto& e : c.e) e = uint16_t(encode6(xValue) | (encode6(yValue) << 8));
  return c;
}

Cell cellFull() {
  return cellUniform(32, 32);
}

Block blockEmpty() {
  return Block{};
}

Block blockFull(uint8_t attr, uint8_t angle) {
  Block b;
  for (int i = 0; i < 64; ++i) {
    b.cells[i] = cellFull();
    b.attr[i] = attr;
    b.angle[i] = angle;
  }
  return b;
}

namespace {
// Solid along a row (x extent) at quarter position q of the cell.
bool valueSolid(int v, int q) {
  if (v == 0) return false;
  if (v == 32) return true;
  return v > 0 ? q >= v : q < -v;
}
}  // namespace

// Reads only the x extents, so a cell's y extents must agree with them. Point (40, 70) falls in
// cell 17 (row 2, column 1), entry 6, quarter 8.
bool blockSolidAt(const Block& b, int qx, int qy) {
  const Cell& c = b.cells[(qy / 32) * 8 + qx / 32];
  return valueSolid(decode6(uint8_t(c.e[qy % 32] & 0xFF)), qx % 32);
}

Block blockTransformed(const Block& b, int rotation, bool flipX, bool flipY) {
  // The shown position (r, c) reads the stored one a reference names: the
  // same mapping at cell and quarter-unit level.
  auto stored = [&](int r, int c, int n, int* sr, int* sc) {
    int f = 0, s = 0;
    switch (rotation & 3) {
      case 0: f = c; s = r; break;
      case 1: f = n - r; s = c; break;
      case 2: f = n - c; s = n - r; break;
      default: f = r; s = n - c; break;
    }
    // The flips mirror the stored coordinates after the turn. With rotation 1, cell (0, 0) reads
    // stored row 0, column 7; flipX makes that column 0.
    if (flipX) f = n - f;
    if (flipY) s = n - s;
    *sr = s;
    *sc = f;
  };
  Block out;
  for (int cr = 0; cr < 8; ++cr) {
    for (int cc = 0; cc < 8; ++cc) {
      int sr = 0, sc = 0;
      stored(cr, cc, 7, &sr, &sc);
      out.angle[cr * 8 + cc] = b.angle[sr * 8 + sc];
      out.attr[cr * 8 + cc] = b.attr[sr * 8 + sc];
      const int baseX = sc * 32;
      const int baseY = sr * 32;
      // Sampling again rebuilds both extents, since a quarter turn makes rows into columns.
      out.cells[cr * 8 + cc] = cellFrom([&](int qx, int qy) {
        int r = 0, c = 0;
        stored(qy, qx, 31, &r, &c);
        return blockSolidAt(b, baseX + c, baseY + r);
      });
    }
  }
  return out;
}

// Id 5 with rotation 1 and flipX gives 0x5005; ids must fit 12 bits, as higher bits are masked
// off.
uint16_t blockRef(uint16_t id, int rotation, bool flipX, bool flipY) {
  return uint16_t((id & 0xFFF) | ((rotation & 3) << 12) | (flipX ? 0x4000 : 0) | (flipY ? 0x8000 : 0));
}

Map::Map(uint16_t width, uint16_t height) : w(width), h(height) {
  layer[0].assign(size_t(w) * h, 0);
  layer[1].assign(size_t(w) * h, 0);
}

uint16_t Map::add(const Block& b) {
  blocks.push_back(b);
  return uint16_t(blocks.size() - 1);
}

void Map::set(int l, int bx, int by, uint16_t ref) {
  layer[l][size_t(by) * w + size_t(bx)] = ref;
}

void Map::fill(int l, int bx0, int by0, int bx1, int by1, uint16_t ref) {
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) set(l, x, y, ref);
}

std::vector<uint8_t> Map::layerFile(int l) const {
  ByteWriter wr;
  wr.u16(w);
  wr.u16(h);
  for (uint16_t r : layer[l]) wr.u16(r);
  return wr.bytes;
}

namespace {
// The block count is also the length of the closing index table, which maps entry i to block i.
template <typename F>
std::vector<uint8_t> tableFile(size_t n, F block) {
  ByteWriter wr;
  wr.u16(uint16_t(n));
  wr.u16(uint16_t(n));
  for (size_t i = 0; i < n; ++i) block(wr, i);
  for (size_t i = 0; i < n; ++i) wr.u16(uint16_t(i));
  return wr.bytes;
}
}  // namespace

std::vector<uint8_t> Map::heightFile() const {
  return tableFile(blocks.size(), [&](ByteWriter& wr, size_t i) {
    for (const Cell& c : blocks[i].cells)
      for (uint16_t e : c.e) wr.u16(e);
  });
}

std::vector<uint8_t> Map::angleFile() const {
  return tableFile(blocks.size(), [&](ByteWriter& wr, size_t i) { wr.raw(blocks[i].angle, 64); });
}

std::vector<uint8_t> Map::attrFile() const {
  return tableFile(blocks.size(), [&](ByteWriter& wr, size_t i) { wr.raw(blocks[i].attr, 64); });
}

std::vector<uint16_t> profileHeights(const std::vector<Cell>& cells) {
  std::vector<uint16_t> out;
  for (const Cell& c : cells) out.insert(out.end(), c.e, c.e + 32);
  return out;
}

}  // namespace collfix
