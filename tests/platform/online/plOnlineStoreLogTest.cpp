// The store's write-ahead log while the service program writes: it stays
// bounded, and a run after the program was killed starts from a log folded
// back into the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

off_t logFileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The bytes a process has handed to write() so far (its log and file writes).
long long logWrittenBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("wchar:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

TEST(OnlineStoreLog, TheLogStaysBoundedWhileTheServiceProgramWritesAndIsFoldedBackAfterAKill) {
  OnlineTempDir dir;
  const std::string store = dir.file("log.db");
  const std::string log = store + "-wal";
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start(
      {"--store=" + store, "--per-address=0", "--new-accounts-per-address=0", "--sign-ins-per-address=0"}));
  ASSERT_GE(logWrittenBytes(service.pid()), 0);

  // Clients upload to several boards each, a few uploads in flight apiece,
  // until the program has written 16 MB: without the log folded back, it
  // would hold most of it.
  constexpr size_t kClients = 16;
  constexpr size_t kBoards = 8;
  constexpr size_t kInFlight = 4;
  constexpr long long kWritten = 16ll << 20;
  constexpr off_t kLogBound = 6 << 20;
  std::vector<std::unique_ptr<PlOnlineClient>> clients;
  std::vector<std::unique_ptr<OnlineRecorder>> recs;
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(onlineEnetClient(uint32_t(500 + i), "Writer", service.port(), uint8_t(i + 1)));
    recs.push_back(std::make_unique<OnlineRecorder>());
    ASSERT_TRUE(clients.back()->loggedOn());
    for (size_t b = 0; b < kBoards; ++b) {
      // Score boards: 3, 4, 5, 9, 10, 11, ...
      const std::string name = std::to_string((b / 3) * 6 + 3 + b % 3);
      clients.back()->registerCallResult(recs.back().get(),
                                         clients.back()->findOrCreateBoard(name.c_str(), kPlSortDescending,
                                                                           kPlDisplayNumeric));
    }
  }
  const auto runAll = [&] {
    for (auto& c : clients) c->runCallbacks();
  };
  ASSERT_TRUE(testwait::stepUntil(
      [&] {
        for (auto& r : recs) {
          if (r->count(kPlOnlineBoardFound) < kBoards) return false;
        }
        return true;
      },
      [&] { runAll(); usleep(1000); }));
  std::vector<std::vector<uint64_t>> boards(kClients);
  for (size_t i = 0; i < kClients; ++i) {
    for (const OnlineRecorder::Got& g : recs[i]->got) {
      PL_ONLINE_BOARD_FOUND f{};
      std::memcpy(&f, g.record.data(), sizeof f);
      ASSERT_TRUE(f.found);
      boards[i].push_back(f.board);
    }
  }

  std::vector<size_t> sent(kClients, 0);
  off_t largest = 0;
  int32_t score = 0;
  const bool written = testwait::stepUntil(
      [&] { return logWrittenBytes(service.pid()) >= kWritten; },
      [&] {
        for (size_t i = 0; i < kClients; ++i) {
          while (sent[i] - recs[i]->count(kPlOnlineScoreUploaded) < kInFlight) {
            const uint64_t board = boards[i][sent[i] % kBoards];
            clients[i]->registerCallResult(recs[i].get(),
                                           clients[i]->uploadScore(board, kPlUploadForce, ++score % 1000000, nullptr, 0));
            ++sent[i];
          }
        }
        runAll();
        largest = std::max(largest, logFileSize(log));
        usleep(500);
      },
      std::chrono::seconds(240));
  ASSERT_TRUE(written) << logWrittenBytes(service.pid()) << " bytes written";
  largest = std::max(largest, logFileSize(log));
  EXPECT_LE(largest, kLogBound) << "the log grew to " << largest << " bytes";
  for (size_t i = 0; i < kClients; ++i) {
    for (const OnlineRecorder::Got& g : recs[i]->got) {
      if (g.id == kPlOnlineScoreUploaded) ASSERT_TRUE(reinterpret_cast<const PL_ONLINE_SCORE_UPLOADED*>(g.record.data())->success);
    }
  }

  // Killed while writing, the next run folds the log back at its start and
  // keeps every acknowledged score.
  for (size_t i = 0; i < kClients; ++i) {
    clients[i]->registerCallResult(recs[i].get(), clients[i]->uploadScore(boards[i][0], kPlUploadForce, 7, nullptr, 0));
  }
  runAll();
  service.kill();
  clients.clear();
  OnlineServiceProcess again;
  ASSERT_TRUE(again.start({"--store=" + store}));
  EXPECT_EQ(logFileSize(log), 0);
  auto reader = onlineEnetClient(600, "Reader", again.port(), 9);
  ASSERT_TRUE(reader->loggedOn());
  OnlineRecorder got;
  reader->registerCallResult(&got, reader->downloadEntries(boards[0][1], kPlEntriesGlobal, 1, 100));
  ASSERT_TRUE(testwait::stepUntil([&] { return got.count(kPlOnlineEntriesDownloaded) == 1; },
                                  [&] { reader->runCallbacks(); usleep(1000); }));
  EXPECT_EQ(got.last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded).count, int(kClients));
}

}  // namespace
