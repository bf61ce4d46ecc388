// The act-clear result screen of an online co-op game with its real vote
// panel, over the screen's own archives, against the other peer's vote
// panel in the same process: the host's side is the screen's, the guest's a
// panel of its own; the session's exchange is the in-process pair.
#include <gtest/gtest.h>

#include <memory>

#include "framework/kyPad.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultChoice.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "online/aoResultVoteHooks.h"
#include "tests/online/gmResultNetPair.h"
#include "tests/online/gmSelWinScript.h"
#include "platform/plInput.h"
#include "shell/gsBuiltinArchive.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/worlds/resultPanelFake.h"
#include "tests/support/worlds/resultScreenSupport.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBox.h"

namespace {

using gm::clear_demo::CClearDemo;
using gm::clear_demo::CVotePanel;

class ResultScreenVoteTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    plDebugCaptureBegin();
    uitest::recordingAudioStart();
    dmLayoutPoolsCreate(1024, 2048, 512, 32);
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    frameArchive = std::make_unique<RegionBytes>(gsBuiltinArchiveBytes());
    ASSERT_EQ(kyDataRelocate(frameArchive->data(), frameArchive->size()), 1);
    dmMsgBoxSetFrameArchive(frameArchive->as<KY_ARCHIVE>());
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root, f);
    uitest::resultVoteMessagesStore(data.root);
    for (const std::string& p : resultArchivePaths(kGsLangEnglish)) write(p, resultArchiveFile(p, {.length = 10}));

    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    gsLanguage = kGsLangEnglish;
    gsUserResetAll();
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 4;
    gmActNo = -1;
    gmPlayMode = 0;
    gmOnlinePlay = 1;
    gmGameFlags = kGmGfOnline;
    gmActResultTime = 36000;  // no bonuses: the tally ends soon
    gmActResultRings = 0;
    gmActResultScore = 0;
    gmObjSys.pauseDepth = 0;
    gmNextStageWord = 0xFFFF;
    gmNetQuitFlags[0] = gmNetQuitFlags[1] = -1;
    gmNetProgressReset();
    gmResultNetPair.~CResultNetPair();
    new (&gmResultNetPair) gm::CResultNetPair();
    dmSelWinScript = DM_SEL_WIN_SCRIPT{1, 36, 0};
    GM_GAME_HOOKS h{};
    aoResultGameHooksFill(&h);
    scriptedSelWinFill(&h);
    h.netResultQuery = []() -> gm::CResultNetQuery* { return &gmResultNetPair.Host(); };
    gmGameHooksSet(h);
    uitest::resultPanelRealInstall();
    guest = std::make_unique<CVotePanel>();
    guest->SetQuery(&gmResultNetPair.Guest());
  }
  void TearDown() override {
    guest->Abort();
    framesUntil([&] { return guest->IsReleased(); }, 400);
    guest.reset();
    EXPECT_TRUE(uitest::resultScreenShutDown([](auto done, int limit) { framesUntil(done, limit); }, fullFrame));
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 0;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gmObjSys.pauseDepth = 0;
    kyPads[0].pressed = 0;
    dmMsgBoxSetFrameArchive(nullptr);
    frameArchive.reset();
    dmLayoutPoolsFree();
    uitest::recordingAudioStop();
    plDebugCaptureEnd();
    ResourceHarness::TearDown();
  }
  // One frame: the screen (and its vote) with the host's pressed buttons,
  // then the guest's panel with its own.
  void both(uint16_t hostButtons = 0, uint16_t guestButtons = 0) {
    kyPads[0].pressed = hostButtons;
    fullFrame();
    kyPads[0].pressed = guestButtons;
    guest->Update();
    kyPads[0].pressed = 0;
  }
  // Frames until done holds: within `frames` frames where the screens count
  // them, else within the wall-time bound.
  template <class F>
  bool runUntil(F done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      both();
    }
    return done();
  }
  template <class F>
  bool runUntil(F done) {
    return testwait::stepUntil(done, [this] { both(); });
  }
  static bool voting(const CVotePanel& p) {
    return p.InPanelState(gm::clear_demo::PanelState(&CVotePanel::StVote));
  }
  // Starts the screen and, with its vote, the guest's; both voting.
  CVotePanel* startBoth() {
    gmClearDemoStart();
    auto* d = static_cast<CClearDemo*>(gmClearDemoNormalGet());
    CVotePanel* host = nullptr;
    runUntil([&] { return (host = dynamic_cast<CVotePanel*>(d->PromptPanel())) && !host->IsReleased(); });
    if (!host) return nullptr;
    guest->Start(gm::clear_demo::CPanelMedia{});
    return runUntil([&] { return voting(*host) && voting(*guest); }) ? host : nullptr;
  }
  bool screenEnded() { return runUntil([] { return (gmMainStatus & kGmStResultDone) != 0; }); }

  std::unique_ptr<RegionBytes> frameArchive;
  std::unique_ptr<CVotePanel> guest;
};

TEST_F(ResultScreenVoteTest, BothContinueAndTheScreenGoesOnToTheStageTheHostPicked) {
  gmNetProgress[0].openMask = gmNetProgress[1].openMask = 1u << 6;  // the one stage open for both
  CVotePanel* host = startBoth();
  ASSERT_NE(host, nullptr);
  both(kPlPadY, kPlPadY);
  ASSERT_TRUE(screenEnded());
  EXPECT_EQ(gmNextStageWord, 6);
  EXPECT_TRUE(guest->Confirmed());
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStNextStage | kGmStRestart), kGmStResultDone | kGmStNextStage);
  EXPECT_EQ(gmNetQuitFlags[0], -1);
}

TEST_F(ResultScreenVoteTest, TheGuestDeclinesAndTheScreenEndsWithoutGoingOn) {
  CVotePanel* host = startBoth();
  ASSERT_NE(host, nullptr);
  both(0, kPlPadX);  // the guest says no: its box asks whether to quit
  ASSERT_TRUE(runUntil([&] { return guest->Box().IsShowing(); }, 60));
  both(kPlPadA, 0);  // its first item, quit: the box runs with the frame's tasks
  ASSERT_TRUE(screenEnded());
  EXPECT_TRUE(host->PeerQuit());
  EXPECT_FALSE(guest->Confirmed());
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStNextStage), kGmStResultDone);
  EXPECT_EQ(gmNetQuitFlags[0], 1);
  EXPECT_EQ(gmNextStageWord, 0xFFFF);
}

}  // namespace
