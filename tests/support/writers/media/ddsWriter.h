// Builds DDS files in memory: plain, volume and cube images with mip levels
// in the block-compressed and uncompressed formats the loaders accept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plDeviceEnums.h"

struct DdsFixture {
  uint32_t width = 4, height = 4;
  uint32_t depth = 1;  // volumes only
  uint32_t levels = 1;  // more than 1 sets the mip-count flag
  bool volume = false;
  bool cube = false;
  PlFormat format = PL_FMT_A8R8G8B8;
  // Texels: when empty, byte i of the data is uint8_t(seed + i).
  std::vector<uint8_t> data = {};
  uint8_t seed = 0;
};

// Bytes of all levels (and faces) in file order.
size_t ddsDataSize(const DdsFixture& f);
std::vector<uint8_t> ddsWrite(const DdsFixture& f);
