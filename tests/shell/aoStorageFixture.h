// A storage of its own for each test: a heap, a task manager, the program's
// path in a fresh folder (the save file beside it) and the debug output
// captured; all of it put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "platform/plDebug.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "tests/support/writers/system/userConfigWriter.h"

class StorageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(8u << 20), 1);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    program = cwd.path() + "/ky_game";
    savePath = cwd.path() + "/ky_game_save.dat";
    plExecutablePathOverride(program.c_str());
    plDebugCaptureBegin();
    aoStorage::Init();
  }
  void TearDown() override {
    aoStorage::Term();
    plSaveFileInjectFault(PlSaveFault::None);
    plExecutablePathOverride(nullptr);
    plDebugCaptureEnd();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    kyHeapTerm();
  }

  ScopedTempCwd cwd;
  std::string program, savePath;
};
