/*
 * Runs Xvfb as a child process and learns its display number through a pipe. start finds the
 * binary with program, forks, and blocks until the child has written a number and a newline; on
 * failure it cleans up through stop. A pid_ above zero marks a child not yet reaped: it makes a
 * second start fail, and without it stop does nothing.
 */
#include "tests/support/harness/xvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/harness/wallWait.h"

std::string XvfbServer::program() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string p = dir + "/Xvfb";
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

bool XvfbServer::start(int depth) {
  const std::string prog = program();
  if (prog.empty() || pid_ > 0) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The write end is left inheritable, so this descriptor number still holds in the server after
  // execv.
  const std::string fdText = std::to_string(fds[1]);
  const std::string screen = "1280x1024x" + std::to_string(depth);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The server goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died between fork and prctl, no death signal would come; a changed parent id
    // shows that case.
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    const char* argv[] = {prog.c_str(), "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", "-noreset", nullptr};
    execv(prog.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  pid_ = pid;
  // With the parent's copy closed, a server that exits early makes read return 0, which ends the
  // wait at once instead of at the deadline.
  close(fds[1]);
  // The server writes its display number and a newline once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(testwait::kAsyncLimit);
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // poll takes a negative time-out as no limit, so an expired deadline has to leave the loop
    // first.
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    stop();
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  return true;
}

void XvfbServer::stop(std::chrono::steady_clock::duration limit) {
  // Besides making repeated stops harmless, this keeps -1 away from kill, where it would signal
  // every process the test may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  bool killed = false;
  testwait::childReaped(pid_, nullptr, limit, &killed);
  if (killed)
    std::fprintf(stderr, "Xvfb (process %d) did not stop within %s of SIGTERM; killed\n", int(pid_),
                 testwait::boundText(testwait::scaled(limit)).c_str());
  pid_ = -1;
  display_.clear();
}
