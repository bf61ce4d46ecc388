// Two peers of an online co-op stage in two processes over the lobby service
// program (loopback only, a port the system picks). Each peer is this test
// program run with NetPeer.Run and its role in the environment: it meets the
// other through the service, swaps progress, starts the stage, plays scripted
// pads, syncs the result values and ends (or runs the act-clear result
// screen and votes through it); it logs every frame the game advanced
// {frame, both pads, the players' digest}. The harness
// (twoProcessHarness.h) bounds every wait by the wall clock and kills what is
// left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/flow/gmGameClose.h"
#include "game/manager/flow/gmHooksFill.h"
#include "game/manager/screens/gmResultChoice.h"
#include "game/objects/gmDrawExec.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "frontend/boot/dmTitleSound.h"
#include "online/aoGameHooks.h"
#include "online/aoScenes.h"
#include "online/aoSsHooks.h"
#include "online/aoSysHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetMember.h"
#include "online/gmNetProgress.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "online/net/dmSessionStart.h"
#include "online/ranking/dmSelWin.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "special_stage/online/ssHooks.h"
#include "shell/gsSysHooks.h"
#include "shell/gsBuiltinArchive.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/online/twoProcessHarness.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/worlds/plyDigest.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/worlds/resultScreenSupport.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmNotice.h"

