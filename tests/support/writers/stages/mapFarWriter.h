// Writes the far-map settings archive ("GM_SETTING_MAPFAR"): 36 members,
// one per stage, each 13 big-endian words (offset, period and count of the x
// and y wraps, fog switch, colour and range). A row may be cut short to make
// a damaged member.
#pragma once
#include <cstdint>
#include <vector>

struct MapFarSettingRow {
  int32_t word0 = 0;
  int32_t xWrap[3] = {0, 0, 0};  // offset, period, count
  int32_t yWrap[3] = {0, 0, 0};
  int32_t fogOn = 0;
  float fogColor[3] = {0, 0, 0};
  float fogStart = 0, fogEnd = 0;
  uint32_t bytes = 52;  // bytes of the member written (52 whole)
};

// The 13 words of one row, big-endian, cut to row.bytes.
std::vector<uint8_t> mapFarSettingBytes(const MapFarSettingRow& row);
// The archive: member i from rows[i], the missing ones whole and zero.
std::vector<uint8_t> mapFarSettingsWrite(const std::vector<MapFarSettingRow>& rows);
