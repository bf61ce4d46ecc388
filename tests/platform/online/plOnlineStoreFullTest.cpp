// The service program on a store whose disk fills up: a new account is
// welcomed only once its key is written, and otherwise told to try again
// later; the store's failures are logged within the log's limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

// How the sign-in of a new account ended: a welcome or a refusal's reason
// (-1: it did not end within the wall-time bound).
struct StoreFullClaim {
  std::unique_ptr<OnlineSealedLink> link;
  int ended = -1;  // kPlMsgWelcome, or the refusal's reason
};

// The challenge the service sends to a Hello of the account: 1 when it has
// the account's key, 0 when it asks for a claim (-1: none came).
int storeFullClaimed(uint16_t port, uint32_t account) {
  auto link = onlineRaw(plOnlineEnetConnect("127.0.0.1", port, 5000));
  std::vector<uint8_t> challenge;
  if (!link->up() || !onlineRawSignIn(*link, account, "Again", {}, &challenge) || challenge.size() < 2) return -1;
  link->close();
  return challenge[1];
}

TEST(OnlineStoreFull, ANewAccountIsWelcomedOnlyOnceItsKeyIsWrittenAndElseToldToTryAgain) {
  OnlineTempDir dir;
  const std::string store = dir.file("full.db");
  const std::string log = dir.file("service.log");
  OnlineServiceProcess service;
  // No file of the program grows past 160 KB: the store's log fills within
  // a few commits, and once the file itself is full, no commit is written.
  service.fileSizeLimit = 160 * 1024;
  ASSERT_TRUE(service.start({"--store=" + store, "--per-address=0", "--max-clients=4000", "--new-accounts=0",
                             "--new-accounts-per-address=0", "--sign-ins-per-address=0"},
                            log));
  // New accounts claimed 16 at a time until some were welcomed and the
  // store has turned some away for a while.
  constexpr size_t kBatch = 16;
  constexpr size_t kRefusedEnough = 64;
  std::map<uint32_t, int> ended;  // account -> how its claim ended
  size_t refused = 0;
  uint32_t next = 1000;
  while (refused < kRefusedEnough && next < 6000) {
    std::vector<StoreFullClaim> batch(kBatch);
    for (StoreFullClaim& c : batch) {
      c.link = onlineRaw(plOnlineEnetConnect("127.0.0.1", service.port(), 5000));
      ASSERT_TRUE(c.link->up());
      ASSERT_TRUE(onlineRawSignIn(*c.link, next++, "New"));
    }
    ASSERT_TRUE(testwait::stepUntil(
        [&] {
          for (const StoreFullClaim& c : batch) {
            if (c.ended < 0) return false;
          }
          return true;
        },
        [&] {
          for (StoreFullClaim& c : batch) {
            int channel = 0;
            std::vector<uint8_t> bytes;
            while (c.ended < 0 && c.link->poll(&channel, &bytes)) {
              if (bytes.front() == kPlMsgWelcome) c.ended = kPlMsgWelcome;
              if (bytes.front() == kPlMsgRefused && bytes.size() == 2) c.ended = bytes[1];
            }
          }
          usleep(1000);
        }));
    for (size_t i = 0; i < kBatch; ++i) {
      const int how = batch[i].ended;
      ASSERT_TRUE(how == kPlMsgWelcome || how == kPlRefuseStore) << how;
      ended[uint32_t(next - kBatch + i)] = how;
      refused += how == kPlRefuseStore;
    }
  }
  ASSERT_GE(refused, kRefusedEnough) << "the store never failed";
  ASSERT_GT(ended.size() - refused, 0u) << "no account was welcomed";
  service.kill();

  // With room again, the service holds every welcomed account and none of
  // those it turned away (they are new, free to be claimed again).
  OnlineServiceProcess again;
  ASSERT_TRUE(again.start({"--store=" + store, "--per-address=0", "--new-accounts=0", "--new-accounts-per-address=0",
                           "--sign-ins-per-address=0"}));
  for (const auto& [account, how] : ended) {
    SCOPED_TRACE(account);
    EXPECT_EQ(storeFullClaimed(again.port(), account), how == kPlMsgWelcome ? 1 : 0);
  }
  // The store's failure was logged once, however often it failed.
  EXPECT_EQ(onlineLinesWith(log, "could not be written"), 1u);
}

}  // namespace
