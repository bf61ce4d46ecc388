// Message texts and button icons: file names, the kind table, picture sizes
// read from message files and the icon tables.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "platform/plRegion.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "ui/dmMsgText.h"

namespace {

// The language number indexes the expected list, so 0 to 5 must stay in the order JA, EN, FR, IT,
// DE, ES. The path is built from a fixed folder and prefix, the kind's name and the language
// suffix: kind 0 in language 4 ends in PAUSE001_DE.KYB.
TEST(MsgText, FileNameOfAKindInEachLanguage) {
  const char* const want[] = {
      "MSG/ANC/MSG_ANC_PAUSE001_JA.KYB", "MSG/ANC/MSG_ANC_PAUSE001_EN.KYB", "MSG/ANC/MSG_ANC_PAUSE001_FR.KYB",
      "MSG/ANC/MSG_ANC_PAUSE001_IT.KYB", "MSG/ANC/MSG_ANC_PAUSE001_DE.KYB", "MSG/ANC/MSG_ANC_PAUSE001_ES.KYB",
  };
  // One more than the longest name, for the terminating zero.
  char name[kDmMsgNameMax + 1];
  for (int lang = 0; lang < kDmMsgLanguageCount; ++lang) {
    ASSERT_TRUE(dmMsgFileName(0, lang, name));
    EXPECT_STREQ(name, want[lang]);
    EXPECT_EQ(msgFilePath("PAUSE001", lang), want[lang]);  // the fixtures agree
  }
  ASSERT_TRUE(dmMsgFileName(102, 4, name));
  EXPECT_STREQ(name, "MSG/ANC/MSG_ANC_NO_PLAY_DE.KYB");
  // A language the settings never give falls back to English.
  ASSERT_TRUE(dmMsgFileName(84, 9, name));
  EXPECT_STREQ(name, "MSG/ANC/MSG_ANC_LOBBY_KICK_EN.KYB");
}

// Sampled rows pin names to their numbers, so a row inserted or dropped in the middle of the table
// shows up as a shift in the later ones. Kinds 22 and 23 share WORLDMAP018 on purpose.
TEST(MsgText, KindTableHasOneHundredAndThreeRowsFourOfThemEmpty) {
  struct Row {
    int kind;
    const char* name;
  };
  for (const Row& r : {Row{0, "PAUSE001"}, Row{5, "WORLDMAP001"}, Row{22, "WORLDMAP018"}, Row{23, "WORLDMAP018"},
                       Row{24, "WORLDMAP020"}, Row{25, "STAFFROLL001"}, Row{29, "DESIGN01"}, Row{32, "TAG01"},
                       Row{50, "ONLINE016"}, Row{51, "ONLINE018"}, Row{53, "O_STGID001"}, Row{77, "O_STGID025"},
                       Row{78, "MULTIPLAY001"}, Row{86, "LOST_HOST"}, Row{88, "DISCONNECT"}, Row{95, "SAVING"},
                       Row{102, "NO_PLAY"}})
    EXPECT_STREQ(dmMsgKindName(r.kind), r.name) << r.kind;

  std::set<std::string> names;
  char file[kDmMsgNameMax + 1];
  for (int k = 0; k < kDmMsgKindCount; ++k) {
    const bool empty = k == 26 || k == 27 || k == 28 || k == 87;
    EXPECT_EQ(dmMsgKindNames[k] == nullptr, empty) << k;
    // The return value has to agree with the table: an empty row gives false and leaves an empty
    // string in the buffer.
    EXPECT_EQ(dmMsgFileName(k, 1, file), !empty) << k;
    if (empty) {
      EXPECT_STREQ(file, "") << k;
    }
    // A std::string must not be built from a null pointer, so empty rows are skipped.
    if (dmMsgKindNames[k]) names.insert(dmMsgKindNames[k]);
  }
  EXPECT_EQ(names.size(), 98u);  // 99 named rows, two of them sharing a name

  // -1 and 103 lie just outside the two ends of the table; 26 and 87 are inside it but empty. Both
  // sorts must fail alike.
  for (int k : {-1, 103, 1000, 26, 87}) {
    EXPECT_EQ(dmMsgKindName(k), nullptr) << k;
    // Old text in the buffer proves that a failed call clears it rather than leaving it untouched.
    std::strcpy(file, "stale");
    EXPECT_FALSE(dmMsgFileName(k, 1, file)) << k;
    EXPECT_STREQ(file, "") << k;
  }
}

TEST(MsgText, PictureSizeComesFromTheDdsMemberOrIs256Square) {
  ASSERT_TRUE(plRegionInit());
  kyDataRelocateReset();
  RegionBytes with(msgFileWrite({.width = 500, .height = 80}));
  RegionBytes without(msgFileWrite({.picture = false}));
  // 0xFFF0 is 65520 unsigned; read as a signed 16-bit value it is 65520 - 65536 = -16.
  RegionBytes wide(msgFileWrite({.width = 0xFFF0, .height = 40}));
  for (RegionBytes* b : {&with, &without, &wide}) ASSERT_EQ(kyDataRelocate(b->data(), b->size()), 1);

  struct Case {
    const KY_ARCHIVE* archive;
    int32_t w, h;
  };
  for (const Case& c : {Case{with.as<KY_ARCHIVE>(), 500, 80}, Case{without.as<KY_ARCHIVE>(), 256, 256},
                        Case{nullptr, 256, 256},
                        // The stored fields are read as signed 16-bit values.
                        Case{wide.as<KY_ARCHIVE>(), -16, 40}}) {
    // Neither zero is an expected result, so the 256 fallback has to be written by the call, even
    // for a null archive.
    int32_t w = 0, h = 0;
    dmMsgImageSize(c.archive, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST(MsgText, IconSizesAndPlacements) {
  for (int i = 0; i < kDmMsgIconImages; ++i) {
    const bool wide = i == 8 || i == 9;
    EXPECT_EQ(dmMsgIconSize[i].width, wide ? 64.0f : 48.0f) << i;
    EXPECT_EQ(dmMsgIconSize[i].height, 48.0f) << i;
  }

  int kinds = 0;
  for (int k = 0; k < kDmMsgKindCount; ++k) {
    // A count of zero and a null table entry go together, so either one tells that a kind has no
    // icons.
    EXPECT_EQ(dmMsgIconCount[k] == 0, dmMsgIconTable[k] == nullptr) << k;
    if (dmMsgIconCount[k]) ++kinds;
  }
  // Kinds 21, 22 and 29 to 34.
  EXPECT_EQ(kinds, 8);

  struct Case {
    int32_t kind, language;
    std::vector<DM_MSG_ICON_PLACE> want;
  };
  // Each kind with icons appears once, and together the rows use all six languages. Order counts,
  // since places are compared index by index: kind 30 shows icon 2 twice at different positions.
  const Case cases[] = {
      {21, 1, {{8, -162, 100}, {9, -104, 100}}},
      {22, 0, {{3, -130, 43}}},
      {29, 2, {{12, -33, -70}, {5, 53, -70}, {2, -96, 99}}},
      {30, 5, {{2, 133, -72}, {2, 143, 15}}},
      {31, 3, {{0, -75, 84}, {1, -11, 84}, {2, -189, 112}, {3, -125, 112}}},
      {32, 4, {{2, -18, 56}}},
      {33, 1, {{2, -93, 56}}},
      {34, 0, {{2, 2, 57}}},
      {0, 1, {}},    // no icons
      {-1, 1, {}},   // opened by file name or with two kinds
      {103, 1, {}},  // outside the table
      {21, 6, {}},   // no such language
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a count of 0 must have been written by the call.
    int32_t n = -1;
    const DM_MSG_ICON_PLACE* p = dmMsgIcons(c.kind, c.language, &n);
    // Stops the test on a mismatch, because the loop below uses n to index the expected list.
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.kind;
    EXPECT_EQ(p == nullptr, c.want.empty()) << c.kind;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(p[i].icon, c.want[i].icon) << c.kind << " " << i;
      EXPECT_EQ(p[i].x, c.want[i].x) << c.kind << " " << i;
      EXPECT_EQ(p[i].y, c.want[i].y) << c.kind << " " << i;
    }
  }
}

}  // namespace
