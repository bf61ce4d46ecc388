// The entry's own steps: the single-instance lock and the online service.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyFrame.h"
#include "framework/kyWindow.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plDisplayLoss.h"
#include "platform/plInstanceLock.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

std::vector<std::string> gBoxTexts;
std::vector<std::string> gBoxCaptions;
PlAnswer boxHook(const PlMessageBoxDesc& d) {
  gBoxTexts.emplace_back(d.text);
  gBoxCaptions.emplace_back(d.caption);
  return PlAnswer::Yes;
}

// Lock files go into the test's own folder.
class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    runtimeDir.emplace(cwd.path());
    plMessageBoxSetHook(boxHook);
    gBoxTexts.clear();
    gBoxCaptions.clear();
    options.headless = true;
    options.noPacing = true;
    options.frameLimit = 3;
    options.instanceLock = "gs_main_test_lock";
  }
  void TearDown() override {
    // A program runs system initialisation once; these tests run it again.
    gsSysInitReset();
    gsSeqResetCreates();
    plOnlineFailInit(0);
    plMessageBoxSetHook(nullptr);
    plWindowSystemTerm();
    runtimeDir.reset();
  }
  int run() {
    plDebugCaptureBegin();
    plCallLogBegin();
    int code = gsMain(options);
    log = plCallLogEnd();
    plDebugCaptureEnd();
    return code;
  }
  bool called(const char* name) const {
    for (const std::string& s : log) {
      if (s == name) return true;
    }
    return false;
  }

  ScopedTempCwd cwd;
  std::optional<RuntimeDirScope> runtimeDir;
  GS_RUN_OPTIONS options;
  std::vector<std::string> log;
};

// The device of a run keeps no records (a run lasts hours), yet sees the
// frames: the sizes just before the device goes.
uint64_t gKept = 0, gCounted = 0;
void takeRecordSizes(const char* line) {
  if (std::string(line) != "kyRenderTargetDestroy" || !kyDevice()) return;
  const PlDeviceRecord& r = plDeviceRecord(kyDevice());
  gKept = r.draws.size() + r.clears.size() + r.locks.size();
  gCounted = r.unrecordedDraws + r.unrecordedClears;
}

TEST_F(Entry, SecondInstanceEndsAtOnceWithoutAWindow) {
  PlInstanceLock* first = nullptr;
  ASSERT_EQ(plInstanceLockAcquire(options.instanceLock.c_str(), &first), PlInstanceLockResult::Acquired);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"plInstanceLockAcquire"}));  // no online service, no window
  EXPECT_TRUE(gBoxTexts.empty());
  plInstanceLockRelease(first);
  // Released: the next run starts, runs its frames and ends cleanly, its
  // device recording nothing; the switch is the tests' again afterwards.
  gKept = 0;
  gCounted = 0;
  plCallLogSetObserver(takeRecordSizes);
  EXPECT_EQ(run(), 0);
  plCallLogSetObserver(nullptr);
  EXPECT_EQ(gKept, 0u);
  EXPECT_GT(gCounted, 0u);
  EXPECT_TRUE(plHeadlessConfig().recording);
  EXPECT_TRUE(called("kyWindowInit"));
  EXPECT_TRUE(called("plOnlineShutdown"));
  EXPECT_TRUE(called("plInstanceLockRelease"));
  EXPECT_FALSE(plOnlineIsUp());
  EXPECT_EQ(plOnlineOverlayPosition(), kPlOverlayBottomRight);
}

// The run signs in with the online options: seen right after initialisation.
std::string gOnlineSeenName;
PlOnlineId gOnlineSeenId = 0;
bool gOnlineSeenLoggedOn = false;
void takeOnlineIdentity(const char* line) {
  if (std::string(line) != "plOnlineSetOverlayPosition") return;
  gOnlineSeenName = plOnlineGetPersonaName();
  gOnlineSeenId = plOnlineGetUserId();
  gOnlineSeenLoggedOn = plOnlineLoggedOn();
}

