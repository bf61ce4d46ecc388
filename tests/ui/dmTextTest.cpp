// Text layout: centring of the block and of each line, spacing, the end of
// the decoded list, and decoders that step over the end of the text.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plRegion.h"
#include "ui/dmText.h"

namespace {

struct Glyph {
  int32_t code;
  float x, y, z;
};

// Every glyph 10 x 20 unless a code is in the wide table; records where
// glyphs are drawn. The decoder is the single-byte one unless step is set:
// then each character takes `step` bytes (and may run past the end).
class TestFont : public dmFont {
 public:
  void DrawGlyph(int32_t code, const DM_TEXT_POS& pen) override { drawn.push_back({code, pen.x, pen.y, pen.z}); }
  DM_GLYPH_SIZE GlyphSize(int32_t code) override {
    ++sizeCalls;
    return code == 'W' ? DM_GLYPH_SIZE{30.0f, 40.0f} : DM_GLYPH_SIZE{10.0f, 20.0f};
  }
  DM_TEXT_DECODED Decode(const char* p) override {
    ++decodes;
    if (step == 0) return dmTextDecodeByte(p);
    return {static_cast<unsigned char>(*p), p + step};
  }
  std::vector<Glyph> drawn;
  int step = 0;
  int decodes = 0;
  int sizeCalls = 0;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyHeapInit(1u << 20), 1);
  }
  void TearDown() override {
    EXPECT_EQ(kyHeapBlocksInUse(), 0);  // the code list is given back
    kyHeapTerm();
  }
  TestFont font;
};

TEST_F(TextTest, BlockIsCentredAsAWholeAndEachLineOnItsOwn) {
  dmTextDraw(&font, {640, 360, 7}, {0, 0}, 4, "AB\nC");
  ASSERT_EQ(font.drawn.size(), 3u);
  EXPECT_EQ(font.drawn[0].x, 630.0f);
  EXPECT_EQ(font.drawn[0].y, 340.0f);
  EXPECT_EQ(font.drawn[1].x, 640.0f);
  EXPECT_EQ(font.drawn[2].code, 'C');
  EXPECT_EQ(font.drawn[2].x, 635.0f);
  EXPECT_EQ(font.drawn[2].y, 360.0f);
  EXPECT_EQ(font.drawn[2].z, 7.0f);
}

TEST_F(TextTest, SpacingWidensLinesAndTheTallestGlyphSetsTheLineHeight) {
  // Line 1: "AW" = (10 + 2) + (30 + 2) wide, 40 + 3 high; line 2 "A": 12 x 23.
  dmTextDraw(&font, {100, 100, 0}, {2, 3}, 4, "AW\rA");
  ASSERT_EQ(font.drawn.size(), 3u);
  EXPECT_EQ(font.drawn[0].x, 100.0f - 22.0f);
  EXPECT_EQ(font.drawn[0].y, 100.0f - 0.5f * (43.0f + 23.0f));
  EXPECT_EQ(font.drawn[1].x, 100.0f - 22.0f + 12.0f);
  EXPECT_EQ(font.drawn[2].x, 94.0f);
  EXPECT_EQ(font.drawn[2].y, font.drawn[0].y + 23.0f);
  const DM_GLYPH_SIZE empty = dmTextLineSize(nullptr, nullptr, &font, {2, 3});
  EXPECT_EQ(empty.width, 0.0f);
  EXPECT_EQ(empty.height, 0.0f);
}

TEST_F(TextTest, NulByteEndsTheTextAndTheRestIsIgnored) {
  const char text[] = {'A', 'B', '\0', 'W', 'W'};
  dmTextDraw(&font, {640, 360, 0}, {0, 0}, 5, text);
  ASSERT_EQ(font.drawn.size(), 2u);
  // Centred on "AB" alone: the glyphs behind the NUL are not measured.
  EXPECT_EQ(font.drawn[0].x, 630.0f);
  EXPECT_EQ(font.drawn[0].y, 350.0f);
}

TEST_F(TextTest, NothingForNullTextOrNoLength) {
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, 3, nullptr);
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, 0, "abc");
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, -1, "abc");
  // A list for this length would not fit the heap (nor 32 bits of size).
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, INT32_MAX, "abc");
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, 1 << 24, "abc");
  EXPECT_TRUE(font.drawn.empty());
  EXPECT_EQ(font.decodes, 0);
}

// A decoder that reads two bytes per character on an odd length passes the
// end without ever landing on it: decoding must stop there, and a list of one
// code per byte plus the end marker must be room enough.
TEST_F(TextTest, DecoderSteppingOverTheEndStopsAtTheEnd) {
  font.step = 2;
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, 5, "AABBCxxxxxxxx");
  EXPECT_EQ(font.decodes, 3);
  ASSERT_EQ(font.drawn.size(), 3u);
  EXPECT_EQ(font.drawn[2].code, 'C');
}

TEST_F(TextTest, DecoderThatDoesNotMoveStopsAfterOneCode) {
  font.step = -1;  // moves backwards
  dmTextDraw(&font, {0, 0, 0}, {0, 0}, 100, "ABC");
  EXPECT_EQ(font.decodes, 1);
  EXPECT_EQ(font.drawn.size(), 1u);
}

TEST_F(TextTest, ByteDecoderCodes) {
  const char text[] = {'a', '\n', '\r', '\0', char(0xE9)};
  const int32_t want[] = {'a', kDmTextNewLine, kDmTextNewLine, kDmTextEnd, -23};
  for (int i = 0; i < 5; ++i) {
    const DM_TEXT_DECODED d = dmTextDecodeByte(text + i);
    EXPECT_EQ(d.code, want[i]) << i;
    EXPECT_EQ(d.next, text + i + 1) << i;
  }
}

}  // namespace
