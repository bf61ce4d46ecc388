#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/qxTexConvert.h"
#include "tests/support/writers/media/gbixWriter.h"

namespace {

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Converts through the two calls the texture code makes, with buffers of
// exactly the sizes given so the sanitizer build catches any overrun.
struct Converted {
  size_t size = 0;
  std::vector<uint8_t> dds;
};

Converted convert(const GbixHeader& image, const std::vector<uint8_t>& imageTexels,
                  size_t texelBytes) {
  std::vector<uint8_t> file = gbixWrite(image, imageTexels);
  std::vector<uint8_t> header(file.begin(), file.begin() + kQxGbixHeaderSize);
  std::vector<uint8_t> texels(texelBytes);
  size_t present = std::min(texelBytes, file.size() - kQxGbixHeaderSize);
  if (present != 0) std::memcpy(texels.data(), file.data() + kQxGbixHeaderSize, present);
  Converted c;
  c.size = qxTextureDdsSize(header.data(), texels.size());
  if (c.size == 0) return c;
  c.dds.assign(c.size, 0xEE);
  EXPECT_EQ(qxTextureToDds(c.dds.data(), c.dds.size(), texels.data(), texels.size(), header.data()),
            c.size);
  return c;
}

Converted convert(const GbixHeader& image, const std::vector<uint8_t>& texels) {
  return convert(image, texels, texels.size());
}

}  // namespace