namespace gmtest {
namespace {

using twoproc::PeerClock;
using twoproc::peerEnv;
using twoproc::TwoProcess;

// The pad a role holds on the n-th frame the game advanced: runs, jumps and
// turns that differ between the roles.
uint16_t peerPad(bool host, int n) {
  const int phase = (n / (host ? 90 : 70)) % 4;
  static constexpr uint16_t kDirs[4] = {kKyPadRight, kKyPadRight, kKyPadLeft, 0};
  uint16_t pad = kDirs[phase];
  if (n % (host ? 47 : 61) < 6) pad |= kKyPadA;
  return pad;
}

// The name a HUD plate (player 0 or 1) shows: its glyphs' frames up to the
// first 0; empty without the HUD's plates.
std::string hudPlate(int player) {
  std::string s;
  const GM_FIX_PART* p = gmFixWork ? gmFixWork->slots[10] : nullptr;
  for (int i = 0; p && i < kGmNetNameChars; ++i) {
    const GM_FIX_ELEMENT* e = p->elements[1 + 17 * player + i];
    if (!e || e->kya.time == 0.0f) break;
    s += char(int(e->kya.time));
  }
  return s;
}

class NetPeer : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    GM_GAME_HOOKS h{};
    gmPlyGameHooksFill(&h);
    aoGameHooksFill(&h);
    aoSelWinGameHooksFill(&h);
    gmNetMemberGameHooksFill(&h);
    gmGameHooksSet(h);
    SS_HOOKS s{};
    aoSsHooksFill(&s);
    ssHooksSet(s);
    // The system hooks the online peer answers through (who hosts, the game
    // flags), as the program's wiring installs them.
    savedSys = gsSysHooks();
    GS_SYS_HOOKS sys{};
    gmSysHooksFill(&sys);
    aoSysHooksFill(&sys);
    gsSysSetHooks(sys);
  }
  void TearDown() override {
    // The game closes as the program does at its end: a stage that ended in
    // a retry keeps its files and resource table for the restart, and only
    // the close takes them back.
    int closed = 0;
    testwait::stepUntil([&] { return (closed = gmGameCloseStep()) != 0; }, flowFrame);
    EXPECT_EQ(closed, 1);
    gmOnlinePlay = 0;
    gmNetLockstepDelete();
    delete gmNetExchangeGet();
    aoSyncDropChannels();
    aoSyncManagerDelete();
    aoSessionDelete();
    ssHooksSet(SS_HOOKS{});
    gsSysSetHooks(savedSys);
    dmMsgBoxSetFrameArchive(nullptr);
    FlowTest::TearDown();
    plOnlineShutdown();
  }
  bool timeLeft() const { return PeerClock::now() < deadline; }
  template <typename F>
  bool pumpUntil(F done) {
    return twoproc::pumpUntil(deadline, done);
  }
  // A stage that ended towards the session start runs on into it: the
  // notice it opened (0 none) and where it leaves to are logged.
  template <typename F>
  void runSessionStart(FILE* log, F paced) {
    uitest::recordingAudioStart();  // it keeps the title's sound bank
    aoScenesInstall();
    gsSeqMain(nullptr);
    int32_t notice = 0;
    while (timeLeft() && !gsSeqState.armed) {
      const dmSessionStart* s = dmSessionStartGet();
      if (s && !notice && s->notice) notice = s->noticeIndex;
      paced();
    }
    std::fprintf(log, "scene16 notice %d exit %d next %d mode %d\n", notice, gsSeqState.armed ? gsSeqState.lastExit : -1,
                 gsSeqState.pendingNo, aoNetModeGet());
    delete dmSessionStartGet();
    dmNoticeDelete();
    testwait::stepUntil([] { return dmTitleSoundGone() != 0; }, [&] {
      dmTitleSoundRelease();
      paced();
    });
    gsSeqResetCreates();
    uitest::recordingAudioStop();
  }
  // The act-clear result screen's archives and the vote's message files,
  // with the message box's frame, as the program finds them; and the object
  // system's model draw task, which the program's wiring installs and the
  // screen's still picture is taken in.
  void writeResultScreen() {
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root, f);
    uitest::resultVoteMessagesStore(data.root);
    for (const std::string& p : resultArchivePaths(kGsLangEnglish)) write(p, resultArchiveFile(p, {.length = 10}));
    gsLanguage = kGsLangEnglish;
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    frameArchive = std::make_unique<RegionBytes>(gsBuiltinArchiveBytes());
    ASSERT_EQ(kyDataRelocate(frameArchive->data(), frameArchive->size()), 1);
    dmMsgBoxSetFrameArchive(frameArchive->as<KY_ARCHIVE>());
    gmObjDrawServicesInstall();
  }
  // The result screen's continue vote as a player casts it: Y (go on) once
  // the vote runs, then in the stage window `moves` presses of down and the
  // decide button. Runs until the screen is done; the position the window
  // closed on is logged with the stage both agreed on.
  template <typename F>
  void castVote(FILE* log, F paced, int moves) {
    using gm::clear_demo::CVotePanel;
    bool voted = false;
    int32_t picked = -1;
    while (timeLeft() && !gsSeqState.armed && !(gmMainStatus & kGmStResultDone)) {
      auto* demo = gmClearDemoHolderFind() ? static_cast<gm::clear_demo::CClearDemo*>(gmClearDemoNormalGet()) : nullptr;
      auto* vote = demo ? dynamic_cast<CVotePanel*>(demo->PromptPanel()) : nullptr;
      auto* win = vote ? dynamic_cast<dmSelWin*>(vote->SelWin()) : nullptr;
      uint16_t press = 0;
      if (kyPads[0].held) {
        // a frame without buttons between two presses
      } else if (vote && !voted && vote->InPanelState(gm::clear_demo::PanelState(&CVotePanel::StVote))) {
        press = kKyPadY;
        voted = true;
      } else if (win && picked < 0 && win->state.fn == &dmSelWin::StInput) {
        press = moves-- > 0 ? uint16_t{kKyPadDown} : uint16_t{gsButtonDecide};
        if (press == gsButtonDecide) picked = static_cast<int32_t>(win->cursor);
      }
      kyPads[0].held = kyPads[0].pressed = kyPads[0].repeat = press;  // pressed on this frame
      paced();
      kyPads[0].pressed = kyPads[0].repeat = 0;
    }
    std::fprintf(log, "vote %d picked %d next %d go %d\n", voted ? 1 : 0, picked, int{gmNextStageWord},
                 (gmMainStatus & kGmStNextStage) ? 1 : 0);
  }
  PeerClock::time_point deadline;
  std::unique_ptr<RegionBytes> frameArchive;
  GS_SYS_HOOKS savedSys{};
};

