// The act-clear result screen's archives:
//   CPIT_RESULT.KYB       entry 0 the common layout, 1 its textures (an
//                         archive with one "TXB"), 2 the bonus table
//   CPIT_RESULT_xx.KYB    entry 0 the language layout, 1 its textures
//   D_MULTIPLAY(_xx).KYB  entry 4 a layout, 5 its textures (0-3 filler)
// Every layout holds `objects` objects over held quads of `length` frames
// (the clip archive writer's layout); object 7 and object 36 carry a child
// node of id 51, object 10 the time digits' nodes 87 to 93.
//
// The bonus table entry: 44 bytes of header whose bytes 40-43 hold the rows'
// offset, then the rows {multiplier, reference, base}, little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ResultBonusRow {
  int32_t multiplier = 0, reference = 0, base = 0;
};

struct ResultArchiveDesc {
  uint32_t length = 30;  // frames of every clip
  // Rows of the bonus table (32 by default: time rows x 1 from reference
  // 30000, ring rows x 10 from 0); empty: no table entry.
  std::vector<ResultBonusRow> bonus = resultDefaultBonus();
  std::optional<uint32_t> bonusOffset{};  // stored instead of 44

  static std::vector<ResultBonusRow> resultDefaultBonus();
};

std::vector<uint8_t> resultBonusEntry(const std::vector<ResultBonusRow>& rows, std::optional<uint32_t> offset = {});
// The file a result-screen path gets (any of the six; other paths: empty).
std::vector<uint8_t> resultArchiveFile(const std::string& path, const ResultArchiveDesc& desc = {});
// The six paths for a language (0 to 5).
std::vector<std::string> resultArchivePaths(int language);
