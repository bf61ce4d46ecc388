// Start-up, the render thread's procedure, the device hooks and shut-down.
//
// Start-up brings every framework service up in a fixed order; shut-down
// takes them down in its own order (not the exact reverse). A start-up that
// cannot go on (no framework heap, no display device, no render thread, no
// memory for a fixed pool) says why in a message box captioned
// kGsFatalCaption and stops; shut-down then takes down what was brought up.
#pragma once
#include <cstdint>

#include "framework/kyThread.h"

// The window title.
inline constexpr const char* kGsProductTitle = "ZEPHO THE PANTRIX 4 Kaveth II";
inline constexpr const char* kGsFatalCaption = "Fatal Error";

// Settings of this run that are not part of the game's own command line.
struct GS_APP_SETTINGS {
  // Frame pacing off: frames and presents follow each other at once.
  bool noPacing = false;
  // The run ends (as if the window were closed and the quit confirmed)
  // after this many frames; 0: no limit.
  uint64_t frameLimit = 0;
};
// Taken by the next gsAppInit.
void gsAppSettingsSet(const GS_APP_SETTINGS& settings);

// The start-up: returns 0 when everything is up, -1 when start-up stopped
// (message shown); gsAppTerm is due in both cases. instance is unused.
int gsAppInit(const char* const* vector, int count, void* instance);
// The shut-down, after the message loop has ended (or after a failed start-up).
void gsAppTerm();

// The render thread: lights reset, kyMainTarget made, then render passes
// until its stop event is set. Returns 0.
uint32_t gsRenderThreadMain(KY_THREAD* self);

// The idle step start-up installs: the frame step, then the frame limit.
// While the program closes it runs the game's close step before each frame;
// once the step reports nothing left (or after kGsCloseFrameLimit frames
// and kGsCloseWaitSeconds of wall time) it writes the changed saves
// (gsCloseSaveWrite) and destroys the window.
void gsIdleStep();

// A confirmed close (the window's close hook) or the frame limit: the
// sequencer starts no further scene and the frames go on, each after the
// game's close step, until the game has unloaded what it holds; only then is
// the window destroyed, which stops the render thread. A second request
// changes nothing.
void gsAppCloseRequest();
// True from a close request until the next start-up.
bool gsAppClosing();
// Puts the close back as a start-up finds it: no request, the sequencer
// open. For a process that goes on running the game's frames after a close
// (a test's), as a new start-up would.
void gsAppCloseReset();
// How long a close waits for the game's unload before the window goes
// regardless (a stuck unload must not keep the program open): at least this
// many frames and this much wall time.
inline constexpr uint64_t kGsCloseFrameLimit = 600;
inline constexpr int64_t kGsCloseWaitSeconds = 10;
