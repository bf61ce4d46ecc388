// Notice dialogs over the message box with its fixture files: the kind table,
// kinds outside 1-6 (opened as kind 4), one current notice at a time, the
// late draw task of key 71, the results of each selection type, Dismiss,
// the empty notice of kind 2 and the preloader's kind 5.
#include <gtest/gtest.h>


#include "shell/gsSysSettings.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmMsgText.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"

namespace {

size_t gDrawsBefore = 0, gDrawsAfter = 0;

class Notice : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(cwd.path(), f);
    for (const char* kind : {"LOST", "ONLINE009", "ONLINE018", "ERROR001", "DISCONNECT", "SAVING"})
      msgFixtureStore(cwd.path(), {msgFilePath(kind, gsLanguage), msgFileWrite({})});
    dmNoticeForget();
    dmNoticeResult = kDmNoticeNoResult;
  }
  void TearDown() override {
    // A notice still current is dismissed and released to the end.
    dmNoticeCancel();
    frameUntil([] { return dmNoticePoll() != 0; });
    EXPECT_EQ(dmNoticeCurrent, nullptr);
    for (int i = 0; i < 4; ++i) frame();  // the parts' releases finish
    KitFrame::TearDown();
  }

  // Frames until the current notice is fully shown.
  bool untilShown() {
    return frameUntil([] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); });
  }
  // Frames until the current notice has released and deleted itself.
  bool untilGone() {
    return frameUntil([] { return dmNoticeCurrent == nullptr; }, 400);
  }
  // Presses for one frame.
  void pressFrame(uint16_t buttons) {
    press(0, buttons);
    frame();
    releaseAll();
  }
};

TEST_F(Notice, TheKindTableMapsDialogKindsToMessageKinds) {
  const int32_t msg[7] = {0, 82, 43, 51, 81, 88, 95};
  const int32_t type[7] = {0, 2, 1, 1, 1, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(dmNoticeKinds[k].msgKind, msg[k]) << k;
    EXPECT_EQ(dmNoticeKinds[k].selType, type[k]) << k;
    EXPECT_EQ(dmNoticeKinds[k].cursor, k == 1 ? 1 : 0) << k;
    EXPECT_EQ(dmNoticeKinds[k].picture, k == 5 ? 1 : 0) << k;
  }
  EXPECT_STREQ(dmMsgKindName(dmNoticeKinds[kDmNoticeSaving].msgKind), "SAVING");
  EXPECT_STREQ(dmMsgKindName(dmNoticeKinds[kDmNoticeLost].msgKind), "LOST");
  for (int32_t k : {0, -1, 7, 1000, INT32_MIN}) EXPECT_EQ(dmNoticeKindClamp(k), kDmNoticeError) << k;
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(dmNoticeKindClamp(k), k);
}

TEST_F(Notice, KindsOutsideOneToSixOpenTheErrorNotice) {
  // Only the error message exists: any other kind would fail to load and
  // close at once with result 2.
  for (const char* kind : {"LOST", "ONLINE009", "ONLINE018", "DISCONNECT", "SAVING"})
    std::filesystem::remove(std::filesystem::path(cwd.path()) / msgFilePath(kind, gsLanguage));
  for (int32_t kind : {0, -5, 7, 200}) {
    SCOPED_TRACE(kind);
    dmNoticeOpenCurrent(kind);
    ASSERT_NE(dmNoticeCurrent, nullptr);
    ASSERT_TRUE(untilShown());
    dmNoticeCurrent->Dismiss();  // an OK notice: the OK animation, result 0
    ASSERT_TRUE(untilGone());
    EXPECT_EQ(dmNoticeResult, kDmNoticeFirst);

    // The same through the dialog opener itself.
    ASSERT_EQ(dmNoticeOpenDialogCurrent(kind), 1);
    ASSERT_TRUE(untilShown());
    pressFrame(gsButtonDecide);
    ASSERT_TRUE(untilGone());
    EXPECT_EQ(dmNoticeResult, kDmNoticeFirst);
  }
}

TEST_F(Notice, OneNoticeAtATimeDrawnByALateDrawTaskOfKey71) {
  dmNoticeOpenCurrent(kDmNoticeSaving);
  dmNoticeIface* first = dmNoticeCurrent;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
  dmNoticeOpenCurrent(kDmNoticeLost);  // ignored while one is current
  EXPECT_EQ(dmNoticeOpenDialogCurrent(kDmNoticeError), 0);
  EXPECT_EQ(dmNoticeCurrent, first);
  ASSERT_TRUE(untilShown());
  EXPECT_EQ(first->IsVisible(), 1);
  EXPECT_GE(first->ShownFrames(), 1u);

  // DRAW tasks just below and just above 0xF000 see the notice's draws land
  // between them: the notice is drawn above everything before 0xF000.
  for (int i = 0; i < 3; ++i) {
    kyDrawTaskPush([](KY_TCB*) { return int(gDrawsBefore = uitest::gDraws.size()); }, 0xEFFF, 0);
    kyDrawTaskPush([](KY_TCB*) { return int(gDrawsAfter = uitest::gDraws.size()); }, 0xF001, 0);
    frame();
    EXPECT_EQ(gDrawsBefore, 0u);
    EXPECT_GT(gDrawsAfter, 0u);
  }
  // A message-only notice stays until it is dismissed; its result stays -1.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(dmNoticeCurrent, first);
  first->Dismiss();
  ASSERT_TRUE(untilGone());
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
  // Nothing is drawn any more.
  frame();
  EXPECT_TRUE(uitest::gDraws.empty());
}

