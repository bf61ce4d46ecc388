/*
 * Turns a 64-byte image header plus its texel data into a complete DDS image in a caller's buffer.
 * Both public entry points, the size query and the writer, go through plan(), which decodes the
 * header, picks a layout row and a pixel format row, clamps the level count and checks that enough
 * texel bytes are there. Because they share that step, the size reported and the size written
 * agree for the same header and byte count. The writer then fills the DDS header from the two rows
 * and either copies the texels or reorders them from Morton order into rows. There is no state
 * beyond the constant tables.
 */
#include "graphics/qxTexConvert.h"

#include <cstring>

namespace {
// Declared ahead because plan() calls it, while its definition comes at the end of this namespace.
QX_GBIX_INFO qxGbixInfo(const uint8_t* header);

// ---- Pixel formats: one row per format id --------------------------------
struct PixelFormat {
  uint8_t bits;  // 0: unsupported
  bool alpha;    // DDPF_ALPHAPIXELS
  uint32_t red, green, blue, alphaMask;
};

// clang-format off
constexpr PixelFormat kPixelFormats[] = {
  // bits alpha  red         green    blue       alpha
  {  8, false, 0,          0,       0,         0          },  // 0
  {  8, false, 0,          0,       0,         0          },  // 1
  { 16, true,  0x7C00,     0x3E0,   0x1F,      0x8000     },  // 2
  { 16, false, 0x7C00,     0x3E0,   0x1F,      0          },  // 3
  { 16, true,  0xF00,      0xF0,    0xF,       0xF000     },  // 4
  { 16, false, 0xF800,     0x7E0,   0x1F,      0          },  // 5
  { 32, true,  0xFF0000,   0xFF00,  0xFF,      0xFF000000 },  // 6
  { 32, false, 0xFF0000,   0xFF00,  0xFF,      0          },  // 7
  { 32, false, 0,          0,       0,         0          },  // 8
  {  8, false, 0,          0,       0,         0          },  // 9
  {  8, false, 0,          0,       0,         0          },  // 10
  { 16, true,  0,          0,       0,         0xFF00     },  // 11
  { 16, false, 0xFC00,     0x3E0,   0x1F,      0          },  // 12
  { 16, false, 0,          0,       0,         0          },  // 13
  { 16, false, 0,          0,       0,         0          },  // 14
  { 16, false, 0,          0xFF00,  0xFF,      0          },  // 15
  { 16, false, 0xFF00,     0,       0xFF,      0          },  // 16
  { 16, false, 0,          0,       0,         0          },  // 17
  { 32, false, 0,          0,       0,         0          },  // 18
  { 16, false, 0xF800,     0x7E0,   0x1F,      0          },  // 19
  { 16, true,  0xF000,     0xF00,   0xF0,      0xF        },  // 20
  { 32, true,  0xFF,       0xFF00,  0xFF0000,  0xFF000000 },  // 21
  {  0, false, 0,          0,       0,         0          },  // 22: no texture
  { 32, true,  0xFF,       0xFF00,  0xFF0000,  0xFF000000 },  // 23
  { 32, true,  0xFF,       0xFF00,  0xFF0000,  0xFF000000 },  // 24
  { 16, false, 0,          0,       0,         0          },  // 25
  { 32, false, 0,          0,       0,         0          },  // 26
};
// clang-format on
constexpr int kPixelFormatCount = sizeof(kPixelFormats) / sizeof(kPixelFormats[0]);
// The row number is the format id, so rows can't be reordered or dropped. The id comes from one
// header byte, and pixelBits gives 0 for ids past the table.
static_assert(kPixelFormatCount == 27, "formats 27-255 are unsupported");

// ---- Layouts: one row per layout id, the last row for every other id ------
enum TexConversion : uint8_t { kCopy, kUntwiddle, kUntwiddleChain };

// What a layout id decides: the fixed DDS header words, how texels get from source to destination,
// and how levels are sized. blockBytes also selects the size formula, and mipChain false forces a
// single level whatever the header says.
struct TexLayout {
  uint8_t id;
  uint32_t ddsFlags;
  uint32_t pixelFlags;
  char fourCc[5];
  uint32_t caps;
  TexConversion conversion;
  uint8_t blockBytes;  // 0 uncompressed
  bool mipChain;
};

// clang-format off
constexpr TexLayout kLayouts[] = {
  // id    DDS flags  pf flags fourCC   caps      conversion       block mips
  { 0x70, 0x100F,   0x40,  "",     0x1000,   kUntwiddle,      0,  false },
  { 0x71, 0x2100F,  0x40,  "",     0x401008, kUntwiddleChain, 0,  true  },
  { 0x72, 0x100F,   0x40,  "",     0x1000,   kCopy,           0,  false },
  { 0x73, 0x81007,  0x4,   "DXT1", 0x1000,   kCopy,           8,  false },
  { 0x74, 0xA1007,  0x4,   "DXT1", 0x401008, kCopy,           8,  true  },
  { 0x75, 0x81007,  0x4,   "DXT2", 0x1000,   kCopy,           16, false },
  { 0x76, 0xA1007,  0x4,   "DXT2", 0x401008, kCopy,           16, true  },
  { 0x77, 0x81007,  0x4,   "DXT3", 0x1000,   kCopy,           16, false },
  { 0x78, 0xA1007,  0x4,   "DXT3", 0x401008, kCopy,           16, true  },
  { 0x79, 0x81007,  0x4,   "DXT4", 0x1000,   kCopy,           16, false },
  { 0x7A, 0xA1007,  0x4,   "DXT4", 0x401008, kCopy,           16, true  },
  { 0x7B, 0x81007,  0x4,   "DXT5", 0x1000,   kCopy,           16, false },
  { 0x7C, 0xA1007,  0x4,   "DXT5", 0x401008, kCopy,           16, true  },
  { 0,    0x1007,   0,     "",     0,        kCopy,           0,  false },  // any other
};
// clang-format on
constexpr uint32_t kDdsPitchFlag = 0x8;

const TexLayout& layoutOf(int id) {
  for (const TexLayout& l : kLayouts)
    if (l.id == id) return l;
  // The catch-all row is found by position, so new layouts have to go above it.
  return kLayouts[sizeof(kLayouts) / sizeof(kLayouts[0]) - 1];
}

int pixelBits(int pixelFormat) {
  return pixelFormat >= 0 && pixelFormat < kPixelFormatCount ? kPixelFormats[pixelFormat].bits : 0;
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t texReadU32(const uint8_t* p) {
  // Assembled byte by byte, so neither the alignment of p nor the host's byte order matters. The
  // top byte is widened first because 0x80 or more shifted by 24 would not fit an int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// log2 of a power of two from lo to hi, else -1.
int log2InRange(int m, int lo, int hi) {
  // Zero and negative sizes must fall out through the lo bound, since the power-of-two test alone
  // lets 0 pass.
  if (m < lo || m > hi || (m & (m - 1)) != 0) return -1;
  int k = 0;
  while ((1 << k) < m) ++k;
  return k;
}

// The smaller of the header's count and the layout's limit. The result may be 0, which the size
// and untwiddle loops treat as one level.
int clampedLevels(const QX_GBIX_INFO& info) {
  int allowed = qxTextureLayoutLevels(info.layout, info.width, info.height);
  return info.levels < allowed ? info.levels : allowed;
}

// Texel bytes the untwiddling chain reads (and writes) for levelCount levels.
size_t chainBytes(int width, int height, int bytesPerTexel, int levelCount) {
  // Levels are counted back to back without rounding, unlike qxTextureDataSize. A 4 × 4 image of
  // 16-bit texels with 3 levels gives 32 + 8 + 2 = 42 bytes here, against 32 + 16 + 16 = 64 there.
  // The untwiddled output therefore always fits in the DDS data area.
  size_t total = 0;
  int w = width, h = height;
  for (int k = 0; k < (levelCount > 0 ? levelCount : 1); ++k) {
    total += static_cast<size_t>(w) * h * bytesPerTexel;
    w = w > 1 ? w >> 1 : 1;
    h = h > 1 ? h >> 1 : 1;
  }
  return total;
}

struct Plan {
  QX_GBIX_INFO info;
  const TexLayout* layout;
  int bits;
  int levels;         // clamped
  size_t dataSize;    // DDS data bytes after the 128-byte header
  size_t sourceBytes; // texel bytes the conversion reads
};

// Everything the size query and the conversion need, or false for no texture.
bool plan(const uint8_t* header, size_t texelBytes, Plan* p) {
  p->info = qxGbixInfo(header);
  p->layout = &layoutOf(p->info.layout);
  p->bits = pixelBits(p->info.pixelFormat);
  // A format without a size stops here, block-compressed layouts included, although their data
  // size does not depend on the bits.
  if (p->bits == 0) return false;
  p->levels = clampedLevels(p->info);
  p->dataSize = qxTextureDataSize(p->info.width, p->info.height, p->bits, p->levels,
                                  p->layout->blockBytes);
  // A plain copy reads as many bytes as it writes, so its source must include the 16-byte rounding
  // of uncompressed levels. The untwiddling conversions need just the unrounded texels.
  switch (p->layout->conversion) {
    case kCopy: p->sourceBytes = p->dataSize; break;
    case kUntwiddle: p->sourceBytes = chainBytes(p->info.width, p->info.height, p->bits / 8, 1); break;
    case kUntwiddleChain:
      p->sourceBytes = chainBytes(p->info.width, p->info.height, p->bits / 8, p->levels);
      break;
  }
  return texelBytes >= p->sourceBytes;
}

// The bits of v at even positions, packed: the x of a Morton index.
uint32_t compactEvenBits(uint64_t v) {
  // Each step closes the gaps between kept bits by merging neighbours into groups of 2, 4, 8, 16
  // and then 32 bits. For example 0b10101 becomes 0b10011 after the first step and 0b111 after the
  // second.
  v &= 0x5555555555555555ull;
  v = (v | v >> 1) & 0x3333333333333333ull;
  v = (v | v >> 2) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | v >> 4) & 0x00FF00FF00FF00FFull;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
  v = (v | v >> 16) & 0x00000000FFFFFFFFull;
  return static_cast<uint32_t>(v);
}

// Walks the source in Morton order and places each N-byte element in its row. With 8 × 4 texels
// there are two tiles of side 4. Element 6 (0b110) of the second tile has x = 2 and y = 1, so
// source element 16 + 6 = 22 goes to destination element 1 × 8 + 4 + 2 = 14.
template <size_t N>
void untwiddleLevel(uint8_t* dst, const uint8_t* src, int width, int height) {
  // A zero side would otherwise be the divisor in the tile count below.
  if (width <= 0 || height <= 0) return;
  const bool wide = width >= height;
  const size_t side = wide ? height : width;
  // Whole tiles only: the division drops a remainder, so 10 × 4 gives two tiles and the last two
  // columns are not written.
  const size_t tiles = wide ? width / height : height / width;
  const size_t stride = width;
  for (size_t t = 0; t < tiles; ++t) {
    const size_t originX = wide ? t * side : 0;
    const size_t originY = wide ? 0 : t * side;
    for (size_t i = 0; i < side * side; ++i) {
      size_t x = compactEvenBits(i);
      size_t y = compactEvenBits(i >> 1);
      // Morton order covers a power-of-two square; with any other side the
      // index can name a place outside the tile, which is skipped.
      if (x >= side || y >= side) continue;
      std::memcpy(dst + ((originY + y) * stride + originX + x) * N, src + (t * side * side + i) * N, N);
    }
  }
}

template <size_t N>
void untwiddleChain(void* dst, const void* src, int width, int height, int levelCount) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  for (int k = 0; k < (levelCount > 0 ? levelCount : 1); ++k) {
    untwiddleLevel<N>(d, s, width, height);
    // Source and destination advance by the same unrounded size, in step with chainBytes. If the
    // two differed, the length check in plan() would no longer cover what is read here.
    size_t bytes = static_cast<size_t>(width) * height * N;
    d += bytes;
    s += bytes;
    width = width > 1 ? width >> 1 : 1;
    height = height > 1 ? height >> 1 : 1;
  }
}

// header points at the 64 header bytes.
QX_GBIX_INFO qxGbixInfo(const uint8_t* header) {
  uint32_t format = texReadU32(header + kQxGbixFormatOffset);
  QX_GBIX_INFO info;
  info.pixelFormat = static_cast<uint8_t>(format);
  info.layout = static_cast<uint8_t>(format >> 8);
  info.width = readU16(header + kQxGbixWidthOffset);
  info.height = readU16(header + kQxGbixHeightOffset);
  // The mask limits the count to 15, before any clamping by layout.
  info.levels = static_cast<uint8_t>(readU16(header + kQxGbixLevelsOffset) & 0xF);
  return info;
}
}  // namespace

