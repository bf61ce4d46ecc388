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
//   4. frame pacing on kyFrameTimer; with pacing off, the hand-off instead:
//      the frame waits until the render thread has drawn the list of the
//      frame before (kyDrawWaitDrawn), so it never runs ahead of it;
//   5. the draw-list swap; 6. pads, then the keyboard;
//   7. one step of the file loader; 8. one pass of the default task pool.
void kyFrameStep();

// Frames that reached the task pool since the counter was reset; during a
// frame's task pass, the number of that frame (the first is 1).
uint64_t kyFrameCount();
void kyFrameCountReset();

// Frame pacing on (the default) or off. Off, neither thread waits for time:
// each frame follows the render thread's pass over the one before at once,
// and the render thread waits for the next list instead of drawing the last
// one again (see gsRenderThreadMain). For runs that measure or check, never
// for play.
void kyFramePacingSet(bool on);
bool kyFramePacing();