TEST_F(Notice, ResultsOfTheSelections) {
  struct Case {
    const char* what;
    int32_t kind;
    std::vector<uint16_t> presses;  // one frame each
    int32_t result;
  } cases[] = {
      {"lost: decide on the second row", kDmNoticeLost, {gsButtonDecide}, kDmNoticeSecond},
      {"lost: up, then decide", kDmNoticeLost, {gsButtonUp, gsButtonDecide}, kDmNoticeFirst},
      {"lost: cancel", kDmNoticeLost, {gsButtonCancel}, kDmNoticeSecond},
      {"error: OK", kDmNoticeError, {gsButtonDecide}, kDmNoticeFirst},
      {"online018: OK", kDmNoticeOnline018, {gsButtonDecide}, kDmNoticeFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dmNoticeOpenCurrent(c.kind);
    ASSERT_TRUE(untilShown());
    for (uint16_t b : c.presses) pressFrame(b);
    ASSERT_TRUE(untilGone());
    EXPECT_EQ(dmNoticeResult, c.result);
  }
}

TEST_F(Notice, CloseEndsAShownNoticeWithTheClosedResult) {
  dmNoticeOpenCurrent(kDmNoticeError);
  ASSERT_TRUE(untilShown());
  dmNoticeCurrent->Close();
  EXPECT_EQ(dmNoticeCurrent->IsVisible(), 0);
  ASSERT_TRUE(untilGone());
  // The box still waited for its OK: its pending result maps to none.
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
}

TEST_F(Notice, KindTwoOpensTheEmptyNoticeFinishedAtOnce) {
  dmNoticeOpenCurrent(kDmNoticeOnline009);
  dmNoticeIface* n = dmNoticeCurrent;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->IsFinished(), 1);
  EXPECT_EQ(n->IsShown(), 1);
  EXPECT_EQ(n->ShownFrames(), 0u);
  EXPECT_EQ(n->Result(), kDmNoticeFirst);
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
  EXPECT_EQ(n->IsBuilt(), 1);
  EXPECT_EQ(dmNoticeResult, kDmNoticeFirst);
  EXPECT_EQ(dmNoticePoll(), 1);  // deleted
  EXPECT_EQ(dmNoticeCurrent, nullptr);
}

TEST_F(Notice, PreloaderKindFiveDismissesAndRemovesTheNotice) {
  DM_PRELOAD_KIND k{};
  dmNoticePreloadOps(&k);
  k.create();
  EXPECT_EQ(k.isReady(), 1);
  EXPECT_EQ(k.isReleased(), 1);  // none current

  // The disconnection notice shows the ranking picture.
  writeFile(kDmNoticePictureArchive, clipArchiveWrite({.objects = 61, .name = "D_RANK03"}));
  dmNoticeOpenCurrent(kDmNoticeDisconnect);
  EXPECT_EQ(k.isReleased(), 0);
  ASSERT_TRUE(untilShown());
  dmNoticeResult = 5;
  k.release();
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
  EXPECT_TRUE(frameUntil([&] { return k.isReleased() != 0; }, 400));
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  EXPECT_EQ(dmNoticeResult, kDmNoticeNoResult);
}

// Without its picture archive the disconnection notice opens without the
// picture (it does not wait for a file that failed), and a scene change
// removes it.
TEST_F(Notice, ANoticeWhosePictureIsMissingOpensWithoutIt) {
  DM_PRELOAD_KIND k{};
  dmNoticePreloadOps(&k);
  dmNoticeOpenCurrent(kDmNoticeDisconnect);
  testwait::stepUntil([] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); }, [&] { frame(); });
  ASSERT_NE(dmNoticeCurrent, nullptr);
  EXPECT_EQ(dmNoticeCurrent->IsShown(), 1);
  EXPECT_EQ(k.isReleased(), 0);
  k.release();
  EXPECT_TRUE(frameUntil([&] { return k.isReleased() != 0; }, 400));
  EXPECT_EQ(dmNoticeCurrent, nullptr);
}

TEST_F(Notice, ANoticeThatIsNotCurrentIsLeftToItsOwner) {
  dmNoticeIface* own = dmNoticeDialogOpen(kDmNoticeError);
  ASSERT_NE(own, nullptr);
  dmNoticeOpenCurrent(kDmNoticeSaving);
  dmNoticeIface* current = dmNoticeCurrent;
  own->Open();
  ASSERT_TRUE(frameUntil([&] { return own->IsShown() != 0; }));
  ASSERT_EQ(dmNoticeCurrent, current);
  EXPECT_EQ(current->IsShown(), 1);
  pressFrame(gsButtonDecide);
  ASSERT_TRUE(frameUntil([&] { return own->IsFinished() != 0; }, 400));
  // Its end did not take the current notice with it.
  EXPECT_EQ(dmNoticeCurrent, current);
  EXPECT_EQ(own->Result(), kDmNoticeFirst);
  delete own;
}

}  // namespace
