// The store's files: its owner's alone, whichever program makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

// The permission bits of a file (-1: there is none).
int storeFileMode(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The store, its log and the log's index are readable and writable by
// their owner only, whatever the umask: as the service program makes them,
// as the game makes its own, and when an older store was world-readable.
TEST(OnlineStoreFile, TheStoreItsLogAndItsIndexAreTheOwnersAlone) {
  const mode_t umaskBefore = umask(022);
  OnlineTempDir dir;
  const auto modes = [](const std::string& store) {
    return std::vector<int>{storeFileMode(store), storeFileMode(store + "-wal"), storeFileMode(store + "-shm")};
  };
  const std::vector<int> ownerOnly = {0600, 0600, 0600};
  {
    SCOPED_TRACE("the service program's store");
    const std::string store = dir.file("service.db");
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + store}));
    auto client = onlineEnetClient(5, "Five", service.port());
    ASSERT_TRUE(testwait::stepUntil([&] { return client->signedIn(); }, [&] { client->runCallbacks(); usleep(1000); }));
    EXPECT_EQ(modes(store), ownerOnly);
  }
  {
    SCOPED_TRACE("the game's own store");
    const std::string store = dir.file("ky_game_online.db");
    const PL_ONLINE_CONFIG saved = plOnlineConfig();
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    plOnlineConfig().storePath = store;
    ASSERT_TRUE(plOnlineInit());
    plOnlineRunCallbacks();
    EXPECT_TRUE(plOnlineLoggedOn());
    EXPECT_EQ(modes(store), ownerOnly);
    plOnlineShutdown();
    plOnlineConfig() = saved;
  }
  {
    SCOPED_TRACE("a store made world-readable");
    const std::string store = dir.file("service.db");
    for (const char* ending : {"", "-wal", "-shm"}) {
      if (storeFileMode(store + ending) >= 0) ASSERT_EQ(chmod((store + ending).c_str(), 0644), 0);
    }
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + store}));
    auto client = onlineEnetClient(5, "Five", service.port());
    ASSERT_TRUE(testwait::stepUntil([&] { return client->signedIn(); }, [&] { client->runCallbacks(); usleep(1000); }));
    EXPECT_EQ(modes(store), ownerOnly);
  }
  umask(umaskBefore);
}

}  // namespace
