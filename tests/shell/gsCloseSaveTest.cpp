// The close's save: a changed record of a player whose save was loaded or
// made is written through the storage; no save enabled, no change, or a save
// under way for the save scene; and a write that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "platform/plDebug.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsCloseSave.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/shell/aoStorageFixture.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

class CloseSave : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    gsUserResetAll();
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
  }
  void TearDown() override {
    StorageFixture::TearDown();
    gsMainPadIndex = -1;
    gsUserResetAll();
  }

  // The close's save, as the close runs it: no frame of tasks meanwhile.
  static void closeSave() { gsCloseSaveWrite(10); }

  // The main player's save as a loaded one: enabled, copy equal, then a
  // stage's clear recorded in the live record only.
  static void loadedThenCleared(bool enabled) {
    GS_SYS_SAVE& s = gsSysRecord.save;
    s.mainSaveEnable = enabled ? 1 : 0;
    s.mainCopy = s.player[0];
    gsUserRecordTime(1234, 0, &s.player[0].stage[0][3]);
  }

};

TEST_F(CloseSave, AChangedLoadedSaveIsWrittenAndNothingElseIs) {
  struct Case {
    const char* what;
    bool enabled;
    int pad;
    bool changed;
    bool written;
  };
  const Case cases[] = {
      {"a loaded save with a clear not yet written", true, 0, true, true},
      {"no save loaded or made (enable clear)", false, 0, true, false},
      {"a player without a pad", true, -1, true, false},
      {"nothing changed since the last save", true, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(savePath);
    gsUserResetAll();
    gsMainPadIndex = c.pad;
    loadedThenCleared(c.enabled);
    if (!c.changed) gsSysRecord.save.mainCopy = gsSysRecord.save.player[0];
    closeSave();
    ASSERT_EQ(std::filesystem::exists(savePath), c.written);
    if (!c.written) continue;
    GS_SAVE_DATA onDisk{};
    const std::vector<uint8_t> bytes = saveFileLoad(savePath);
    ASSERT_TRUE(gsSaveDataRead(bytes.data(), bytes.size(), &onDisk));
    EXPECT_EQ(std::memcmp(&onDisk, &gsSysRecord.save.player[0], sizeof onDisk), 0);
    EXPECT_EQ(gsUserSaveDirty(0), 0);  // the copy took what was written
  }
}

TEST_F(CloseSave, ASaveUnderWayIsWaitedForAndWhatItLeftOutFollows) {
  loadedThenCleared(true);
  // The save scene's save started before this change and took the record
  // without it.
  ASSERT_EQ(aoStorage::Save(&gsSysRecord.save.mainCopy, 0), 1);
  gsUserRecordTime(999, 0, &gsSysRecord.save.player[0].stage[0][4]);
  closeSave();
  GS_SAVE_DATA onDisk{};
  const std::vector<uint8_t> bytes = saveFileLoad(savePath);
  ASSERT_TRUE(gsSaveDataRead(bytes.data(), bytes.size(), &onDisk));
  EXPECT_EQ(std::memcmp(&onDisk, &gsSysRecord.save.player[0], sizeof onDisk), 0);
  EXPECT_EQ(aoStorage::Operation(), kAoStorageIdle);
  EXPECT_EQ(aoStorage::PollTask(), nullptr);
}

// The save scene's save has written the record but no frame took its result
// when the close comes: the close takes it, and writes nothing again (the
// next write would meet the injected fault and say so).
TEST_F(CloseSave, ASaveUnderWayThatWroteTheRecordIsNotWrittenTwice) {
  loadedThenCleared(true);
  ASSERT_EQ(aoStorage::Save(&gsSysRecord.save.player[0], 0), 1);
  ASSERT_TRUE(testwait::sleepUntil([] { return aoStorage::Written() != 0; }));
  plSaveFileInjectFault(PlSaveFault::CreateFails);
  closeSave();
  const std::string out = plDebugCaptureEnd();
  plDebugCaptureBegin();
  EXPECT_EQ(out.find("could not be written"), std::string::npos) << "written a second time: " << out;
  EXPECT_EQ(gsSysRecord.save.mainSaveEnable, 1u);
  EXPECT_EQ(gsUserSaveDirty(0), 0);
  GS_SAVE_DATA onDisk{};
  const std::vector<uint8_t> bytes = saveFileLoad(savePath);
  ASSERT_TRUE(gsSaveDataRead(bytes.data(), bytes.size(), &onDisk));
  EXPECT_EQ(std::memcmp(&onDisk, &gsSysRecord.save.player[0], sizeof onDisk), 0);
}

// A full disk: the line says what is left on it, an earlier save or none.
TEST_F(CloseSave, AWriteThatFailsIsReportedAndStopsLaterSaves) {
  const struct {
    const char* what;
    bool earlier;
    const char* said;
  } cases[] = {
      {"no save on the disk yet", false, "could not be written; there is no save.\n"},
      {"an earlier save on the disk", true, "could not be written; the old save is kept.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gsUserResetAll();
    std::filesystem::remove(savePath);
    if (c.earlier) std::ofstream(savePath) << "an earlier save";
    loadedThenCleared(true);
    plSaveFileInjectFault(PlSaveFault::ShortWrite);
    closeSave();
    EXPECT_EQ(std::filesystem::exists(savePath), c.earlier);
    EXPECT_EQ(gsSysRecord.save.mainSaveEnable, 0u);
    const std::string out = plDebugCaptureEnd();
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    plDebugCaptureBegin();
  }
}

}  // namespace
