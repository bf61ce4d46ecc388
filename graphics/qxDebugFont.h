// The debug-text overlay's built-in font: 256 cells of 8 x 8 pixels in a
// 16 x 16 grid (code c in column c mod 16, row c / 16) of a 128 x 128 image.
// Codes 32-126 are our own 5 x 7 glyphs (descenders use the cell's last
// row); 128-255 repeat 0-127 in inverse video so that debug screens can mark
// a line; the other codes are empty.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kQxDebugFontCell = 8;
constexpr uint32_t kQxDebugFontSize = 128;  // width and height in pixels
// An uncompressed 32-bit TGA file with alpha, rows top-down: the 18-byte
// header and 128 x 128 pixels of 4 bytes.
constexpr size_t kQxDebugFontImageBytes = 18 + kQxDebugFontSize * kQxDebugFontSize * 4;
static_assert(kQxDebugFontImageBytes == 65554);

// The image file, built once on first use. Set pixels are opaque white,
// the others transparent black.
const uint8_t* qxDebugFontImage();
// Whether pixel (x, y) of a character's 8 x 8 cell is set.
bool qxDebugFontPixel(uint8_t code, uint32_t x, uint32_t y);
