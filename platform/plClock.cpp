/*
 * One flag decides whether time comes from the steady clock or from a shared atomic counter, and
 * readings and sleeps both consult it. In manual mode a sleep adds to that counter, so the next
 * reading shows the time as passed.
 */
#include "platform/plClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int64_t kRealFrequency = 10'000'000;

std::atomic<bool> gManual{false};
std::atomic<int64_t> gManualFrequency{kRealFrequency};
std::atomic<int64_t> gManualCounter{0};

int64_t realCounter() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  // One count is 100 ns, which matches kRealFrequency: 1,000,000 ns give 10,000 counts.
  return ns / 100;
}

}  // namespace

int64_t plClockFrequency() {
  return gManual.load() ? gManualFrequency.load() : kRealFrequency;
}

int64_t plClockCounter() {
  return gManual.load() ? gManualCounter.load() : realCounter();
}

void plClockSetManual(bool on, int64_t frequency) {
  gManualFrequency = on ? frequency : kRealFrequency;
  gManualCounter = 0;
  gManual = on;
}

bool plClockIsManual() {
  return gManual.load();
}

void plClockAdvance(int64_t counts) {
  gManualCounter.fetch_add(counts);
}

void plSleepMs(uint32_t ms) {
  if (gManual.load()) {
    gManualCounter.fetch_add(gManualFrequency.load() * ms / 1000);
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void plSleepUntil(int64_t counter) {
  if (gManual.load()) {
    int64_t now = gManualCounter.load();
    // A failed exchange reloads now, so the loop also ends when another thread has already moved
    // the counter to or past the target.
    while (now < counter && !gManualCounter.compare_exchange_weak(now, counter)) {
    }
    std::this_thread::yield();
    return;
  }
  for (int64_t now = realCounter(); now < counter; now = realCounter())
    std::this_thread::sleep_for(std::chrono::nanoseconds((counter - now) * 100));
}
