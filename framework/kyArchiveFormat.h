// The "#KYB" archive file: a 32-byte header, a table of 16-byte entries, a
// table of 32-byte member names and the members' bytes. All numbers are
// little-endian; offsets count from the archive's first byte.
//
// Several framework formats share the first four bytes: a mark byte and a
// three-letter tag ("KYB", "KYE", "TXB", "KYA", ...). Relocation in memory
// overwrites the mark byte with "!".
#pragma once
#include <cstddef>
#include <cstdint>

// First four bytes of an archive as stored in a file.
inline constexpr char kKybMagic[4] = {'#', 'K', 'Y', 'B'};
// Mark byte of a block relocated in memory.
inline constexpr uint8_t kKyRelocatedMark = '!';
// Bytes of the mark and the tag at the start of every relocatable block.
inline constexpr uint32_t kKyDataTagBytes = 4;

inline constexpr uint32_t kKybHeaderSize = 32;
inline constexpr uint32_t kKybEntrySize = 16;
inline constexpr uint32_t kKybNameSize = 32;

// Header as stored (32 bytes).
struct KYB_FILE_HEADER {
  uint8_t magic[4];       // "#KYB"; byte 0 becomes "!" once relocated
  uint32_t headerSize;    // 32 when the system builds an archive; not read
  uint32_t reserved0[2];  // 0 in files
  uint32_t count;         // number of entries
  uint32_t entryOffset;   // entry table (32 when the system builds an archive)
  uint32_t reserved1;     // 0
  uint32_t nameOffset;    // name table; 0 = no names
};
static_assert(sizeof(KYB_FILE_HEADER) == kKybHeaderSize);
static_assert(offsetof(KYB_FILE_HEADER, count) == 16);
static_assert(offsetof(KYB_FILE_HEADER, entryOffset) == 20);
static_assert(offsetof(KYB_FILE_HEADER, nameOffset) == 28);

// Entry as stored (16 bytes).
struct KYB_FILE_ENTRY {
  uint32_t dataOffset;  // 0 = no data
  uint32_t size;        // member size in bytes
  uint32_t attr;        // carried, not interpreted
  uint16_t width;       // image width of "DDS" members, else 0
  uint16_t height;      // image height of "DDS" members, else 0
};
static_assert(sizeof(KYB_FILE_ENTRY) == kKybEntrySize);
static_assert(offsetof(KYB_FILE_ENTRY, width) == 12);
