#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyRand.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultChoice.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "online/aoResultVoteHooks.h"
#include "tests/online/gmResultNetPair.h"
#include "tests/online/gmSelWinScript.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/worlds/resultScreenSupport.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmLayout.h"

namespace {

using gm::clear_demo::CNetRetryPanel;
using gm::clear_demo::CPanelMedia;
using gm::clear_demo::CVotePanel;
using gm::clear_demo::PanelState;

constexpr uint16_t kY = kPlPadY, kX = kPlPadX, kA = kPlPadA, kDown = kPlPadDown;

// Two vote panels of one session in one process: the host's and the guest's,
// each on its side of the exchange. Both read pad 0: a test gives each its
// own pressed buttons on the frames it answers.
class ResultVoteTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    uitest::resultVoteMessagesStore(data.root.string());
    gmMainState = GM_MAIN_STATE{};
    gmGameFlags = kGmGfOnline;
    gmPlayMode = 0;
    gmNextStageWord = 0xFFFF;
    gmNetQuitFlags[0] = gmNetQuitFlags[1] = -1;
    gmNetProgressReset();
    gmResultNetPair.~CResultNetPair();
    new (&gmResultNetPair) gm::CResultNetPair();
    dmSelWinScript = DM_SEL_WIN_SCRIPT{1, 36, 0};
    new (hostBytes) CVotePanel();
    new (guestBytes) CVotePanel();
    GM_GAME_HOOKS h{};
    aoResultGameHooksFill(&h);
    // The pair in place of the lockstep's query: this peer's side by the
    // lockstep's host flag.
    h.netResultQuery = []() -> gm::CResultNetQuery* {
      gmNetLockstep* l = gmNetGet();
      return l ? &gmResultNetPair.Side(l->host != 0) : nullptr;
    };
    scriptedSelWinFill(&h);
    gmGameHooksSet(h);
    host.SetQuery(&gmResultNetPair.Host());
    guest.SetQuery(&gmResultNetPair.Guest());
  }
  void TearDown() override {
    for (CVotePanel* p : {&host, &guest}) p->Abort();
    runUntil([&] { return host.IsReleased() && guest.IsReleased(); });
    host.~CVotePanel();
    guest.~CVotePanel();
    gmGameHooksSet({});
    gmGameFlags = 0;
    MsgBoxFrame::TearDown();
  }
  // One frame: the tasks (with the buttons held on pad 0), then each panel's
  // Update with its own pressed buttons, then a render pass.
  void both(uint16_t hostButtons = 0, uint16_t guestButtons = 0, uint16_t held = 0) {
    frame(held);
    for (auto [p, b] : {std::pair{&host, hostButtons}, std::pair{&guest, guestButtons}}) {
      kyPads[0].pressed = b;
      p->Update();
      if (p->IsReady()) p->Draw();
    }
    kyPads[0].pressed = 0;
    pass();
  }
  // Frames of both panels until done holds: within `frames` frames where
  // the panels count them, else within the wall-time bound.
  bool runUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      both();
    }
    return done();
  }
  bool runUntil(const std::function<bool()>& done) {
    return testwait::stepUntil(done, [this] { both(); });
  }
  void startBoth() {
    host.Start(CPanelMedia{});
    guest.Start(CPanelMedia{});
    ASSERT_TRUE(runUntil([&] { return voting(host) && voting(guest); }, 50));
  }
  static bool voting(const CVotePanel& p) { return p.InPanelState(PanelState(&CVotePanel::StVote)); }
  static bool announcing(const CVotePanel& p) { return p.InPanelState(PanelState(&CVotePanel::StAnnounce)); }
  static std::string shown(CVotePanel& p) {
    return std::string(p.Box().message.name1) + "|" + p.Box().message.name2;
  }
  static bool shows(CVotePanel& p, const char* name) {
    return std::strstr(p.Box().message.name1, name) != nullptr;
  }
  bool bothAnnounced() {
    return runUntil([&] { return announcing(host) && announcing(guest) && host.PanelFrame() > 2 && guest.PanelFrame() > 2; },
                    60);
  }
  bool bothReleased() {
    return runUntil([&] { return host.IsReleased() && guest.IsReleased(); });
  }

  // The panels' message boxes need the task pool: made in SetUp, destroyed
  // in TearDown.
  alignas(CVotePanel) unsigned char hostBytes[sizeof(CVotePanel)];
  alignas(CVotePanel) unsigned char guestBytes[sizeof(CVotePanel)];
  CVotePanel& host = *reinterpret_cast<CVotePanel*>(hostBytes);
  CVotePanel& guest = *reinterpret_cast<CVotePanel*>(guestBytes);
};

