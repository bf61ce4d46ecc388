#include "platform/plChildGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Fixed storage: the child's handler may only use what needs no allocation.
constexpr int kPrefixes = 8;
constexpr size_t kPathMax = 512;
char gPrefix[kPrefixes][kPathMax];
std::mutex gPrefixLock;
// The forked children's ids, written by each child into this pipe.
int gPidPipe[2] = {-1, -1};
pid_t gForking = 0;

bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void onPrepare() {
  gPrefixLock.lock();
  gForking = ::getpid();
}

void onParent() {
  gPrefixLock.unlock();
}

// In the child, before fork returns there: only async-signal-safe calls.
void onChild() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != gForking) ::_exit(1);  // the program ended as it forked
  // A stop meant for the program ends the child at once.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &dfl, nullptr);
  ::sigaction(SIGTERM, &dfl, nullptr);
  ::sigaction(SIGHUP, &dfl, nullptr);
  const pid_t self = ::getpid();
  if (gPidPipe[1] >= 0 && ::write(gPidPipe[1], &self, sizeof self) != sizeof self) {
    // The program then cannot end this child early; it still ends with it.
  }
  // The pipe is the program's: a child forking in turn must not write into,
  // or close, whatever file took these numbers since.
  if (gPidPipe[0] >= 0) ::close(gPidPipe[0]);
  if (gPidPipe[1] >= 0) ::close(gPidPipe[1]);
  gPidPipe[0] = gPidPipe[1] = -1;
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(8) char buf[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        at += e->d_reclen;
        int fd = 0;
        const char* p = e->d_name;
        if (*p < '0' || *p > '9') continue;
        for (; *p >= '0' && *p <= '9'; ++p) fd = fd * 10 + (*p - '0');
        if (fd <= 2 || fd == dir) continue;
        char link[32] = "/proc/self/fd/";
        size_t len = std::strlen(link);
        char digits[12];
        int d = 0;
        for (int v = fd; v > 0; v /= 10) digits[d++] = char('0' + v % 10);
        while (d > 0) link[len++] = digits[--d];
        link[len] = '\0';
        char target[kPathMax];
        const ssize_t t = ::readlink(link, target, sizeof target - 1);
        if (t <= 0) continue;
        target[t] = '\0';
        for (const char* prefix : gPrefix) {
          if (prefix[0] && startsWith(target, prefix)) {
            ::close(fd);
            break;
          }
        }
      }
    }
    ::close(dir);
  }
  gPrefixLock.unlock();
}

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gPidPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPidPipe[0] = gPidPipe[1] = -1;
    ::pthread_atfork(onPrepare, onParent, onChild);
  });
}

// The parent process id in /proc/PID/stat (after the name in parentheses).
pid_t parentOf(pid_t pid) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  const char* p = std::strrchr(buf, ')');
  if (!p || p[1] != ' ' || !p[2] || p[3] != ' ') return 0;
  pid_t ppid = 0;
  for (p += 4; *p >= '0' && *p <= '9'; ++p) ppid = ppid * 10 + (*p - '0');
  return ppid;
}

}  // namespace

void plChildGuardCloseOnFork(const std::string& prefix) {
  install();
  if (prefix.empty() || prefix.size() >= kPathMax) return;
  std::lock_guard<std::mutex> hold(gPrefixLock);
  for (char* slot : gPrefix) {
    if (slot[0] == '\0') {
      std::memcpy(slot, prefix.c_str(), prefix.size() + 1);
      return;
    }
  }
}

void plChildGuardForget(const std::string& prefix) {
  std::lock_guard<std::mutex> hold(gPrefixLock);
  for (char* slot : gPrefix) {
    if (prefix == slot) {
      slot[0] = '\0';
      return;
    }
  }
}

void plChildGuardEndChildren() {
  if (gPidPipe[0] < 0) return;
  const pid_t self = ::getpid();
  pid_t pid = 0;
  // An id read here may be that of a child already ended and reaped, and
  // since given to another process: only a child of this process is ended.
  while (::read(gPidPipe[0], &pid, sizeof pid) == sizeof pid) {
    if (pid > 0 && parentOf(pid) == self) ::kill(pid, SIGTERM);
  }
}
