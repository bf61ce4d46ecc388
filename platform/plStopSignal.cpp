#include "platform/plStopSignal.h"

#include <csignal>

#include "platform/plChildGuard.h"

namespace {

volatile sig_atomic_t gRaised = 0;
struct sigaction gOldInt{}, gOldTerm{};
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
  // Once: the next signal has its default effect.
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &sa, &gOldInt);
  sigaction(SIGTERM, &sa, &gOldTerm);
  gInstalled = true;
}

void plStopSignalRemove() {
  if (!gInstalled) return;
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  gInstalled = false;
  gRaised = 0;
}

int plStopSignalRaised() {
  return gRaised;
}
