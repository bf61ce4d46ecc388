// Writes "TXB" texture bundles in memory for tests and benchmarks: the 8-byte
// head, the texture-name list, its 20-byte entries and the names, every
// number big-endian as the game's tools store them. Offsets count from the
// bundle's first byte.
//
//   std::vector<uint8_t> b = txbWrite({.textures = {{.name = "tex_a.dds", .filterKind = 15}}});
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One texture of a texture-name list (shared with the model writer).
struct TexNameDesc {
  std::string name{};
  uint32_t flags = 0;  // 0x200 default filter, 0x400 create1 valid, 0x800 create2 valid
  uint16_t filterKind = 0;
  uint16_t magKind = 0;
  int32_t create1 = 0;
  int32_t create2 = 0;
  bool noName = false;  // store name offset 0
};

struct TxbDesc {
  std::vector<TexNameDesc> textures{};
  char mark = '#';  // "!" fakes a bundle relocated already
  // Stored instead of the real values (the tables stay where they are).
  std::optional<uint32_t> listOffset{};
  std::optional<int32_t> count{};
  std::optional<uint32_t> entryOffset{};
  std::optional<uint32_t> nameOffset{};  // of every entry
};

// Layout: head at 0, list at 8, entries at 16, then the names.
inline constexpr uint32_t kTxbWriterList = 8;
inline constexpr uint32_t kTxbWriterEntries = 16;

std::vector<uint8_t> txbWrite(const TxbDesc& bundle);

// A bundle with one wrong byte in its tag: no reader takes it for a bundle.
std::vector<uint8_t> txbWriteBroken();
