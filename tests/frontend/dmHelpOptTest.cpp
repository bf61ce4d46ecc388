// Help and options: row positions, the row sets of a visit, the sub-screens
// and the return to the chosen row, the save step on leaving outside stage
// play, the open test, and the force close.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "shell/aoStorage.h"
#include "shell/gsUser.h"
#include "tests/frontend/dmOptionsTestSupport.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/harness/wallWait.h"
#include "ui/aoSaveData.h"
#include "ui/dmNotice.h"

namespace fetest {
namespace {

dmHelpOpt* helpOpt() {
  return static_cast<dmHelpOpt*>(dmHelpOptGlobals()->program);
}

std::vector<int32_t> rowSets() {
  std::vector<int32_t> sets;
  for (auto& row : helpOpt()->rows) sets.push_back(row.current);
  return sets;
}

class HelpOpt : public OptionsFrame {
 protected:
  bool opened() { return accepting(dmHelpOptGlobals()); }
  // Help and options open on the settings (row 2).
  bool settingsFromHelpOpt() {
    dmHelpOptOpen();
    if (!opened()) return false;
    tap(gsButtonDown);
    tap(gsButtonDown);
    tap(gsButtonDecide);
    return accepting(dmSettingGlobals());
  }
};

TEST(HelpOptRows, StandSixtyApartAndMoveAwayFromTheSelectedRow) {
  for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(dmHelpOptRowY(r, r, 720), 270.0f + 60.0f * r);
  EXPECT_FLOAT_EQ(dmHelpOptRowY(1, 0, 720), 257.5f);
  EXPECT_FLOAT_EQ(dmHelpOptRowY(1, 2, 720), 402.5f);
  EXPECT_FLOAT_EQ(dmHelpOptRowY(3, 3, 600), 390.0f);
}

TEST_F(HelpOpt, ARowOpensItsSubScreenAndTheMenuComesBackOnThatRow) {
  ASSERT_TRUE(soundReady());
  dmHelpOptOpen();
  ASSERT_TRUE(opened());
  // Opened: the selected row with set 0, the others with set 6.
  EXPECT_EQ(rowSets(), (std::vector<int32_t>{0, 6, 6, 6}));
  tap(gsButtonDown);
  EXPECT_EQ(rowSets(), (std::vector<int32_t>{8, 1, 6, 6}));
  EXPECT_EQ(started("Cursol"), 1);
  // Decide: set 3 on the chosen row, then the leave sets 5 and 11.
  tap(gsButtonDecide);
  EXPECT_EQ(started("Ok"), 1);
  EXPECT_EQ(helpOpt()->rows[1].current, kDmHelpOptSetDecide);
  ASSERT_TRUE(frameUntil([] { return helpOpt()->rows[1].current == kDmHelpOptSetLeaveSelected; }));
  EXPECT_EQ(rowSets(), (std::vector<int32_t>{11, 5, 11, 11}));
  // Row 1: the controls, with help and options' input off meanwhile.
  ASSERT_TRUE(frameUntil([] { return dmControlsIsClosed() == 0; }));
  EXPECT_EQ(dmHelpOptGlobals()->owner->active, 0);
  ASSERT_TRUE(accepting(dmControlsGlobals()));
  tap(gsButtonCancel);
  ASSERT_TRUE(frameUntil([] { return dmControlsIsClosed() == 1; }));
  // Back on row 1, reopened.
  ASSERT_TRUE(opened());
  EXPECT_EQ(dmHelpOptGlobals()->owner->active, 1);
  EXPECT_EQ(helpOpt()->current, 1);
  EXPECT_EQ(rowSets(), (std::vector<int32_t>{6, 0, 6, 6}));
  // Leaving: "Cancel" and the close sets 4 and 10.
  tap(gsButtonCancel);
  EXPECT_EQ(started("Cancel"), 2);  // the controls' and this one
  EXPECT_EQ(rowSets(), (std::vector<int32_t>{10, 4, 10, 10}));
  ASSERT_TRUE(frameUntil([] { return dmHelpOptIsClosed() == 1; }));
  EXPECT_EQ(helpOpt()->active, 0);
}

TEST_F(HelpOpt, EachRowOpensItsOwnSubScreen) {
  // The table the rows index.
  EXPECT_EQ(dmHelpOptSubScreens[0].open, &dmManualOpen);
  EXPECT_EQ(dmHelpOptSubScreens[1].isClosed, &dmControlsIsClosed);
  EXPECT_EQ(dmHelpOptSubScreens[2].open, &dmSettingOpen);
  EXPECT_EQ(dmHelpOptSubScreens[3].isClosed, &dmStaffRollMenuGone);
  // Row 3 runs the staff roll; the menu waits until it has gone.
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 40, .items = {{1, "ABC"}}}}}));
  writeFile(kDmStaffTextureArchive, picture(1));
  dmHelpOptOpen();
  ASSERT_TRUE(opened());
  tap(gsButtonUp);  // wraps to row 3
  EXPECT_EQ(helpOpt()->current, 3);
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 0; }));
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }, 300));
  EXPECT_EQ(helpOpt()->accepting, 0);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 400));
  ASSERT_TRUE(opened());
  EXPECT_EQ(helpOpt()->current, 3);
}

