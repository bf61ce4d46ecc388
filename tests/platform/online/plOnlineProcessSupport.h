// The lobby service program in a child process for the online tests, and
// ENet clients of it. Loopback only, on ports the system picks; every wait
// has a wall-clock limit, and what is left running is killed.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/plOnlineEnet.h"
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/harness/wallWait.h"

using OnlineClock = std::chrono::steady_clock;

// ky_lobby_service in a child process, its port read from its first line.
class OnlineServiceProcess {
 public:
  // Starts the program with options past the port. False when it did not
  // print its port (it may have refused to start: exitCode() tells). With
  // a log path, what it writes on its standard error goes there.
  bool start(std::vector<std::string> options = {}, const std::string& logPath = "") {
    return launch(std::move(options), logPath) && awaitPort();
  }
  // start() in two halves, so that copies can be launched at once: the
  // program is started, then its port is read.
  bool launch(std::vector<std::string> options = {}, const std::string& logPath = "") {
    std::vector<std::string> args = {KY_LOBBY_SERVICE_BINARY, "--port=0"};
    args.insert(args.end(), options.begin(), options.end());
    int out[2], in[2];
    if (pipe(out) != 0) return false;
    if (pipe(in) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      if (fileSizeLimit) {
        // Writes past the size fail (as on a full disk) instead of ending
        // the program.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      dup2(out[1], STDOUT_FILENO);
      dup2(in[0], STDIN_FILENO);
      if (!logPath.empty()) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) dup2(log, STDERR_FILENO);
      }
      if (runAs != 0 && (setgid(runAs) != 0 || setuid(runAs) != 0)) _exit(125);
      close(out[0]);
      close(out[1]);
      close(in[0]);
      close(in[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    fd_ = out[0];
    command_ = in[1];
    return pid_ > 0;
  }
  bool awaitPort() {
    std::string line;
    const testwait::Deadline deadline;
    while (line.find('\n') == std::string::npos && !deadline.passed()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[64];
      const ssize_t n = read(fd_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, size_t(n));
    }
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port_ = uint16_t(std::atoi(line.c_str() + colon + 1));
    return port_ != 0;
  }
  // Waits for the program to end by itself; its exit code (-1: it did not).
  int exitCode() {
    int status = 0;
    const bool ended = pid_ > 0 && testwait::sleepUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~OnlineServiceProcess() {
    kill();
    if (fd_ >= 0) close(fd_);
    if (command_ >= 0) close(command_);
  }
  // A line on the program's standard input.
  bool command(const std::string& line) {
    return write(command_, line.data(), line.size()) == ssize_t(line.size());
  }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The size past which no file of the program grows (0: no limit).
  rlim_t fileSizeLimit = 0;
  // The user (and group) the program runs as (0: this process's).
  uid_t runAs = 0;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int command_ = -1;
  uint16_t port_ = 0;
};

// The lines of a file in which `text` appears.
inline size_t onlineLinesWith(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string l; std::getline(in, l);) n += l.find(text) != std::string::npos;
  return n;
}

// A client of the service at port; `secretByte` fills its secret.
inline std::unique_ptr<PlOnlineClient> onlineEnetClient(uint32_t account, const char* name, uint16_t port,
                                                       uint8_t secretByte = 0) {
  PL_ONLINE_CLIENT_CONFIG c;
  c.account = account;
  c.name = name;
  for (uint8_t& b : c.secret.bytes) b = secretByte;
  return std::make_unique<PlOnlineClient>(c, plOnlineEnetConnect("127.0.0.1", port, 5000));
}

// Runs both clients until done() holds or the wall-time bound passes.
template <typename Done>
inline bool onlineRunUntil(PlOnlineClient& a, PlOnlineClient& b, Done done) {
  return testwait::stepUntil(
      [&] {
        a.runCallbacks();
        b.runCallbacks();
        return done();
      },
      [] { usleep(1000); });
}

