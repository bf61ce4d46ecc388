// What --trace shows of a run: one line per event on the debug output,
// "trace: frame N <text>", never one per frame. Events are the scene
// changes, stage starts and ends, a boss's state changes, a boss row's load
// and release, the special stage's states, a player's death and a game or
// time over; with --trace=objects, once a second, a count of the live stage
// objects by kind as well. Off by default.
#pragma once
#include <cstdint>

enum : uint32_t {
  kKyTraceEvents = 0x1,
  kKyTraceObjects = 0x2,  // the objects' count once a second
};

void kyTraceSet(uint32_t what);
uint32_t kyTraceWhat();
inline bool kyTraceOn() { return (kyTraceWhat() & kKyTraceEvents) != 0; }

// One trace line (the prefix and the line end are added) while events are
// traced. Printed or not, the event's text is kept for the input script's
// event anchors (shell/gsInputScript.h).
void kyTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line that tells a state, say what takes input now: written (as kyTrace
// does) only when its text differs from the last one of its topic, so a
// state entered again and again without a change gives one line. The shell
// forgets every topic's last text at each scene change (kyTraceStatesReset).
void kyTraceState(const char* topic, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kyTraceStatesReset();

// The events so far (a running count) and the last kKyTraceKept texts.
inline constexpr uint32_t kKyTraceKept = 64;
uint32_t kyTraceEventCount();
// Whether one of the events after the first `since` (of those still kept)
// begins with prefix.
bool kyTraceEventSince(uint32_t since, const char* prefix);