int qxTexturePixelBits(int pixelFormat) { return pixelBits(pixelFormat); }

size_t qxTextureDataSize(int width, int height, int bitsPerTexel, int levelCount, int blockBytes) {
  size_t total = 0;
  for (int k = 0; k < (levelCount > 0 ? levelCount : 1); ++k) {
    size_t w = width >> k > 1 ? static_cast<size_t>(width >> k) : 1;
    size_t h = height >> k > 1 ? static_cast<size_t>(height >> k) : 1;
    if (blockBytes != 0) {
      total += ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;  // at least one block each way
    } else {
      // Rounds the level up to a multiple of 16: 3 × 3 texels of 8 bits take 9 bytes and count as
      // 16.
      total += (w * h * bitsPerTexel / 8 + 15) & ~static_cast<size_t>(15);
    }
  }
  return total;
}

int qxTextureLayoutLevels(int layout, int width, int height) {
  const TexLayout& l = layoutOf(layout);
  if (!l.mipChain) return 0;
  int m = width < height ? width : height;
  if (l.blockBytes == 0) {
    // The chain runs until the smaller side is 1: for 64 × 32 the smaller side gives k = 5, hence
    // 6 levels (32, 16, 8, 4, 2, 1). A smaller side that is not a power of two from 2 to 2048
    // gives 0, so one level.
    int k = log2InRange(m, 2, 2048);
    return k < 0 ? 0 : k + 1;
  }
  // Compressed chains stop at the 4 × 4 level (one block).
  int k = log2InRange(m, 4, 2048);
  // Two levels fewer than an uncompressed chain: a smaller side of 32 gives 4 levels (32, 16, 8,
  // 4), and a side of 4 gives 1.
  return k < 0 ? 0 : k - 1;
}

