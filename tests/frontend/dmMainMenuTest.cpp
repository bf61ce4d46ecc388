// The main menu on fixture archives, over the title's fake backdrop: the
// rows' places, the opening from the title and from elsewhere, the cursor's
// wrap, the start row of a new game, help and options and the ranking
// coming back to their row, cancel and quit with and without a save in use,
// the lobby's way in, and the invitation's teardown.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/boot/dmMainMenu.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/dmFrontScenes.h"
#include "frontend/options/dmHelpOpt.h"
#include "game/manager/base/gmGameGlobals.h"
#include "script/gmScriptManager.h"
#include "framework/gsTask.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSysRecord.h"
#include "tests/frontend/dmFrontTestSupport.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "ui/dmNotice.h"

namespace fetest {
namespace {

constexpr uint32_t kMenuRowLength = 6;

// What the fake lobby and ranking were asked.
int gLobbyStarts = 0, gLobbyFrames = 0, gLobbyDone = 0, gLobbyEntry = 0, gLobbyReleases = 0;
int gRankStarts = 0, gRankBusy = 0, gRankQuits = 0, gResets = 0;

class MainMenu : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    gLobbyStarts = gLobbyFrames = gLobbyDone = gLobbyEntry = gLobbyReleases = 0;
    gRankStarts = gRankBusy = gRankQuits = gResets = 0;
    DM_KIT_HOOKS hooks{};
    dmFrontKitHooksFill(&hooks);
    hooks.invitePending = [] { return gInvite; };
    dmKitSetHooks(hooks);
    DM_FRONT_HOOKS front{};
    front.lobbyStart = [] {
      ++gLobbyStarts;
      gLobbyFrames = 5;
      return 1;
    };
    front.lobbyIsGone = [] { return gLobbyFrames > 0 && --gLobbyFrames > 0 ? 0 : 1; };
    front.lobbyDone = [] { return static_cast<int32_t>(gLobbyDone); };
    front.lobbyNetState = [] { return gLobbyEntry; };
    front.lobbyRelease = [] {
      ++gLobbyReleases;
      gLobbyFrames = 0;
    };
    front.netProgressResetLocal = [] { ++gResets; };
    front.rankMenuStartFromMenu = [] {
      ++gRankStarts;
      gRankBusy = 8;
    };
    front.rankMenuIsBusy = [] { return gRankBusy > 0 ? 1 : 0; };
    front.rankMenuIsIdle = [] { return gRankBusy > 0 && gRankBusy-- > 0 ? 0 : 1; };
    front.rankMenuCancel = [] {
      ++gRankQuits;
      gRankBusy = 0;
    };
    dmFrontSetHooks(front);
    writeAll();
    const ClipArchiveDesc rows{.objects = kDmMainMenuCommonClips, .length = kMenuRowLength};
    writeFile(kDmMainMenuCommonArchive, clipArchiveWrite(rows));
    writeFile(dmMainMenuLanguageArchive(1), clipArchiveWrite(rows));
    writeFile(kDmMainMenuPictureArchive,
              clipArchiveWrite({.objects = kDmMainMenuPictureClips, .length = kMenuRowLength}));
    gsSeqState.current = &gsSeqTable[4];
    gsSeqState.currentNo = 4;
    gsSeqState.previousNo = 3;
    // Player 1 came from the title on pad 0; no save in use.
    gsSysRecord.save.mainSaveEnable = 0;
    gsMainPadIndex = 0;
  }
  void TearDown() override {
    // A visit still running leaves by the invitation's way.
    if (dmMainMenuInviteWatching()) {
      gInvite = 1;
      frameUntil([] { return !dmMainMenuInviteWatching(); });
    }
    gInvite = 0;
    if (dmPreloadIface* p = dmPreloaderGet()) p->ReleaseAll();
    frameUntil([] { return dmPreloaderFind() == nullptr; });
    dmFrontSetHooks(DM_FRONT_HOOKS{});
    gsSysRecord.save.mainSaveEnable = 0;
    gsMainPadIndex = -1;
    gsPauseLevel = gsPauseLevelRequest = -1;
    gsAppCloseReset();  // quit closes the program
    FrontFrame::TearDown();
  }
  void useSave() {
    gsMainPadIndex = 0;
    gsSysRecord.save.mainSaveEnable = 1;
  }
  static bool inInput() {
    dmMainMenuScreen* s = dmMainMenuScreenGet();
    return s && s->accepting && s->VisualIdle() == 0;
  }
  // Enters the menu and runs it until its input state takes buttons.
  bool open(int limit = 600) {
    dmMainMenu(nullptr);
    return frameUntil(inInput, limit);
  }
  // The title's backdrop, frozen behind its capture, pauses the game's
  // tasks while the menu stands over it.
  static void backdropFrozen() { gsPauseLevel = gsPauseLevelRequest = kGsPauseMenuLevel; }
  static int32_t highlighted() { return dmMainMenuScreenGet() ? dmMainMenuScreenGet()->HighlightedKey() : -1; }
  static bool ended() { return dmMainMenuChain() == nullptr; }
};

