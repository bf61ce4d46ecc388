// The save file's storage: its path, loads of valid and wrong-sized files, a
// byte-exact round trip, busy requests, the save's snapshot, and saves that
// fail (a missing folder, an unknown program path, and injected faults: an
// unwritable folder, a full disk, a crash between the write and the rename).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "platform/plDebug.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsUser.h"
#include "tests/shell/aoStorageFixture.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace fs = std::filesystem;

namespace {

class Storage : public StorageFixture {
 protected:
  // Runs frames until the storage is idle again. The worker does real file
  // work on its own thread, so this spins (never sleeps) with a wall-time
  // bound.
  void finish() {
    ASSERT_TRUE(testwait::stepUntil([] { return aoStorage::Operation() == kAoStorageIdle; },
                                    [] {
                                      kyTaskManagerRun(kyDefaultTaskManager);
                                      std::this_thread::yield();
                                    }))
        << "the storage never went idle";
    EXPECT_EQ(aoStorage::PollTask(), nullptr);
  }

  GS_SAVE_DATA freshRecord() {
    GS_SAVE_DATA r{};
    gsUserReset(&r);
    return r;
  }

  // Loads the save file; the error code.
  int32_t load(GS_SAVE_DATA* into) {
    aoStorage::ClearError();
    EXPECT_EQ(aoStorage::Load(into, 0), 1);
    finish();
    return aoStorage::Error();
  }
  int32_t save(const GS_SAVE_DATA& from) {
    aoStorage::ClearError();
    EXPECT_EQ(aoStorage::Save(&from, 0), 1);
    finish();
    return aoStorage::Error();
  }

};

std::vector<uint8_t> bytesOf(const GS_SAVE_DATA& r) {
  std::vector<uint8_t> b(kGsSaveDataSize);
  gsSaveDataWrite(r, b.data());
  return b;
}

TEST(StoragePath, OnlyARealExtensionIsCut) {
  struct Case {
    const char* program;
    const char* save;
  } cases[] = {
      {"/opt/game/build/release/ky_game", "/opt/game/build/release/ky_game_save.dat"},
      {"/games/Game.exe", "/games/Game_save.dat"},
      {"/games/ky_game.x86_64", "/games/ky_game_save.dat"},
      {"/dir.v2/ky_game", "/dir.v2/ky_game_save.dat"},  // the dot of a folder is no extension
      {"/games/.ky_game", "/games/.ky_game_save.dat"},  // nor is a leading one
      {"/a/b.c/d.e.f", "/a/b.c/d.e_save.dat"},
      {"ky", "ky_save.dat"},  // short names keep every character
  };
  for (const Case& c : cases) EXPECT_EQ(aoStorageSavePath(c.program), c.save) << c.program;
}

TEST_F(Storage, AValidFileLoadsAndIsWrittenBackByteForByte) {
  SaveFileFixture f = saveFilePattern();
  std::vector<uint8_t> file = saveFileWrite(f);
  ASSERT_EQ(file.size(), kGsSaveDataSize);
  saveFileStore(savePath, file);

  GS_SAVE_DATA r = freshRecord();
  GS_SAVE_DATA untouched = r;
  ASSERT_EQ(aoStorage::Load(&r, 2), 1);
  EXPECT_EQ(aoStorage::Operation(), kAoStorageLoading);
  EXPECT_EQ(aoStorage::Pad(), 2);
  // The worker fills a buffer of its own: the record changes only when the
  // game thread's poll sees the end.
  EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0);
  finish();
  EXPECT_EQ(aoStorage::Error(), kAoStorageOk);
  EXPECT_EQ(aoStorage::ReadDone(), 1);
  // Fields from the start, the middle and the end of the file.
  EXPECT_EQ(r.state, f.state);
  EXPECT_EQ(r.settings, f.settings);
  EXPECT_EQ(r.stage[0][0].result[0].score, f.stage[0][0].result[0].score);
  EXPECT_EQ(r.stage[1][21].flags, f.stage[1][21].flags);
  EXPECT_EQ(r.special[0][0].time, f.special[0][0].time);
  EXPECT_EQ(r.special[1][6].flags, f.special[1][6].flags);

  fs::remove(savePath);
  EXPECT_EQ(save(r), kAoStorageOk);
  EXPECT_EQ(aoStorage::Written(), 1);
  EXPECT_EQ(saveFileLoad(savePath), file);
  EXPECT_FALSE(fs::exists(savePath + ".tmp"));
}

TEST_F(Storage, AFileOfAnotherSizeOrNoneIsNotRead) {
  std::vector<uint8_t> file = saveFileWrite(saveFilePattern());
  std::vector<uint8_t> shorter(file.begin(), file.end() - 1);
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  for (const std::vector<uint8_t>* bytes : {&shorter, &longer, static_cast<std::vector<uint8_t>*>(nullptr)}) {
    if (bytes) {
      saveFileStore(savePath, *bytes);
    } else {
      fs::remove(savePath);
    }
    GS_SAVE_DATA r = freshRecord();
    GS_SAVE_DATA before = r;
    EXPECT_EQ(load(&r), kAoStorageReadFailed) << (bytes ? bytes->size() : 0);
    EXPECT_EQ(aoStorage::ReadDone(), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  }
}

TEST_F(Storage, ARequestWhileOneRunsIsBusyAndTheFirstGoesOn) {
  GS_SAVE_DATA first = freshRecord(), second = freshRecord();
  first.progress = 1;
  second.progress = 2;
  ASSERT_EQ(aoStorage::Save(&first, 0), 1);
  EXPECT_EQ(aoStorage::Save(&second, 1), 0);
  EXPECT_EQ(aoStorage::Error(), kAoStorageBusy);
  EXPECT_EQ(aoStorage::Load(&second, 1), 0);
  EXPECT_EQ(aoStorage::Pad(), 0);
  finish();
  EXPECT_EQ(aoStorage::Written(), 1);
  EXPECT_EQ(aoStorage::Error(), kAoStorageBusy);
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(first));
  EXPECT_EQ(second.progress, 2u);
}

