// Writes "YSD" staff lists in memory for tests: the 8-byte header and one
// 24-byte entry per line. The stored line count can be overridden to fake a
// file whose count claims more lines than it holds.
//
// A line with items gets its item count and the offset of its item entries
// written into its record (bytes 16 and 20); the entries of every line
// follow the records, then the texts (each zero-terminated). Overrides fake
// counts, offsets and texts that do not fit.
//
//   std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 0x12345678}}});
//   ysdWrite({.lines = {{.word = 300, .position = 0x01E00168, .items = {{0, "ABC"}, {4}}}}});
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct YsdItem {
  uint32_t kind = 0;
  std::string text{};                     // written when not empty (or when textOffset is unset and kind is a text kind)
  std::optional<uint32_t> textOffset{};   // stored instead of the text's offset
};

struct YsdLine {
  uint32_t word = 0;                // the entry's leading word (the display time)
  std::array<uint8_t, 20> rest{};   // the staff roll's own fields
  std::optional<uint32_t> position{};   // written at byte 12 when set
  std::vector<YsdItem> items{};
  std::optional<uint32_t> itemCount{};   // stored instead of items.size()
  std::optional<uint32_t> itemOffset{};  // stored instead of the entries' offset
};

struct YsdFile {
  std::vector<YsdLine> lines{};
  char mark = '#';                  // byte 0 ("!" once relocated)
  std::string tag = "YSD";          // stored as three bytes, NUL-padded
  std::optional<uint32_t> count{};  // stored instead of lines.size()
  bool lastTextUnterminated = false;  // the file ends inside the last text
};

std::vector<uint8_t> ysdWrite(const YsdFile& file);
