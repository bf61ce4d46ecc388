// The two-process harness: the lobby service program on a loopback port the
// system picks, and two copies of this test program as its peers (host and
// guest), each running one peer case with its role and a log file in the
// environment. Every wait is bounded by the wall clock; what is left at the
// end is killed. The peers' logs come back as frame lines (starting with a
// digit) and other lines.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineLossyProxy.h"
#include "tests/support/harness/wallWait.h"

namespace twoproc {

using PeerClock = std::chrono::steady_clock;

// An integer from the environment, `fallback` when it is not set.
inline int peerEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

// --- inside a peer --------------------------------------------------------------

// The peer's log file from the harness, line-buffered; null when it cannot
// be opened.
inline FILE* openLog() {
  FILE* log = std::fopen(std::getenv("KY_NET_PEER_LOG"), "w");
  if (log) setvbuf(log, nullptr, _IOLBF, 0);
  return log;
}

// Signs in to the service at the port the harness gave, as this account.
inline bool signIn(uint64_t account, const char* name) {
  plOnlineConfig() = PL_ONLINE_CONFIG{};
  plOnlineConfig().account = account;
  plOnlineConfig().name = name;
  plOnlineConfig().serviceAddress = "127.0.0.1";
  plOnlineConfig().servicePort = uint16_t(peerEnv("KY_NET_PEER_PORT", 0));
  plOnlineConfig().connectTimeoutMs = 5000;
  return plOnlineInit();
}

// Runs the session's pumps (and the sync layer's once it exists) until
// done() holds, one round every `stepUs`; false at the deadline.
template <typename F>
bool pumpUntil(PeerClock::time_point deadline, F done, useconds_t stepUs = 1000) {
  while (PeerClock::now() < deadline) {
    const bool sync = aoSyncGet() != nullptr;
    if (sync) aoSyncSendStep();
    aoSessionStep();
    aoSessionRun();
    if (sync) aoSyncReceive();
    if (done()) return true;
    usleep(stepUs);
  }
  return false;
}

// The pace of a peer's frames. The peers play on a short fixed step, so that
// a run takes seconds; but the lockstep's limits count frames (300 stalled
// frames, 240 or 600 frames without hearing the peer, 600 frames for the
// other to reach a phase's step), which at such a step are a second or two:
// a partner that a busy machine holds off its cores for that long would be
// given up on, where the game waits five seconds and more for it. So once
// the peer has waited on the other for more than kPeerWaitFramesAtStep
// frames in a row (its inputs stalled, the other not at the step, or
// nothing heard from it; more than the longest gap between a live peer's
// payloads), each further frame takes the game's own period, and the limits
// mean nearly the wall time they mean in the game. A late step is not made
// up by a burst of frames.
inline constexpr std::chrono::microseconds kGameFramePeriod{16667};
inline constexpr int kPeerWaitFramesAtStep = 30;
class PeerPace {
 public:
  explicit PeerPace(std::chrono::microseconds step) : step_(step), next_(PeerClock::now()) {}
  // Sleeps until the next frame is due.
  void wait() {
    const int32_t stalled = aoSyncStalledFrames();
    const bool behind = stalled != stalled_ || (aoSyncGet() && !aoSyncPeersAtStep());
    stalled_ = stalled;
    waitRun_ = behind ? waitRun_ + 1 : 0;
    const bool waiting = waitRun_ > kPeerWaitFramesAtStep ||
                         (aoSyncGet() && aoSyncFramesSinceHeard() > uint32_t(kPeerWaitFramesAtStep));
    next_ = std::max(next_ + (waiting ? kGameFramePeriod : step_), PeerClock::now());
    std::this_thread::sleep_until(next_);
  }

 private:
  std::chrono::microseconds step_;
  PeerClock::time_point next_;
  int32_t stalled_ = aoSyncStalledFrames();
  int waitRun_ = 0;  // frames in a row whose inputs stalled or whose step the other had not reached
};

// The meeting without the lobby screen: the host's lobby, the guest's
// search and join; both start the game, as the lobby does for a game it
// started. False at the deadline.
inline bool meet(bool host, PeerClock::time_point deadline) {
  constexpr AO_LOBBY_SETTINGS kHost = {0, 1, 0, 12, 2, 0, 0};
  constexpr AO_LOBBY_SETTINGS kGuest = {1, 1, 0, 12, 2, 0, 0};
  if (host) {
    aoSessionOpen(kHost);
    aoSessionCreateLobby(0);
    if (!pumpUntil(deadline, [] {
          aoLobbySession* s = aoSessionGet();
          return s && s->State() == aoLobbySession::kInLobby && s->MemberCount() == 2;
        }))
      return false;
  } else {
    // Searches until the host's lobby is listed (it may not exist yet): a
    // search that found nothing is given up and opened anew.
    int wait = 0;
    if (!pumpUntil(deadline, [&] {
          if (aoSessionFoundCount() > 0) return true;
          if (!aoSessionGet()) {
            aoSessionOpen(kGuest);
            aoSessionSearch();
            wait = 100;
          } else if (aoSessionSearchDone() && --wait <= 0) {
            aoSessionDelete();
          }
          return false;
        }))
      return false;
    aoSessionJoinFound(0);
    if (!pumpUntil(deadline, [] { return aoSessionState() == aoLobbySession::kInLobby; })) return false;
  }
  aoSessionStartGame();
  if (!pumpUntil(deadline, [] { return aoSessionInGame(); })) return false;
  aoCtx().lobbyActive = 1;
  return true;
}

// Signs in as the role's account (`account` for the host, the next one for
// the guest), goes online and meets the other peer.
inline bool signInAndMeet(bool host, uint64_t account, PeerClock::time_point deadline) {
  if (!signIn(host ? account : account + 1, host ? "Hana" : "Gil")) return false;
  aoNetModeSet(kAoModeOnline);
  return meet(host, deadline);
}

// A child process with the environment given on top of this one's (and its
// standard error in `errPath`, when given).
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& errPath = "") {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!errPath.empty()) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
  }
  // The peer runs its one case, whatever shard this process is.
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"}) unsetenv(name);
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