// A job's end is never taken in the pass of tasks that started it, however
// quick the worker was: that would depend on the wall clock, and an unpaced
// run would reach the loaded save a frame earlier on some runs than others.
TEST_F(Storage, AJobsEndIsTakenFromTheNextPassOnOnly) {
  saveFileStore(savePath, bytesOf(freshRecord()));
  GS_SAVE_DATA into{};
  ASSERT_EQ(aoStorage::Load(&into, 0), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker's read is long over
  kyTaskManagerRun(kyDefaultTaskManager);                       // the pass that started it
  EXPECT_EQ(aoStorage::Operation(), kAoStorageLoading);
  finish();
  EXPECT_EQ(aoStorage::Error(), kAoStorageOk);
}

TEST_F(Storage, ASaveWritesTheRecordAsItWasWhenItStarted) {
  GS_SAVE_DATA r = freshRecord();
  r.eventFlags = 0x10;
  GS_SAVE_DATA atStart = r;
  ASSERT_EQ(aoStorage::Save(&r, 0), 1);
  r.eventFlags = 0x30;  // the game goes on while the worker writes
  finish();
  EXPECT_EQ(aoStorage::Written(), 1);
  EXPECT_EQ(saveFileLoad(savePath), bytesOf(atStart));
  EXPECT_EQ(std::memcmp(&aoStorage::SavedRecord(), &atStart, sizeof r), 0);
}

TEST_F(Storage, WithoutAWritableFolderOrAProgramPathSavesFail) {
  GS_SAVE_DATA r = freshRecord();
  plExecutablePathOverride((cwd.path() + "/missing/ky_game").c_str());
  EXPECT_EQ(save(r), kAoStorageWriteFailed);
  EXPECT_EQ(aoStorage::Written(), 0);
  EXPECT_EQ(load(&r), kAoStorageReadFailed);

  plExecutablePathOverride("");  // the program's path cannot be obtained
  EXPECT_EQ(save(r), kAoStorageWriteFailed);
  EXPECT_EQ(load(&r), kAoStorageWriteFailed);
  EXPECT_EQ(aoStorage::ReadDone(), 0);
}

TEST_F(Storage, NoFaultLosesTheSaveOnDisk) {
  GS_SAVE_DATA old = freshRecord();
  old.progress = 0x123;
  ASSERT_EQ(save(old), kAoStorageOk);

  GS_SAVE_DATA next = old;
  next.progress = 0x456;
  for (PlSaveFault fault : {PlSaveFault::CreateFails, PlSaveFault::ShortWrite, PlSaveFault::CrashBeforeRename}) {
    plSaveFileInjectFault(fault);
    EXPECT_EQ(save(next), kAoStorageWriteFailed) << static_cast<int>(fault);
    EXPECT_EQ(aoStorage::Written(), 0);
    GS_SAVE_DATA loaded = freshRecord();
    EXPECT_EQ(load(&loaded), kAoStorageOk) << static_cast<int>(fault);
    EXPECT_EQ(loaded.progress, 0x123u) << static_cast<int>(fault);
  }
  // The crash left its temporary file behind; the next save goes through
  // all the same, and the old save was never at risk.
  EXPECT_TRUE(fs::exists(savePath + ".tmp"));
  EXPECT_EQ(save(next), kAoStorageOk);
  EXPECT_FALSE(fs::exists(savePath + ".tmp"));
  GS_SAVE_DATA loaded = freshRecord();
  EXPECT_EQ(load(&loaded), kAoStorageOk);
  EXPECT_EQ(loaded.progress, 0x456u);
}

// A named pipe or a folder where the save belongs: the load says so once,
// and the saves that follow fail without writing over it or saying more.
TEST_F(Storage, WhatIsNoRegularFileAtTheSavesPathIsLeftAloneWithOneLine) {
  ASSERT_EQ(mkfifo(savePath.c_str(), 0600), 0);
  GS_SAVE_DATA r = freshRecord();
  EXPECT_EQ(load(&r), kAoStorageReadFailed);
  EXPECT_EQ(save(r), kAoStorageWriteFailed);
  EXPECT_EQ(save(r), kAoStorageWriteFailed);
  EXPECT_EQ(aoStorage::Written(), 0);
  struct stat st{};
  ASSERT_EQ(lstat(savePath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(savePath + ".bak"));
  const std::string said = plDebugCaptureEnd();
  plDebugCaptureBegin();
  size_t lines = 0;
  for (char c : said) lines += c == '\n';
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find(savePath + " is not a regular file"), std::string::npos) << said;

  // Once a regular file stands there again, the next load and save use it.
  ASSERT_EQ(unlink(savePath.c_str()), 0);
  EXPECT_EQ(load(&r), kAoStorageReadFailed);
  EXPECT_EQ(save(r), kAoStorageOk);
  EXPECT_EQ(load(&r), kAoStorageOk);
}

TEST_F(Storage, TermStopsARunningOperation) {
  GS_SAVE_DATA r = freshRecord();
  ASSERT_EQ(aoStorage::Save(&r, 0), 1);
  aoStorage::Term();
  EXPECT_EQ(aoStorage::Operation(), kAoStorageIdle);
  EXPECT_EQ(aoStorage::PollTask(), nullptr);
  EXPECT_FALSE(aoStorage::Initialised());
  aoStorage::Init();
  EXPECT_EQ(save(r), kAoStorageOk);
}

}  // namespace