// Five rows 60 apart around the middle of a 720-high display; rows below the
// highlighted one stand 12.5 lower, rows above it 12.5 higher.
TEST(MainMenuRows, StandAroundTheMiddleApartFromTheHighlightedRow) {
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(dmMainMenuRowY(i, 5, i, 720.0f), 240.0f + 60.0f * i);
  EXPECT_FLOAT_EQ(dmMainMenuRowY(4, 5, 2, 720.0f), 492.5f);
  EXPECT_FLOAT_EQ(dmMainMenuRowY(0, 5, 2, 720.0f), 227.5f);
  EXPECT_FLOAT_EQ(dmMainMenuRowY(1, 3, 1, 600.0f), 300.0f);
  // Keys outside the table take slot 1; the rows' clips by key.
  EXPECT_EQ(&dmMainMenuRowOps(-1), &dmMainMenuRowOps(1));
  EXPECT_EQ(&dmMainMenuRowOps(8), &dmMainMenuRowOps(1));
  EXPECT_EQ(dmMainMenuRowClips[4], 72);
  EXPECT_EQ(dmMainMenuRowClips[7], 156);
}

// From the title the menu opens without a fade: keys 1, 2, 3, 4, 7 with
// the start row highlighted and the cursor 211 wide, the menu music on.
TEST_F(MainMenu, OpensFromTheTitleWithoutAFade) {
  plAudioScriptCue(kDmMainMenuMusicCue, {kPlPlayerPlaying});
  ASSERT_TRUE(open());
  dmMainMenuScreen* s = dmMainMenuScreenGet();
  ASSERT_EQ(s->rowCount, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->keys[i], kDmMainMenuKeys[i]);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyStart);
  EXPECT_FLOAT_EQ(s->CursorSize(), 211.0f);
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_EQ(started(kDmMainMenuMusicCue), 1);
  EXPECT_EQ(dmTitleMusicFlag, 1u);
  EXPECT_GE(gResets, 1);
  EXPECT_GE(gFake->starts, 1);  // the title's exit animation
}

// From any other scene the backdrop resumes and the screen fades in from
// black over 60 frames before the rows open.
TEST_F(MainMenu, FromElsewhereFadesInFromBlackFirst) {
  gsSeqState.previousNo = 6;
  backdropFrozen();
  dmMainMenu(nullptr);
  ASSERT_TRUE(frameUntil([] { return dmFadeTask() != nullptr; }, 300));
  const int stopsBefore = gFake->stops;
  EXPECT_GE(stopsBefore, 1);
  int n = 0;
  while (!dmFadeIsDone() && n < 200) {
    frame();
    ++n;
  }
  EXPECT_GE(n, 58);
  EXPECT_LE(n, 61);
  EXPECT_TRUE(frameUntil(inInput, 300));
}