TEST_F(ResultVoteTest, BothContinueAndTheHostMergesTheirStages) {
  gmNetProgress[0].openMask = gmNetProgress[1].openMask = ~0u;
  gmNetProgress[0].clearedMask = ~0u;
  dmSelWinScript.frames = 2;
  startBoth();
  EXPECT_EQ(gmResultNetPair.Host().resets, 1);
  EXPECT_EQ(gmResultNetPair.Guest().resets, 1);
  both(kY, kY);  // both continue: the selection windows open
  ASSERT_NE(host.SelWin(), nullptr);
  const auto* win = static_cast<const ScriptedSelWin*>(host.SelWin());
  EXPECT_EQ(win->Settings().slots, 36);
  EXPECT_EQ(win->Settings().flag0, 1);
  EXPECT_EQ(win->Settings().flag1, 1);
  EXPECT_EQ(win->Settings().flagWord, 0x10u);
  dmSelWinScript.stage = 4;  // both windows close on their next frame with stage 4 ...
  frame();
  kyPads[0].pressed = 0;
  host.Update();
  dmSelWinScript.stage = 11;  // ... the guest's with stage 11
  guest.Update();
  pass();
  ASSERT_TRUE(bothAnnounced());
  EXPECT_TRUE(gmNextStageWord == 4 || gmNextStageWord == 11) << gmNextStageWord;
  const std::string name = gmNextStageWord == 4 ? "O_STGID005" : "O_STGID012";
  EXPECT_TRUE(shows(host, name.c_str())) << shown(host);
  EXPECT_TRUE(shows(guest, name.c_str())) << shown(guest);
  EXPECT_TRUE(host.Confirmed());
  EXPECT_TRUE(guest.Confirmed());
  ASSERT_TRUE(bothReleased());
  EXPECT_EQ(gmNetQuitFlags[0], -1);  // nobody quit: the flags stay as they were
  EXPECT_FALSE(host.SessionLost());
}

TEST_F(ResultVoteTest, NoStageOpenForBothStoresStageZero) {
  gmNetProgress[0].openMask = 1u << 3;
  gmNetProgress[1].openMask = 1u << 5;
  startBoth();
  both(kY, kY);
  ASSERT_TRUE(bothAnnounced());  // both windows close with no stage picked
  EXPECT_EQ(gmNextStageWord, 0);
  EXPECT_TRUE(shows(host, "O_STGID001"));
}

TEST_F(ResultVoteTest, TheGuestDeclinesAndTheHostIsTold) {
  startBoth();
  both(0, kX);  // the guest says no: message 45 with two items
  ASSERT_TRUE(runUntil([&] { return guest.Box().IsShowing(); }, 60));
  EXPECT_TRUE(shows(guest, "ONLINE011"));
  frame(kA);  // its first item: quit
  pass();
  ASSERT_TRUE(bothAnnounced());
  EXPECT_TRUE(shows(host, "ONLINE018")) << shown(host);
  EXPECT_TRUE(shows(guest, "ONLINE012")) << shown(guest);
  EXPECT_FALSE(host.Confirmed());
  EXPECT_FALSE(guest.Confirmed());
  EXPECT_TRUE(host.PeerQuit());
  EXPECT_FALSE(guest.PeerQuit());  // a guest that quit keeps its own answer
  EXPECT_EQ(gmNetQuitFlags[0], 1);
  EXPECT_EQ(gmNetQuitFlags[1], 1);
  EXPECT_EQ(gmNextStageWord, 0xFFFF);
  ASSERT_TRUE(bothReleased());
}

TEST_F(ResultVoteTest, DecliningAndThenTakingTheSecondItemVotesAgain) {
  startBoth();
  both(kX, 0);
  ASSERT_TRUE(runUntil([&] { return host.Box().IsShowing(); }, 60));
  frame(kDown);
  pass();
  frame();
  pass();
  frame(kA);
  pass();
  ASSERT_TRUE(runUntil([&] { return voting(host); }, 60));
  EXPECT_FALSE(announcing(guest));
}

