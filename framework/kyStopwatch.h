// Stopwatches over the platform clock, and the framework's own clocks: since
// start-up, since the current draw list was opened, and the render thread's
// frame time.
#pragma once
#include <cstdint>

struct KY_STOPWATCH {
  int64_t start = 0;
  int64_t current = 0;
  int32_t owned = 0;
  float frequency = 0.0f;  // counts per second
  // Elapsed time of the last read.
  float frames = 0.0f;  // 60 Hz frames
  float milliseconds = 0.0f;
  float microseconds = 0.0f;
};

// Clears the record (allocating an owned one when null) and reads the
// counter frequency. The start is 0 until the first restarting read.
KY_STOPWATCH* kyStopwatchInit(KY_STOPWATCH* sw);
// Frees an owned record; a caller's record is left alone.
void kyStopwatchFree(KY_STOPWATCH* sw);
// current = now; elapsed = current - start in microseconds, milliseconds and
// 60 Hz frames; with restart set, start = current.
void kyStopwatchRead(KY_STOPWATCH* sw, int restart);

// Starts the since-start-up stopwatch now and prepares the since-list-opened one.
void kyClockInit();
// Restarts the since-list-opened stopwatch (a draw list was opened).
void kyClockMarkList();
// Reads the since-start-up stopwatch without restarting it and copies it out.
// Safe from any thread: the shared record is not written.
void kyTimerSnapshot(KY_STOPWATCH* out);
// Copy of the since-list-opened stopwatch read now (game thread).
void kyClockSinceList(KY_STOPWATCH* out);
// The render thread's frame stopwatch: started by the render set-up, read and
// restarted after each present.
void kyClockRenderStart();
KY_STOPWATCH* kyClockRenderStopwatch();
