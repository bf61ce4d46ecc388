// The save-data program over the save file's storage (real file work on the
// worker thread, in a temporary folder) and the saving notice: clean records
// end it at once, changed ones are saved main player first behind a notice
// shown for at least 30 frames, a file that cannot be written clears the
// player's save enable, and the title sound is loaded for the notice and
// released again when the program loaded it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "tests/support/msgFileWriter.h"
#include "tests/support/saveFileWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "ui/aoSaveData.h"
#include "ui/dmNotice.h"

namespace {

struct TitleSound {
  int exists = 0, loaded = 0, loadCalls = 0, releaseCalls = 0, readyDelay = 0;
};
TitleSound gSound;

class SaveData : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(cwd.path(), f);
    msgFixtureStore(cwd.path(), {msgFilePath("SAVING", gsLanguage), msgFileWrite({})});
    program = cwd.path() + "/ky_game";
    savePath = cwd.path() + "/ky_game_save.dat";
    plExecutablePathOverride(program.c_str());
    aoStorage::Init();
    gsSysRecordReset(&gsSysRecord);
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    dmNoticeForget();
    gSound = TitleSound{};
  }
  void TearDown() override {
    aoStorage::Term();
    aoSaveDataPoll();
    // The saving notice closes and releases itself.
    frameUntil([] { return dmNoticePoll() != 0; }, 400);
    for (int i = 0; i < 4; ++i) frame();
    plSaveFileInjectFault(PlSaveFault::None);
    plExecutablePathOverride(nullptr);
    KitFrame::TearDown();
  }

  // A player's record changed since it was saved, with saving enabled.
  static void makeDirty(int player) {
    GS_SYS_SAVE& s = gsSysRecord.save;
    gsUserSetFlag(&s.player[player], 5 + player);
    if (player == 0) {
      s.mainSaveEnable = 1;
    } else {
      s.subSaveEnable = 1;
      gsSubPadIndex = 1;
    }
  }

  // Frames until the program has finished; the worker does real file work
  // on its own thread, so this also waits in wall-clock time (never sleeping).
  // Records the most shown frames the saving notice reached.
  bool runToEnd() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!aoSaveDataPoll()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      if (dmNoticeCurrent) {
        noticeSeen = true;
        maxShown = std::max(maxShown, dmNoticeCurrent->ShownFrames());
      }
      frame();
      std::this_thread::yield();
    }
    return true;
  }

  static std::vector<uint8_t> bytesOf(const GS_SAVE_DATA& r) {
    std::vector<uint8_t> b(kGsSaveDataSize);
    gsSaveDataWrite(r, b.data());
    return b;
  }

  std::string program, savePath;
  bool noticeSeen = false;
  uint32_t maxShown = 0;
};

TEST_F(SaveData, CleanRecordsEndTheProgramAtOnceWithoutANotice) {
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  // A changed record does not count while its player has no pad or no enable.
  gsUserSetFlag(&gsSysRecord.save.player[0], 3);
  gsSysRecord.save.mainSaveEnable = 0;
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  gsSysRecord.save.mainSaveEnable = 1;
  gsMainPadIndex = 4;
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  gsMainPadIndex = 0;
  gsSysRecord.save.mainSaveEnable = 0;

  ASSERT_EQ(aoSaveDataStart(), 1);
  EXPECT_EQ(aoSaveDataPoll(), 0);
  frame();
  EXPECT_EQ(aoSaveDataPoll(), 1);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  EXPECT_FALSE(std::filesystem::exists(savePath));
  EXPECT_EQ(aoSaveDataPoll(), 1);  // none exists
}

TEST_F(SaveData, AChangedRecordIsSavedBehindTheSavingNoticeForAtLeast30Frames) {
  makeDirty(0);
  ASSERT_EQ(aoSaveDataIsDirty(), 1);
  ASSERT_EQ(aoSaveDataStart(), 1);
  EXPECT_EQ(aoSaveDataStart(), 0);  // one at a time
  ASSERT_TRUE(runToEnd());

  EXPECT_TRUE(noticeSeen);
  EXPECT_GE(maxShown, 30u);
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(gsSysRecord.save.player[0]));
  EXPECT_EQ(std::memcmp(&gsSysRecord.save.mainCopy, &gsSysRecord.save.player[0], sizeof(GS_SAVE_DATA)), 0);
  EXPECT_EQ(gsSysRecord.save.mainSaveEnable, 1u);
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  // The notice closes and removes itself.
  EXPECT_TRUE(frameUntil([] { return dmNoticeCurrent == nullptr; }, 400));
}

TEST_F(SaveData, BothPlayersAreSavedMainFirst) {
  makeDirty(0);
  makeDirty(1);
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  const GS_SYS_SAVE& s = gsSysRecord.save;
  EXPECT_EQ(std::memcmp(&s.mainCopy, &s.player[0], sizeof(GS_SAVE_DATA)), 0);
  EXPECT_EQ(std::memcmp(&s.subCopy, &s.player[1], sizeof(GS_SAVE_DATA)), 0);
  // One save file: the sub player's record went out last.
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(s.player[1]));
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
}

TEST_F(SaveData, AFileThatCannotBeWrittenClearsThePlayersSaveEnable) {
  makeDirty(1);
  const GS_SAVE_DATA before = gsSysRecord.save.subCopy;
  plSaveFileInjectFault(PlSaveFault::CreateFails);
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(noticeSeen);
  EXPECT_EQ(gsSysRecord.save.subSaveEnable, 0u);
  EXPECT_EQ(std::memcmp(&gsSysRecord.save.subCopy, &before, sizeof(GS_SAVE_DATA)), 0);
  EXPECT_EQ(aoStorage::Error(), kAoStorageOk);  // taken and cleared
  EXPECT_EQ(aoSaveDataIsDirty(), 0);  // the player is not saved any more
  EXPECT_FALSE(std::filesystem::exists(savePath));
}

TEST_F(SaveData, TheTitleSoundIsLoadedForTheNoticeAndReleasedAfterwards) {
  DM_KIT_HOOKS kit{};
  kit.titleSoundLoad = [] {
    ++gSound.loadCalls;
    gSound.exists = 1;
  };
  kit.titleSoundReady = [] { return gSound.exists && ++gSound.readyDelay > 5 ? 1 : 0; };
  kit.titleSoundRelease = [] {
    ++gSound.releaseCalls;
    gSound.exists = 0;
  };
  kit.titleSoundGone = [] { return gSound.exists ? 0 : 1; };
  dmKitSetHooks(kit);
  makeDirty(0);
  ASSERT_EQ(aoSaveDataStart(), 1);
  // No notice before the sound bank is ready.
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(dmNoticeCurrent, nullptr);
  }
  EXPECT_GE(gSound.loadCalls, 1);
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(noticeSeen);
  EXPECT_EQ(gSound.releaseCalls, 1);
  EXPECT_EQ(gSound.exists, 0);

  // Loaded before the program started: it stays.
  gSound = TitleSound{1, 1, 0, 0, 10};
  makeDirty(0);
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(gSound.loadCalls, 0);
  EXPECT_EQ(gSound.releaseCalls, 0);
  EXPECT_EQ(gSound.exists, 1);
  frameUntil([] { return dmNoticeCurrent == nullptr; }, 400);
}

}  // namespace