TEST_F(HelpOpt, LeavingFromTheMenusSavesAndEndsAfterTheSave) {
  for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(cwd.path(), f);
  msgFixtureStore(cwd.path(), {msgFilePath("SAVING", gsLanguage), msgFileWrite({})});
  dmNoticeForget();
  gsSysRecordReset(&gsSysRecord);
  gsSysRecord.save.mainSaveEnable = 1;
  gsUserSetFlag(&gsSysRecord.save.player[0], 5);
  ASSERT_EQ(aoSaveDataIsDirty(), 1);
  dmHelpOptOpen();
  ASSERT_TRUE(opened());
  tap(gsButtonCancel);
  ASSERT_TRUE(frameUntil([] { return aoSaveDataHolderRunning() == 1; }));
  // The visit lasts as long as the save. The save is written on the storage
  // worker, which a busy machine may hold off its core for a while: the wait
  // is bounded by time, not frames.
  int savingFrames = 0;
  testwait::stepUntil([] { return aoSaveDataHolderRunning() == 0; }, [&] {
    EXPECT_EQ(dmHelpOptIsClosed(), 0);
    frame();
    std::this_thread::yield();
    ++savingFrames;
  });
  ASSERT_EQ(aoSaveDataHolderRunning(), 0);
  EXPECT_GE(savingFrames, 30);  // the saving notice stays 30 frames
  ASSERT_TRUE(frameUntil([] { return dmHelpOptIsClosed() == 1; }, 5));
  EXPECT_EQ(aoSaveDataIsDirty(), 0);
  frameUntil([] { return dmNoticePoll() != 0; });
}

TEST_F(HelpOpt, LeavingDuringStagePlaySavesNothing) {
  for (int entry : {6, 7, 13, 15}) {
    gsSeqState.currentNo = entry;
    gsSysRecordReset(&gsSysRecord);
    gsSysRecord.save.mainSaveEnable = 1;
    gsUserSetFlag(&gsSysRecord.save.player[0], 5);
    dmHelpOptOpen();
    ASSERT_TRUE(opened()) << entry;
    tap(gsButtonCancel);
    ASSERT_TRUE(frameUntil([] { return dmHelpOptIsClosed() == 1; })) << entry;
    EXPECT_EQ(aoSaveDataHolderRunning(), 0);
    EXPECT_EQ(aoSaveDataIsDirty(), 1) << entry;
  }
  gsSysRecordReset(&gsSysRecord);
}

TEST_F(HelpOpt, OpensOnlyWithoutAVisitAndWithThePreloaderReleased) {
  EXPECT_EQ(dmHelpOptCanOpen(), 1);
  dmHelpOptOpen();
  EXPECT_EQ(dmHelpOptCanOpen(), 0);
  ASSERT_TRUE(opened());
  endVisits();
  EXPECT_EQ(dmHelpOptChain(), nullptr);
  // The preloader still holds set 2.
  EXPECT_EQ(dmHelpOptCanOpen(), 0);
  dmPreloaderGet()->ReleaseAll();
  ASSERT_TRUE(frameUntil([] { return dmHelpOptCanOpen() == 1; }, 400));
  EXPECT_EQ(dmPreloaderFind(), nullptr);
}

