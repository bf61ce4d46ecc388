// The staff roll's line lookup in "STAFF_LIST.YSD": the leading word of a
// line entry, which the staff roll's line drawers hand to their glyph
// drawing. The file's other fields belong to the staff roll.
//
// File layout (little-endian): mark byte ("!" once relocated, not checked),
// the tag "YSD", the line count n, then n entries of 24 bytes whose first
// 32-bit word is the one looked up.
#pragma once
#include <cstdint>

inline constexpr char kDmStaffListPath[] = "STAFF_LIST.YSD";
inline constexpr uint32_t kDmStaffHeaderBytes = 8;
inline constexpr uint32_t kDmStaffLineBytes = 24;

struct DM_STAFF_HEADER {
  uint8_t mark;
  char tag[3];  // "YSD"
  uint32_t lineCount;
};
static_assert(sizeof(DM_STAFF_HEADER) == kDmStaffHeaderBytes);

// The staff roll's cursor over the loaded file. The file's size travels with
// it: the line count inside the file is not trusted, a line is read only
// when its entry lies wholly inside the loaded bytes.
struct DM_STAFF_CURSOR {
  const uint8_t* file;  // the loaded file; null: nothing loaded
  uint32_t size;        // bytes loaded
  int32_t line;         // current line; compared as unsigned, so negative lines are past the end
};

// The first word of the cursor's current line; 0 when the file is missing,
// not "YSD", shorter than its header, or the line is not below the line
// count or does not fit in the loaded bytes.
uint32_t dmStaffLineWord(const DM_STAFF_CURSOR* cursor);
