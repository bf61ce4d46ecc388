// The game thread's loop: the message pump and the frame step it runs when
// no message waits.
#pragma once
#include <cstdint>

// The message pump: shows the window when it is hidden, then takes one
// message at a time and dispatches it; with none waiting it runs the
// window's idle step (the frame step). Returns 1 after the quit message, 0
// at once when there is no window record or window.
int kyWindowRun();

// One frame of the game thread:
//   1. nothing while the window is quitting;
//   2. the lost-device check and reset (kyDeviceLostStep);
//   3. while a window move or size loop runs: sleep 1 ms, nothing else;
//   4. frame pacing on kyFrameTimer;
//   5. the draw-list swap; with pacing off, the hand-off then: the frame
//      waits until the render thread has drawn the list it just closed
//      (kyDrawWaitDrawn) and until no background work is under way
//      (kyFrameWorkBegin), so its tasks see the same state on every run;
//   6. pads, then the keyboard;
//   7. one step of the file loader; 8. one pass of the default task pool.
void kyFrameStep();

// Frames that reached the task pool since the counter was reset; during a
// frame's task pass, the number of that frame (the first is 1).
uint64_t kyFrameCount();
void kyFrameCountReset();

// Frame pacing on (the default) or off. Off, neither thread waits for time:
// each frame's tasks run once the render thread has drawn the frame before
// and the background work has finished, and the render thread waits for
// the next list instead of drawing the last one again (see
// gsRenderThreadMain). So an unpaced run reaches every point at the same
// frame on every run, whatever the machine's load. For runs that measure or
// check, never for play.
void kyFramePacingSet(bool on);
bool kyFramePacing();

// Background work a frame's tasks poll for (a worker thread's job): begun on
// the game thread before the work starts, ended on any thread once its
// result can be polled. Unpaced, a frame waits until none is under way
// (at most 10 s, then it says so once and goes on); paced, frames go on
// meanwhile.
void kyFrameWorkBegin();
void kyFrameWorkEnd();