TEST_F(HelpOpt, AForceCloseEndsTheSettingsThenTheVisitThenReleasesEverything) {
  // Without a visit: nothing.
  dmHelpOptForceClose();
  EXPECT_EQ(dmHelpOptForceClosing(), 0);

  ASSERT_TRUE(settingsFromHelpOpt());
  dmHelpOptForceClose();
  EXPECT_EQ(dmSettingIsClosed(), 1);
  EXPECT_EQ(dmSettingGlobals()->owner, nullptr);
  EXPECT_EQ(dmHelpOptGlobals()->owner->active, 0);
  EXPECT_EQ(dmHelpOptForceClosing(), 1);
  frame();
  EXPECT_EQ(dmHelpOptIsClosed(), 1);
  EXPECT_EQ(dmHelpOptForceClosing(), 0);
  ASSERT_TRUE(frameUntil([] { return dmPreloaderFind() == nullptr; }, 400));
  for (int kind : {kDmKindHelpOptions, kDmKindSettings, kDmKindManual, kDmKindControls, kDmKindStaffRoll}) {
    DM_PRELOAD_KIND k{};
    dmFrontPreloadDescribe(kind, &k);
    EXPECT_EQ(k.isReleased(), 1) << kind;
  }
}

TEST_F(HelpOpt, ReleasingEveryKindDuringAVisitEndsItFirst) {
  // As the game's close does while the pause shows help and options with
  // the settings open.
  ASSERT_TRUE(settingsFromHelpOpt());
  dmPreloaderGet()->ReleaseAll();
  ASSERT_TRUE(frameUntil([] { return dmPreloaderFind() == nullptr; }, 400));
  EXPECT_EQ(dmHelpOptIsClosed(), 1);
  EXPECT_EQ(dmSettingIsClosed(), 1);
  EXPECT_EQ(dmHelpOptGlobals()->owner, nullptr);
  EXPECT_EQ(dmHelpOptGlobals()->program, nullptr);
  EXPECT_EQ(dmSettingGlobals()->program, nullptr);
}

TEST_F(HelpOpt, AForceCloseWaitsForTheStaffRollsEnd) {
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 400, .items = {{1, "ABC"}}}}}));
  writeFile(kDmStaffTextureArchive, picture(1));
  dmHelpOptOpen();
  ASSERT_TRUE(opened());
  tap(gsButtonUp);
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }, 300));
  dmHelpOptForceClose();
  EXPECT_EQ(dmStaffRollStage(), kDmStaffStageEnd1);
  frame();
  EXPECT_EQ(dmHelpOptIsClosed(), 0);  // the roll still fades out
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 100));
  // The menu takes no input meanwhile, and the visit ends.
  ASSERT_TRUE(frameUntil([] {
    EXPECT_EQ(dmHelpOptGlobals()->owner ? dmHelpOptGlobals()->owner->active : 0, 0);
    return dmHelpOptIsClosed() == 1;
  }, 3));
}

}  // namespace
}  // namespace fetest

namespace fetest {
namespace {

// Each screen opens the kit's cursor with its own size and arrows.
TEST_F(OptionsFrame, EachScreenOpensTheCursorWithItsValues) {
  struct Case {
    void (*open)();
    DM_OPTION_SCREEN_GLOBALS* (*globals)();
    float size;
    int32_t arrow1;  // -1: not shown
  };
  const Case cases[] = {{dmHelpOptOpen, dmHelpOptGlobals, 181, -1},
                        {dmSettingOpen, dmSettingGlobals, 211, 5},
                        {dmManualOpen, dmManualGlobals, 279, 3},
                        {dmControlsOpen, dmControlsGlobals, 279, 3}};
  for (const Case& c : cases) {
    c.open();
    ASSERT_TRUE(accepting(c.globals()));
    dmMenuCursor* cursor = dmMenuCursorGet();
    EXPECT_FLOAT_EQ(dmMenuKitResGet()->pictures->Clip(0)->time, c.size);
    EXPECT_FLOAT_EQ(dmMenuKitResGet()->pictures->Clip(1)->time, c.size);
    EXPECT_EQ(cursor->scroll->CurrentPair(), 0);
    EXPECT_EQ(cursor->arrow1->CurrentPair() == 0, c.arrow1 != -1) << c.size;
    if (c.arrow1 != -1) {
      EXPECT_EQ(cursor->arrow1->glyphType, c.arrow1);
    }
    EXPECT_EQ(cursor->panels->Count(), 1);
    endVisits();
    cursor->Close();
    frameUntil([cursor] { return cursor->IsIdle() == 1; });
  }
}

}  // namespace
}  // namespace fetest
