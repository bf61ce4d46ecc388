// The kit frame with the save file's storage running for real in the
// test's working folder (the program and its save file live there), the
// message box fixture files and the saving notice's message, for the tests
// of the save-data program and of the scenes that run it. Tear-down lets
// the storage's worker finish and the saving notice close before the frame
// goes.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/plFile.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "ui/aoSaveData.h"
#include "ui/dmNotice.h"

namespace uitest {

class SaveFrame : public KitFrame {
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
    dmNoticeForget();
    subPad = gsSubPadIndex;
  }
  void TearDown() override {
    aoStorage::Term();
    aoSaveDataPoll();
    // The saving notice closes and releases itself.
    frameUntil([] { return dmNoticePoll() != 0; });
    for (int i = 0; i < 4; ++i) frame();
    plSaveFileInjectFault(PlSaveFault::None);
    plExecutablePathOverride(nullptr);
    // Leave no changed record behind: a later scene's save step would find
    // it dirty and wait for storage that is no longer there.
    gsSysRecordReset(&gsSysRecord);
    gsSubPadIndex = subPad;  // tests that save the second player set it
    KitFrame::TearDown();
  }

  std::string program, savePath;
  int subPad = -1;
};

}  // namespace uitest
