// The @UTF table layout of the audio kit's data files: a big-endian header,
// a schema of typed columns, fixed-width rows, a string pool and a data pool.
// Section offsets count from byte 0x08 of the table. Tables inside package
// sections may be masked byte by byte (kPlUtfMask...).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kPlUtfMagic[4] = {'@', 'U', 'T', 'F'};

// Header fields (all big-endian).
inline constexpr size_t kPlUtfSizeAt = 0x04;     // u32: table size - 8
inline constexpr size_t kPlUtfBase = 0x08;       // section offsets count from here
inline constexpr size_t kPlUtfEncodingAt = 0x09; // u8: 0 Shift-JIS, 1 UTF-8
inline constexpr size_t kPlUtfRowsAt = 0x0A;     // u16
inline constexpr size_t kPlUtfStringsAt = 0x0C;  // u32
inline constexpr size_t kPlUtfDataAt = 0x10;     // u32
inline constexpr size_t kPlUtfNameAt = 0x14;     // u32: into the strings
inline constexpr size_t kPlUtfColumnsAt = 0x18;  // u16
inline constexpr size_t kPlUtfWidthAt = 0x1A;    // u16
inline constexpr size_t kPlUtfRowCountAt = 0x1C; // u32
inline constexpr size_t kPlUtfHeaderSize = 0x20; // the schema follows
static_assert(kPlUtfRowCountAt + 4 == kPlUtfHeaderSize);

// A schema entry: u8 flags|type, u32 name offset, then a constant's value.
inline constexpr size_t kPlUtfColumnEntrySize = 5;

// Flag bits (high nibble of the schema byte).
inline constexpr uint8_t kPlUtfHasName = 0x10;
inline constexpr uint8_t kPlUtfConstant = 0x20;
inline constexpr uint8_t kPlUtfPerRow = 0x40;
inline constexpr uint8_t kPlUtfUnknownFlag = 0x80;
inline constexpr uint8_t kPlUtfTypeMask = 0x0F;

// Value types (low nibble).
enum class PlUtfType : uint8_t {
  U8 = 0, S8 = 1, U16 = 2, S16 = 3, U32 = 4, S32 = 5, U64 = 6, S64 = 7,
  F32 = 8, F64 = 9, String = 0xA, Data = 0xB, Id128 = 0xC,
};
inline constexpr uint8_t kPlUtfTypeCount = 0xD;

// Stored size of a value of each type, by type number.
inline constexpr uint8_t kPlUtfTypeSize[kPlUtfTypeCount] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 16};
static_assert(kPlUtfTypeSize[static_cast<uint8_t>(PlUtfType::Data)] == 8, "data: u32 offset, u32 size");
static_assert(kPlUtfTypeSize[static_cast<uint8_t>(PlUtfType::String)] == 4, "string: u32 offset");

// Masking: each byte XORed with a key starting at kPlUtfMaskStart, the key
// multiplied by kPlUtfMaskStep after every byte.
inline constexpr uint8_t kPlUtfMaskStart = 0x5F;
inline constexpr uint8_t kPlUtfMaskStep = 0x15;

// A table whose columns are all constant (or empty) has at most this many rows.
inline constexpr uint32_t kPlUtfMaxConstantRows = 1u << 16;

// Nested tables (data values holding tables) are read this deep at most.
inline constexpr int kPlUtfMaxDepth = 8;
