#include "platform/plCallLog.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex gLock;
std::atomic<bool> gRecording{false};
std::vector<std::string> gLines;
std::atomic<PlCallLogObserver> gObserver{nullptr};

}  // namespace

void plCallLogAdd(const char* name) {
  if (!gRecording.load(std::memory_order_relaxed)) return;
  {
    std::lock_guard<std::mutex> g(gLock);
    gLines.emplace_back(name ? name : "");
  }
  if (PlCallLogObserver o = gObserver.load()) o(name ? name : "");
}

void plCallLogBegin() {
  std::lock_guard<std::mutex> g(gLock);
  gLines.clear();
  gRecording.store(true);
}

std::vector<std::string> plCallLogEnd() {
  std::lock_guard<std::mutex> g(gLock);
  gRecording.store(false);
  std::vector<std::string> out;
  out.swap(gLines);
  return out;
}

std::vector<std::string> plCallLogPeek() {
  std::lock_guard<std::mutex> g(gLock);
  return gLines;
}

void plCallLogSetObserver(PlCallLogObserver observer) {
  gObserver.store(observer);
}
