// A private X server for tests of the real window backend: Xvfb started on a
// display number it picks itself (-displayfd), stopped by the destructor.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The Xvfb program on PATH, "" when it is not installed.
  static std::string program();
  // Starts the server (one 1280 x 1024 screen of `depth` bits) and waits
  // (10 s at most) until it reports its display.
  bool start(int depth = 24);
  // Stops the server this object started (by its process id, SIGTERM) and
  // reaps it; one that has not stopped within `limit` is killed and reaped,
  // with one line on the error stream.
  void stop(std::chrono::steady_clock::duration limit = std::chrono::seconds(10));
  // ":N" once started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
