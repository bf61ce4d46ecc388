// Builds library-format ("GBIX"-headed) images in memory for tests and
// benchmarks: the 64-byte header followed by the texels, row order or
// twiddled (Morton order, x in the even bits), with or without mip levels.
#pragma once
#include <cstdint>
#include <vector>

// The header fields the converter reads; the rest of the 64 bytes are zero.
struct GbixHeader {
  uint8_t pixelFormat = 5;
  uint8_t layout = 0x72;
  uint16_t width = 4;
  uint16_t height = 4;
  uint16_t levelWord = 0;  // word at 46; bits 0-3 the level count
  // Word at 52: not 0, the texels follow the header; 0, they start 2048 bytes
  // into the image (the writer pads with zeros up to there).
  uint32_t dataWord = 1;
};

// The 64-byte header followed by the texels (at 64 or 2048), one buffer.
std::vector<uint8_t> gbixWrite(const GbixHeader& header, const std::vector<uint8_t>& texels = {});

// Bytes per texel of the pixel formats the tests use (8, 16 or 32 bits);
// the fixture's own table, kept apart from the converter's.
int gbixBytesPerTexel(int pixelFormat);

// Row-order levels (packed, halving to at least 1 × 1) of elements of
// bytesPerTexel bytes, element e of the whole chain holding the value e
// (truncated to the element size, little-endian).
std::vector<uint8_t> gbixCountingRows(int width, int height, int bytesPerTexel, int levels);

// Twiddles packed row-order levels: each level a row (wide) or column (tall)
// of power-of-two square tiles in Morton order, levels packed without padding.
std::vector<uint8_t> gbixTwiddle(const std::vector<uint8_t>& rows, int width, int height,
                                 int bytesPerTexel, int levels);
