// TGA image files: header layout and the values read here.
#pragma once
#include <cstdint>

constexpr uint32_t kPlTgaHeaderSize = 18;
enum : uint8_t { PL_TGA_TRUECOLOR = 2, PL_TGA_TRUECOLOR_RLE = 10 };
enum : uint8_t {
  PL_TGA_DESC_ALPHA_BITS = 0x0F,
  PL_TGA_DESC_RIGHT_TO_LEFT = 0x10,
  PL_TGA_DESC_TOP_DOWN = 0x20,
};

// Fields in file order (little-endian, packed: read field by field).
struct PlTgaHeader {
  uint8_t idLength;
  uint8_t colorMapType;
  uint8_t imageType;
  uint16_t colorMapFirst;
  uint16_t colorMapLength;
  uint8_t colorMapEntryBits;
  uint16_t xOrigin, yOrigin;
  uint16_t width, height;
  uint8_t pixelBits;
  uint8_t descriptor;
};
