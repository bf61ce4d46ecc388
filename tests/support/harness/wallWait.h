// Waits on work that runs beside the test's thread: a worker, the online
// service or a peer, a child program, a server process. Each is bounded by
// wall time, generously, never by a count of frames: a busy machine makes
// such work slower, and a frame count would turn that into a failure (and, on
// a fast machine, into a pass that checks nothing). Counts of frames stay
// where the game itself counts them. Every bound is stretched by the time
// scale (KY_TEST_TIME_SCALE, which a run of the suite sets from the
// machine's load: scripts/time-scale.sh), as the test entries' time-outs are.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testwait {

// A time scale's text read: a whole number from 1 to 50; 1 for none or
// anything else.
inline int timeScaleOf(const char* text) {
  if (!text || !*text) return 1;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return (*end == '\0' && v >= 1 && v <= 50) ? int(v) : 1;
}

// The time scale: KY_TEST_TIME_SCALE, read once.
inline int timeScale() {
  static const int scale = timeScaleOf(std::getenv("KY_TEST_TIME_SCALE"));
  return scale;
}

// A bound on waiting, stretched by the time scale.
inline std::chrono::steady_clock::duration scaled(std::chrono::steady_clock::duration limit) {
  return limit * timeScale();
}

// What a test gives asynchronous work before it gives up (times the scale).
inline constexpr std::chrono::seconds kAsyncLimit{60};
// What a test gives a whole run of the game or of a stage, in a child
// process or in the test's own: the game's frames run as fast as the
// machine lets them (times the scale).
inline constexpr std::chrono::seconds kRunLimit{300};

// `limit` (times the scale) from now.
class Deadline {
 public:
  explicit Deadline(std::chrono::steady_clock::duration limit = kAsyncLimit)
      : until_(std::chrono::steady_clock::now() + scaled(limit)) {}
  bool passed() const { return std::chrono::steady_clock::now() >= until_; }

 private:
  std::chrono::steady_clock::time_point until_;
};

// Calls step() until done() holds (checked before each step); false when it
// still does not hold once `limit` of wall time (times the scale) has passed.
template <class Done, class Step>
bool stepUntil(Done&& done, Step&& step, std::chrono::steady_clock::duration limit = kAsyncLimit) {
  const Deadline deadline(limit);
  while (!done()) {
    if (deadline.passed()) return done();
    step();
  }
  return true;
}

// Sleeps a little between checks until done() holds; false when it still
// does not once `limit` has passed.
template <class Done>
bool sleepUntil(Done&& done, std::chrono::steady_clock::duration limit = kAsyncLimit) {
  return stepUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, limit);
}

// Waits for the child process to end, its wait status in *status (when not
// null). When it has not ended within `limit` (times the scale), kills and reaps it (*killed
// says so, when not null); false then (and *status is the killed child's).
inline bool childReaped(pid_t child, int* status, std::chrono::steady_clock::duration limit,
                        bool* killed = nullptr) {
  int st = 0;
  pid_t got = 0;
  const bool ended = sleepUntil(
      [&] {
        got = waitpid(child, &st, WNOHANG);
        return got != 0 && !(got < 0 && errno == EINTR);
      },
      limit);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &st, 0);
  }
  if (status) *status = st;
  if (killed) *killed = !ended;
  return ended && got == child;
}

// A bound in words: "100 ms", "10 s".
inline std::string boundText(std::chrono::steady_clock::duration limit) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
}

// childReaped, with one failure that names `what` when the child was killed.
inline bool childEnded(pid_t child, int* status, std::chrono::steady_clock::duration limit, const std::string& what) {
  bool killed = false;
  const bool ended = childReaped(child, status, limit, &killed);
  if (killed)
    ADD_FAILURE() << what << " did not end within " << boundText(scaled(limit)) << "; killed";
  return ended;
}

}  // namespace testwait
