#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/writers/media/ysdWriter.h"
#include "ui/dmStaffList.h"

namespace {

uint32_t wordOf(const std::vector<uint8_t>& file, int32_t line, uint32_t size) {
  DM_STAFF_CURSOR cursor{file.data(), size, line};
  return dmStaffLineWord(&cursor);
}
uint32_t wordOf(const std::vector<uint8_t>& file, int32_t line) {
  return wordOf(file, line, static_cast<uint32_t>(file.size()));
}

TEST(StaffList, LinesAreFoundByNumber) {
  const std::vector<uint8_t> file =
      ysdWrite({.lines = {{.word = 0x11111111}, {.word = 0x22220001, .rest = {9, 9, 9}}, {.word = 0x33333333}}});
  ASSERT_EQ(file.size(), 8u + 3 * 24);
  EXPECT_EQ(wordOf(file, 0), 0x11111111u);  // the word at offset 8
  EXPECT_EQ(wordOf(file, 1), 0x22220001u);
  EXPECT_EQ(wordOf(file, 2), 0x33333333u);
  // The line count, and every negative line (unsigned: past the end), give 0.
  EXPECT_EQ(wordOf(file, 3), 0u);
  EXPECT_EQ(wordOf(file, -1), 0u);
  EXPECT_EQ(wordOf(file, INT32_MIN), 0u);
  // A relocated file reads the same: the mark is not checked.
  EXPECT_EQ(wordOf(ysdWrite({.lines = {{.word = 7}}, .mark = '!'}), 0), 7u);
}

TEST(StaffList, FilesThatAreNotStaffListsGiveZero) {
  const std::vector<uint8_t> kya = ysdWrite({.lines = {{.word = 5}, {.word = 6}}, .tag = "KYA"});
  EXPECT_EQ(wordOf(kya, 0), 0u);
  EXPECT_EQ(wordOf(kya, 1), 0u);
  DM_STAFF_CURSOR none{nullptr, 100, 0};
  EXPECT_EQ(dmStaffLineWord(&none), 0u);
  EXPECT_EQ(dmStaffLineWord(nullptr), 0u);
  // Shorter than the header: not even the tag is read.
  const std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 5}}});
  EXPECT_EQ(wordOf(file, 0, 7), 0u);
}

TEST(StaffList, ALineCountBeyondTheFileIsNotTrusted) {
  // The header claims 1000 lines, the file holds two.
  const std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 1}, {.word = 2}}, .count = 1000});
  EXPECT_EQ(wordOf(file, 1), 2u);
  EXPECT_EQ(wordOf(file, 2), 0u);
  EXPECT_EQ(wordOf(file, 999), 0u);
  // A line cut short by the loaded size is refused, a whole one is read.
  EXPECT_EQ(wordOf(file, 1, 8 + 2 * 24 - 1), 0u);
  EXPECT_EQ(wordOf(file, 0, 8 + 24), 1u);
  // A count near 2^32 with a line whose offset would wrap in 32 bits.
  const std::vector<uint8_t> huge = ysdWrite({.lines = {{.word = 1}}, .count = 0xFFFFFFFF});
  EXPECT_EQ(wordOf(huge, static_cast<int32_t>(0xAAAAAAAB)), 0u);
}

}  // namespace

namespace {

TEST(StaffListReader, ReadsLinesItemsAndTexts) {
  const std::vector<uint8_t> file = ysdWrite(
      {.lines = {{.word = 300, .position = 0x01E00168, .items = {{0, "Staff"}, {2}, {1, "Roll"}}}, {.word = 40}}});
  DM_STAFF_LIST list;
  ASSERT_EQ(dmStaffListOpen(file.data(), uint32_t(file.size()), &list), 1);
  EXPECT_EQ(list.lineCount, 2u);
  DM_STAFF_LINE line;
  ASSERT_EQ(dmStaffListLine(&list, 0, &line), 1);
  EXPECT_EQ(line.time, 300u);
  EXPECT_EQ(line.position, 0x01E00168u);
  EXPECT_EQ(line.itemCount, 3u);
  DM_STAFF_ITEM item;
  ASSERT_EQ(dmStaffListItem(&list, &line, 2, &item), 1);
  EXPECT_EQ(item.kind, 1u);
  EXPECT_STREQ(dmStaffListText(&list, item.textOffset), "Roll");
  EXPECT_EQ(dmStaffListItem(&list, &line, 3, &item), 0);
  ASSERT_EQ(dmStaffListLine(&list, 1, &line), 1);
  EXPECT_EQ(line.itemCount, 0u);
  EXPECT_EQ(dmStaffListLine(&list, 2, &line), 0);
  // A text running to the end of the file is refused.
  const std::vector<uint8_t> cut = ysdWrite({.lines = {{.word = 1, .items = {{1, "AB"}}}}, .lastTextUnterminated = true});
  ASSERT_EQ(dmStaffListOpen(cut.data(), uint32_t(cut.size()), &list), 1);
  dmStaffListLine(&list, 0, &line);
  dmStaffListItem(&list, &line, 0, &item);
  EXPECT_EQ(dmStaffListText(&list, item.textOffset), nullptr);
  EXPECT_EQ(dmStaffListText(&list, 0xFFFFFFFFu), nullptr);
}

}  // namespace