TEST_F(ResultVoteTest, TheHostInItsSelectionWindowHearsTheGuestQuit) {
  dmSelWinScript.frames = -1;  // the host's window stays open
  startBoth();
  both(kY, kX);
  ASSERT_NE(host.SelWin(), nullptr);
  ASSERT_TRUE(runUntil([&] { return guest.Box().IsShowing(); }, 60));
  frame(kA);
  pass();
  ASSERT_TRUE(bothAnnounced());
  EXPECT_TRUE(host.SelWin()->IsReleased());
  EXPECT_TRUE(shows(host, "ONLINE018"));
}

TEST_F(ResultVoteTest, ACancelledSelectionVotesAgain) {
  dmSelWinScript = DM_SEL_WIN_SCRIPT{2, 36, 1};
  startBoth();
  both(kY, 0);
  ASSERT_TRUE(runUntil([&] { return voting(host); }, 10));
  EXPECT_TRUE(host.SelWin()->IsReleased());
  EXPECT_TRUE(voting(guest));
}

TEST_F(ResultVoteTest, TheCountdownRunsOutAfterFortySecondsWithTenCues) {
  startBoth();
  EXPECT_GT(host.Countdown(), kGmVoteFrames - 4);  // held until the layouts had played
  plAudioRecordBegin();
  ASSERT_TRUE(runUntil([&] { return announcing(host) && announcing(guest); }));
  int countdownCues = 0;
  for (const std::string& c : uitest::cuesStarted()) countdownCues += c == "Countdown" ? 2 : 0;
  EXPECT_EQ(countdownCues / 2, 20);  // 10 .. 1 seconds on each panel, not at 0
  ASSERT_TRUE(bothAnnounced());
  EXPECT_TRUE(shows(host, "ONLINE010"));
  // The host's declined final value reaches the guest on the frame both run
  // out: the guest may see it before its own time out.
  EXPECT_TRUE(shows(guest, "ONLINE010") || shows(guest, "ONLINE018")) << shown(guest);
  EXPECT_NE(host.PanelFlags() & kGmVoteTimeOut, 0u);
  EXPECT_EQ(gmNetQuitFlags[0], 1);
}

TEST_F(ResultVoteTest, ALostSessionEndsTheVoteInEveryState) {
  const struct {
    const char* name;
    std::function<void()> reach;
  } cases[] = {
      {"intro", [this] {
         host.Start(CPanelMedia{});
         guest.Start(CPanelMedia{});
         ASSERT_TRUE(runUntil([&] { return host.InPanelState(PanelState(&CVotePanel::StIntro)); }, 50));
       }},
      {"awaiting the start values", [this] {
         gmResultNetPair.startReady = false;
         host.Start(CPanelMedia{});
         guest.Start(CPanelMedia{});
         ASSERT_TRUE(runUntil([&] { return host.InPanelState(PanelState(&CVotePanel::StAwaitStart)); }, 50));
       }},
      {"voting", [this] { startBoth(); }},
      {"selecting", [this] {
         dmSelWinScript.frames = -1;
         startBoth();
         both(kY, kY);
       }},
      {"declining", [this] {
         startBoth();
         both(kX, kX);
       }},
      {"exchanging", [this] {
         dmSelWinScript.frames = -1;
         startBoth();
         both(kY, kY);  // the guest stays in its window, the host ...
         host.SelWin()->Release();
         frame();
         host.Update();  // ... picks and waits for the guest's value
         pass();
         ASSERT_TRUE(host.InPanelState(PanelState(&CVotePanel::StExchange)));
       }},
      {"announcing", [this] {
         startBoth();
         both(kX, kX);
         ASSERT_TRUE(runUntil([&] { return host.Box().IsShowing() && guest.Box().IsShowing(); }, 60));
         frame(kA);
         pass();
         ASSERT_TRUE(bothAnnounced());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.reach();
    gmResultNetPair.lost = true;
    // The guest may still be building: it sees the loss once it shows.
    runUntil([&] { return host.SessionLost() && guest.SessionLost(); }, 10);
    EXPECT_TRUE(host.SessionLost());
    EXPECT_TRUE(guest.SessionLost());
    EXPECT_FALSE(host.Confirmed());
    EXPECT_EQ(gmNetQuitFlags[0], 0);
    EXPECT_EQ(gmNetQuitFlags[1], 0);
    ASSERT_TRUE(bothReleased());
    TearDown();
    SetUp();
  }
}

// The vote's layouts from a file set of their own: rows 6 and 8 of the
// screen's file entries are the layout of one archive.
const char* voteLayoutPath() { return "VOTE/LAYOUT.KYB"; }
const GM_DEMO_PATH_FN kVotePaths[] = {voteLayoutPath};
const GM_DEMO_FILE_ENTRY kVoteEntries[] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1},
                                           {0, -1}, {0, 0},  {0, -1}, {0, 0}};
