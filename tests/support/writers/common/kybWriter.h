// Writes "#KYB" archives in memory for tests and benchmarks.
//
// Layout as the game's tools build it: the 32-byte header, the entry table at
// 32, the name table right behind it, then each member's bytes aligned to
// dataAlign. Names are stored verbatim (NUL-padded to 32 bytes; a 32-byte name
// has no NUL), so folder names with "\\" and lower-case names are just names.
// A member's bytes may be anything, another archive included.
//
// For corrupt files every stored number can be overridden; the bytes are laid
// out as usual and only the stored value changes.
//
//   std::vector<uint8_t> file = kybWrite({.members = {{.name = "TEX\\A.DDS", .data = {1, 2}}}});
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A member's name: stem, number, extension ("M" 3 ".QZ" gives "M3.QZ").
// Built by appending: the optimiser warns of an overlap that cannot happen
// when a literal is added in front of a number's text.
inline std::string kybMemberName(const char* stem, long long n, const char* ext = "") {
  return std::string(stem).append(std::to_string(n)).append(ext);
}

struct KybMember {
  std::string name{};         // up to 32 bytes, stored as given
  std::vector<uint8_t> data{};  // the member's bytes
  bool noData = false;        // store data offset 0 (the size is still stored)
  uint32_t attr = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::optional<uint32_t> offset{};  // stored data offset instead of the real one
  std::optional<uint32_t> size{};    // stored size instead of data.size()
};

struct KybArchive {
  std::vector<KybMember> members{};
  bool nameTable = true;   // false: no names written, name-table offset 0
  uint32_t dataAlign = 16;  // alignment of each member's bytes (a power of two)
  char mark = '#';          // byte 0 ("!" fakes an archive relocated already)
  // Stored instead of the real values (the tables stay where they are).
  std::optional<uint32_t> count{};
  std::optional<uint32_t> entryOffset{};
  std::optional<uint32_t> nameOffset{};
};

// The archive's bytes.
std::vector<uint8_t> kybWrite(const KybArchive& archive);

// Where kybWrite put things, for tests that patch bytes by hand.
inline constexpr uint32_t kKybWriterEntryTable = 32;
uint32_t kybNameTableOffset(uint32_t memberCount);
// Offset of the data-offset field of entry i.
inline uint32_t kybEntryField(uint32_t i) { return kKybWriterEntryTable + i * 16; }
