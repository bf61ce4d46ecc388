// Row texts of the ranking board: widths, clamping of what other users
// uploaded (negative scores, times of ten minutes or more, huge ranks),
// names cut and padded, and the sheet cell of a glyph.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "online/ranking/dmRankBoardText.h"

namespace {

TEST(RankBoardText, RanksScoresAndTimes) {
  const std::pair<int32_t, const char*> ranks[] = {
      {0, "      1"}, {-1, "      0"}, {INT32_MIN, "      0"}, {122, "    123"}, {9999998, "9999999"}, {INT32_MAX, "9999999"},
  };
  char r[kDmRankRankChars + 1];
  for (const auto& [in, want] : ranks) {
    dmRankBoardRankText(in, r);
    EXPECT_STREQ(r, want) << in;
  }
  const std::pair<int32_t, const char*> scores[] = {
      {0, "000000000"}, {1234, "000001234"}, {-5, "000000000"}, {INT32_MIN, "000000000"}, {1000000000, "999999999"},
  };
  char s[kDmRankScoreChars + 1];
  for (const auto& [in, want] : scores) {
    dmRankBoardScoreText(in, s);
    EXPECT_STREQ(s, want) << in;
  }
  const std::pair<int32_t, const char*> times[] = {
      {0, "0'00\"00"}, {3600 + 30 * 60 + 30, "1'30\"50"}, {35999, "9'59\"99"}, {36000, "9'59\"99"}, {-1, "0'00\"00"},
  };
  char t[kDmRankTimeChars + 1];
  for (const auto& [in, want] : times) {
    dmRankBoardTimeText(in, t);
    EXPECT_STREQ(t, want) << in;
    for (const char* c = t; *c; ++c) EXPECT_TRUE(dmRankBoardGlyphOnSheet(uint8_t(*c)));
  }
}

TEST(RankBoardText, NamesAndGlyphCells) {
  char n[kDmRankNameChars + 1];
  dmRankBoardNameText("Alice", n);
  EXPECT_EQ(std::string(n), "Alice           ");
  dmRankBoardNameText("A name of more than sixteen", n);
  EXPECT_EQ(std::string(n), "A name of more t");
  dmRankBoardNameText(nullptr, n);
  EXPECT_EQ(std::string(n), std::string(16, ' '));
  dmRankBoardNameText("\xC3\xA9t\xC3\xA9", n);  // no glyphs for these bytes
  EXPECT_EQ(std::string(n), "??t??           ");

  const DM_RANK_GLYPH_UV a = dmRankBoardGlyphUv('A');  // 65: column 5, row 6
  EXPECT_FLOAT_EQ(a.u0, 160.0f / 296);
  EXPECT_FLOAT_EQ(a.v0, 168.0f / 352);
  EXPECT_FLOAT_EQ(a.u1, 178.0f / 296);
  EXPECT_FLOAT_EQ(a.v1, 192.0f / 352);
  EXPECT_TRUE(dmRankBoardGlyphOnSheet(129));
  EXPECT_FALSE(dmRankBoardGlyphOnSheet(130));
}

}  // namespace