const GM_DEMO_KIND kVoteKind = {kVotePaths, 1, kVoteEntries, 9, nullptr, 0, nullptr, 0};

TEST_F(ResultVoteTest, TheCountdownIsHeldUntilTheLayoutsHavePlayed) {
  kyDataRelocateRegister("KYA", dmLayoutRelocate);
  data.write(voteLayoutPath(), clipArchiveWrite({.objects = 52, .length = 200}));
  gm::CDemoFileSet files(&kVoteKind);
  files.Load();
  ASSERT_TRUE(stepUntil([&] { return files.IsLoaded(); }));
  host.Start(CPanelMedia{&files, nullptr});
  guest.Start(CPanelMedia{&files, nullptr});
  ASSERT_TRUE(runUntil([&] { return host.InPanelState(PanelState(&CVotePanel::StIntro)); }, 50));
  ASSERT_TRUE(host.PanelLayout(4).IsReady());
  EXPECT_NE(host.PanelLayout(4).flags & er::script::kLayoutPaused, 0u);  // the countdown waits ...
  EXPECT_EQ(host.PanelLayout(0).flags & er::script::kLayoutPaused, 0u);
  for (int i = 0; i < 121; ++i) both();
  EXPECT_EQ(host.PanelLayout(4).flags & er::script::kLayoutPaused, 0u);  // ... until frame 120
  EXPECT_EQ(host.Countdown(), kGmVoteFrames);  // held while the layouts play
  ASSERT_TRUE(runUntil([&] { return voting(host); }));
  both();
  both();
  EXPECT_LT(host.Countdown(), kGmVoteFrames);
  host.Abort();
  guest.Abort();
  ASSERT_TRUE(bothReleased());  // the layouts point into the files: released first
}

TEST_F(ResultVoteTest, NoSessionCountsAsLost) {
  CVotePanel panel;  // asks the session through the hooks: no lockstep, no query
  panel.Start(CPanelMedia{});
  for (int i = 0; i < 60 && !panel.IsReleased(); ++i) {
    frame();
    panel.Update();
    pass();
  }
  EXPECT_TRUE(panel.SessionLost());
  EXPECT_TRUE(panel.IsReleased());
}

TEST_F(ResultVoteTest, OnlineRetryTakesTheVoteAsItsChoice) {
  gm::clear_demo::CNetRetryPanel retry;
  gmNetEnsure()->host = 1;
  retry.Start(CPanelMedia{});
  guest.Start(CPanelMedia{});
  auto step = [&](uint16_t hostButtons, uint16_t guestButtons) {
    frame();
    kyPads[0].pressed = hostButtons;
    retry.Update();
    kyPads[0].pressed = guestButtons;
    guest.Update();
    kyPads[0].pressed = 0;
    pass();
  };
  for (int i = 0; i < 10 && !voting(retry.Vote()); ++i) step(0, 0);
  ASSERT_TRUE(voting(retry.Vote()));
  step(kY, kY);
  testwait::stepUntil([&] { return retry.IsDone(); }, [&] { step(0, 0); });
  EXPECT_TRUE(retry.IsDone());
  EXPECT_TRUE(retry.Retry());
  EXPECT_FALSE(retry.SessionLost());
  retry.Release();
  testwait::stepUntil([&] { return retry.IsReleased(); }, [&] { step(0, 0); });
  EXPECT_TRUE(retry.IsReleased());
  gmNetLockstepDelete();
}

}  // namespace
