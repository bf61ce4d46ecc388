// The build and release lists: the mode's start, the pairs run one at a
// time in their order, the online start values, the release list's wait,
// and the take-down that leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/kyRand.h"
#include "game/manager/effects/gmSnap.h"
#include "game/objects/gmRand.h"
#include "platform/plCallLog.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

// Scripted rows: row n's start and poll write "<list> start n" / "<list>
// poll n" with the frame number; its poll answers done after waits[n] polls.
struct RowScript {
  std::vector<std::string> log;
  int frame = 0;
  int waits[2][32] = {};
  int polls[2][32] = {};
};
RowScript gRows;

template <int List, int N>
void rowStart() {
  gRows.log.push_back(std::string(List ? "release" : "build") + " start " + std::to_string(N) + " @" +
                      std::to_string(gRows.frame));
}
template <int List, int N>
int rowPoll() {
  gRows.log.push_back(std::string(List ? "release" : "build") + " poll " + std::to_string(N) + " @" +
                      std::to_string(gRows.frame));
  return ++gRows.polls[List][N] > gRows.waits[List][N] ? 1 : 0;
}
template <int List, size_t... N>
void scriptRows(SS_LIST_PAIR* rows, std::index_sequence<N...>) {
  ((rows[N] = SS_LIST_PAIR{"scripted", rowStart<List, int(N)>, rowPoll<List, int(N)>}), ...);
}

class SsReady : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gRows = RowScript{};
    ssKitWrite(cwd.path(), 0, 1);
  }
  void scriptBuild() { scriptRows<0>(ssBuildPairs, std::make_index_sequence<kSsBuildPairCount>{}); }
  void scriptRelease() { scriptRows<1>(ssReleasePairs, std::make_index_sequence<kSsReleasePairCount>{}); }
  void step() {
    frame();
    ++gRows.frame;
  }
};

TEST_F(SsReady, TheModeStartSetsTheFlagsAndStageAndClearsTheStatus) {
  for (int32_t index : {0, 3, 6, 7, -1, 100}) {
    SCOPED_TRACE(index);
    ssStageIndex = index;
    gmGameFlags = 0xFFFFFFFFu & ~kGmGfSpecial;
    gmStageStatus = 0xFFFFFFFFu;
    gmMainState.status2 = 0xFF;
    gmActTime = 1234;
    gmRingCount = 99;
    ssModeStart();
    EXPECT_EQ(gmGameFlags, ~0x7151Eu);
    EXPECT_EQ(gmStageNo, index >= 0 && index < 7 ? 18 + index : 18);
    EXPECT_EQ(gmStageStatus, 0u);
    EXPECT_EQ(gmMainState.status2, 0u);
    EXPECT_EQ(gmActTime, 0);
    EXPECT_EQ(gmRingCount, 0);
  }
}

// Each pair starts in the frame its predecessor's poll succeeded and is
// polled from the next frame on; the build is done one frame after the last
// poll, and the list object goes the frame after.
TEST_F(SsReady, TheBuildPairsRunOneAtATimeInOrder) {
  scriptBuild();
  gRows.waits[0][3] = 2;  // pair 3 waits two frames
  ssReadyStart();
  KY_TCB* task = uitest::findTask("ssReadyBuild");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0x2000);
  int builtAt = -1;
  for (int f = 0; f < 400 && ssReadyBuildInst; ++f) {
    step();
    if (builtAt < 0 && ssReadyBuilt) builtAt = gRows.frame;
  }
  ASSERT_EQ(ssReadyBuildInst, nullptr);
  EXPECT_EQ(ssReadyIsReady(), 1);
  std::vector<std::string> want;
  // The shared objects, the net start (offline: nothing) and the files come
  // first; the file loader's last frame is the frame before pair 0 starts.
  std::string first = gRows.log.at(0);
  const int start = std::stoi(first.substr(first.find('@') + 1));
  int f = start;
  for (int n = 0; n < kSsBuildPairCount; ++n) {
    want.push_back("build start " + std::to_string(n) + " @" + std::to_string(f));
    for (int w = 0; w <= gRows.waits[0][n]; ++w) {
      ++f;
      want.push_back("build poll " + std::to_string(n) + " @" + std::to_string(f));
    }
  }
  EXPECT_EQ(gRows.log, want);
  EXPECT_EQ(builtAt, f + 2);  // set in the run after the last poll; seen after that frame
  // Offline the start values are not exchanged and no lockstep is made.
  EXPECT_EQ(ssNetScript.begins, 0);
  EXPECT_EQ(ssNetScript.stepsSent, 0);
  EXPECT_EQ(ssNetInstanceExists(), 0);
}

