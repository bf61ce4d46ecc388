// Pacing timers and the frame pacing of the two threads.
//
// The render thread paces its presents with kyPresentTimer when the device
// does not wait for the vertical retrace; the game thread paces its frames on
// the render thread's presents (kyFramePace). All reads of time go through
// the platform clock and every wait sleeps in 1 ms steps of plSleepMs, so the
// manual clock drives them in tests.
#pragma once
#include <cstdint>

#include "framework/kyThread.h"

struct KY_TIMER {
  int32_t owned = 0;
  int32_t number = 0;  // the event counter's value at creation (not advanced)
  PlEvent* event = nullptr;  // auto-reset; set after each present of the render thread
  float frequency = 0.0f;    // counts per second, read once at creation
  int64_t last = 0;          // counter at the last arm
  int64_t deadline = 0;      // next tick in counts; 0 = not armed
  int64_t period = 0;        // counts
  KY_CS cs;                  // guards last, deadline and period
};

// Makes a timer (allocating an owned record when null). Returns the record.
KY_TIMER* kyTimerCreate(KY_TIMER* t);
// Closes the event; frees an owned record, else clears it.
void kyTimerDestroy(KY_TIMER* t);
// period = truncate(frequency * microseconds / 1000000 + 0.5) counts; the
// next deadline is one period from now.
void kyTimerArm(KY_TIMER* t, uint32_t microseconds);
void kyTimerSignal(KY_TIMER* t);
// Waits for the timer's next tick. Ticks keep a fixed phase: a wait that
// starts late skips the missed ticks and returns at the next one. Returns at
// once when the timer was never armed.
void kyTimerWait(KY_TIMER* t);
// The game thread's pacing. While the display's retrace paces presents at
// the frame rate (present pacing off and kyPresentsFollowFrameRate) it
// returns when the render thread has presented (the timer's event) or at
// the timer's next deadline, whichever is first. Otherwise (presents that do not wait for a retrace, a refresh
// rate other than the frame rate, a render thread slower than the frames) it
// is a plain kyTimerWait, so the game runs at its frame rate of wall time
// whatever the display does, and a late frame skips the ticks it missed.
void kyFramePace(KY_TIMER* t);
// True once the render thread's last presents came one frame period apart
// (8 in a row, each within an eighth of the period); measured by
// kyRenderPresentPacingDone, restarted by kySetTimerFactor.
bool kyPresentsFollowFrameRate();
// The timer the render thread signals and re-arms after each present.
void kyPaceTimerRegister(KY_TIMER* t);
KY_TIMER* kyPaceTimer();

void kySetRefreshFactor(float factor);
float kyRefreshFactor();
// 60 / target frame rate (1 at 60 frames a second, 1.2 with "/50fps").
void kySetTimerFactor(float factor);
float kyTimerFactor();

// The render thread's present timer (made by the draw memory set-up) and the
// game thread's frame timer (made by start-up).
extern KY_TIMER kyPresentTimer;
extern KY_TIMER kyFrameTimer;

// Present pacing: on while the device presents immediately (no retrace wait).
void kyPresentPacingSet(bool on);
bool kyPresentPacing();
// The render thread's side of pacing around its present:
//   kyRenderPresentPacingWait(); <present>; kyRenderPresentPacingDone();
// Wait: when present pacing is on, wait for kyPresentTimer's next tick.
void kyRenderPresentPacingWait();
// Done: measure the present's distance from the last one, signal the
// registered pace timer and re-arm it with
// truncate(refresh factor * 1000000 / 60 + 0.5) microseconds, then read and
// restart the render thread's frame stopwatch.
void kyRenderPresentPacingDone();
