#include "platform/plOnline.h"

#include <atomic>

#include "platform/plCallLog.h"

namespace {

std::atomic<bool> gUp{false};
std::atomic<int> gOverlay{-1};
std::atomic<int> gFailCount{0};
std::atomic<bool> gLoggedOn{true};

}  // namespace

bool plOnlineInit() {
  plCallLog("plOnlineInit");
  if (gFailCount.load() > 0) {
    gFailCount.fetch_sub(1);
    return false;
  }
  gUp.store(true);
  return true;
}

void plOnlineSetOverlayPosition(int corner) {
  plCallLog("plOnlineSetOverlayPosition");
  gOverlay.store(corner);
}

void plOnlineShutdown() {
  plCallLog("plOnlineShutdown");
  gUp.store(false);
}

bool plOnlineLoggedOn() {
  plCallLog("plOnlineLoggedOn");
  return gUp.load() && gLoggedOn.load();
}

bool plOnlineIsUp() {
  return gUp.load();
}

int plOnlineOverlayPosition() {
  return gOverlay.load();
}

void plOnlineFailInit(int count) {
  gFailCount.store(count < 0 ? 0 : count);
}

void plOnlineSetLoggedOn(bool loggedOn) {
  gLoggedOn.store(loggedOn);
}
