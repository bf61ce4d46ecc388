/*
 * Reads a staff-list file held in memory without converting it first. dmStaffListOpen checks the
 * header, the line table and the item range of each line; the other list functions then copy out
 * single records or return text pointers into the buffer, which must outlive them. dmStaffLineWord
 * works from a cursor instead and repeats its header checks on each call.
 */
#include "ui/dmStaffList.h"

#include <cstring>

uint32_t dmStaffLineWord(const DM_STAFF_CURSOR* cursor) {
  if (!cursor || !cursor->file || cursor->size < kDmStaffHeaderBytes) return 0;
  DM_STAFF_HEADER header;
  std::memcpy(&header, cursor->file, sizeof header);
  if (std::memcmp(header.tag, "YSD", 3) != 0) return 0;
  // As unsigned, a line of -1 becomes 0xFFFFFFFF and fails the count check.
  const uint32_t line = static_cast<uint32_t>(cursor->line);
  if (line >= header.lineCount) return 0;
  // 64-bit: a line near 2^32 must not wrap round into the file.
  const uint64_t entry = kDmStaffHeaderBytes + uint64_t{kDmStaffLineBytes} * line;
  if (entry + kDmStaffLineBytes > cursor->size) return 0;
  uint32_t word;
  std::memcpy(&word, cursor->file + entry, sizeof word);
  return word;
}

namespace {

uint32_t readWord(const uint8_t* p) {
  // Builds the word from little-endian bytes at any alignment: 34 12 00 00 gives 0x1234.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Does not check i; both callers compare it with the line count first.
bool readLine(const uint8_t* file, uint32_t i, DM_STAFF_LINE* out) {
  const uint8_t* p = file + kDmStaffHeaderBytes + uint64_t{kDmStaffLineBytes} * i;
  out->time = readWord(p);
  out->unused[0] = readWord(p + 4);
  out->unused[1] = readWord(p + 8);
  out->position = readWord(p + 12);
  out->itemCount = readWord(p + 16);
  out->itemOffset = readWord(p + 20);
  return true;
}

bool itemsInside(const DM_STAFF_LINE& line, uint32_t size) {
  // Summed in 64 bits: offset 0xFFFFFFF8 plus 16 bytes of items would wrap to 8 in 32 bits and
  // pass.
  return uint64_t{line.itemOffset} + uint64_t{kDmStaffItemBytes} * line.itemCount <= size;
}

}  // namespace

int dmStaffListOpen(const uint8_t* file, uint32_t size, DM_STAFF_LIST* out) {
  *out = DM_STAFF_LIST{file, size, 0};
  // On failure the line count stays 0, so dmStaffListLine refuses any index.
  if (!file || size < kDmStaffHeaderBytes || std::memcmp(file + 1, "YSD", 3) != 0) return 0;
  const uint32_t count = readWord(file + 4);
  if (kDmStaffHeaderBytes + uint64_t{kDmStaffLineBytes} * count > size) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    DM_STAFF_LINE line;
    readLine(file, i, &line);
    if (!itemsInside(line, size)) return 0;
  }
  out->lineCount = count;
  return 1;
}

int dmStaffListLine(const DM_STAFF_LIST* list, uint32_t i, DM_STAFF_LINE* out) {
  *out = DM_STAFF_LINE{};
  if (!list || !list->file || i >= list->lineCount) return 0;
  return readLine(list->file, i, out) ? 1 : 0;
}

int dmStaffListItem(const DM_STAFF_LIST* list, const DM_STAFF_LINE* line, uint32_t i, DM_STAFF_ITEM* out) {
  *out = DM_STAFF_ITEM{};
  // The line is the caller's copy and may have changed since the open, so its item range is tested
  // again.
  if (!list || !list->file || !line || i >= line->itemCount || !itemsInside(*line, list->size)) return 0;
  const uint8_t* p = list->file + line->itemOffset + uint64_t{kDmStaffItemBytes} * i;
  out->kind = readWord(p);
  out->textOffset = readWord(p + 4);
  return 1;
}

const char* dmStaffListText(const DM_STAFF_LIST* list, uint32_t offset) {
  if (!list || !list->file || offset >= list->size) return nullptr;
  // The terminator must lie inside the file: with size 100 and offset 98, only two bytes are
  // searched.
  const void* end = std::memchr(list->file + offset, 0, list->size - offset);
  return end ? reinterpret_cast<const char*>(list->file + offset) : nullptr;
}
