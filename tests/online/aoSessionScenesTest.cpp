// The two scenes that bring an online session back to offline play: the
// forced end (entry 18) and the session start (entry 16), on the message
// box's frame with the in-memory online service, the sequencer standing in
// the scene under test.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/kyRender.h"
#include "frontend/boot/dmTitleSound.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/aoScenes.h"
#include "online/net/aoContext.h"
#include "online/net/aoInviteListener.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/net/dmSessionStart.h"
#include "online/net/gmNetCompulsion.h"
#include "platform/plOnline.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmFade.h"
#include "ui/dmNotice.h"

namespace {

// Used by the one forced-end test that needs a live session; the other tests run without one and
// set lobbyActive by hand.
constexpr AO_LOBBY_SETTINGS kSettings = {0, 1, 0, 12, 2, 0, 0};
// An arbitrary id: the tests put it in the listener and expect to find the same value in the
// context's invitedLobby.
constexpr PlOnlineId kInvitedLobby = 0x0180000000000042ull;

// Starts a scene by calling its table entry's create, steps frames until the scene arms a switch,
// then reads the outcome from gsSeqState: lastExit is the code the scene chose, pendingNo the
// entry that code leads to. Much of the state is global, so SetUp and TearDown both reset it.
class SessionScenesTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    // Stub message files for the notices these tests bring up, English only.
    for (const char* kind : {"ONLINE018", "ERROR001", "DISCONNECT"})
      msgFixtureStore(data.root.string(),
                      {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
    // The session start loads the title sound, so its three files must exist in the fixture's
    // data, even if empty.
    msgFixtureStore(data.root.string(), {kDmTitleEffectSheet, csbWrite({})});
    msgFixtureStore(data.root.string(), {kDmTitleMusicSheet, csbWrite({})});
    msgFixtureStore(data.root.string(), {kDmTitleMusicPackage, cpkWrite({})});
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
    aoCtx() = AO_CONTEXT{};
    aoInviteListenerCreate();
    gmNetQuitFlags[0] = gmNetQuitFlags[1] = 0;
    gmGameFlags = 0;
    aoScenesInstall();
  }
  void TearDown() override {
    delete dmSessionStartGet();
    delete gmNetCompulsionGet();
    dmNoticeDelete();
    // The release takes repeated calls: each frame asks whether the sound is gone and, if not,
    // releases again before stepping. This has to finish while the frame fixture can still step.
    stepUntil([] {
      if (dmTitleSoundGone()) return true;
      dmTitleSoundRelease();
      return false;
    });
    dmFadeEnd();
    aoSyncDropChannels();
    aoSyncManagerDelete();
    aoSessionDelete();
    aoInviteListenerDelete();
    aoCtx() = AO_CONTEXT{};
    // The reason table's last case leaves the service signed out, so the sign-in is restored here
    // for later tests.
    plOnlineSetLoggedOn(true);
    plOnlineShutdown();
    gsSeqResetCreates();
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.pendingNo = -1;
    gmGameFlags = 0;
    gmNetQuitFlags[0] = gmNetQuitFlags[1] = 0;
    MsgBoxFrame::TearDown();
  }
  // The sequencer stands in the entry, come from the game.
  void standIn(int entry) {
    // Only the state is faked; nothing is created. pendingNo starts at -1, which is no entry, so a
    // later value can only come from the scene's own exit.
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.current = &gsSeqTable[entry];
    gsSeqState.currentNo = static_cast<int16_t>(entry);
    gsSeqState.previousNo = 6;
    gsSeqState.pendingNo = -1;
  }
  void start(int entry) {
    standIn(entry);
    gsSeqTable[entry].create(nullptr);
  }
  bool switched() const { return gsSeqState.armed != 0; }
  // Writes the listener's fields directly, as though an invitation had arrived, without going
  // through the online service.
  void invite() {
    aoInviteListenerGet()->pending = 1;
    aoInviteListenerGet()->lobby = kInvitedLobby;
  }
};

// --- the forced end ------------------------------------------------------------

TEST_F(SessionScenesTest, TheForcedEndsSuccessors) {
  // Exit codes index next[]. For the forced end, code 0 leads to entry 3 (the title) and code 2 to
  // entry 4. Codes 1 and 2 share a successor, so the tests below check lastExit as well as
  // pendingNo.
  const int16_t want[4] = {3, 4, 4, 8};
  for (int code = 0; code < 4; ++code) EXPECT_EQ(gsSeqTable[18].next[code], want[code]) << code;
  EXPECT_EQ(gsSeqTable[16].next[0], 4);
  EXPECT_EQ(gsSeqTable[16].next[1], 18);
}

TEST_F(SessionScenesTest, WithoutASessionTheForcedEndReachesMode3InItsSecondFrameAndGoesToTheTitle) {
  aoNetModeSet(kAoModeSignedIn);
  // A flag left over with no session behind it; the scene must clear it before it leaves.
  aoCtx().lobbyActive = 1;
  start(18);
  ASSERT_NE(gmNetCompulsionGet(), nullptr);
  EXPECT_STREQ(gmNetCompulsionGet()->Task()->name, "compulsion");
  step();
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  step();
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  ASSERT_TRUE(stepUntil([&] { return switched(); }, 20));
  EXPECT_EQ(aoCtx().lobbyActive, 0);
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 3);
  EXPECT_EQ(gmNetCompulsionGet(), nullptr);
}