// A stage that ends in a retry (a miss with lives left, as the time limit
// gives) and is not restarted: the teardown leaves nothing behind.
TEST_F(NetPeer, AStageEndedInARetryIsClosedWithTheGame) {
  if (std::getenv("KY_NET_PEER")) GTEST_SKIP() << "inside a peer";
  writeStage(gmStageNo, 0, 1);
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  gmActTime = kGmPlyTimeLimit + 1;
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_EQ(gmGameFlags & kGmGfTimeOver, kGmGfTimeOver);
}

TEST_F(NetPeer, Run) {
  const char* role = std::getenv("KY_NET_PEER");
  if (!role) GTEST_SKIP() << "a peer of the two-process test";
  const bool host = std::string(role) == "host";
  deadline = PeerClock::now() + std::chrono::seconds(peerEnv("KY_NET_PEER_SECONDS", 60));
  const int frameBudget = peerEnv("KY_NET_PEER_FRAMES", 3000);
  const int exitAt = peerEnv("KY_NET_PEER_EXIT_AT", 0);
  const int stallAt = peerEnv("KY_NET_PEER_STALL_AT", 0);
  // -1: the harness ends the stage after the result values; else the result
  // screen runs and this peer votes to go on, with this many moves in the
  // stage window.
  const int voteMoves = peerEnv("KY_NET_PEER_VOTE_MOVES", -1);
  // The slots' pads as the lobby's start sets them when the host plays the
  // lead (0) or the partner (1): this peer's slot on its pad, the other -1.
  const int hostPlays = peerEnv("KY_NET_PEER_HOST_PLAYS", 0);
  // The fixed step: one game frame per step of wall-clock time, the game's
  // period once the peer waits on the other (twoproc::PeerPace).
  const auto step = std::chrono::microseconds(peerEnv("KY_NET_PEER_STEP_US", 1000));
  twoproc::PeerPace pace(step);
  // What the HUD's name plates show while the session holds, and once it
  // is lost.
  std::string platesLive, platesLost;
  const auto paced = [&] {
    pace.wait();
    flowFrame();
    if (platesLost.empty() && gmNetGet() && gmNetGet()->IsLost() && !hudPlate(0).empty())
      platesLost = hudPlate(0) + " " + hudPlate(1);
    if (platesLive.empty() && gmNetGet() && !gmNetGet()->IsLost() && !hudPlate(0).empty())
      platesLive = hudPlate(0) + " " + hudPlate(1);
  };
  FILE* log = twoproc::openLog();
  ASSERT_NE(log, nullptr);

  ASSERT_TRUE(twoproc::signInAndMeet(host, 51, deadline));
  std::fprintf(log, "met\n");

  // The progress exchange over a fresh sync manager, at the game's pace (its
  // waits count frames, as the peer's do).
  aoSyncCreate();
  aoSyncOpenMsg(4, 4);
  gmNetExchangeCreate();
  ASSERT_TRUE(twoproc::pumpUntil(
      deadline,
      [] {
        gmNetExchange* x = gmNetExchangeGet();
        return !x || (x->Update(0), false);
      },
      useconds_t(step.count())));
  std::fprintf(log, "exchanged %d mode %d\n", gmNetProgressFlags.exchanged, aoNetModeGet());
  if (!gmNetProgressFlags.exchanged) {
    // Without the peer's progress no online stage starts: offline from here.
    std::fclose(log);
    return;
  }

  // The stage: lead and partner in both processes, each peer's pad steers the
  // slot its player chose in the lobby.
  gmGameFlags |= kGmGfOnline;
  gmOnlinePlay = 1;
  gmCampaignValue[1] = 1;
  if (voteMoves >= 0) {
    ASSERT_NO_FATAL_FAILURE(writeResultScreen());
  }
  const bool localFirst = (hostPlays == 0) == host;
  gmStartValue[0] = localFirst ? int16_t{0} : int16_t{-1};
  gmStartValue[1] = localFirst ? int16_t{-1} : int16_t{0};
  if (const aoLobbySession* s = aoSessionGet()) std::fprintf(log, "own %s\n", s->Member(aoSessionOwnIndex()).name);
  writeStage(gmStageNo, 0, 1);
  gmGameStart();
  uint64_t digest = 0;
  int advanced = 0;
  int32_t played = gmMainState.playFrames;
  uint16_t playersHeld[2] = {};  // every button each player read
  while (advanced < frameBudget && timeLeft() && !gsSeqState.armed) {
    kyPads[0].held = peerPad(host, advanced);
    paced();
    if (gmMainState.playFrames == played) continue;
    played = gmMainState.playFrames;
    digest = plytest::plyFrameDigest(digest, gmPlyOfSlot(0), gmPlyOfSlot(1));
    for (int k = 0; k < 2; ++k)
      if (GM_PLY_WORK* p = gmPlyOfSlot(k)) playersHeld[k] |= p->held;
    std::fprintf(log, "%d %04x %04x %016llx\n", advanced, kyPads[0].held, kyPads[1].held,
                 static_cast<unsigned long long>(digest));
    if (++advanced == exitAt) _exit(0);  // killed mid-stage
    if (advanced == stallAt) {
      // The service dies under a running stage: the peer pumps on.
      while (timeLeft() && !gsSeqState.armed) paced();
    }
  }
  std::fprintf(log, "players read %d %d\n", playersHeld[0] != 0, playersHeld[1] != 0);
  gmNetLockstep* l = gmNetGet();
  if (l && !gsSeqState.armed) {
    std::fprintf(log, "seed %08x delay %d\n", l->link.exchangedSeed, l->inputDelay);
    std::fprintf(log, "recovered %d\n", aoSyncRecoveredInputs());
    // The clear: the result values are synced.
    gmMainStatus |= kGmStCleared;
    while (timeLeft() && !gsSeqState.armed && !(gmMainStatus & kGmStResultsSynced)) paced();
    if (gmMainStatus & kGmStResultsSynced)
      std::fprintf(log, "values %d %d %d %d\n", gmMainState.lives, gmActResultTime, gmActResultRings, gmActResultScore);
    if (voteMoves >= 0) {
      castVote(log, paced, voteMoves);
    } else {
      // Then both end together.
      if (gmNetLockstep* n = gmNetGet(); n && !n->lost) n->StartEndPhase();
      while (timeLeft() && !gsSeqState.armed && gmNetGet() && !gmNetGet()->endDone) paced();
      if (gmNetGet()) std::fprintf(log, "ended %d\n", gmNetGet()->endDone);
      gmMainStatus |= kGmStResultDone;
    }
  }
  while (timeLeft() && !gsSeqState.armed) paced();
  std::fprintf(log, "exit %d mode %d\n", gsSeqState.armed ? gsSeqState.lastExit : -1, aoNetModeGet());
  std::fprintf(log, "plates in play: %s\n", platesLive.empty() ? "blank" : platesLive.c_str());
  std::fprintf(log, "plates after the loss: %s\n", platesLost.empty() ? "blank" : platesLost.c_str());
  // The harness lets the peers go once both have logged their exit (or one is
  // gone): a peer that ended first and quit at once would take its lobby
  // membership along while the other still finishes its stage.
  for (const char* release = std::getenv("KY_NET_PEER_RELEASE"); release && timeLeft() && access(release, F_OK) != 0;) {
    plOnlineRunCallbacks();
    usleep(2000);
  }
  if (stallAt) {
    // The lost service signs the player out (the link's time-out) before the
    // session start asks.
    while (timeLeft() && plOnlineLoggedOn()) {
      plOnlineRunCallbacks();
      paced();
    }
  }
  if (gsSeqState.armed && gsSeqState.pendingNo == kGsSceneSessionStart) runSessionStart(log, paced);
  std::fclose(log);
  EXPECT_TRUE(timeLeft());
}