inline std::string selfPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

struct ServiceRun {
  pid_t pid = -1;
  int out = -1;
  uint16_t port = 0;
  bool start(const std::vector<std::string>& options) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      std::vector<std::string> args = {KY_LOBBY_SERVICE_BINARY, "--port=0"};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    // Its first line names its port; a service that never prints is not
    // waited for beyond the wall-time bound.
    std::string line;
    const testwait::Deadline deadline;
    char c = 0;
    while (!deadline.passed()) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(out, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port = uint16_t(std::atoi(line.c_str() + colon + 1));
    return port != 0;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  ~ServiceRun() {
    stop();
    if (out >= 0) close(out);
  }
};

struct PeerResult {
  int status = -1;  // exit status, -1 killed at the limit
  std::vector<std::string> frames;  // the frame lines
  std::vector<std::string> tail;    // every other line
  std::vector<std::string> said;    // what the game told the player ("online: ..." lines)
};

inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline bool hasFrameLine(const std::string& path) {
  for (const std::string& l : readLines(path))
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') return true;
  return false;
}

inline size_t frameLineCount(const std::string& path) {
  size_t n = 0;
  for (const std::string& l : readLines(path)) n += !l.empty() && l[0] >= '0' && l[0] <= '9';
  return n;
}

inline bool hasLine(const std::string& path, const char* start) {
  for (const std::string& l : readLines(path))
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

inline bool hasExitLine(const std::string& path) { return hasLine(path, "exit "); }

struct TwoProcessRun {
  std::vector<std::string> serviceOptions;
  int guestExitAt = 0;
  int killServiceAt = 0;  // the service is killed once both peers played this many frames
  // Set: once the guest logged this many frames it is stopped for
  // holdGuestMs of wall time, as a busy machine holds a process off its
  // cores, then goes on.
  int holdGuestAt = 0;
  int holdGuestMs = 0;
  // Set: every datagram between a peer and the service, either way and of
  // either kind, crosses a lossy proxy of this link; its loss begins once
  // both peers play the stage (the meeting and the progress exchange
  // before it see the delays only), or with `lossyExchange` once both have
  // met (a peer logs "met").
  std::optional<PL_LOSSY_LINK> lossy;
  bool lossyExchange = false;
  int seconds = 50;
  int stepUs = 2000;  // the peers' fixed step (they sleep most of it)
  int frames = 3000;  // the frames each plays before the clear
  int voteMoves[2] = {-1, -1};  // host, guest: see KY_NET_PEER_VOTE_MOVES
  int hostPlays = 0;  // the host's player setting in the lobby (1: the partner): see KY_NET_PEER_HOST_PLAYS
  std::string peerTest = "NetPeer.Run";  // the case each peer runs
  std::string tag;  // tells apart the files of runs that go on at once in one process
  PeerResult peers[2];  // host, guest
  // What the lossy proxy did, once run.
  uint64_t lost = 0, duplicated = 0, reordered = 0;

  void run() {
    ServiceRun service;
    ASSERT_TRUE(service.start(serviceOptions));
    std::unique_ptr<OnlineLossyProxy> proxy;
    if (lossy) {
      proxy = std::make_unique<OnlineLossyProxy>(service.port, 2, *lossy);
      proxy->setLossPercent(0);
    }
    const std::string dir = ::testing::TempDir();
    const std::string id = std::to_string(getpid()) + tag;
    const std::string logs[2] = {dir + "/ky_peer_host_" + id + ".log", dir + "/ky_peer_guest_" + id + ".log"};
    const std::string release = dir + "/ky_peer_release_" + id;
    const std::string errs[2] = {logs[0] + ".err", logs[1] + ".err"};
    std::remove(release.c_str());
    bool released = false;
    bool lossBegun = false;
    // The run's wall-time bound, stretched on a busy machine.
    const int bound = seconds * testwait::timeScale();
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> env = {std::string("KY_NET_PEER=") + (i ? "guest" : "host"),
                                      "KY_NET_PEER_PORT=" + std::to_string(proxy ? proxy->port(i) : service.port),
                                      "KY_NET_PEER_LOG=" + logs[i],
                                      "KY_NET_PEER_SECONDS=" + std::to_string(bound - 5),
                                      "KY_NET_PEER_STEP_US=" + std::to_string(stepUs),
                                      "KY_NET_PEER_RELEASE=" + release};
      env.push_back("KY_NET_PEER_FRAMES=" + std::to_string(frames));
      env.push_back("KY_NET_PEER_VOTE_MOVES=" + std::to_string(voteMoves[i]));
      if (i == 1 && guestExitAt) env.push_back("KY_NET_PEER_EXIT_AT=" + std::to_string(guestExitAt));
      if (killServiceAt) env.push_back("KY_NET_PEER_STALL_AT=" + std::to_string(killServiceAt));
      env.push_back("KY_NET_PEER_HOST_PLAYS=" + std::to_string(hostPlays));
      pids[i] = spawn({selfPath(), "--gtest_filter=" + peerTest}, env, errs[i]);
    }
    const auto until = PeerClock::now() + std::chrono::seconds(bound);
    bool done[2] = {};
    while ((!done[0] || !done[1]) && PeerClock::now() < until) {
      for (int i = 0; i < 2; ++i) {
        int st = 0;
        if (!done[i] && waitpid(pids[i], &st, WNOHANG) == pids[i]) {
          done[i] = true;
          peers[i].status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
      }
      if (!released && (done[0] || done[1] || (hasExitLine(logs[0]) && hasExitLine(logs[1])))) {
        std::fclose(std::fopen(release.c_str(), "w"));
        released = true;
      }
      const auto begun = [&](const std::string& log) {
        return lossyExchange ? hasLine(log, "met") : hasFrameLine(log);
      };
      if (proxy && !lossBegun && begun(logs[0]) && begun(logs[1])) {
        proxy->setLossPercent(lossy->lossPercent);
        lossBegun = true;
      }
      if (holdGuestAt && !done[1] && frameLineCount(logs[1]) >= size_t(holdGuestAt)) {
        kill(pids[1], SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(holdGuestMs));
        kill(pids[1], SIGCONT);
        holdGuestAt = 0;
      }
      if (killServiceAt && service.pid > 0 && readLines(logs[0]).size() > size_t(killServiceAt) &&
          readLines(logs[1]).size() > size_t(killServiceAt))
        service.stop();
      usleep(20000);
    }
    for (int i = 0; i < 2; ++i) {
      if (!done[i]) {
        kill(pids[i], SIGKILL);
        waitpid(pids[i], nullptr, 0);
      }
      for (const std::string& l : readLines(logs[i])) {
        const bool frame = !l.empty() && l[0] >= '0' && l[0] <= '9';
        (frame ? peers[i].frames : peers[i].tail).push_back(l);
      }
      std::remove(logs[i].c_str());
      for (const std::string& l : readLines(errs[i])) {
        if (l.rfind("online:", 0) == 0) peers[i].said.push_back(l);
      }
      std::remove(errs[i].c_str());
    }
    if (proxy) {
      lost = proxy->lost();
      duplicated = proxy->duplicated();
      reordered = proxy->reordered();
    }
    std::remove(release.c_str());
  }
  // Each peer's exit status, frame count and non-frame lines, printed when a
  // check failed so that a run that went wrong says how.
  void report() const {
    for (int i = 0; i < 2; ++i) {
      std::fprintf(stderr, "%s: status %d, %zu frames\n", i ? "guest" : "host", peers[i].status, peers[i].frames.size());
      for (const std::string& l : peers[i].tail) std::fprintf(stderr, "  %s\n", l.c_str());
      for (const std::string& l : peers[i].said) std::fprintf(stderr, "  said: %s\n", l.c_str());
    }
  }
  // The first tail line that starts with `key`, "" when none.
  std::string line(int peer, const std::string& key) const {
    for (const std::string& l : peers[peer].tail)
      if (l.rfind(key, 0) == 0) return l;
    return "";
  }
};

// The harness's cases: run alone by their own ctest entry, in the normal
// build only (a sanitized tree does not compile the two-process sources).
class TwoProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) r.report();
  }
  TwoProcessRun r;
  void SetUp() override {
    if (std::getenv("KY_NET_PEER")) GTEST_SKIP() << "inside a peer";
    // Its own ctest entry runs it alone (test_online.TwoProcess), so that its
    // fixed-step peers and the timing of other programs leave each other be.
    if (!std::getenv("KY_TWO_PROCESS")) GTEST_SKIP() << "run by test_online.TwoProcess";
  }
};

}  // namespace twoproc
