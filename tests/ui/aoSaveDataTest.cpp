// The save-data program over the save file's storage (real file work on the
// worker thread, in a temporary folder) and the saving notice: clean records
// end it at once, the main player's changed one is saved behind a notice
// shown for at least 30 frames, a file that cannot be written clears the
// player's save enable, and the title sound is loaded for the notice and
// released again when the program loaded it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "tests/ui/aoSaveDataTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/aoSaveData.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"

namespace {

struct TitleSound {
  int exists = 0, loaded = 0, loadCalls = 0, releaseCalls = 0, readyDelay = 0;
};
TitleSound gSound;
bool gNoticeSeen = false;
uint32_t gMaxShown = 0;

class SaveData : public uitest::SaveFrame {
 protected:
  void SetUp() override {
    SaveFrame::SetUp();
    gSound = TitleSound{};
    gNoticeSeen = false;
    gMaxShown = 0;
  }

  // The main player's record changed since it was saved, with saving
  // enabled (his save was loaded or made).
  static void makeDirty() {
    GS_SYS_SAVE& s = gsSysRecord.save;
    gsUserSetFlag(&s.player[0], 5);
    s.mainSaveEnable = 1;
  }

  // Frames until the program has finished; the worker does real file work
  // on its own thread, so this also waits in wall-clock time (never sleeping).
  // A task running after the box's and before the programs' records whether
  // the saving notice was seen and the most shown frames it reached, as the
  // save-data program sees them.
  bool runToEnd() {
    KY_TCB* sampler = kyTaskCreate(
        kyDefaultTaskManager,
        [](KY_TCB*) {
          if (dmNoticeCurrent) {
            gNoticeSeen = true;
            gMaxShown = std::max(gMaxShown, dmNoticeCurrent->ShownFrames());
          }
          return 0;
        },
        nullptr, 100, 0, 2, "sampler");
    const bool finished = testwait::stepUntil([] { return aoSaveDataPoll() != 0; }, [this] {
      frame();
      std::this_thread::yield();
    });
    kyTaskEnd(sampler);
    noticeSeen = gNoticeSeen;
    maxShown = gMaxShown;
    return finished;
  }

  static std::vector<uint8_t> bytesOf(const GS_SAVE_DATA& r) {
    std::vector<uint8_t> b(kGsSaveDataSize);
    gsSaveDataWrite(r, b.data());
    return b;
  }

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
  makeDirty();
  ASSERT_EQ(aoSaveDataIsDirty(), 1);
  ASSERT_EQ(aoSaveDataStart(), 1);
  EXPECT_EQ(aoSaveDataStart(), 0);  // one at a time
  frame();  // the save starts
  // The write is done long before the notice has been shown for 30 frames:
  // the notice stays all the same, and closes once it has.
  testwait::stepUntil([] { return aoStorage::Written() != 0; }, [] { std::this_thread::yield(); });
  ASSERT_EQ(aoStorage::Written(), 1);
  ASSERT_TRUE(runToEnd());

  EXPECT_TRUE(noticeSeen);
  EXPECT_EQ(maxShown, 30u);
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(gsSysRecord.save.player[0]));
  EXPECT_EQ(std::memcmp(&gsSysRecord.save.mainCopy, &gsSysRecord.save.player[0], sizeof(GS_SAVE_DATA)), 0);
  EXPECT_EQ(gsSysRecord.save.mainSaveEnable, 1u);
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  // The notice closes and removes itself.
  EXPECT_TRUE(frameUntil([] { return dmNoticeCurrent == nullptr; }, 400));
}

// The second player, joined through his set-up, plays on a record of his
// own that is never written: the one save file keeps the main player's.
TEST_F(SaveData, OnlyTheMainPlayersRecordIsWritten) {
  GsUserSetup* sub = gsUserSetupCreate(1, 1);
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(frameUntil([] { return gsUserSetupObject[1] == nullptr; }, 10));
  EXPECT_EQ(gsSubPadIndex, 1);
  gsUserSetFlag(&gsSysRecord.save.player[1], 6);
  EXPECT_EQ(aoSaveDataIsDirty(), 0) << "the second player's change alone saves nothing";
  makeDirty();
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  const GS_SYS_SAVE& s = gsSysRecord.save;
  EXPECT_EQ(std::memcmp(&s.mainCopy, &s.player[0], sizeof(GS_SAVE_DATA)), 0);
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(s.player[0]));
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
}

TEST_F(SaveData, AFileThatCannotBeWrittenClearsThePlayersSaveEnable) {
  makeDirty();
  const GS_SAVE_DATA before = gsSysRecord.save.mainCopy;
  plSaveFileInjectFault(PlSaveFault::CreateFails);
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(noticeSeen);
  EXPECT_EQ(gsSysRecord.save.mainSaveEnable, 0u);
  EXPECT_EQ(std::memcmp(&gsSysRecord.save.mainCopy, &before, sizeof(GS_SAVE_DATA)), 0);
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
  makeDirty();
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
  makeDirty();
  ASSERT_EQ(aoSaveDataStart(), 1);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(gSound.loadCalls, 0);
  EXPECT_EQ(gSound.releaseCalls, 0);
  EXPECT_EQ(gSound.exists, 1);
  frameUntil([] { return dmNoticeCurrent == nullptr; });
}

TEST_F(SaveData, PreloaderKindFourHoldsAProgramThatScreensStart) {
  DM_PRELOAD_KIND k{};
  aoSaveDataPreloadOps(&k);
  EXPECT_EQ(k.isReleased(), 1);
  EXPECT_EQ(k.isReady(), 0);
  EXPECT_EQ(aoSaveDataHolderStart(), 0);  // no holder
  k.create();
  k.create();  // one holder
  EXPECT_EQ(k.isReady(), 1);
  EXPECT_EQ(aoSaveDataHolderRunning(), 0);

  makeDirty();
  ASSERT_EQ(aoSaveDataHolderStart(), 1);
  EXPECT_EQ(aoSaveDataHolderStart(), 0);
  EXPECT_EQ(k.isReady(), 0);
  k.release();  // not while it saves
  EXPECT_EQ(k.isReleased(), 0);
  testwait::stepUntil([] { return aoSaveDataHolderRunning() == 0; }, [this] {
    frame();
    std::this_thread::yield();
  });
  EXPECT_EQ(aoSaveDataHolderRunning(), 0);
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  EXPECT_EQ(k.isReady(), 1);  // kept for the next save
  k.release();
  EXPECT_EQ(k.isReleased(), 1);
}

// A shut-down takes the task pool and the heap away with the programs in
// them, running none of their destructors. A start-up in the same process
// must not read the program it held before: it starts a new one.
TEST(SaveDataRestart, ProgramsLostWithTheHeapAreForgottenUnread) {
  gsSysRecordReset(&gsSysRecord);
  DM_PRELOAD_KIND k{};
  aoSaveDataPreloadOps(&k);
  ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
  ASSERT_EQ(aoSaveDataStart(), 1);  // running until its first step
  k.create();
  ASSERT_EQ(k.isReleased(), 0);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();

  ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
  EXPECT_EQ(k.isReleased(), 1);
  EXPECT_EQ(aoSaveDataHolderRunning(), 0);
  EXPECT_EQ(aoSaveDataStart(), 1);
  EXPECT_EQ(aoSaveDataPoll(), 0);
  kyTaskManagerRun(kyDefaultTaskManager);  // clean records: the program ends
  EXPECT_EQ(aoSaveDataPoll(), 1);
  uitest::heapAndTasksStop();
}

}  // namespace