TEST_F(SessionScenesTest, TheForcedEndLeavesTheLobbyPumpingAndHandsAnInvitationToTheLobby) {
  // The first open only gives aoSyncCreate a session to delete. The second open makes the one
  // under test, and it must come after, or the scene would find none.
  aoSessionOpen(kSettings);
  ASSERT_NE(aoSessionGet(), nullptr);
  aoSyncCreate();  // offline (no game): the session is deleted, mode 0
  aoSessionOpen(kSettings);
  aoNetModeSet(kAoModeOnline);
  ASSERT_NE(aoSessionGet(), nullptr);
  invite();
  gsSubPadIndex = 1;
  GS_SYS_SAVE& save = gsSysRecord.save;
  // Flipping these bits sets a record that matched subCopy apart from it, so the memcmp at the end
  // passes only if the scene brought the two back in line.
  save.player[1].eventFlags ^= 0x5A;
  save.subSaveEnable = 1;
  start(18);
  step();
  // Left at once; the session's own step (the pump) resets and ends it.
  ASSERT_NE(aoSessionGet(), nullptr);
  EXPECT_EQ(aoSessionGet()->State(), aoLobbySession::kLeft);
  ASSERT_TRUE(stepUntil([&] { return switched(); }, 20));
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  EXPECT_EQ(gsSeqState.lastExit, 2);
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  // The invitation moves rather than being copied: the listener no longer has it pending, and the
  // context now holds the lobby and the wish to join.
  EXPECT_EQ(aoInvitePending(), 0);
  EXPECT_EQ(aoCtx().invitedLobby, kInvitedLobby);
  EXPECT_EQ(aoCtx().joinInvitation, 1);
  EXPECT_EQ(gsSubPadIndex, -1);
  EXPECT_EQ(std::memcmp(&save.player[1], &save.subCopy, sizeof save.subCopy), 0);
  EXPECT_EQ(save.subSaveEnable, 0);
  EXPECT_EQ(gsMainPadIndex, 0);  // the main player stays
}

TEST_F(SessionScenesTest, AForcedEndEndedBeforeAStepChoseRemovesBothPlayers) {
  invite();
  gsSubPadIndex = 1;
  start(18);
  step();
  // One frame is too early for a step to have picked an exit, so the default applies: code 0 and
  // the title, even though an invitation is waiting. Unlike the regular end, this also drops the
  // main player.
  gmNetCompulsionGet()->StepEnd();
  step();
  ASSERT_TRUE(switched());
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 3);
  EXPECT_EQ(gsMainPadIndex, -1);
  EXPECT_EQ(gsSubPadIndex, -1);
  EXPECT_EQ(aoInvitePending(), 1);  // not taken
}

// --- the session start -----------------------------------------------------------

TEST_F(SessionScenesTest, TheSessionStartChoosesItsReason) {
  struct Case {
    bool mainPad, quit, quiet, signedIn, lobby;
    int32_t reason;
    int32_t frames;  // frames of the teardown's wait
  };
  // The reason follows from several conditions together. Without a main pad it is none, whatever
  // else is set. A quit counts only if it is not quiet and the service is still signed in. With no
  // quit, an active lobby means the session was lost, and the long wait applies only while signed
  // in: the last row is lost too, yet waits one frame.
  const Case cases[] = {
      {false, false, false, true, true, kDmSessionReasonNone, 1},
      {true, true, true, true, true, kDmSessionReasonNone, 1},
      {true, true, false, true, true, kDmSessionReasonQuit, 1},
      {true, true, false, false, true, kDmSessionReasonNone, 1},
      {true, false, false, true, true, kDmSessionReasonLost, kDmSessionLeaveWait},
      {true, false, false, true, false, kDmSessionReasonNone, 1},
      {true, false, false, false, true, kDmSessionReasonLost, 1},  // the service lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mainPad << c.quit << c.quiet << c.signedIn << c.lobby);
    // Index 4 stands for no main pad.
    gsMainPadIndex = c.mainPad ? 0 : 4;
    gmNetQuitFlags[0] = c.quit;
    gmNetQuitFlags[1] = c.quiet;
    plOnlineSetLoggedOn(c.signedIn);
    aoCtx().lobbyActive = c.lobby;
    start(16);
    dmSessionStart* s = dmSessionStartGet();
    ASSERT_NE(s, nullptr);
    // The reason starts as unset and is decided some frames after creation, so the test polls for
    // it.
    ASSERT_TRUE(stepUntil([&] { return s->reason != kDmSessionReasonUnset; }));
    EXPECT_EQ(s->reason, c.reason);
    EXPECT_EQ(s->teardownFrames, c.frames);
    // The quit flags are used up in each case, also where they did not lead to a reason, so they
    // cannot affect the next session start.
    EXPECT_EQ(gmNetQuitFlags[0], 0);
    EXPECT_EQ(gmNetQuitFlags[1], 0);
    // Each case needs a fresh scene. TearDown deletes dmSessionStartGet() again, which works only
    // because the destructor clears that pointer.
    delete s;
  }
}

