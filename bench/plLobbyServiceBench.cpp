// The lobby service under load.
// BM_Upload / BM_TopPage: one score upload, or the download of a board's
// top nine, through the service (the request taken, the store changed and
// committed, the answer sent), on a board of 10 000 or 1 000 000 rows in a
// store file. Goal: at most 5 ms each at 1 000 000 rows.
// BM_Connected256: the service program's resident memory with 256 clients
// signed in (counter rss_mb). The clients of these runs share one address,
// so the service takes them without its limit per address.
// BM_PingDuringBurst: 50 clients upload 3 000 scores at once to the service
// program while another client asks for a board every 2 ms; counter
// worst_ms is its worst round trip (goal: at most 100 ms).
// BM_FirstTouch: the service program opens a store whose board holds
// 1 000 000 rows; counter first_ms is the round trip of the first download
// of that board (goal: at most 100 ms; the board's index is built before
// the program listens).
// BM_LogUnder100PerSecond: 20 clients upload 100 scores a second in all to
// the service program for 60 s (KY_BENCH_LOG_SECONDS=600 for ten minutes);
// counters log_max_mb / log_end_mb are the largest and the last size of the
// store's log (goal: log_max_mb at most 6), uploads those acknowledged.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// A service over a store file whose board "3" holds `rows` scores, and a
// signed-in raw connection to it.
struct BenchBoard {
  OnlineTempDir dir;
  std::unique_ptr<PlOnlineMemHub> hub;
  std::unique_ptr<OnlineSealedLink> link;
  uint64_t board = 0;

  explicit BenchBoard(uint32_t rows) {
    PL_ONLINE_SERVICE_CONFIG config;
    config.storePath = dir.file("bench.db");
    hub = std::make_unique<PlOnlineMemHub>(config);
    PlOnlineStore& store = hub->service().store();
    PL_STORE_BOARD b;
    store.findOrCreateBoard(kPlOnlineAppId, "3", kPlSortDescending, kPlDisplayNumeric, &b);
    board = b.id;
    // Worse scores later: each row joins the end of the index.
    for (uint32_t a = 1; a <= rows; ++a) store.upload(board, a + 10, kPlUploadKeepBest, int32_t(rows - a + 1), {0, 1});
    store.flush();
    link = onlineRaw(hub->connect());
    onlineRawSignIn(*link, 1, "Bench");
    drain();
  }
  void drain() {
    int channel = 0;
    std::vector<uint8_t> bytes;
    while (link->poll(&channel, &bytes)) {
    }
  }
};

void BM_Upload(benchmark::State& state) {
  const uint32_t rows = uint32_t(state.range(0));
  BenchBoard b(rows);
  uint64_t call = 1;
  uint32_t n = 0;
  for (auto _ : state) {
    // Scores across the board, so that rows move anywhere in the index.
    const int32_t score = int32_t((uint64_t(n++) * 2654435761u) % rows);
    b.link->send(kPlWireControl, PlWireWriter(kPlMsgUploadScore)
                                     .u64(call++).u64(b.board).u8(kPlUploadForce).i32(score).u8(2).i32(0).i32(1)
                                     .bytes());
    b.drain();  // the step ends: the change is committed
  }
}
BENCHMARK(BM_Upload)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_TopPage(benchmark::State& state) {
  BenchBoard b(uint32_t(state.range(0)));
  uint64_t call = 1;
  for (auto _ : state) {
    b.link->send(kPlWireControl,
                 PlWireWriter(kPlMsgDownload).u64(call++).u64(b.board).u8(kPlEntriesGlobal).i32(1).i32(9).bytes());
    b.drain();
  }
}
BENCHMARK(BM_TopPage)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(200);

long benchRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Runs every client until done() holds or the limit passes.
template <typename Done>
bool benchRun(std::vector<std::unique_ptr<PlOnlineClient>>& clients, Done done, int seconds = 60) {
  const auto deadline = BenchClock::now() + std::chrono::seconds(seconds);
  while (BenchClock::now() < deadline) {
    for (auto& c : clients) c->runCallbacks();
    if (done()) return true;
    usleep(500);
  }
  return false;
}