size_t qxTextureDdsSize(const uint8_t* header, size_t texelBytes) {
  Plan p;
  if (!plan(header, texelBytes, &p)) return 0;
  return kQxDdsHeaderSize + p.dataSize;
}

size_t qxTextureToDds(uint8_t* dst, size_t dstSize, const uint8_t* texels, size_t texelBytes,
                      const uint8_t* header) {
  Plan p;
  if (!plan(header, texelBytes, &p)) return 0;
  const size_t total = kQxDdsHeaderSize + p.dataSize;
  // All refusals come before the first write, which keeps dst untouched when 0 is returned.
  if (dstSize < total) return 0;
  const TexLayout& l = *p.layout;
  // In range because plan() has already refused ids outside the table.
  const PixelFormat& f = kPixelFormats[p.info.pixelFormat];

  // Zero first: the header's reserved fields, the 16-byte level padding and
  // any texels a non-power-of-two twiddled level leaves unwritten.
  std::memset(dst, 0, total);
  std::memcpy(dst, "DDS ", 4);
  writeU32(dst + 4, 124);
  writeU32(dst + 8, l.ddsFlags);
  writeU32(dst + 12, p.info.height);
  writeU32(dst + 16, p.info.width);
  // This word has two meanings, chosen by the pitch flag: the bytes in one row (64 texels of 16
  // bits give 128), or else the byte count of all the data.
  writeU32(dst + 20, (l.ddsFlags & kDdsPitchFlag) ? static_cast<uint32_t>(p.info.width) * p.bits / 8
                                                  : static_cast<uint32_t>(p.dataSize));
  writeU32(dst + kQxDdsMipCountOffset, static_cast<uint32_t>(p.levels));
  writeU32(dst + 76, 32);
  // The alpha bit comes from the pixel format and the other bits from the layout, so one layout
  // row serves formats with and without alpha.
  writeU32(dst + 80, l.pixelFlags | (f.alpha ? 0x1u : 0u));
  std::memcpy(dst + 84, l.fourCc, 4);
  writeU32(dst + 88, p.bits);
  writeU32(dst + 92, f.red);
  writeU32(dst + 96, f.green);
  writeU32(dst + 100, f.blue);
  writeU32(dst + 104, f.alphaMask);
  writeU32(dst + 108, l.caps);

  uint8_t* out = dst + kQxDdsHeaderSize;
  const int levels = l.conversion == kUntwiddle ? 1 : p.levels;
  switch (l.conversion) {
    // plan() has checked that texels holds at least dataSize bytes.
    case kCopy: std::memcpy(out, texels, p.dataSize); break;
    case kUntwiddle:
    case kUntwiddleChain:
      switch (p.bits) {
        case 8: untwiddleChain<1>(out, texels, p.info.width, p.info.height, levels); break;
        case 16: untwiddleChain<2>(out, texels, p.info.width, p.info.height, levels); break;
        case 32: untwiddleChain<4>(out, texels, p.info.width, p.info.height, levels); break;
        default: break;  // no texels for other sizes
      }
      break;
  }
  return total;
}

// Nothing is cleared first, so places that untwiddleLevel skips for sides that are not powers of
// two keep their old contents.
void qxUntwiddle8(void* dst, const void* src, int width, int height) {
  untwiddleChain<1>(dst, src, width, height, 1);
}
