// Music packages of the sound banks: sections of a 16-byte little-endian
// header and an @UTF table (maybe masked): "CPK " at 0 with the package
// header, "TOC " listing files by path, "ITOC" listing them by id. Entries
// may be compressed ("CRILAYLA": a bitstream read backwards, then the first
// 256 bytes stored as they are).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kPlCpkMagic[4] = {'C', 'P', 'K', ' '};
inline constexpr uint8_t kPlCpkTocMagic[4] = {'T', 'O', 'C', ' '};
inline constexpr uint8_t kPlCpkItocMagic[4] = {'I', 'T', 'O', 'C'};

// Section header (little-endian).
inline constexpr size_t kPlCpkSectionFlagsAt = 0x04;  // u32, ignored
inline constexpr size_t kPlCpkSectionSizeAt = 0x08;   // u32: the table's size
inline constexpr size_t kPlCpkSectionHeader = 0x10;   // the table follows
static_assert(kPlCpkSectionSizeAt + 8 == kPlCpkSectionHeader);

inline constexpr const char* kPlCpkHeaderTable = "CpkHeader";
inline constexpr const char* kPlCpkTocTable = "CpkTocInfo";
inline constexpr const char* kPlCpkItocTable = "CpkItocInfo";
inline constexpr const char* kPlCpkExtendIdTable = "CpkExtendId";

// Tables larger than this are refused; entries read whole larger than kPlCpkMaxEntry.
inline constexpr uint32_t kPlCpkMaxTable = 16u << 20;
inline constexpr uint32_t kPlCpkMaxEntry = 256u << 20;
inline constexpr uint32_t kPlCpkMaxFiles = 1u << 20;

// CRILAYLA.
inline constexpr uint8_t kPlCrilaylaMagic[8] = {'C', 'R', 'I', 'L', 'A', 'Y', 'L', 'A'};
inline constexpr size_t kPlCrilaylaOutputAt = 0x08;  // u32 LE: bytes the bitstream makes
inline constexpr size_t kPlCrilaylaStreamAt = 0x0C;  // u32 LE: bitstream size
inline constexpr size_t kPlCrilaylaHeader = 0x10;
inline constexpr size_t kPlCrilaylaStored = 0x100;   // the output's first bytes, stored after the bitstream
static_assert(kPlCrilaylaStreamAt + 4 == kPlCrilaylaHeader);
