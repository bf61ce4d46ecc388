#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/plAlloc.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"
#include "platform/plThread.h"
#include "tests/support/harness/wallWait.h"

namespace fs = std::filesystem;

TEST(PlatformRegion, AllocFreeAndPositions) {
  ASSERT_TRUE(plRegionInit());
  uint64_t before = plRegionBytesInUse();
  void* a = plRegionAlloc(100, 64);
  void* b = plRegionAlloc(1 << 20, 4096);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4096, 0u);
  EXPECT_NE(plRegionPos(a), 0u);
  EXPECT_EQ(plRegionAt(plRegionPos(b)), b);
  EXPECT_EQ(plRegionAt(0), nullptr);
  EXPECT_FALSE(plRegionFree(static_cast<char*>(a) + 16));  // not a block start
  EXPECT_TRUE(plRegionFree(a));
  EXPECT_FALSE(plRegionFree(a));  // twice
  EXPECT_TRUE(plRegionFree(b));
  EXPECT_EQ(plRegionBytesInUse(), before);
}

TEST(PlatformClock, ManualModeAdvancesOnlyBySleepsAndSteps) {
  plClockSetManual(true, 10'000'000);
  EXPECT_EQ(plClockCounter(), 0);
  plSleepMs(16);
  EXPECT_EQ(plClockCounter(), 160'000);
  plClockAdvance(5);
  EXPECT_EQ(plClockCounter(), 160'005);
  plClockSetManual(false);
  EXPECT_EQ(plClockFrequency(), 10'000'000);
}

TEST(PlatformThread, RunsJoinsAndKnowsItsId) {
  struct Ctx {
    uint32_t seen = 0;
    PlEvent* ev = nullptr;
  } ctx;
  ctx.ev = plEventCreate();
  PlThread* t = plThreadCreate("WORKER", [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    c->seen = plCurrentThreadId();
    plEventSet(c->ev);
  }, &ctx, 64 * 1024, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(plEventWait(ctx.ev, kPlWaitForever));
  plThreadJoin(t);
  EXPECT_TRUE(plThreadHasEnded(t));
  EXPECT_EQ(ctx.seen, plThreadId(t));
  EXPECT_NE(ctx.seen, plCurrentThreadId());
  plThreadDestroy(t);
  // Auto-reset: the signal was consumed by the wait.
  EXPECT_FALSE(plEventWait(ctx.ev, 0));
  plEventDestroy(ctx.ev);
}

// A thread that parks for good (stuck inside a library that lost its
// display) is not waited for: its join returns, and its record can go.
TEST(PlatformThread, AParkedThreadIsLetGoByItsJoin) {
  PlThread* t = plThreadCreate("PARKS", [](void*) { plThreadPark(); }, nullptr, 64 * 1024, 0);
  ASSERT_NE(t, nullptr);
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    plThreadJoin(t);
    joined.store(true);
  });
  if (!testwait::sleepUntil([&] { return joined.load(); })) {
    joiner.detach();
    FAIL() << "the join waits for a parked thread";
  }
  joiner.join();
  EXPECT_TRUE(plThreadHasParked(t));
  EXPECT_FALSE(plThreadHasEnded(t));
  plThreadDestroy(t);
}

// A poll (a wait of no time) answers at once: it never puts the thread to
// sleep, which would hand its core to another thread (the render thread
// polls its stop event once a pass). A set event is taken by the poll.
TEST(PlatformThread, PollNeverSleeps) {
  PlEvent* ev = plEventCreate();
  rusage before{};
  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
  int seen = 0;
  for (int i = 0; i < 1000; ++i) seen += plEventWait(ev, 0) ? 1 : 0;
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(after.ru_nvcsw, before.ru_nvcsw);
  plEventSet(ev);
  EXPECT_TRUE(plEventWait(ev, 0));
  EXPECT_FALSE(plEventWait(ev, 0));
  plEventDestroy(ev);
}

TEST(PlatformDebug, CaptureCollectsText) {
  plDebugCaptureBegin();
  plDebugOutput("one ");
  plDebugOutput("two");
  EXPECT_EQ(plDebugCaptureEnd(), "one two");
}

class PlatformFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("plfile_" + std::to_string(::getpid()));
    fs::create_directories(root / "G_COM" / "Sub");
    std::ofstream(root / "G_COM" / "Sub" / "Data.BIN", std::ios::binary) << "0123456789";
    plDataRootSet(root.c_str());
  }
  void TearDown() override {
    plDataRootSet(nullptr);
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(PlatformFile, PathRules) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"G_COM\\Sub\\Data.BIN", true, "G_COM/Sub/Data.BIN"},
      {"./a//b", true, "a/b"},
      {"/etc/passwd", false, ""},
      {"\\etc", false, ""},
      {"C:\\x", false, ""},
      {"a/../b", false, ""},
      {"..\\b", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(plPathNormalize(c.in, out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST_F(PlatformFile, SizeFindsNamesInAnyCase) {
  EXPECT_EQ(plFileSize("G_COM\\Sub\\Data.BIN"), 10);
  EXPECT_EQ(plFileSize("g_com/SUB/data.bin"), 10);
  EXPECT_EQ(plFileSize("g_com/SUB/none.bin"), -1);
  EXPECT_EQ(plFileSize("../x"), -1);
}

// Several names that differ only in case: one that exists wins over a
// dangling link, the exact spelling over the others.
TEST_F(PlatformFile, CaseLookupPrefersAnExistingEntryThenTheExactName) {
  const fs::path sub = root / "G_COM" / "Sub";
  std::ofstream(sub / "two.bin", std::ios::binary) << "22";
  std::ofstream(sub / "TWO.BIN", std::ios::binary) << "4444";
  fs::create_symlink(sub / "gone.bin", sub / "Aaa.bin");  // dangling, first in byte order
  std::ofstream(sub / "aaa.BIN", std::ios::binary) << "333";
  EXPECT_EQ(plFileSize("G_COM/Sub/AAA.BIN"), 3);
  EXPECT_EQ(plFileSize("G_COM/Sub/Two.Bin"), 4);  // both exist: the first in byte order
  EXPECT_EQ(plFileSize("G_COM/Sub/two.bin"), 2);  // the exact spelling
  std::string full;
  ASSERT_TRUE(plPathResolve("g_com/sub/aaa.bin", full));
  EXPECT_EQ(full, (sub / "aaa.BIN").string());
}

// What is wrong with a path that cannot be read is said, not taken for an
// absent file.
TEST_F(PlatformFile, SizeSaysWhyAPathCannotBeRead) {
  const fs::path sub = root / "G_COM" / "Sub";
  fs::create_directories(sub / "Folder.BIN");
  fs::create_symlink(sub / "LoopB.BIN", sub / "LoopA.BIN");
  fs::create_symlink(sub / "LoopA.BIN", sub / "LoopB.BIN");
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"G_COM/Sub/Folder.BIN", "a directory, not a file"},
      {"G_COM/Sub/LoopA.BIN", "too many links"},
      {"G_COM/Sub/None.BIN", "no such file"},
      {"../x", "refused path"},
  };
  for (const Case& c : cases) {
    const char* why = nullptr;
    EXPECT_EQ(plFileSize(c.path, &why), -1) << c.path;
    EXPECT_STREQ(why, c.why) << c.path;
  }
  const char* why = nullptr;
  EXPECT_EQ(plFileSize("G_COM/Sub/Data.BIN", &why), 10);
  EXPECT_EQ(why, nullptr);
}

// A folder that cannot be read: checked in a child that gives up the
// superuser's rights, which would read it anyway.
TEST_F(PlatformFile, SizeSaysPermissionDenied) {
  const fs::path locked = root / "G_COM" / "Locked";
  fs::create_directories(locked);
  std::ofstream(locked / "Data.BIN", std::ios::binary) << "01";
  std::ofstream(root / "G_COM" / "Sub" / "Secret.BIN", std::ios::binary) << "01";
  fs::permissions(locked, fs::perms::none);
  fs::permissions(root / "G_COM" / "Sub" / "Secret.BIN", fs::perms::none);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const char* why = nullptr;
    if (plFileSize("G_COM/Locked/Data.BIN", &why) != -1 || !why || std::string(why) != "permission denied") ::_exit(1);
    if (plFileSize("G_COM/Sub/Secret.BIN", &why) != -1 || !why || std::string(why) != "permission denied") ::_exit(2);
    ::_exit(0);
  }
  int status = 0;
  const bool ended = testwait::childEnded(child, &status, testwait::kAsyncLimit, "the unprivileged child");
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PlatformFile, ReaderReadsInStepsAndRefusesShortReads) {
  plFileSetStepBudget(4);
  PlFileReader* r = plReaderCreate();
  char buf[16] = {};
  plReaderStart(r, "G_COM/Sub/Data.BIN", buf, 10);
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Loading);
  plFileServerStep();
  plFileServerStep();
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Loading);
  plFileServerStep();
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Complete);
  EXPECT_EQ(std::string(buf, 10), "0123456789");

  plReaderStart(r, "G_COM/Sub/Data.BIN", buf, 12);  // more than the file holds
  for (int i = 0; i < 4; ++i) plFileServerStep();
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Error);

  plFileInjectReadErrors("G_COM/Sub/Data.BIN", 1);
  plReaderStart(r, "G_COM/Sub/Data.BIN", buf, 10);
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Error);
  plReaderStart(r, "G_COM/Sub/Data.BIN", buf, 10);
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Loading);
  plReaderStop(r);
  EXPECT_EQ(plReaderStatus(r), PlReadStatus::Stopped);
  plReaderDestroy(r);
  plFileSetStepBudget(8u << 20);

  char whole[10];
  EXPECT_TRUE(plFileRead("G_COM/Sub/Data.BIN", whole, 10));
  EXPECT_FALSE(plFileRead("G_COM/Sub/Data.BIN", whole, 11));
}
