// Builds 32-bit TGA files in memory, plain or run-length encoded.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

struct TgaFixture {
  uint16_t width = 2, height = 2;
  std::vector<uint32_t> pixels = {};  // 0xAARRGGBB, top row first; width * height of them
  bool topDown = false;          // rows stored top row first (else bottom row first)
  bool rle = false;
  uint8_t alphaBits = 8;
  uint8_t idLength = 0;  // bytes of image id written after the header
  // Stored in the header instead of width and height (the texels written
  // stay width × height), for files that claim more than they hold.
  std::optional<uint16_t> declaredWidth{}, declaredHeight{};
};

std::vector<uint8_t> tgaWrite(const TgaFixture& f);
