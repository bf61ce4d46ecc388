#include "ui/dmStaffList.h"

#include <cstring>

uint32_t dmStaffLineWord(const DM_STAFF_CURSOR* cursor) {
  if (!cursor || !cursor->file || cursor->size < kDmStaffHeaderBytes) return 0;
  DM_STAFF_HEADER header;
  std::memcpy(&header, cursor->file, sizeof header);
  if (std::memcmp(header.tag, "YSD", 3) != 0) return 0;
  const uint32_t line = static_cast<uint32_t>(cursor->line);
  if (line >= header.lineCount) return 0;
  // 64-bit: a line near 2^32 must not wrap round into the file.
  const uint64_t entry = kDmStaffHeaderBytes + uint64_t{kDmStaffLineBytes} * line;
  if (entry + kDmStaffLineBytes > cursor->size) return 0;
  uint32_t word;
  std::memcpy(&word, cursor->file + entry, sizeof word);
  return word;
}
