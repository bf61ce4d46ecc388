/*
 * Formats trace lines, keeps the latest texts in a ring and prints them while events are traced.
 * kyTraceState drops a text that repeats its topic's last one and passes the others to kyTrace.
 * The ring has a lock, the topic table has none.
 */
#include "framework/kyTrace.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/kyFrame.h"
#include "platform/plDebug.h"

namespace {

// Set once by the shell before the game runs; read by both threads.
std::atomic<uint32_t> gTraceWhat{0};

// The kept events: a ring of texts by count.
struct TraceKept {
  std::mutex lock;
  // Runs on past the ring's size; an event's slot is its number modulo kKyTraceKept.
  uint32_t count = 0;
  char text[kKyTraceKept][160] = {};
};
TraceKept gTraceKept;

// The last text of each topic of kyTraceState (game thread only).
struct TraceState {
  // The pointer is kept, not the characters, so a topic's string must outlive its slot.
  const char* topic;
  char text[160];
};
constexpr int kTraceStateTopics = 8;
TraceState gTraceStates[kTraceStateTopics] = {};

}  // namespace

void kyTraceSet(uint32_t what) {
  gTraceWhat.store(what);
}

uint32_t kyTraceWhat() {
  return gTraceWhat.load(std::memory_order_relaxed);
}

uint32_t kyTraceEventCount() {
  std::lock_guard<std::mutex> hold(gTraceKept.lock);
  return gTraceKept.count;
}

bool kyTraceEventSince(uint32_t since, const char* prefix) {
  std::lock_guard<std::mutex> hold(gTraceKept.lock);
  const uint32_t count = gTraceKept.count;
  // With 100 events and since 10, 90 exceeds the 64 kept, so the search starts at 36.
  if (count - since > kKyTraceKept) since = count - kKyTraceKept;
  const size_t n = std::strlen(prefix);
  for (uint32_t i = since; i != count; ++i) {
    if (std::strncmp(gTraceKept.text[i % kKyTraceKept], prefix, n) == 0) return true;
  }
  return false;
}

void kyTrace(const char* format, ...) {
  char text[512];
  int at = std::snprintf(text, sizeof text, "trace: frame %" PRIu64 " ", kyFrameCount());
  if (at < 0) return;
  va_list ap;
  va_start(ap, format);
  // One byte is held back for the line end: the text stops at 510 characters, leaving 510 for the
  // newline and 511 for the terminator.
  std::vsnprintf(text + at, sizeof text - static_cast<size_t>(at) - 1, format, ap);
  va_end(ap);
  {
    std::lock_guard<std::mutex> hold(gTraceKept.lock);
    std::snprintf(gTraceKept.text[gTraceKept.count % kKyTraceKept], sizeof gTraceKept.text[0], "%s", text + at);
    ++gTraceKept.count;
  }
  if (!kyTraceOn()) return;
  size_t n = 0;
  while (text[n]) ++n;
  text[n] = '\n';
  text[n + 1] = '\0';
  plDebugOutput(text);
}

void kyTraceState(const char* topic, const char* format, ...) {
  char text[160];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  TraceState* slot = nullptr;
  for (TraceState& t : gTraceStates) {
    if (t.topic && std::strcmp(t.topic, topic) == 0) {
      slot = &t;
      break;
    }
    // The first free slot is only remembered, since a later one may hold the topic. With every
    // slot taken by other topics the text is traced unfiltered.
    if (!t.topic && !slot) slot = &t;
  }
  if (slot && slot->topic && std::strcmp(slot->text, text) == 0) return;
  if (slot) {
    slot->topic = topic;
    std::snprintf(slot->text, sizeof slot->text, "%s", text);
  }
  kyTrace("%s", text);
}

void kyTraceStatesReset() {
  for (TraceState& t : gTraceStates) t = TraceState{};
}
