// "STAFF_LIST.YSD" as the staff roll reads it: the leading word of every
// line the roll steps through, past the end and before the start included;
// then the checked reader over every line, item and text, and the layout of
// the first pages in both modes.
#include <algorithm>

#include "frontend/options/dmStaffPage.h"
#include "fuzz/fuzzSupport.h"
#include "ui/dmStaffList.h"

namespace {

void countQuad(void* user, const DM_STAFF_QUAD& q) {
  volatile uint32_t* sum = static_cast<volatile uint32_t*>(user);
  *sum = *sum + static_cast<uint32_t>(q.picture) + q.color;
}

}  // namespace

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

  DM_STAFF_LIST list;
  dmStaffListOpen(block.data(), block.size(), &list);
  for (uint32_t i = 0; i <= list.lineCount && i < 4096; ++i) {
    DM_STAFF_LINE line;
    dmStaffListLine(&list, i, &line);
    DM_STAFF_ITEM item;
    for (uint32_t k = 0; k < 4096 && dmStaffListItem(&list, &line, k, &item); ++k)
      if (const char* text = dmStaffListText(&list, item.textOffset)) sink = sink + uint32_t(text[0]);
  }
  for (uint32_t i = 0; i < list.lineCount && i < 16; ++i)
    for (int32_t mode : {0, 1})
      dmStaffPageLayout(DM_STAFF_PAGE{list, i, mode, 25, 480, 360, 1}, countQuad, const_cast<uint32_t*>(&sink));
  return 0;
}
