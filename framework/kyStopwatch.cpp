/*
 * Converts differences of the platform counter into time units and keeps three shared stopwatches.
 * A frequency of 0 marks one that was never initialised, which the accessors check before use; the
 * snapshot functions read into a local copy and leave the shared record unchanged.
 */
#include "framework/kyStopwatch.h"

#include <new>

#include "platform/plClock.h"

namespace {

KY_STOPWATCH gSinceStartup;
KY_STOPWATCH gSinceList;
KY_STOPWATCH gRenderFrame;

}  // namespace

KY_STOPWATCH* kyStopwatchInit(KY_STOPWATCH* sw) {
  // Kept in a local because clearing the record below also resets its owned field.
  bool owned = false;
  if (!sw) {
    sw = new (std::nothrow) KY_STOPWATCH;
    if (!sw) return nullptr;
    owned = true;
  }
  *sw = KY_STOPWATCH{};
  sw->owned = owned ? 1 : 0;
  sw->frequency = static_cast<float>(plClockFrequency());
  return sw;
}

void kyStopwatchFree(KY_STOPWATCH* sw) {
  if (sw && sw->owned) delete sw;
}

void kyStopwatchRead(KY_STOPWATCH* sw, int restart) {
  sw->current = plClockCounter();
  // Subtracted as integers first, so a large counter value loses no precision. At 10,000,000
  // counts per second, 166,667 counts give about 16.67 ms and 1.0 frame.
  double elapsed = static_cast<double>(sw->current - sw->start);
  double f = sw->frequency;
  sw->microseconds = static_cast<float>(elapsed * 1000000.0 / f);
  sw->milliseconds = static_cast<float>(elapsed * 1000.0 / f);
  sw->frames = static_cast<float>(elapsed * 60.0 / f);
  if (restart) sw->start = sw->current;
}

void kyClockInit() {
  kyStopwatchInit(&gSinceStartup);
  kyStopwatchRead(&gSinceStartup, 1);
  kyStopwatchInit(&gSinceList);
  kyStopwatchRead(&gSinceList, 1);
}

void kyClockMarkList() {
  if (gSinceList.frequency == 0.0f) kyStopwatchInit(&gSinceList);
  kyStopwatchRead(&gSinceList, 1);
}

void kyTimerSnapshot(KY_STOPWATCH* out) {
  KY_STOPWATCH copy = gSinceStartup;
  // Avoids a division by 0 before kyClockInit; the start is then still 0, so the time runs from
  // the counter's own zero.
  if (copy.frequency == 0.0f) copy.frequency = static_cast<float>(plClockFrequency());
  kyStopwatchRead(&copy, 0);
  copy.owned = 0;
  *out = copy;
}

void kyClockSinceList(KY_STOPWATCH* out) {
  KY_STOPWATCH copy = gSinceList;
  if (copy.frequency == 0.0f) copy.frequency = static_cast<float>(plClockFrequency());
  kyStopwatchRead(&copy, 0);
  *out = copy;
}

void kyClockRenderStart() {
  kyStopwatchInit(&gRenderFrame);
  kyStopwatchRead(&gRenderFrame, 1);
}

KY_STOPWATCH* kyClockRenderStopwatch() {
  if (gRenderFrame.frequency == 0.0f) kyStopwatchInit(&gRenderFrame);
  return &gRenderFrame;
}