// The host plays the lead (the harness's lobby pads): both machines advance
// the same players frame by frame.
TEST_F(TwoProcess, BothPeersPlayTheSameGame) {
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.line(i, "exchanged"), "exchanged 1 mode 3") << i;
    EXPECT_EQ(r.peers[i].frames.size(), 3000u) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 0 mode 3") << i;
    EXPECT_EQ(r.line(i, "ended"), "ended 1") << i;
    EXPECT_EQ(r.line(i, "players read"), "players read 1 1") << i;  // both peers' pads steer
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
  const std::string seed = r.line(0, "seed");
  EXPECT_EQ(seed, r.line(1, "seed"));
  const int delay = std::atoi(seed.substr(seed.find("delay") + 6).c_str());
  EXPECT_GE(delay, 3);  // measured 2..15, plus one
  EXPECT_LE(delay, 16);
  EXPECT_NE(r.line(0, "values"), "");
  EXPECT_EQ(r.line(0, "values"), r.line(1, "values"));
}

// The host chose to play the partner: the guest's pad plays the first slot
// on both machines, so both play the same game and show the guest's name on
// the first plate.
TEST_F(TwoProcess, AHostPlayingThePartnerShowsTheGuestOnTheFirstPlate) {
  r.hostPlays = 1;
  r.frames = 600;
  r.run();
  std::string own[2];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.peers[i].frames.size(), 600u) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 0 mode 3") << i;
    EXPECT_EQ(r.line(i, "players read"), "players read 1 1") << i;
    const std::string line = r.line(i, "own ");
    own[i] = line.size() > 4 ? line.substr(4) : "";
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
  ASSERT_FALSE(own[0].empty());
  ASSERT_NE(own[0], own[1]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.line(i, "plates in play"), "plates in play: " + own[1] + " " + own[0]) << i;
}

