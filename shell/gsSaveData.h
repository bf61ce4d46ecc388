// The save record of one player: the whole content of the save file, 1420
// bytes, little-endian. Its fields and the rules that fill them belong to the
// save records; until they exist the record is kept as bytes.
#pragma once
#include <cstdint>

constexpr uint32_t kGsSaveDataSize = 1420;

struct GS_SAVE_DATA {
  uint8_t bytes[kGsSaveDataSize];
};
static_assert(sizeof(GS_SAVE_DATA) == kGsSaveDataSize, "the save record is 1420 bytes");
