/*
 * Keeps a small table of causes, each with its first line and a count, under one lock. A new cause
 * is printed at once and stored; a known one only raises its count. A flush prints the totals and
 * empties the table, either on request or to make room for a new cause.
 */
#include "framework/kyDebugRepeat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/plDebug.h"

namespace {

struct RepeatCause {
  char cause[128];
  char first[256];  // the first line, without its line end
  uint32_t count;
};

struct RepeatTable {
  std::mutex lock;
  int used = 0;
  RepeatCause causes[kKyDebugRepeatCauses] = {};
};
RepeatTable gRepeat;

RepeatCause* repeatFind(const char* cause) {
  for (int i = 0; i < gRepeat.used; ++i)
    if (std::strcmp(gRepeat.causes[i].cause, cause) == 0) return &gRepeat.causes[i];
  return nullptr;
}

// Under the lock: the counts are written and the causes forgotten.
void repeatFlushLocked() {
  for (int i = 0; i < gRepeat.used; ++i) {
    const RepeatCause& c = gRepeat.causes[i];
    // A count of 1 was already written in full when it came.
    if (c.count < 2) continue;
    char line[320];
    // The first line is not a repeat: a count of 3 prints "2 more times".
    std::snprintf(line, sizeof line, "%s (%u more time%s)\n", c.first, c.count - 1, c.count == 2 ? "" : "s");
    plDebugOutput(line);
  }
  gRepeat.used = 0;
}

}  // namespace

void kyDebugRepeat(const char* cause, const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Line ends are stripped so that the repeat note can follow on the same line.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
  std::lock_guard<std::mutex> hold(gRepeat.lock);
  const char* key = cause ? cause : text;
  if (RepeatCause* c = repeatFind(key)) {
    ++c->count;
    return;
  }
  // The flush sets used back to 0, which keeps the index below in range.
  if (gRepeat.used == kKyDebugRepeatCauses) repeatFlushLocked();
  RepeatCause& c = gRepeat.causes[gRepeat.used++];
  std::snprintf(c.cause, sizeof c.cause, "%s", key);
  std::snprintf(c.first, sizeof c.first, "%s", text);
  c.count = 1;
  char line[sizeof text + 1];
  std::snprintf(line, sizeof line, "%s\n", text);
  plDebugOutput(line);
}

void kyDebugRepeatFlush() {
  std::lock_guard<std::mutex> hold(gRepeat.lock);
  repeatFlushLocked();
}

uint32_t kyDebugRepeatCount(const char* cause) {
  std::lock_guard<std::mutex> hold(gRepeat.lock);
  const RepeatCause* c = cause ? repeatFind(cause) : nullptr;
  return c ? c->count : 0;
}