// The clear's result screen on both peers: each votes to go on through its
// own screen, the host takes the random item and the guest a stage; the
// guest's pick crosses to the host, whose final value both take.
TEST_F(TwoProcess, BothPeersVoteToGoOnAndTakeTheGuestsStage) {
  r.frames = 600;
  r.voteMoves[0] = 0;
  r.voteMoves[1] = 1;
  r.run();
  int picked[2] = {}, next[2] = {}, go[2] = {};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(std::sscanf(r.line(i, "vote 1 ").c_str(), "vote 1 picked %d next %d go %d", &picked[i], &next[i], &go[i]), 3)
        << i;
    EXPECT_EQ(go[i], 1) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 7 mode 3") << i;  // on to the next stage
  }
  EXPECT_EQ(picked[0], kDmSelWinRandom);
  EXPECT_GE(picked[1], 0);
  EXPECT_LE(picked[1], 24);
  EXPECT_EQ(next[0], picked[1]);
  EXPECT_EQ(next[1], picked[1]);
}

TEST_F(TwoProcess, ALossyLinkPlaysTheSameGame) {
  r.serviceOptions = {"--delay=30", "--jitter=10", "--loss=10", "--seed=7"};
  r.stepUs = 6000;  // 30 ms is about five frames
  r.seconds = 80;
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.peers[i].frames.size(), 3000u) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 0 mode 3") << i;
    const std::string recovered = r.line(i, "recovered");
    EXPECT_GT(std::atoi(recovered.c_str() + 10), 0) << i;  // lost inputs came with later payloads
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
  EXPECT_EQ(r.line(0, "seed"), r.line(1, "seed"));
  EXPECT_EQ(r.line(0, "values"), r.line(1, "values"));
}