// The worked example: a 4 × 4 twiddled 16-bit image and the whole DDS header.
TEST(QxTexConvert, TwiddledFourByFourSixteenBit) {
  std::vector<uint8_t> texels;
  for (uint16_t i = 0; i < 16; ++i) {  // source element i holds i
    texels.push_back(static_cast<uint8_t>(i));
    texels.push_back(0);
  }
  Converted c = convert({.pixelFormat = 5, .layout = 0x70, .width = 4, .height = 4}, texels);
  ASSERT_EQ(c.size, 128u + 32u);
  EXPECT_EQ(std::memcmp(c.dds.data(), "DDS ", 4), 0);
  struct Field {
    size_t at;
    uint32_t value;
  };
  const Field fields[] = {{4, 124},     {8, 0x100F}, {12, 4},   {16, 4},      {20, 8},
                          {24, 0},      {28, 0},     {76, 32},  {80, 0x40},   {84, 0},
                          {88, 16},     {92, 0xF800}, {96, 0x7E0}, {100, 0x1F}, {104, 0},
                          {108, 0x1000}};
  for (const Field& f : fields) EXPECT_EQ(u32At(c.dds, f.at), f.value) << "offset " << f.at;
  for (size_t at = 32; at < 76; at += 4) EXPECT_EQ(u32At(c.dds, at), 0u) << "offset " << at;
  for (size_t at = 112; at < 128; at += 4) EXPECT_EQ(u32At(c.dds, at), 0u) << "offset " << at;
  const uint16_t rows[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
  for (int i = 0; i < 16; ++i) {
    uint16_t v;
    std::memcpy(&v, c.dds.data() + 128 + 2 * i, 2);
    EXPECT_EQ(v, rows[i]) << "texel " << i;
  }
}

// Twiddled images of every element size, square, wide (tiles side by side),
// tall (tiles stacked) and with mip chains, come back in row order.
TEST(QxTexConvert, UntwiddlesTilesAndChains) {
  struct Case {
    uint8_t pixelFormat, layout;
    uint16_t width, height, levels;
    size_t levelCount;  // what the converter keeps
  };
  const Case cases[] = {
      {1, 0x70, 8, 8, 0, 1},    {5, 0x70, 8, 4, 0, 1},    {6, 0x70, 4, 8, 0, 1},
      {9, 0x71, 16, 16, 5, 5},  {4, 0x71, 32, 8, 4, 4},   {21, 0x71, 4, 16, 3, 3},
      {2, 0x71, 16, 4, 2, 2},   {7, 0x70, 1, 1, 0, 1},
  };
  for (const Case& k : cases) {
    int bpt = gbixBytesPerTexel(k.pixelFormat);
    std::vector<uint8_t> rows = gbixCountingRows(k.width, k.height, bpt, static_cast<int>(k.levelCount));
    GbixHeader img{.pixelFormat = k.pixelFormat, .layout = k.layout, .width = k.width,
                   .height = k.height, .levelWord = k.levels};
    Converted c =
        convert(img, gbixTwiddle(rows, k.width, k.height, bpt, static_cast<int>(k.levelCount)));
    ASSERT_NE(c.size, 0u) << k.width << "x" << k.height;
    EXPECT_EQ(u32At(c.dds, 28), k.layout == 0x71 ? k.levels : 0u);
    EXPECT_EQ(std::memcmp(c.dds.data() + 128, rows.data(), rows.size()), 0)
        << "format " << int(k.pixelFormat) << " " << k.width << "x" << k.height;
  }
  // The single-level routine alone: an 8 × 4 level is two 4 × 4 tiles.
  std::vector<uint8_t> rows = gbixCountingRows(8, 4, 1, 1), out(32);
  std::vector<uint8_t> tw = gbixTwiddle(rows, 8, 4, 1, 1);
  qxUntwiddle8(out.data(), tw.data(), 8, 4);
  EXPECT_EQ(out, rows);
  EXPECT_EQ(tw[16], 4);  // the second tile starts at column 4
}

// Sizes: the worked examples, padding of small levels, row layouts, and the
// pixel formats that make no texture.
TEST(QxTexConvert, SizesPaddingAndUnsupportedFormats) {
  auto sizeOf = [](uint8_t pf, uint8_t layout, uint16_t w, uint16_t h, uint16_t levels) {
    std::vector<uint8_t> header =
        gbixWrite({.pixelFormat = pf, .layout = layout, .width = w, .height = h, .levelWord = levels});
    return qxTextureDdsSize(header.data(), SIZE_MAX);
  };
  size_t mip256 = 0;
  for (int s = 256; s >= 1; s /= 2) mip256 += s * s * 4 < 16 ? 16 : s * s * 4;
  EXPECT_EQ(qxTextureLayoutLevels(0x71, 256, 256), 9);
  EXPECT_EQ(sizeOf(6, 0x71, 256, 256, 9), 128 + mip256);
  EXPECT_EQ(qxTextureLayoutLevels(0x7C, 64, 64), 5);
  EXPECT_EQ(sizeOf(6, 0x7C, 64, 64, 5), 128u + 4096 + 1024 + 256 + 64 + 16);
  EXPECT_EQ(sizeOf(6, 0x74, 64, 64, 5), 128u + 2048 + 512 + 128 + 32 + 8);  // "DXT1": 8-byte blocks
  // Each uncompressed level is padded to 16 bytes; 3 × 3 of 8 bits is 9 → 16.
  EXPECT_EQ(qxTextureDataSize(3, 3, 8, 1, 0), 16u);
  EXPECT_EQ(qxTextureDataSize(8, 2, 16, 3, 0), 32u + 16 + 16);  // 8×2, 4×1, 2×1
  EXPECT_EQ(qxTextureDataSize(2, 2, 16, 1, 16), 16u);           // one block at least
  EXPECT_EQ(sizeOf(5, 0x72, 10, 3, 0), 128u + 64);              // 60 → 64
  // Mip counts need a power-of-two smaller side in range.
  EXPECT_EQ(qxTextureLayoutLevels(0x71, 12, 16), 0);
  EXPECT_EQ(qxTextureLayoutLevels(0x71, 4096, 4096), 0);
  EXPECT_EQ(qxTextureLayoutLevels(0x71, 2, 64), 2);
  EXPECT_EQ(qxTextureLayoutLevels(0x74, 2, 64), 0);
  EXPECT_EQ(qxTextureLayoutLevels(0x70, 64, 64), 0);

  // Bits per pixel format, and the formats that give no texture.
  const int bits8[] = {0, 1, 9, 10};
  const int bits32[] = {6, 7, 8, 18, 21, 23, 24, 26};
  for (int pf = 0; pf < 256; ++pf) {
    int want = 16;
    for (int b : bits8) want = pf == b ? 8 : want;
    for (int b : bits32) want = pf == b ? 32 : want;
    if (pf == 22 || pf >= 27) want = 0;
    EXPECT_EQ(qxTexturePixelBits(pf), want) << "pixel format " << pf;
    if (want == 0) {
      EXPECT_EQ(sizeOf(static_cast<uint8_t>(pf), 0x72, 4, 4, 0), 0u) << pf;
    }
  }
  // Alpha flag and masks of a few formats.
  struct Masks {
    uint8_t pf;
    uint32_t flags, r, g, b, a;
  };
  const Masks masks[] = {{2, 0x41, 0x7C00, 0x3E0, 0x1F, 0x8000},
                         {20, 0x41, 0xF000, 0xF00, 0xF0, 0xF},
                         {21, 0x41, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                         {15, 0x40, 0, 0xFF00, 0xFF, 0}};
  for (const Masks& m : masks) {
    std::vector<uint8_t> texels(4 * 4 * gbixBytesPerTexel(m.pf));
    Converted c = convert({.pixelFormat = m.pf, .layout = 0x72}, texels);
    EXPECT_EQ(u32At(c.dds, 80), m.flags) << int(m.pf);
    EXPECT_EQ(u32At(c.dds, 92), m.r) << int(m.pf);
    EXPECT_EQ(u32At(c.dds, 96), m.g) << int(m.pf);
    EXPECT_EQ(u32At(c.dds, 100), m.b) << int(m.pf);
    EXPECT_EQ(u32At(c.dds, 104), m.a) << int(m.pf);
  }
  // A compressed chain: linear size, four-character code and caps.
  Converted c = convert({.pixelFormat = 6, .layout = 0x7C, .width = 16, .height = 16, .levelWord = 3},
                        std::vector<uint8_t>(256 + 64 + 16, 0x5A));
  ASSERT_EQ(c.size, 128u + 336);
  EXPECT_EQ(u32At(c.dds, 8), 0xA1007u);
  EXPECT_EQ(u32At(c.dds, 20), 336u);
  EXPECT_EQ(u32At(c.dds, 28), 3u);
  EXPECT_EQ(std::memcmp(c.dds.data() + 84, "DXT5", 4), 0);
  EXPECT_EQ(u32At(c.dds, 108), 0x401008u);
  EXPECT_EQ(c.dds[128 + 335], 0x5A);
}

// A header may claim more levels than the image can have and the data may be
// cut short: the level count is clamped, short data are refused, and nothing
// is read or written out of bounds (the sanitizer build checks the buffers).
TEST(QxTexConvert, LyingHeadersAndTruncatedDataAreSafe) {
  struct Case {
    const char* what;
    GbixHeader image;
    size_t texelBytes;  // what the file really holds
    size_t wantSize;    // 0: refused
    uint32_t wantLevels;
  };
  const size_t chain4x4x16 = (16 + 4 + 1) * 2;  // what the untwiddling reads
  const Case cases[] = {
      {"chain claims 15 levels on 4x4", {.pixelFormat = 5, .layout = 0x71, .width = 4, .height = 4, .levelWord = 0xF},
       chain4x4x16, 128 + 32 + 16 + 16, 3},
      {"chain of 4x4 one byte short", {.pixelFormat = 5, .layout = 0x71, .width = 4, .height = 4, .levelWord = 3},
       chain4x4x16 - 1, 0, 0},
      {"chain asking fewer levels", {.pixelFormat = 5, .layout = 0x71, .width = 4, .height = 4, .levelWord = 0xFFF1},
       32, 128 + 32, 1},
      {"rows claim 9 levels", {.pixelFormat = 6, .layout = 0x72, .width = 8, .height = 8, .levelWord = 9},
       256, 128 + 256, 0},
      {"rows one byte short", {.pixelFormat = 6, .layout = 0x72, .width = 8, .height = 8}, 255, 0, 0},
      {"DXT1 one level claims 12", {.pixelFormat = 6, .layout = 0x73, .width = 64, .height = 64, .levelWord = 12},
       2048, 128 + 2048, 0},
      {"DXT5 chain claims 15 on 16x16", {.pixelFormat = 6, .layout = 0x7C, .width = 16, .height = 16, .levelWord = 15},
       336, 128 + 336, 3},
      {"huge image, tiny file", {.pixelFormat = 6, .layout = 0x72, .width = 65535, .height = 65535}, 64, 0, 0},
      {"no texels at all", {.pixelFormat = 5, .layout = 0x70, .width = 4, .height = 4}, 0, 0, 0},
      {"twiddled 6x4 (not a power of two)", {.pixelFormat = 6, .layout = 0x70, .width = 6, .height = 4}, 96, 128 + 96, 0},
      {"twiddled 3x5", {.pixelFormat = 1, .layout = 0x70, .width = 3, .height = 5}, 15, 128 + 16, 0},
      {"twiddled 0x4", {.pixelFormat = 5, .layout = 0x70, .width = 0, .height = 4}, 0, 128 + 16, 0},
      {"chain 0x0", {.pixelFormat = 6, .layout = 0x71, .width = 0, .height = 0, .levelWord = 4}, 0, 128 + 16, 0},
  };
  for (const Case& k : cases) {
    Converted c = convert(k.image, std::vector<uint8_t>(k.texelBytes, 0x11));
    EXPECT_EQ(c.size, k.wantSize) << k.what;
    if (c.size != 0) {
      EXPECT_EQ(u32At(c.dds, kQxDdsMipCountOffset), k.wantLevels) << k.what;
    }
  }
  // The conversion refuses on its own too: short data or a short destination
  // leave the destination untouched.
  std::vector<uint8_t> header = gbixWrite({.pixelFormat = 6, .layout = 0x72, .width = 8, .height = 8});
  std::vector<uint8_t> texels(256, 1), dst(128 + 256, 0xEE);
  EXPECT_EQ(qxTextureToDds(dst.data(), dst.size(), texels.data(), 255, header.data()), 0u);
  EXPECT_EQ(qxTextureToDds(dst.data(), dst.size() - 1, texels.data(), 256, header.data()), 0u);
  EXPECT_EQ(dst[0], 0xEE);
  EXPECT_EQ(qxTextureToDds(dst.data(), dst.size(), texels.data(), 256, header.data()), dst.size());
}
