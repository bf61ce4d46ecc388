// The lobby service program stops as asked and never waits on a file: a
// stop signal ends it with its store closed, and a named pipe in place of its
// store's log keeps it from starting, in one line, instead of holding it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/platform/online/plOnlineProcessSupport.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

TEST(OnlineServiceStop, EachStopSignalEndsItWithItsStoreClosed) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScopedTempCwd cwd;
    const std::string store = cwd.path() + "/lobby.db";
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + store}));
    ASSERT_EQ(kill(service.pid(), sig), 0);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(store));
    // Closed, its log folded back: neither the log nor its index is left.
    EXPECT_FALSE(std::filesystem::exists(store + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(store + "-shm"));
  }
}

TEST(OnlineServiceStop, ANamedPipeAsTheStoresLogKeepsItFromStartingInOneLine) {
  ScopedTempCwd cwd;
  const std::string store = cwd.path() + "/lobby.db";
  ASSERT_EQ(mkfifo((store + "-wal").c_str(), 0600), 0);
  OnlineServiceProcess service;
  EXPECT_FALSE(service.start({"--store=" + store}, cwd.path() + "/log.txt"));
  EXPECT_EQ(service.exitCode(), 1);
  EXPECT_EQ(onlineLinesWith(cwd.path() + "/log.txt", "ky_lobby_service: the store " + store + " cannot be used (its log " +
                                                         store + "-wal is not a regular file); not started."),
            1u);
  EXPECT_TRUE(std::filesystem::is_fifo(store + "-wal"));
}

}  // namespace