// Down moves on with auto-repeat but leaves the last row only on a fresh
// press; Up likewise from the first row.
TEST_F(MainMenu, TheCursorWrapsOnlyOnAFreshPress) {
  ASSERT_TRUE(open());
  for (int i = 0; i < 4; ++i) hold(gsButtonDown);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyQuit);
  hold(gsButtonDown);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyQuit);
  tap(gsButtonDown);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyStart);
  hold(gsButtonUp);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyStart);
  tap(gsButtonUp);
  EXPECT_EQ(highlighted(), kDmMainMenuKeyQuit);
  EXPECT_GE(started("Cursol"), 6);
}

// The start row of a player whose stage 1 is not open: the start word from
// the save header, the played stages cleared, cut-scene event 0, exit 1; a
// fade to white, everything released, then the switch.
TEST_F(MainMenu, TheStartRowOfANewGameLeavesForTheOpeningCutscene) {
  gmPlayedStages[5] = 1;
  gmScriptEventNo = 7;
  ASSERT_TRUE(open());
  backdropFrozen();
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return dmFadeTask() != nullptr && !dmFadeIsDone(); }, 300));
  EXPECT_EQ(dmFadeRecord()->end[0], 255.0f);  // to white
  ASSERT_TRUE(frameUntil([] { return gsSeqState.armed != 0; }, 600));
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 13);
  EXPECT_EQ(gmPlayedStages[5], 0);
  EXPECT_EQ(gmScriptEventNo, 0);
  EXPECT_NE(gmScriptManager, nullptr);
  gmScriptManagerDelete();
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  EXPECT_TRUE(frameUntil(ended, 10));
}

// Help and options and the ranking run with the menu's input off and come
// back to the menu with their row still highlighted.
TEST_F(MainMenu, HelpAndOptionsAndTheRankingReturnToTheirRow) {
  ASSERT_TRUE(open());
  hold(gsButtonDown);
  hold(gsButtonDown);
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return !dmHelpOptIsClosed(); }, 300));
  EXPECT_EQ(dmMainMenuInput()->active, 0);
  // Help and options closes on cancel once it takes buttons.
  ASSERT_TRUE(frameUntil(
      [this] {
        tap(gsButtonCancel);
        return dmHelpOptIsClosed() != 0;
      },
      600));
  ASSERT_TRUE(frameUntil(inInput, 600));
  EXPECT_EQ(highlighted(), kDmMainMenuKeyHelpOpt);
  hold(gsButtonDown);
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return gRankStarts == 1; }, 300));
  ASSERT_TRUE(frameUntil(inInput, 600));
  EXPECT_EQ(highlighted(), kDmMainMenuKeyRanking);
  EXPECT_FALSE(gsSeqState.armed);
}

// Cancel: exit 0; with a save in use the rows close and the switch goes to
// the title without a fade; without one the notice "LOST" asks first and
// an answer other than 0 returns to the menu.
TEST_F(MainMenu, CancelGoesBackToTheTitleAskingFirstWithoutASave) {
  ASSERT_TRUE(open());
  tap(gsButtonCancel);
  ASSERT_TRUE(frameUntil([] { return dmNoticeCurrent != nullptr; }, 30));
  dmNoticeCancel();
  ASSERT_TRUE(frameUntil(inInput, 600));
  EXPECT_FALSE(gsSeqState.armed);
  useSave();
  tap(gsButtonCancel);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  ASSERT_TRUE(frameUntil(ended, 600));
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 3);
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_GE(started("Cancel"), 1);
  // The screen stays loaded for the title.
  EXPECT_NE(dmMainMenuScreenGet(), nullptr);
}