void BM_Connected256(benchmark::State& state) {
  for (auto _ : state) {
    OnlineServiceProcess service;
    if (!service.start({"--max-clients=300", "--per-address=0", "--new-accounts-per-address=0",
                        "--sign-ins-per-address=0"})) {
      state.SkipWithError("the service did not start");
      return;
    }
    std::vector<std::unique_ptr<PlOnlineClient>> clients;
    for (uint32_t i = 0; i < 256; ++i) clients.push_back(onlineEnetClient(1000 + i, "Client", service.port()));
    benchRun(clients, [] { return false; }, 2);
    size_t on = 0;
    for (auto& c : clients) on += c->loggedOn();
    state.counters["signed_in"] = double(on);
    state.counters["rss_mb"] = double(benchRssKb(service.pid())) / 1024.0;
  }
}
BENCHMARK(BM_Connected256)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PingDuringBurst(benchmark::State& state) {
  for (auto _ : state) {
    OnlineTempDir dir;
    OnlineServiceProcess service;
    if (!service.start({"--store=" + dir.file("burst.db"), "--per-address=0", "--new-accounts-per-address=0",
                        "--sign-ins-per-address=0"})) {
      state.SkipWithError("the service did not start");
      return;
    }
    std::vector<std::unique_ptr<PlOnlineClient>> clients;
    for (uint32_t i = 0; i < 50; ++i) clients.push_back(onlineEnetClient(2000 + i, "Burst", service.port()));
    auto pinger = onlineEnetClient(3000, "Ping", service.port());
    OnlineRecorder found;
    for (auto& c : clients) c->registerCallResult(&found, c->findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
    benchRun(clients, [&] { return found.count(kPlOnlineBoardFound) == clients.size(); });
    const uint64_t board = found.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
    OnlineRecorder uploaded;
    for (auto& c : clients) {
      for (int k = 0; k < 60; ++k) c->registerCallResult(&uploaded, c->uploadScore(board, kPlUploadForce, k, nullptr, 0));
    }
    const size_t total = clients.size() * 60;
    double worst = 0;
    size_t pings = 0;
    OnlineRecorder pong;
    const auto start = BenchClock::now();
    while (uploaded.count(kPlOnlineScoreUploaded) < total && BenchClock::now() - start < std::chrono::seconds(60)) {
      const auto asked = BenchClock::now();
      pinger->registerCallResult(&pong, pinger->findOrCreateBoard("0", kPlSortAscending, kPlDisplaySeconds));
      while (pong.count(kPlOnlineBoardFound) == pings && BenchClock::now() - asked < std::chrono::seconds(10)) {
        pinger->runCallbacks();
        for (auto& c : clients) c->runCallbacks();
      }
      ++pings;
      worst = std::max(worst, std::chrono::duration<double, std::milli>(BenchClock::now() - asked).count());
      usleep(2000);
    }
    state.counters["uploads"] = double(uploaded.count(kPlOnlineScoreUploaded));
    state.counters["burst_ms"] = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
    state.counters["pings"] = double(pings);
    state.counters["worst_ms"] = worst;
  }
}
BENCHMARK(BM_PingDuringBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

double benchFileMb(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1024.0 * 1024.0) : 0.0;
}

void BM_FirstTouch(benchmark::State& state) {
  for (auto _ : state) {
    OnlineTempDir dir;
    const std::string path = dir.file("touch.db");
    uint64_t board = 0;
    {
      PlOnlineStore store;
      store.open(path);
      PL_STORE_BOARD b;
      store.findOrCreateBoard(kPlOnlineAppId, "3", kPlSortDescending, kPlDisplayNumeric, &b);
      board = b.id;
      // Worse scores later: each row joins the end of the index.
      for (uint32_t a = 1; a <= 1000000; ++a) store.upload(board, a + 10, kPlUploadKeepBest, int32_t(1000001 - a), {});
      store.flush();
    }
    OnlineServiceProcess service;
    if (!service.start({"--store=" + path})) {
      state.SkipWithError("the service did not start");
      return;
    }
    auto client = onlineEnetClient(5, "Touch", service.port());
    OnlineRecorder got;
    const auto asked = BenchClock::now();
    client->registerCallResult(&got, client->downloadEntries(board, kPlEntriesGlobal, 1, 9));
    while (got.count(kPlOnlineEntriesDownloaded) == 0 && BenchClock::now() - asked < std::chrono::seconds(30)) {
      client->runCallbacks();
    }
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(BenchClock::now() - asked).count();
    state.counters["entries"] = got.last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded).count;
  }
}
BENCHMARK(BM_FirstTouch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LogUnder100PerSecond(benchmark::State& state) {
  const char* env = std::getenv("KY_BENCH_LOG_SECONDS");
  const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
  for (auto _ : state) {
    OnlineTempDir dir;
    const std::string path = dir.file("log.db");
    OnlineServiceProcess service;
    if (!service.start({"--store=" + path, "--per-address=0", "--new-accounts-per-address=0",
                        "--sign-ins-per-address=0"})) {
      state.SkipWithError("the service did not start");
      return;
    }
    std::vector<std::unique_ptr<PlOnlineClient>> clients;
    for (uint32_t i = 0; i < 20; ++i) clients.push_back(onlineEnetClient(4000 + i, "Log", service.port(), uint8_t(i)));
    OnlineRecorder found;
    for (auto& c : clients) c->registerCallResult(&found, c->findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
    benchRun(clients, [&] { return found.count(kPlOnlineBoardFound) == clients.size(); });
    const uint64_t board = found.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
    OnlineRecorder uploaded;
    double largest = 0;
    uint64_t sent = 0;
    const auto start = BenchClock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (BenchClock::now() < end) {
      // 100 a second in all, spread over the clients.
      const uint64_t due = uint64_t(std::chrono::duration<double>(BenchClock::now() - start).count() * 100.0);
      for (; sent < due; ++sent) {
        PlOnlineClient& c = *clients[sent % clients.size()];
        c.registerCallResult(&uploaded, c.uploadScore(board, kPlUploadForce, int32_t(sent % 1000000), nullptr, 0));
      }
      for (auto& c : clients) c->runCallbacks();
      largest = std::max(largest, benchFileMb(path + "-wal"));
      usleep(1000);
    }
    benchRun(clients, [&] { return uploaded.count(kPlOnlineScoreUploaded) == sent; }, 10);
    state.counters["seconds"] = seconds;
    state.counters["uploads"] = double(uploaded.count(kPlOnlineScoreUploaded));
    state.counters["log_max_mb"] = std::max(largest, benchFileMb(path + "-wal"));
    state.counters["log_end_mb"] = benchFileMb(path + "-wal");
    state.counters["file_mb"] = benchFileMb(path);
  }
}
BENCHMARK(BM_LogUnder100PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
