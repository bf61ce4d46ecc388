// The user set-up: the main player's load of the save file, the fresh file
// (and the backup of the old one) for a file that is not a save, playing on without saving when nothing can be
// written, the sub player, and a storage that is busy with something else.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "platform/plDebug.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace fs = std::filesystem;

namespace {

class UserSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(8u << 20), 1);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    savePath = cwd.path() + "/ky_game_save.dat";
    plExecutablePathOverride((cwd.path() + "/ky_game").c_str());
    plDebugCaptureBegin();
    aoStorage::Init();
    std::memset(&gsSysRecord.save, 0, sizeof gsSysRecord.save);
    gsMainPadIndex = gsSubPadIndex = 2;
    fresh = GS_SAVE_DATA{};
    gsUserReset(&fresh);
  }
  void TearDown() override {
    aoStorage::Term();
    for (GsUserSetup*& s : gsUserSetupObject) {
      delete s;
      s = nullptr;
    }
    plExecutablePathOverride(nullptr);
    plDebugCaptureEnd();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    kyHeapTerm();
    gsMainPadIndex = gsSubPadIndex = -1;
    gsSndMusicVolume = gsSndEffectsVolume = 1.0f;
  }

  // Runs frames until player's set-up is gone and the storage idle, spinning
  // (never sleeping) while the worker does real file work.
  void runSetup(int player) {
    ASSERT_TRUE(testwait::stepUntil(
        [player] { return !gsUserSetupObject[player] && aoStorage::Operation() == kAoStorageIdle; }, storageFrame))
        << "the set-up never ended";
  }
  // Frames of the storage alone, until it is idle.
  void finishStorage() {
    ASSERT_TRUE(testwait::stepUntil([] { return aoStorage::Operation() == kAoStorageIdle; }, storageFrame))
        << "the storage never went idle";
  }
  static void storageFrame() {
    kyTaskManagerRun(kyDefaultTaskManager);
    std::this_thread::yield();
  }
  // A set-up stepped by hand, without its task, to place other storage
  // requests between its frames.
  GsUserSetup* manualSetup(int pad, int player) {
    GsUserSetup* s = gsUserSetupCreate(pad, player);
    if (s) s->Unbind();
    return s;
  }

  static bool same(const GS_SAVE_DATA& a, const GS_SAVE_DATA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static std::vector<uint8_t> bytesOf(const GS_SAVE_DATA& r) {
    std::vector<uint8_t> b(kGsSaveDataSize);
    gsSaveDataWrite(r, b.data());
    return b;
  }

  ScopedTempCwd cwd;
  std::string savePath;
  GS_SAVE_DATA fresh;
  GS_SYS_SAVE& save = gsSysRecord.save;
};

TEST_F(UserSetup, TheMainPlayerLoadsAValidSave) {
  SaveFileFixture f = saveFilePattern();
  f.settings = 0x35;  // music 5, effects 3
  std::vector<uint8_t> file = saveFileWrite(f);
  saveFileStore(savePath, file);
  save.player[1].progress = 7;

  ASSERT_NE(gsUserSetupCreate(1, 0), nullptr);
  EXPECT_STREQ(gsUserSetupObject[0]->Task()->name, "GsUserSetup");
  runSetup(0);
  EXPECT_EQ(gsMainPadIndex, 1);
  EXPECT_EQ(gsSubPadIndex, -1);
  EXPECT_EQ(bytesOf(save.player[0]), file);
  EXPECT_TRUE(same(save.mainCopy, save.player[0]));
  EXPECT_EQ(save.mainSaveEnable, 1u);
  EXPECT_TRUE(same(save.player[1], fresh));  // the sub player was reset
  EXPECT_EQ(save.subSaveEnable, 0);
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 0.5f);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 0.3f);
  EXPECT_EQ(saveFileLoad(savePath), file);
}

