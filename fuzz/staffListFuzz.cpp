// "STAFF_LIST.YSD" as the staff roll reads it: the leading word of every
// line the roll steps through, past the end and before the start included.
#include <algorithm>

#include "fuzz/fuzzSupport.h"
#include "ui/dmStaffList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  DM_STAFF_CURSOR cursor{block.data(), block.size(), -1};
  volatile uint32_t sink = dmStaffLineWord(&cursor);
  const int32_t lines = int32_t(std::min<uint32_t>(block.size() / kDmStaffLineBytes + 2, 1u << 16));
  for (cursor.line = 0; cursor.line < lines; ++cursor.line) sink = sink + dmStaffLineWord(&cursor);
  cursor.line = INT32_MAX;
  sink = sink + dmStaffLineWord(&cursor);
  return 0;
}