TEST_F(Entry, OnlineOptionsNameTheIdentityAndTheStore) {
  options.onlineAccount = 42;
  options.onlineName = "Kim";
  options.onlineStore = cwd.path() + "/online.db";
  plCallLogSetObserver(takeOnlineIdentity);
  EXPECT_EQ(run(), 0);
  plCallLogSetObserver(nullptr);
  EXPECT_EQ(gOnlineSeenName, "Kim");
  EXPECT_EQ(gOnlineSeenId, plOnlineUserId(42));
  EXPECT_TRUE(gOnlineSeenLoggedOn);
  EXPECT_TRUE(std::filesystem::exists(options.onlineStore));
  EXPECT_FALSE(plOnlineLoggedOn());  // shut down with the run
  EXPECT_EQ(gsOnlineStorePath("/games/ky_game"), "/games/ky_game_online.db");
  EXPECT_EQ(gsOnlineStorePath("/games/ky_game.exe"), "/games/ky_game_online.db");
}

// Without --online-account the run makes the player's own account once, at
// random, and keeps it with its secret in the account file beside the save.
TEST_F(Entry, WithoutAnAccountTheFirstRunMakesItsOwnAndTheNextKeepsIt) {
  EXPECT_EQ(gsOnlineSecretPath("/games/ky_game", 0), "/games/ky_game_online_account.key");
  EXPECT_EQ(gsOnlineSecretPath("/games/ky_game", 7), "/games/ky_game_online_account_7.key");
  options.onlineStore = cwd.path() + "/online.db";
  options.onlineSecret = cwd.path() + "/ky_game_online_account.key";
  std::vector<PlOnlineId> ids;
  for (int again = 0; again < 2; ++again) {
    plCallLogSetObserver(takeOnlineIdentity);
    EXPECT_EQ(run(), 0);
    plCallLogSetObserver(nullptr);
    EXPECT_TRUE(gOnlineSeenLoggedOn);
    ids.push_back(gOnlineSeenId);
  }
  EXPECT_TRUE(std::filesystem::exists(options.onlineSecret));
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_TRUE(plOnlineIsUser(ids[0]));
}

