/*
 * Assembles "GBIX" image files from a header and texel bytes, and makes texels that can be traced
 * through a conversion. gbixCountingRows numbers the elements in row order, gbixTwiddle reorders
 * such rows level by level, and gbixWrite puts the header in front. The sizes, texel width and
 * level count passed to the first two must agree, as neither result records them.
 */
#include "tests/support/writers/media/gbixWriter.h"

#include <cstring>

#include "tests/support/writers/common/byteWriter.h"

std::vector<uint8_t> gbixWrite(const GbixHeader& image, const std::vector<uint8_t>& texels) {
  ByteWriter w;
  w.text("GBIX", 4);
  w.zeros(20);
  w.u32(static_cast<uint32_t>(image.pixelFormat) | static_cast<uint32_t>(image.layout) << 8);  // 24
  w.u16(image.width);   // 28
  w.u16(image.height);  // 30
  w.zeros(14);
  w.u16(image.levelWord);  // 46
  w.zeros(4);
  w.u32(image.dataWord);  // 52
  w.zeros(8);
  // The header is complete at 64 bytes here, so 1984 zeros bring the texels to offset 2048.
  if (image.dataWord == 0) w.zeros(2048 - 64);
  w.raw(texels.data(), texels.size());
  return w.bytes;
}

int gbixBytesPerTexel(int pixelFormat) {
  switch (pixelFormat) {
    case 0: case 1: case 9: case 10: return 1;
    case 6: case 7: case 8: case 18: case 21: case 23: case 24: case 26: return 4;
    default: return 2;
  }
}

namespace {

// A count of 0 or less still gives the base level.
int levelCount(int levels) { return levels > 0 ? levels : 1; }
int half(int v) { return v > 1 ? v >> 1 : 1; }

// Morton index of (x, y) in a square tile: x in the even bits, y in the odd.
uint32_t interleave(uint32_t x, uint32_t y) {
  uint32_t i = 0;
  for (int b = 0; b < 16; ++b) i |= ((x >> b) & 1u) << (2 * b) | ((y >> b) & 1u) << (2 * b + 1);
  return i;
}

}  // namespace

std::vector<uint8_t> gbixCountingRows(int width, int height, int bytesPerTexel, int levels) {
  std::vector<uint8_t> out;
  uint32_t e = 0;
  for (int k = 0, w = width, h = height; k < levelCount(levels); ++k, w = half(w), h = half(h))
    for (int i = 0; i < w * h; ++i, ++e)
      for (int b = 0; b < bytesPerTexel; ++b) out.push_back(static_cast<uint8_t>(e >> (8 * b)));
  return out;
}

std::vector<uint8_t> gbixTwiddle(const std::vector<uint8_t>& rows, int width, int height,
                                 int bytesPerTexel, int levels) {
  // rows must hold every level asked for, because the copies below index both buffers without a
  // bounds check.
  std::vector<uint8_t> out(rows.size());
  size_t base = 0;
  for (int k = 0, w = width, h = height; k < levelCount(levels); ++k, w = half(w), h = half(h)) {
    // The shorter side sets the tile size. At 8 x 4, texel (5, 1) lies in tile 1 at (1, 1), Morton
    // index 3, so it becomes element 16 + 3 = 19.
    int side = w < h ? w : h;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int tile = w >= h ? x / side : y / side;
        size_t src = base + (static_cast<size_t>(y) * w + x) * bytesPerTexel;
        size_t dst = base + (static_cast<size_t>(tile) * side * side + interleave(x % side, y % side)) *
                                bytesPerTexel;
        std::memcpy(out.data() + dst, rows.data() + src, bytesPerTexel);
      }
    }
    base += static_cast<size_t>(w) * h * bytesPerTexel;
  }
  return out;
}