TEST_F(SsReady, OnlineTheGuestAdoptsTheHostsValuesAndSeed) {
  struct Case {
    const char* what;
    int32_t host;
    int32_t agreed[4];
    int32_t index, flag;
    int16_t pads[2];
  };
  gsMainPadIndex = 2;
  const Case cases[] = {
      {"host, first player here", 1, {5, 1, 0, 12345}, 5, 1, {2, -1}},
      {"host, first player remote", 1, {5, 1, 1, 12345}, 5, 1, {-1, 2}},
      {"guest, host's first player", 0, {4, 0, 0, 777}, 4, 0, {-1, 2}},
      {"guest, first player here", 0, {4, 0, 1, 777}, 4, 0, {2, -1}},
      {"out of range", 0, {7, 2, 0, 1}, 0, 0, {-1, 2}},
      {"negative", 0, {-3, -1, 0, 1}, 0, 0, {-1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRows = RowScript{};
    sstest::ssWordsReset();
    gsLanguage = 1;
    ssNetGetInstance()->host = static_cast<uint8_t>(c.host);
    ssNetScript.startFrames = 3;
    ssNetScript.useAgreed = 1;
    std::copy(c.agreed, c.agreed + 4, ssNetScript.agreed);
    ssNetScript.stepFrames = 2;
    gmStartValue[0] = 2;
    gmStartValue[1] = 1;
    ASSERT_TRUE(build(1, 0, kSsCoopOnline));
    EXPECT_EQ(ssNetScript.begins, 1);
    EXPECT_EQ(ssNetScript.begun[0], 1);
    EXPECT_EQ(ssNetScript.begun[2], 0);  // the first player's pad is the main pad
    EXPECT_EQ(ssStageIndex, c.index);
    EXPECT_EQ(ssPlayModeFlag, c.flag);
    EXPECT_EQ(gmRandSeed, static_cast<uint32_t>(c.agreed[3]));
    const int32_t r = kyRand();
    kySrand(static_cast<uint32_t>(c.agreed[3]));
    EXPECT_EQ(r, kyRand());
    EXPECT_EQ(gmStartValue[0], c.pads[0]);
    EXPECT_EQ(gmStartValue[1], c.pads[1]);
    // The step barrier, then the lockstep goes (the loop makes a fresh one).
    EXPECT_EQ(ssNetScript.stepsSent, 1);
    EXPECT_EQ(ssNetInstanceExists(), 0);
    ssReadyRelease();
    ASSERT_TRUE(frameUntil([] { return !ssReadyReleaseInst; }));
  }
}

TEST_F(SsReady, ALostSessionDropsToModeOneAndLeavesTheLobbyThenBuildsOn) {
  static int32_t mode = 3;
  static int left = 0;
  SS_HOOKS hooks{};
  hooks.onlineModeSet = [](int32_t m) { mode = m; };
  ssHooksSet(ssHooksScripted(hooks));
  GM_GAME_HOOKS game{};
  game.netLobbyLeave = [] { ++left; };
  gmGameHooksSet(game);
  ssNetScript.lost = 1;
  ASSERT_TRUE(build(2, 1, kSsCoopOnline));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(ssStageIndex, 2);  // the values it has
}

TEST_F(SsReady, SeedsFromTheTimerSaturate) {
  EXPECT_EQ(ssSeedFromFloat(12345.9f), 12345u);
  EXPECT_EQ(ssSeedFromFloat(-5.0f), 0u);
  EXPECT_EQ(ssSeedFromFloat(1e20f), 0xFFFFFFFFu);
  EXPECT_EQ(ssSeedFromFloat(std::nanf("")), 0u);
}

TEST_F(SsReady, ThePopupIsFreeWithoutOneOrOutsideItsMessageState) {
  static int inMessage = 0, closeAsked = 0;
  EXPECT_EQ(ssIsPopupBusy(), 1);
  ssPopupCloseRequest();
  SS_HOOKS hooks{};
  hooks.popupInMessage = [] { return inMessage; };
  hooks.popupCloseRequestSet = [] { ++closeAsked; };
  ssHooksSet(ssHooksScripted(hooks));
  EXPECT_EQ(ssIsPopupBusy(), 1);
  ssPopupCloseRequest();
  EXPECT_EQ(closeAsked, 0);
  inMessage = 1;
  EXPECT_EQ(ssIsPopupBusy(), 0);
  ssPopupCloseRequest();
  EXPECT_EQ(closeAsked, 1);
}

TEST_F(SsReady, TheResultScreenStop) {
  struct Case {
    uint32_t status, after;
    int stopped;
  };
  for (const Case& c : {Case{kGmStResultDone | kGmStResultStarted | kGmStRestart | 0x100, 0x100, 1},
                        Case{kGmStRestart, 0, 1}, Case{kGmStResultStarted, 0, 1}}) {
    gmStageStatus = c.status;
    ssResultScreenStop();
    EXPECT_EQ(gmStageStatus, c.after);
    EXPECT_EQ(ssResultScreenStopped(), c.stopped);
  }
}

// The release list waits for a running build list, clears the built flag,
// runs its pairs in order and takes everything down: no global, no task and
// no heap block is left.
TEST_F(SsReady, TheReleaseListWaitsForTheBuildThenTakesEverythingDown) {
  const uint32_t baseline = kyHeapBlocksInUse();
  scriptRelease();
  gRows.waits[1][4] = 1;
  // Pair 0 of the build list holds it until the release list is running.
  static int gate = 0;
  gate = 0;
  ssBuildPairs[0].poll = [] { return gate; };
  ssReadyStart();
  ASSERT_TRUE(frameUntil([] { return ssFileLoaderExists() == 0 && ssFileSlot[36] != nullptr; }));
  EXPECT_NE(ssFenceExists(), 0);
  EXPECT_NE(ssMsgBoxGet(), nullptr);
  EXPECT_NE(ssGfxExists(), 0);
  EXPECT_NE(gmSnapTarget(), nullptr);
  ssReadyRelease();
  KY_TCB* task = uitest::findTask("ssReadyRelease");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0x1000);
  for (int f = 0; f < 5; ++f) step();
  EXPECT_TRUE(gRows.log.empty());  // nothing released while the build runs
  gate = 1;
  for (int f = 0; f < 200 && ssReadyReleaseInst; ++f) {
    step();
    if (!gRows.log.empty()) {
      EXPECT_EQ(ssReadyBuilt, 0);
    }
  }
  ASSERT_EQ(ssReadyReleaseInst, nullptr);
  EXPECT_EQ(ssReadyBuildInst, nullptr);
  EXPECT_EQ(ssReadyBuilt, 0);
  // The pairs in order, each polled until done.
  int n = 0;
  for (const std::string& line : gRows.log) {
    if (line.rfind("release start ", 0) == 0) {
      EXPECT_EQ(line.substr(14, line.find(' ', 14) - 14), std::to_string(n)) << line;
      ++n;
    }
  }
  EXPECT_EQ(n, kSsReleasePairCount);
  // Every global the take-down names is null and no task is left.
  EXPECT_EQ(ssFenceExists(), 0);
  EXPECT_EQ(ssMsgBoxGet(), nullptr);
  EXPECT_EQ(ssGfxExists(), 0);
  EXPECT_EQ(gmSnapTarget(), nullptr);
  EXPECT_EQ(ssFileLoaderExists(), 0);
  for (void* slot : ssFileSlot) EXPECT_EQ(slot, nullptr);
  frame();
  for (const char* name : {"ssReadyBuild", "ssReadyRelease", "SsUserName", "SsFileLoad", "MsgBoxMessage"}) {
    EXPECT_EQ(uitest::findTask(name), nullptr) << name;
  }
  EXPECT_EQ(kyHeapBlocksInUse(), baseline);
}

// The program's rows over the offline build and release: the popup is made
// and opened, the ranking menu's steps are asked, the modules of this layer
// are built and released.
TEST_F(SsReady, TheProgramsRowsBuildAndReleaseOffline) {
  static std::vector<std::string> calls;
  calls.clear();
  GM_STAGE_HOOKS stage{};
  stage.netPopupCreate = [] { calls.push_back("popup create"); };
  stage.netPopupIsOpen = [] { return 1; };
  stage.netPopupOpen = [] { calls.push_back("popup open"); };
  stage.netPopupGone = [] { return 1; };
  gmStageHooksSet(stage);
  SS_HOOKS hooks{};
  hooks.rankMenuBuild1 = [] { calls.push_back("rank build 1"); };
  hooks.rankMenuBuild2 = [] { calls.push_back("rank build 2"); };
  hooks.rankMenuRelease = [] { calls.push_back("rank release"); };
  hooks.rankMenuReleaseAll = [] { calls.push_back("rank release all"); };
  ssHooksSet(ssHooksScripted(hooks));
  ASSERT_TRUE(build());
  EXPECT_EQ(ssFenceState(), kSsFenceBuilt);
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return !ssReadyReleaseInst; }));
  const std::vector<std::string> want = {"popup create", "rank build 1", "rank build 2",
                                         "rank release", "popup open",   "rank release all"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(ssFenceExists(), 0);
}

}  // namespace