// The whole way of a lost session: the wait, the fade, the notice on the
// session start's clear colour, the player's OK, the fade out, the menu.
TEST_F(SessionScenesTest, ALostSessionShowsError001AndGoesToTheMainMenu) {
  aoCtx().lobbyActive = 1;
  start(16);
  dmSessionStart* s = dmSessionStartGet();
  // No notice exists until the wait and the fade are over, so the pointer is tested before it is
  // used.
  ASSERT_TRUE(stepUntil([&] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); }));
  EXPECT_GE(s->teardownFrames, kDmSessionLeaveWait);
  EXPECT_EQ(dmTitleSoundLoaded(), 1);  // its three files
  EXPECT_EQ(s->noticeIndex, kDmNoticeError);
  EXPECT_EQ(kyClearColor.load(), kDmSessionClearColour);
  EXPECT_EQ(aoCtx().lobbyActive, 0);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  step(kPlPadA);
  ASSERT_TRUE(stepUntil([&] { return switched(); }));
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  // Going on to the menu sets the online flag; leaving through an invitation does not, as the last
  // test shows.
  EXPECT_NE(gmGameFlags & kGmGfOnline, 0u);
  EXPECT_EQ(kyClearColor.load(), 0xFF000000u);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  EXPECT_EQ(dmTitleSoundLoaded(), 1);  // kept for the menu
}

TEST_F(SessionScenesTest, AnInvitationDuringTheNoticeClosesItAndLeavesForTheForcedEnd) {
  // With the quit flag set the reason is quit, not lost, so the notice is ONLINE018 instead of
  // ERROR001.
  gmNetQuitFlags[0] = 1;
  aoCtx().lobbyActive = 1;
  start(16);
  dmSessionStart* s = dmSessionStartGet();
  ASSERT_TRUE(stepUntil([&] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); }));
  EXPECT_EQ(s->noticeIndex, kDmNoticeOnline018);
  invite();
  // No button is pressed here: the invitation alone has to close the notice.
  ASSERT_TRUE(stepUntil([&] { return switched(); }));
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 18);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
}

TEST_F(SessionScenesTest, DisconnectStaysUpWhileTheTeardownRunsAndAtLeast40Frames) {
  aoCtx().lobbyActive = 1;
  start(16);
  dmSessionStart* s = dmSessionStartGet();
  // The lobby holds on once the session is gone: the teardown cannot end.
  bool hold = true;
  // Wraps a stepUntil condition so that each check first sets lobbyActive again while the teardown
  // is in step 3. The teardown waits there for the flag to clear, so it stays in that step for as
  // long as hold is true.
  const auto holding = [&](auto done) {
    return [&, done] {
      if (hold && s->teardownStep == 3) aoCtx().lobbyActive = 1;
      return done();
    };
  };
  ASSERT_TRUE(stepUntil(holding([] { return dmNoticeCurrent && dmNoticeCurrent->IsShown(); })));
  step(kPlPadA);
  ASSERT_TRUE(stepUntil(holding([&] { return s->noticeIndex == kDmSessionDisconnect; })));
  EXPECT_EQ(s->teardownStep, 3);
  // Called only for its side effect: the flag has to be set again before each step, or the
  // teardown would finish during the loop.
  const auto held = holding([] { return false; });
  for (int i = 0; i < 10; ++i) {
    held();
    step();
  }
  EXPECT_NE(dmNoticeCurrent, nullptr);
  hold = false;
  aoCtx().lobbyActive = 0;
  // Starts at the ten frames already stepped above and adds one for each further step. The total
  // must exceed the minimum display time although the teardown is now free to finish.
  int frames = 10;
  ASSERT_TRUE(stepUntil([&] {
    if (switched()) return true;
    ++frames;  // a step follows
    return false;
  }));
  EXPECT_GT(frames, kDmSessionDisconnectFrames);
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
}

TEST_F(SessionScenesTest, WithoutAMainPadNoNoticeShowsAndTheSceneWaitsForAnInvitation) {
  gsMainPadIndex = 4;
  // Set beforehand so that the test can see the scene clear it.
  gmGameFlags = kGmGfOnline;
  aoCtx().lobbyActive = 1;
  start(16);
  for (int i = 0; i < 60; ++i) {
    step();
    EXPECT_EQ(dmNoticeCurrent, nullptr);
  }
  EXPECT_FALSE(switched());
  EXPECT_EQ(gmGameFlags & kGmGfOnline, 0u);
  // The teardown has run past its waiting step 3, so what keeps the scene here is the missing main
  // pad, not unfinished work.
  EXPECT_EQ(dmSessionStartGet()->teardownStep, 4);
  invite();
  ASSERT_TRUE(stepUntil([&] { return switched(); }, 10));
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_EQ(gmGameFlags & kGmGfOnline, 0u);
}

}  // namespace
