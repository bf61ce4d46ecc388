#include "platform/plStopSignal.h"

#include <csignal>
#include <iterator>

#include "platform/plChildGuard.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

volatile sig_atomic_t gRaised = 0;
struct sigaction gOldStop[std::size(kStopSignals)]{};
bool gInstalled = false;

void onStop(int sig) {
  gRaised = sig;
  plChildGuardEndChildren();
}

}  // namespace

void plStopSignalInstall() {
  if (gInstalled) return;
  gRaised = 0;
  struct sigaction sa{};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  // Once: the next signal has its default effect. No SA_RESTART: an open
  // that waits (a named pipe, a hung network file system) comes back.
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &sa, &gOldStop[i]);
  // For the rest of the process: the shut-down after the stop signals are
  // put back still writes (the online store).
  for (int sig : kIgnoredSignals) std::signal(sig, SIG_IGN);
  gInstalled = true;
}

void plStopSignalRemove() {
  if (!gInstalled) return;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &gOldStop[i], nullptr);
  gInstalled = false;
  gRaised = 0;
}

int plStopSignalRaised() {
  return gRaised;
}