TEST_F(Entry, LockOfARunThatDiedIsFreeAgain) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlInstanceLock* lock = nullptr;
    // Ends without giving the lock back, as a crash would.
    _exit(plInstanceLockAcquire("gs_main_test_lock", &lock) == PlInstanceLockResult::Acquired ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(testwait::childEnded(child, &status, testwait::kAsyncLimit, "the locking child"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire("gs_main_test_lock", &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
  for (const char* bad : {"", "a/b", "..", "."}) {
    EXPECT_EQ(plInstanceLockAcquire(bad, &lock), PlInstanceLockResult::Failed) << bad;
    EXPECT_EQ(lock, nullptr);
  }
}

// The quit prompt's box, as the window system shows it: from a forked child
// that the box waits for. Its id goes to the test through gBoxChildPipe.
int gBoxChildPipe[2] = {-1, -1};
PlAnswer forkingBox(const PlMessageBoxDesc&) {
  const pid_t child = fork();
  if (child == 0) {
    const pid_t self = getpid();
    if (write(gBoxChildPipe[1], &self, sizeof self) != sizeof self) _exit(1);
    for (;;) pause();  // the question stays on the screen
  }
  waitpid(child, nullptr, 0);
  return PlAnswer::No;
}
bool gPromptAsked = false;
void askToCloseOnceTheWindowIsUp(const char*) {
  KY_WINDOW* w = kyWindowRecord();
  if (gPromptAsked || !w || !w->handle) return;
  gPromptAsked = true;
  PlMessage m;
  m.type = PlMsg::Close;
  plWindowInject(w->handle, m);
}

// The program is killed while its quit prompt is open: the box's child ends
// with it, and held neither the lock nor the online store meanwhile, so the
// next copy starts.
TEST_F(Entry, TheQuitPromptsChildEndsWithAKilledProgramAndHoldsNothing) {
  options.frameLimit = 0;
  options.onlineStore = cwd.path() + "/online.db";
  ASSERT_EQ(pipe(gBoxChildPipe), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    plMessageBoxSetHook(forkingBox);
    plCallLogSetObserver(askToCloseOnceTheWindowIsUp);
    plCallLogBegin();
    gsMain(options);
    _exit(0);
  }
  pid_t box = 0;
  ASSERT_EQ(read(gBoxChildPipe[0], &box, sizeof box), ssize_t(sizeof box));
  close(gBoxChildPipe[0]);
  close(gBoxChildPipe[1]);
  std::vector<std::string> held;
  const std::string fds = "/proc/" + std::to_string(box) + "/fd";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.rfind(cwd.path(), 0) == 0) held.push_back(target);
  }
  EXPECT_EQ(held, std::vector<std::string>{});
  kill(game, SIGKILL);
  ASSERT_TRUE(testwait::childReaped(game, nullptr, testwait::kAsyncLimit));
  const bool boxEnded = testwait::sleepUntil([&] { return kill(box, 0) != 0; });
  EXPECT_TRUE(boxEnded) << "the box's child outlived the program";
  if (!boxEnded) kill(box, SIGKILL);
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire(options.instanceLock.c_str(), &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
}

// The display goes away (the window system said so) while the program runs:
// it closes as a stop signal closes it, without asking, and ends with exit
// code 1, its lock and online store let go.
bool gLossNoted = false;
void loseTheDisplayOnceTheWindowIsUp(const char*) {
  KY_WINDOW* w = kyWindowRecord();
  if (gLossNoted || !w || !w->handle || kyFrameCount() < 2) return;
  gLossNoted = true;
  plDisplayLossSet(true);
}

TEST_F(Entry, ALostDisplayClosesTheRunWithoutAskingAndItEndsWithCodeOne) {
  // Far past the loss: a run that did not close for it ends here, with 0.
  options.frameLimit = 1000;
  options.onlineStore = cwd.path() + "/online.db";
  gLossNoted = false;
  plCallLogSetObserver(loseTheDisplayOnceTheWindowIsUp);
  const int code = run();
  plCallLogSetObserver(nullptr);
  plDisplayLossSet(false);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(gLossNoted);
  EXPECT_LT(kyFrameCount(), options.frameLimit);
  EXPECT_TRUE(gBoxTexts.empty()) << "the quit prompt was asked";
  EXPECT_TRUE(called("plOnlineShutdown"));
  EXPECT_FALSE(std::filesystem::exists(options.onlineStore + "-wal"));
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire(options.instanceLock.c_str(), &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
}

TEST_F(Entry, OnlineServiceDownShowsTheFatalErrorAndEnds) {
  plOnlineFailInit(1);
  EXPECT_EQ(run(), 1);
  ASSERT_EQ(gBoxTexts.size(), 1u);
  EXPECT_EQ(gBoxTexts[0], "Steam must be running to play this game (SteamAPI_Init() failed).\n");
  EXPECT_EQ(gBoxCaptions[0], "Fatal Error");
  EXPECT_FALSE(called("kyWindowInit"));
  EXPECT_FALSE(called("plOnlineSetOverlayPosition"));
  // The lock was given back on the way out.
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire(options.instanceLock.c_str(), &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
}

TEST_F(Entry, ASecondRunInOneProcessRunsItsFramesAndEnds) {
  // A run's close leaves nothing the next start-up would trip over: not the
  // window's quitting bit (every frame step would return at once and the run
  // never end), not system initialisation's archives in the heap that went.
  std::vector<std::string> firstLog;
  for (int runNo = 0; runNo < 2; ++runNo) {
    SCOPED_TRACE(runNo);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(kyFrameCount(), options.frameLimit);
    if (runNo == 0) firstLog = log;
  }
  EXPECT_EQ(log, firstLog);  // the same start-up, frames and shut-down
}

TEST_F(Entry, MissingDataFoldersAreNamedAndFoundInAnyCase) {
  std::vector<std::string> missing = gsMissingDataFolders();
  EXPECT_EQ(missing.size(), gsDataFolders().size());
  ASSERT_EQ(system("mkdir -p g_com SOUND && touch MSG"), 0);  // a file is not a folder
  missing = gsMissingDataFolders();
  EXPECT_EQ(missing.size(), gsDataFolders().size() - 2);
  for (const std::string& m : missing) {
    EXPECT_NE(m, "G_COM");
    EXPECT_NE(m, "SOUND");
  }
}

}  // namespace
