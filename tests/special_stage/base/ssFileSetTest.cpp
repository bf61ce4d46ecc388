// The special stage's file set: the 37 paths by stage index and language,
// the loader's one request at a time in slot order, the buffers taken over
// and relocated, files that fail or are refused, and the release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "platform/plDebug.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

class SsFileSet : public sstest::SsFrame {
 protected:
  // Runs the loader to its end; the frame each slot was filled in.
  std::vector<int> load() {
    std::vector<int> filledAt(kSsFileSlotCount, -1);
    ssFileSetClear();
    ssFileLoadStart();
    EXPECT_NE(uitest::findTask("SsFileLoad"), nullptr);
    for (int f = 0; f < 400 && ssFileLoaderExists(); ++f) {
      frame();
      for (int32_t s = 0; s < kSsFileSlotCount; ++s) {
        if (filledAt[s] < 0 && ssFileSlot[s]) filledAt[s] = f;
      }
    }
    EXPECT_EQ(ssFileLoaderExists(), 0);
    return filledAt;
  }
};

TEST_F(SsFileSet, PathsByStageIndexAndLanguage) {
  EXPECT_STREQ(ssFilePath(10, 0, 1), "G_SS/MAP/SS_PART_TEX.KYB");
  EXPECT_STREQ(ssFilePath(7, 6, 1), "G_SS/MAP/SS07_MAP.KYB");
  EXPECT_STREQ(ssFilePath(10, 6, 1), "G_SS/MAP/SS_PART_TEX07.KYB");
  const char* suffixes[] = {"JA", "EN", "FR", "IT", "DE", "ES"};
  for (int32_t lang = 0; lang < 6; ++lang) {
    EXPECT_EQ(std::string(ssFilePath(33, 0, lang)), std::string("G_SS/ACT/SS_ACTION_") + suffixes[lang] + ".KYB");
  }
  EXPECT_EQ(ssFilePath(33, 0, 6), nullptr);
  EXPECT_EQ(ssFilePath(33, 0, -1), nullptr);
  EXPECT_EQ(ssFilePath(7, 7, 1), nullptr);
  EXPECT_EQ(ssFilePath(37, 0, 1), nullptr);
  // Every slot of every stage and language as the kit writer names it.
  for (int32_t index = 0; index < 7; ++index) {
    for (int32_t lang = 0; lang < 6; ++lang) {
      for (int32_t slot = 0; slot < kSsFileSlotCount; ++slot) {
        const char* path = ssFilePath(slot, index, lang);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::string(path), ssKitPath(slot, index, lang));
      }
    }
  }
}

TEST_F(SsFileSet, LoadsOneFileAtATimeInSlotOrderAndRelocatesEach) {
  ssStageIndex = 3;
  gsLanguage = 4;
  ssKitWrite(cwd.path(), 3, 4);
  const std::vector<int> filledAt = load();
  for (int32_t s = 0; s < kSsFileSlotCount; ++s) {
    SCOPED_TRACE(s);
    ASSERT_NE(ssFileSlot[s], nullptr);
    if (s > 0) {
      EXPECT_GT(filledAt[s], filledAt[s - 1]);  // one in flight at a time
    }
    const auto* archive = static_cast<const KY_ARCHIVE*>(ssFileSlot[s]);
    EXPECT_EQ(archive->mark, '!');
    const auto* bytes = static_cast<const uint8_t*>(kyArchiveEntry(archive, 0, nullptr));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], s);
  }
  ssFileSetRelease();
  for (void* slot : ssFileSlot) EXPECT_EQ(slot, nullptr);
}

// A missing file and one relocation refuses leave their slots empty with a
// line naming them; the rest loads. A language outside the table leaves
// slot 33 empty.
TEST_F(SsFileSet, FailuresLeaveTheirSlotEmptyAndLoadingGoesOn) {
  std::vector<uint8_t> junk = kybWrite({.members = {{.name = "A", .data = {1}}}});
  junk[16] = 0xFF;  // an entry count far past the file
  SsKitOptions options;
  options.missing = {4};
  options.raw[9] = junk;
  // Bytes of no kind relocation knows, whose archive count would read as
  // over a thousand million.
  options.raw[2] = ssNotAnArchive();
  ssKitWrite(cwd.path(), 0, 1, options);
  gsLanguage = 6;
  plDebugCaptureBegin();
  load();
  const std::string text = plDebugCaptureEnd();
  for (int32_t s = 0; s < kSsFileSlotCount; ++s) {
    EXPECT_EQ(ssFileSlot[s] == nullptr, s == 2 || s == 4 || s == 9 || s == 33) << s;
  }
  EXPECT_NE(text.find("G_COM/PLY/VNT_TEX.KYB could not be loaded; slot 4 stays empty"), std::string::npos) << text;
  EXPECT_NE(text.find("G_SS/MAP/SS_PART_MDL.KYB was refused; slot 9 stays empty"), std::string::npos) << text;
  EXPECT_NE(text.find("G_SS/PLY/SS_ZEP_MTN.KYB is not an archive; slot 2 stays empty"), std::string::npos) << text;
}

TEST_F(SsFileSet, TheReleaseStopsARunningLoaderAndFreesOnlyLoadedSlots) {
  const uint32_t baseline = kyHeapBlocksInUse();
  ssKitWrite(cwd.path(), 0, 1);
  ssFileSetClear();
  ssFileLoadStart();
  for (int f = 0; f < 9; ++f) frame();
  ASSERT_TRUE(ssFileLoaderExists());
  ASSERT_NE(ssFileSlot[2], nullptr);
  ASSERT_EQ(ssFileSlot[20], nullptr);
  ssFileSetRelease();
  EXPECT_EQ(ssFileLoaderExists(), 0);
  for (void* slot : ssFileSlot) EXPECT_EQ(slot, nullptr);
  frame();
  EXPECT_EQ(uitest::findTask("SsFileLoad"), nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), baseline);
}

}  // namespace