TEST_F(UserSetup, AFileThatIsNotASaveIsKeptAsABackupAndReplacedByAFreshOne) {
  std::vector<uint8_t> file = saveFileWrite(saveFilePattern());
  std::vector<uint8_t> shorter(file.begin(), file.end() - 1), longer = file;
  longer.push_back(0xFF);
  std::vector<uint8_t> noise(kGsSaveDataSize);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  // Right size, impossible values: one field out of its range each.
  SaveFileFixture loudMusic, longTime, lateAct;
  loudMusic.settings = 0xAB;
  longTime.stage[1][7].result[1].time = 36001;
  lateAct.special[0][3].flags = 14u << 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
  } cases[] = {
      {"short", shorter},
      {"long", longer},
      {"random bytes", noise},
      {"music level 11", saveFileWrite(loudMusic)},
      {"time 36001", saveFileWrite(longTime)},
      {"special act 14", saveFileWrite(lateAct)},
      {"no file", {}},
  };
  for (const Case& c : cases) {
    fs::remove(savePath + ".bak");
    if (c.bytes.empty()) {
      fs::remove(savePath);
    } else {
      saveFileStore(savePath, c.bytes);
    }
    ASSERT_NE(gsUserSetupCreate(0, 0), nullptr);
    runSetup(0);
    EXPECT_EQ(saveFileLoad(savePath), bytesOf(fresh)) << c.what;
    EXPECT_TRUE(same(save.player[0], fresh)) << c.what;
    EXPECT_TRUE(same(save.mainCopy, fresh)) << c.what;
    EXPECT_EQ(save.mainSaveEnable, 1u) << c.what;
    EXPECT_EQ(gsMainPadIndex, 0);
    EXPECT_EQ(saveFileLoad(savePath + ".bak"), c.bytes) << c.what;
    EXPECT_EQ(fs::exists(savePath + ".bak"), !c.bytes.empty()) << c.what;
  }
  const std::string log = plDebugCaptureEnd();
  plDebugCaptureBegin();
  // One line for each file that was no save, said when it is read; the save
  // that replaces it says nothing more.
  EXPECT_NE(log.find("ky_game_save.dat is not a save file (a music level above 10); the first save keeps it as " +
                     savePath + ".bak and a fresh save replaces it.\n"),
            std::string::npos)
      << log;
  size_t lines = 0;
  for (size_t at = log.find("is not a save file"); at != std::string::npos; at = log.find("is not a save file", at + 1))
    ++lines;
  EXPECT_EQ(lines, 6u) << log;
  EXPECT_EQ(log.find("was not a save"), std::string::npos) << log;

  // A backup that cannot be written: the file stays as it was and the
  // player plays on without saving.
  saveFileStore(savePath, shorter);
  plSaveFileInjectFault(PlSaveFault::CreateFails);
  ASSERT_NE(gsUserSetupCreate(0, 0), nullptr);
  runSetup(0);
  EXPECT_EQ(saveFileLoad(savePath), shorter);
  EXPECT_EQ(save.mainSaveEnable, 0u);
  EXPECT_TRUE(same(save.player[0], fresh));
}

TEST_F(UserSetup, WithoutAWritableFileThePlayerPlaysOnWithoutSaving) {
  // A folder that does not exist: the load fails (1), the fresh save too (2).
  plExecutablePathOverride((cwd.path() + "/gone/ky_game").c_str());
  save.mainSaveEnable = 1;
  ASSERT_NE(gsUserSetupCreate(3, 0), nullptr);
  runSetup(0);
  EXPECT_EQ(gsMainPadIndex, 3);
  EXPECT_EQ(save.mainSaveEnable, 0u);
  EXPECT_TRUE(same(save.player[0], fresh));
  EXPECT_EQ(aoStorage::Error(), kAoStorageWriteFailed);

  // No program path: the load itself fails with 2 and nothing is written.
  plExecutablePathOverride("");
  ASSERT_NE(gsUserSetupCreate(1, 0), nullptr);
  runSetup(0);
  EXPECT_EQ(gsMainPadIndex, 1);
  EXPECT_EQ(save.mainSaveEnable, 0u);
  EXPECT_EQ(aoStorage::Written(), 0);
}