// A poor link between each peer and the service, both ways and for every
// kind of datagram: a fifth of them lost, the rest 50 to 100 ms late. The
// clear's result values cross as a reliable message, which such a link can
// hold back for seconds; both peers still agree on them and end together.
TEST_F(TwoProcess, TheClearsResultsSyncOverALossyLink) {
  r.lossy = PL_LOSSY_LINK{20, 50, 100, 4};
  r.stepUs = 16667;  // the game's 60 frames a second
  r.frames = 600;
  r.seconds = 75;
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.peers[i].frames.size(), 600u) << i;
    EXPECT_NE(r.line(i, "values"), "") << i;
    EXPECT_EQ(r.line(i, "ended"), "ended 1") << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 0 mode 3") << i;
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
  EXPECT_EQ(r.line(0, "values"), r.line(1, "values"));
}

// The same poor link from the meeting on: the progress exchange crosses it
// too. The exchange's turns can come seconds late; both peers wait for a
// peer they still hear, take the records and play the stage together.
TEST_F(TwoProcess, TheProgressExchangeCompletesOverALossyLink) {
  r.lossy = PL_LOSSY_LINK{20, 50, 100, 2};
  r.lossyExchange = true;
  r.stepUs = 16667;
  r.frames = 120;
  r.seconds = 50;
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.line(i, "exchanged"), "exchanged 1 mode 3") << i;
    EXPECT_EQ(r.peers[i].frames.size(), 120u) << i;
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
}

// A poor link between each peer and the service, both ways and for every
// kind of datagram, that also delivers some datagrams twice and holds some
// back past those sent after them: at a tenth lost, and at a fifth, the
// whole stage is played and its results agree. (The transport used to give
// up on a link once one reliable message had been lost five times in a row,
// which at a fifth lost came within half a minute.) Nothing the game says
// blames the service. The two links run at once, each with its own service
// and peers.
TEST_F(TwoProcess, ALinkThatLosesDuplicatesAndReordersPlaysAWholeStage) {
  struct Case {
    uint32_t loss;
    uint64_t seed;
  } cases[] = {{10, 3}, {20, 4}};
  twoproc::TwoProcessRun runs[2];
  std::vector<std::thread> threads;
  for (size_t c = 0; c < 2; ++c) {
    twoproc::TwoProcessRun& run = runs[c];
    run.lossy = PL_LOSSY_LINK{cases[c].loss, 50, 100, cases[c].seed, 1, 2};
    run.stepUs = 16667;  // the game's 60 frames a second
    run.frames = 3000;
    run.seconds = 110;
    run.tag = "_link" + std::to_string(c);
    threads.emplace_back([&run] { run.run(); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t c = 0; c < 2; ++c) {
    const twoproc::TwoProcessRun& run = runs[c];
    SCOPED_TRACE(std::to_string(cases[c].loss) + "% lost");
    std::fprintf(stderr, "%u%% lost (%llu lost, %llu twice, %llu late): %zu and %zu frames\n", cases[c].loss,
                 static_cast<unsigned long long>(run.lost), static_cast<unsigned long long>(run.duplicated),
                 static_cast<unsigned long long>(run.reordered), run.peers[0].frames.size(), run.peers[1].frames.size());
    EXPECT_GT(run.duplicated, 0u);
    EXPECT_GT(run.reordered, 0u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(run.peers[i].status, 0) << i;
      EXPECT_EQ(run.peers[i].frames.size(), 3000u) << i;
      EXPECT_NE(run.line(i, "values"), "") << i;
      EXPECT_EQ(run.line(i, "exit"), "exit 0 mode 3") << i;
      for (const std::string& said : run.peers[i].said) {
        EXPECT_EQ(said.find("did not answer"), std::string::npos) << said;
        EXPECT_EQ(said.find("refused"), std::string::npos) << said;
      }
    }
    EXPECT_EQ(run.peers[0].frames, run.peers[1].frames);
    EXPECT_EQ(run.line(0, "values"), run.line(1, "values"));
    if (HasFailure()) run.report();
  }
}

TEST_F(TwoProcess, TheHostGivesUpOnAGuestThatIsGone) {
  r.guestExitAt = 1500;
  r.run();
  EXPECT_EQ(r.peers[1].status, 0);
  EXPECT_EQ(r.peers[1].frames.size(), 1500u);
  EXPECT_EQ(r.peers[0].status, 0);
  EXPECT_LT(r.peers[0].frames.size(), 1500u + 16);  // at most the delay ahead
  // Online mode 1 (the lobby left) and the stage's end to the session's end,
  // whose notice says the session was lost; then the main menu, online.
  EXPECT_EQ(r.line(0, "exit"), "exit 2 mode 1");
  EXPECT_EQ(r.line(0, "scene16"), "scene16 notice 4 exit 0 next 4 mode 3");
  // Until the stage ends the HUD's name plates say the players are gone.
  EXPECT_EQ(r.line(0, "plates after"), "plates after the loss: ERROR ERROR");
}

// A busy machine holds the guest off its cores for a second and a half in
// play: the host waits for its inputs (once it has stalled for a while its
// frames take the game's period, and the game waits 300 stalled frames) and
// both play on to the end together.
TEST_F(TwoProcess, AGuestHeldOffItsCoresForASecondIsWaitedFor) {
  r.frames = 600;
  r.holdGuestAt = 200;
  r.holdGuestMs = 1500;
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.peers[i].frames.size(), 600u) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 0 mode 3") << i;
  }
  EXPECT_EQ(r.peers[0].frames, r.peers[1].frames);
}

