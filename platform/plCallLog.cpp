/*
 * Collects lines under a mutex, with an atomic flag that lets plCallLog return without locking
 * when nothing records.
 */
#include "platform/plCallLog.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> gRecording{false};
std::mutex gCallLogLock;
std::vector<std::string> gLines;
std::atomic<PlCallLogObserver> gObserver{nullptr};

}  // namespace

void plCallLogBegin() {
  std::lock_guard<std::mutex> hold(gCallLogLock);
  gLines.clear();
  gRecording.store(true, std::memory_order_release);
}

std::vector<std::string> plCallLogEnd() {
  std::lock_guard<std::mutex> hold(gCallLogLock);
  gRecording.store(false, std::memory_order_release);
  std::vector<std::string> out;
  out.swap(gLines);
  return out;
}

std::vector<std::string> plCallLogSnapshot() {
  std::lock_guard<std::mutex> hold(gCallLogLock);
  return gLines;
}

bool plCallLogRecording() {
  return gRecording.load(std::memory_order_acquire);
}

void plCallLog(std::string_view line) {
  if (!gRecording.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> hold(gCallLogLock);
    // Recording may have ended while this thread waited for the lock; without the second check, a
    // line could land after plCallLogEnd took the list.
    if (!gRecording.load(std::memory_order_relaxed)) return;
    gLines.emplace_back(line);
  }
  // Runs outside the lock, so the observer can call plCallLogSnapshot without deadlocking.
  if (PlCallLogObserver o = gObserver.load()) o(std::string(line).c_str());
}

void plCallLogSetObserver(PlCallLogObserver observer) {
  gObserver.store(observer);
}