TEST_F(UserSetup, NoLoadForAPadOutsideZeroToThreeNorForTheSubPlayer) {
  save.mainSaveEnable = 1;
  ASSERT_NE(gsUserSetupCreate(4, 0), nullptr);
  runSetup(0);
  EXPECT_EQ(gsMainPadIndex, 4);
  EXPECT_EQ(save.mainSaveEnable, 0u);
  EXPECT_FALSE(fs::exists(savePath));

  save.player[0].progress = 5;
  save.player[1].progress = 5;
  save.subSaveEnable = 1;
  ASSERT_NE(gsUserSetupCreate(3, 1), nullptr);
  runSetup(1);
  EXPECT_EQ(gsSubPadIndex, 3);
  EXPECT_TRUE(same(save.player[1], fresh));
  EXPECT_TRUE(same(save.subCopy, fresh));
  EXPECT_EQ(save.subSaveEnable, 0);
  EXPECT_EQ(save.player[0].progress, 5u);
  EXPECT_FALSE(fs::exists(savePath));
  EXPECT_EQ(gsUserSetupCreate(0, 2), nullptr);
}

TEST_F(UserSetup, ABusyStorageDelaysTheLoadAndNeverCostsTheSave) {
  std::vector<uint8_t> file = saveFileWrite(saveFilePattern());
  saveFileStore(savePath, file);
  GS_SAVE_DATA scratch{};
  ASSERT_EQ(aoStorage::Load(&scratch, 0), 1);  // someone else's operation

  GsUserSetup* s = manualSetup(0, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->StepUpdate(), 0);  // first step
  ASSERT_EQ(s->StepUpdate(), 0);  // the load is refused...
  ASSERT_EQ(s->StepUpdate(), 0);  // ...and tried again
  EXPECT_EQ(aoStorage::Error(), kAoStorageBusy);
  finishStorage();
  ASSERT_EQ(s->StepUpdate(), 0);  // now it starts
  EXPECT_EQ(aoStorage::Operation(), kAoStorageLoading);
  finishStorage();
  ASSERT_EQ(s->StepUpdate(), 0);  // read
  EXPECT_EQ(s->StepUpdate(), 1);  // gone
  EXPECT_EQ(gsUserSetupObject[0], nullptr);
  EXPECT_EQ(bytesOf(save.player[0]), file);
  EXPECT_EQ(save.mainSaveEnable, 1u);
  EXPECT_EQ(saveFileLoad(savePath), file);
}

TEST_F(UserSetup, ABusyStorageAtTheFreshSaveLeavesThePlayerOut) {
  saveFileStore(savePath, {1, 2, 3});
  GsUserSetup* s = manualSetup(1, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->StepUpdate(), 0);  // first step
  ASSERT_EQ(s->StepUpdate(), 0);  // load
  finishStorage();
  ASSERT_EQ(s->StepUpdate(), 0);  // unreadable: reset and save next
  save.player[1].progress = 9;
  GS_SAVE_DATA scratch{};
  ASSERT_EQ(aoStorage::Load(&scratch, 0), 1);
  ASSERT_EQ(s->StepUpdate(), 0);  // the save is refused
  EXPECT_EQ(gsMainPadIndex, -1);
  EXPECT_EQ(gsSubPadIndex, -1);
  EXPECT_TRUE(same(save.player[0], fresh));
  EXPECT_TRUE(same(save.player[1], fresh));
  EXPECT_EQ(save.mainSaveEnable, 0u);
  EXPECT_EQ(s->StepUpdate(), 1);
  finishStorage();
  EXPECT_EQ(saveFileLoad(savePath), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
