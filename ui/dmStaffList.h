// The staff list "STAFF_LIST.YSD": the staff roll's pages (lines), each a
// block of items (text rows, pictures, gaps) shown for a number of frames.
// Two ways in: the line lookup of a single leading word (the line drawers'
// glyph drawing), and the checked reader of the whole file the roll uses.
//
// File layout (little-endian, offsets from the start of the file): mark
// byte ("!" once relocated, not checked), the tag "YSD", the line count n,
// then n line records of 24 bytes: display time, two words the roll does
// not use, the block position (x high 16 bits, y low 16 bits), item count,
// offset of the line's item entries. An item entry is 8 bytes: kind, offset
// of its zero-terminated text.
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

// --- the checked reader -----------------------------------------------------------

inline constexpr uint32_t kDmStaffItemBytes = 8;

struct DM_STAFF_LINE {
  uint32_t time;        // display time in frames
  uint32_t unused[2];
  uint32_t position;    // x in the high 16 bits, y in the low 16 bits
  uint32_t itemCount;
  uint32_t itemOffset;
};

struct DM_STAFF_ITEM {
  uint32_t kind;
  uint32_t textOffset;
};

// A staff list checked against its size. lineCount is 0 for a file that
// failed (or none): it has no pages.
struct DM_STAFF_LIST {
  const uint8_t* file;
  uint32_t size;
  uint32_t lineCount;
};

// Checks the file: the tag, every line record and every line's item entries
// lie inside it. 1 when it passes; 0 (and lineCount 0) otherwise.
int dmStaffListOpen(const uint8_t* file, uint32_t size, DM_STAFF_LIST* out);
// Line i; 0 (out zeroed) past the line count.
int dmStaffListLine(const DM_STAFF_LIST* list, uint32_t i, DM_STAFF_LINE* out);
// Item i of a line; 0 (out zeroed) past the line's item count or outside the file.
int dmStaffListItem(const DM_STAFF_LIST* list, const DM_STAFF_LINE* line, uint32_t i, DM_STAFF_ITEM* out);
// The text at offset when a zero ends it inside the file; null otherwise.
const char* dmStaffListText(const DM_STAFF_LIST* list, uint32_t offset);
