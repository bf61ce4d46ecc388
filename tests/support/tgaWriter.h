// Builds 32-bit TGA files in memory, plain or run-length encoded.
#pragma once
#include <cstdint>
#include <vector>

struct TgaFixture {
  uint16_t width = 2, height = 2;
  std::vector<uint32_t> pixels = {};  // 0xAARRGGBB, top row first; width * height of them
  bool topDown = false;          // rows stored top row first (else bottom row first)
  bool rle = false;
  uint8_t alphaBits = 8;
  uint8_t idLength = 0;  // bytes of image id written after the header
};

std::vector<uint8_t> tgaWrite(const TgaFixture& f);
