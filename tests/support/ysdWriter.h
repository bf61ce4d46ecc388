// Writes "YSD" staff lists in memory for tests: the 8-byte header and one
// 24-byte entry per line. The stored line count can be overridden to fake a
// file whose count claims more lines than it holds.
//
//   std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 0x12345678}}});
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct YsdLine {
  uint32_t word = 0;                // the entry's leading word
  std::array<uint8_t, 20> rest{};   // the staff roll's own fields
};

struct YsdFile {
  std::vector<YsdLine> lines{};
  char mark = '#';                  // byte 0 ("!" once relocated)
  std::string tag = "YSD";          // stored as three bytes, NUL-padded
  std::optional<uint32_t> count{};  // stored instead of lines.size()
};

std::vector<uint8_t> ysdWrite(const YsdFile& file);
