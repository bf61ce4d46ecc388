// The game window: made at start-up from the user configuration, owned by
// the game thread. Its procedure turns window messages into a small event
// callback (focus, closing, move and size loops, keys) and writes the mouse
// into pad record 0; a close request asks the quit prompt first.
#pragma once
#include <cstdint>

#include "platform/plWindow.h"

// Event types of KY_WINDOW_EVENT.
enum : int32_t {
  kKyEventDestroy = 1,
  kKyEventFocusGained = 2,
  kKyEventFocusLost = 3,
  kKyEventMove = 4,           // values: window left, top, client width, client height
  kKyEventSize = 5,           // as move, then the size kind (0 restored, 1 minimised, 2 maximised, -1 other)
  kKyEventEnterSizeMove = 6,  // as move
  kKyEventExitSizeMove = 7,   // as move
  kKyEventKeyDown = 8,        // value 4: Alt held (1 or 0); value 5: the key's character
  kKyEventKeyUp = 9,          // as key down
};

struct KY_WINDOW_EVENT {
  int32_t type = 0;
  int32_t value[6] = {};
};

using KY_WINDOW_EVENT_FN = void (*)(int32_t type, KY_WINDOW_EVENT* event);
using KY_IDLE_STEP = void (*)();

struct KY_WINDOW {
  PlWindowHandle handle = 0;
  KY_IDLE_STEP idleStep = nullptr;     // run by the pump when no message waits
  KY_WINDOW_EVENT_FN onEvent = nullptr;
  KY_WINDOW_EVENT event;
  uint32_t flags = 0;  // launch flags
};

// Start-up's window and display set-up: reads UserConfig.cfg, fills kyScreen,
// makes and shows the window, then sets up the display through the display
// hooks. A window that cannot be made leaves a null handle and start-up goes
// on. backBufferFormat: 22 (X8R8G8B8). instance is unused here.
void kyWindowInit(const char* title, int32_t x, int32_t y, int32_t backBufferFormat, uint32_t flags, void* instance);
// Allocates and clears the window record (once) and starts the window system
// when nothing started it yet. Returns 1 when the record exists.
int kyWindowRegisterClass(void* instance);
// Makes the window with the given client size at x, y (both at least 0).
// Needs the record without a window. Returns 1 when created.
int kyWindowCreate(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
// Destroys the window when it still exists and frees the record.
void kyWindowDestroy();
// The record, null before kyWindowRegisterClass and after kyWindowDestroy.
KY_WINDOW* kyWindowRecord();

// The event callback the window installs.
void kyWindowOnEvent(int32_t type, KY_WINDOW_EVENT* event);

// The frame step the window installs as its idle step (start-up passes
// kyFrameStep before kyWindowInit).
void kyWindowSetIdleStep(KY_IDLE_STEP step);

// 1 while the window has lost the focus.
int kyWindowIsInactive();
// 1 while the user drags or sizes the window; the frame step only sleeps then.
int kyWindowInMoveSize();
// 1 once the window was destroyed and the render thread stopped: every later
// frame step returns at once and a second destroy does nothing.
int kyWindowQuitting();
// Sets the quitting bit (for a quit that stopped the render thread itself).
void kyWindowSetQuitting();
// Clears the inactive, move-or-size and quitting bits and the dropped path.
// A program lives through one window; tests live through several.
void kyWindowStateReset();
// What a confirmed close does in place of destroying the window at once: the
// hook's owner lets the game unload what it holds while the render thread
// still runs, then destroys the window itself. Null: destroy at once.
using KY_CLOSE_HOOK = void (*)();
void kyWindowSetCloseHook(KY_CLOSE_HOOK hook);
// The path of the file dropped last on the window, "" when none.
const char* kyWindowDroppedFile();
