/*
 * Turns setting rows into big-endian word records and packs exactly 36 of them into an archive,
 * ignoring rows past the 36th.
 */
#include "tests/support/writers/stages/mapFarWriter.h"

#include <cstring>
#include <string>

#include "tests/support/writers/common/kybWriter.h"

std::vector<uint8_t> mapFarSettingBytes(const MapFarSettingRow& row) {
  uint32_t w[13];
  w[0] = uint32_t(row.word0);
  for (int i = 0; i < 3; ++i) {
    w[1 + i] = uint32_t(row.xWrap[i]);
    w[4 + i] = uint32_t(row.yWrap[i]);
    // Copies the float's bits; a cast would convert the value to an integer instead.
    std::memcpy(&w[8 + i], &row.fogColor[i], 4);
  }
  w[7] = uint32_t(row.fogOn);
  std::memcpy(&w[11], &row.fogStart, 4);
  std::memcpy(&w[12], &row.fogEnd, 4);
  std::vector<uint8_t> out;
  for (uint32_t v : w) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
  }
  // Only shortens: 50 leaves out the last two bytes of fogEnd, while a count above 52 still gives
  // 52.
  out.resize(row.bytes < out.size() ? row.bytes : out.size());
  return out;
}

std::vector<uint8_t> mapFarSettingsWrite(const std::vector<MapFarSettingRow>& rows) {
  KybArchive a;
  for (int i = 0; i < 36; ++i) {
    const MapFarSettingRow row = i < int(rows.size()) ? rows[size_t(i)] : MapFarSettingRow{};
    a.members.push_back({.name = kybMemberName("mapfar_setting_z", i, ".mfs"), .data = mapFarSettingBytes(row)});
  }
  return kybWrite(a);
}
