#include "framework/kyTrace.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "framework/kyFrame.h"
#include "platform/plDebug.h"

namespace {

// Set once by the shell before the game runs; read by both threads.
std::atomic<uint32_t> gTraceWhat{0};

}  // namespace

void kyTraceSet(uint32_t what) {
  gTraceWhat.store(what);
}

uint32_t kyTraceWhat() {
  return gTraceWhat.load(std::memory_order_relaxed);
}

void kyTrace(const char* format, ...) {
  if (!kyTraceOn()) return;
  char text[512];
  int at = std::snprintf(text, sizeof text, "trace: frame %" PRIu64 " ", kyFrameCount());
  if (at < 0) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text + at, sizeof text - static_cast<size_t>(at) - 1, format, ap);
  va_end(ap);
  size_t n = 0;
  while (text[n]) ++n;
  text[n] = '\n';
  text[n + 1] = '\0';
  plDebugOutput(text);
}
