// Lines that may come again and again for one cause (a wait asked for every
// frame, a flood of threads that fail alike): the first line of a cause is
// written, the same cause again is only counted, and the count is written in
// one line when the repeats are summed up: at kyDebugRepeatFlush (the shell
// calls it at every scene change and at shut-down) or when the table of
// causes is full. Safe to call from any thread.
#pragma once
#include <cstdint>

inline constexpr int kKyDebugRepeatCauses = 64;

// Writes the line unless its cause was met since the last flush; then it is
// counted. `cause` names what the line is about (lines of one cause may
// differ, say in a thread number); null: the line's own text is the cause.
void kyDebugRepeat(const char* cause, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For each cause met more than once: "<its first line> (N more times)"
// ("1 more time").
// Forgets every cause, so the next line of each is written again.
void kyDebugRepeatFlush();

// How often the cause (or text) was met since the last flush, the first
// time included; 0 when never.
uint32_t kyDebugRepeatCount(const char* cause);