// Without a save in use, answering the notice "LOST" with 0 (its first row)
// goes on: cancel leaves for the title, quit closes the program.
TEST_F(MainMenu, TheNoticesFirstAnswerGoesOnWithCancelAndQuit) {
  // The message box's files and the notice's message.
  for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(cwd.path(), f);
  msgFixtureStore(cwd.path(), {msgFilePath("LOST", gsLanguage), msgFileWrite({})});
  const auto answerFirst = [this] {
    ASSERT_TRUE(frameUntil([] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); }, 300));
    tap(gsButtonUp);
    tap(gsButtonDecide);
    ASSERT_TRUE(frameUntil([] { return dmNoticeCurrent == nullptr; }, 400));
    EXPECT_EQ(dmNoticeResult, 0);
  };
  ASSERT_TRUE(open());
  tap(gsButtonCancel);
  answerFirst();
  ASSERT_TRUE(frameUntil(ended, 600));
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 3);
  EXPECT_FALSE(gsAppClosing());

  gsSeqState.armed = 0;
  ASSERT_TRUE(open());
  for (int i = 0; i < 4; ++i) hold(gsButtonDown);
  ASSERT_EQ(highlighted(), kDmMainMenuKeyQuit);
  tap(gsButtonDecide);
  answerFirst();
  ASSERT_TRUE(frameUntil(ended, 600));
  EXPECT_TRUE(gsAppClosing());
  EXPECT_EQ(dmPreloaderFind(), nullptr);
}

// Special (0x8000) re-enters the input only while a save is in use (the
// input's entry resets the local progress again).
TEST_F(MainMenu, SpecialOnlyCountsWithASaveInUse) {
  ASSERT_TRUE(open());
  const int before = gResets;
  tap(0x8000, 3);
  EXPECT_EQ(gResets, before);
  useSave();
  tap(0x8000, 3);
  EXPECT_EQ(gResets, before + 1);
  EXPECT_TRUE(inInput());
  EXPECT_FALSE(gsSeqState.armed);
}

// Quit with a save in use: a fade to black, every kind released, then the
// program's own close; no scene switch.
TEST_F(MainMenu, QuitFadesToBlackReleasesEverythingAndClosesTheProgram) {
  useSave();
  ASSERT_TRUE(open());
  for (int i = 0; i < 4; ++i) hold(gsButtonDown);
  ASSERT_EQ(highlighted(), kDmMainMenuKeyQuit);
  backdropFrozen();
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return dmFadeTask() != nullptr && !dmFadeIsDone(); }, 300));
  EXPECT_EQ(dmFadeRecord()->end[0], 0.0f);  // to black
  ASSERT_TRUE(frameUntil(ended, 600));
  EXPECT_EQ(dmMainMenuQuitFlag, 1);
  EXPECT_TRUE(gsAppClosing());
  EXPECT_FALSE(gsSeqState.armed);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  EXPECT_EQ(dmMainMenuScreenGet(), nullptr);
}

// With the lobby entry test at 1 the menu opens without animation straight
// into the lobby row; a lobby that ends with a game leaves without a fade.
TEST_F(MainMenu, TheLobbyEntryTestOpensStraightIntoTheLobby) {
  gLobbyEntry = 1;
  gLobbyDone = 1;
  dmMainMenu(nullptr);
  ASSERT_TRUE(frameUntil([] { return gLobbyStarts == 1; }, 300));
  EXPECT_FALSE(inInput());
  ASSERT_TRUE(frameUntil(ended, 600));
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_TRUE(gsSeqState.armed);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
}

// An invitation while the ranking runs: its cancel flag is set, every kind
// released, and the sequence goes to the forced session end (18).
TEST_F(MainMenu, AnInvitationTearsDownTheRankingAndSwitchesToTheSessionEnd) {
  ASSERT_TRUE(open());
  for (int i = 0; i < 3; ++i) hold(gsButtonDown);
  tap(gsButtonDecide);
  ASSERT_TRUE(frameUntil([] { return gRankStarts == 1; }, 300));
  gRankBusy = 1000;
  gInvite = 1;
  ASSERT_TRUE(frameUntil([] { return dmMainMenuTeardownRunning() != 0; }, 100));
  EXPECT_EQ(gRankQuits, 1);
  ASSERT_TRUE(frameUntil([] { return !dmMainMenuInviteWatching(); }, 600));
  EXPECT_EQ(dmMainMenuChain(), nullptr);
  EXPECT_EQ(gsSeqState.pendingNo, 18);
  EXPECT_TRUE(gsSeqState.armed);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  gInvite = 0;
}

}  // namespace
}  // namespace fetest