TEST_F(TwoProcess, ALostServiceSignsBothOut) {
  r.killServiceAt = 1000;
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 2 mode 1") << i;
    // Signed out: the notice says the session was lost; to the main menu.
    EXPECT_EQ(r.line(i, "scene16"), "scene16 notice 4 exit 0 next 4 mode 3") << i;
  }
}

// The host's account on the service (the fault injector's sender).
constexpr const char* kHostAccount = "51";

TEST_F(TwoProcess, AStartValueOutOfRangeEndsTheSessionOnTheReceiver) {
  // Byte 16 of the host's payloads: the start word's stage byte (the
  // exchange's open mask and shorter payloads are left alone or untouched).
  r.serviceOptions = {std::string("--fault=") + kHostAccount + ":-1:0:1000000:rewrite=16=FF"};
  r.run();
  EXPECT_EQ(r.peers[1].status, 0);
  EXPECT_EQ(r.line(1, "exchanged"), "exchanged 1 mode 3");
  EXPECT_TRUE(r.peers[1].frames.empty());
  EXPECT_EQ(r.line(1, "exit"), "exit 2 mode 0");  // the session deleted
  EXPECT_EQ(r.line(1, "scene16"), "scene16 notice 4 exit 0 next 4 mode 3");
  EXPECT_EQ(r.peers[0].status, 0);
  EXPECT_EQ(r.line(0, "exit").substr(0, 6), "exit 2");
}

TEST_F(TwoProcess, AProgressEntryOutOfRangeEndsTheSessionBeforeAnyStage) {
  // Byte 28 of the host's payloads: the first entry byte of its progress
  // record, now stage 3 (no act).
  r.serviceOptions = {std::string("--fault=") + kHostAccount + ":-1:0:1000000:rewrite=28=03"};
  r.run();
  EXPECT_EQ(r.peers[1].status, 0);
  EXPECT_EQ(r.line(1, "exchanged"), "exchanged 0 mode 0");
  EXPECT_EQ(r.peers[0].status, 0);
  EXPECT_EQ(r.line(0, "exchanged").substr(0, 11), "exchanged 0");
}

}  // namespace
}  // namespace gmtest
