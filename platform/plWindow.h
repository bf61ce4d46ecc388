// The game window, its message pump and the yes/no message box.
//
// Two backends are always compiled in and one is chosen when the window
// system starts: SDL2 for a real window on a display, and a headless one
// that has no display at all and into which tests inject the same messages
// the system would send. Windows are named by handles that are never reused,
// so a stale handle simply names no window. No SDL type appears here; code
// that needs the SDL window (the OpenGL device) asks plWindowNativeSdl.
//
// Everything here runs on the thread that started the window system (the
// game thread).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 0 names no window.
using PlWindowHandle = uint32_t;

enum class PlWindowBackend { Auto, Sdl, Headless };

// Starts the window system. Auto picks Headless when the environment asks for
// it (KY_HEADLESS set to anything but "0"), when neither DISPLAY nor
// WAYLAND_DISPLAY is set, or when SDL's video cannot start; otherwise Sdl.
// Asking for Sdl explicitly fails (false) when SDL's video cannot start.
// Does nothing and returns true when the system is already running.
bool plWindowSystemInit(PlWindowBackend backend);
// Destroys every window left (each gets its Destroy message), drops pending
// messages and the quit flag, and stops the backend.
void plWindowSystemTerm();
bool plWindowSystemRunning();
// The backend in use (Auto while the system is not running).
PlWindowBackend plWindowBackendInUse();

// --- messages ---

// The messages a window procedure receives, one for each system message the
// window reacts to.
enum class PlMsg : int32_t {
  Create,         // sent while plWindowCreate runs
  Destroy,        // sent while plWindowDestroy runs, before the window goes
  SetFocus,       // the window got the keyboard focus
  KillFocus,      // the window lost it
  Move,           // x, y: window left and top; width, height: client size
  Size,           // as Move, plus sizeKind; width, height 0 when minimised
  EnterSizeMove,  // the user starts dragging or sizing (as Move)
  ExitSizeMove,   // ... and ends it (as Move)
  Close,          // the user asks to close the window
  NcLButtonDown,  // left button on the frame; hitTest says where
  KeyDown,        // keyCode, alt, ch
  KeyUp,
  SysKeyDown,     // a key with Alt held, or F10
  SysKeyUp,
  MouseMove,      // x, y: client coordinates (may lie outside while captured)
  LButtonDown,    // x, y as MouseMove
  LButtonUp,
  RButtonDown,
  RButtonUp,
  DropFiles,      // files: the dropped paths
  MouseLeave,     // the pointer left the client area
};

enum class PlSizeKind : int32_t { Restored = 0, Minimised = 1, Maximised = 2, Other = -1 };
enum class PlHitTest : int32_t { Other, Close };

struct PlMessage {
  PlMsg type = PlMsg::Create;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  PlSizeKind sizeKind = PlSizeKind::Restored;
  PlHitTest hitTest = PlHitTest::Other;
  int32_t keyCode = 0;  // the backend's key code; only told apart, never stored
  bool alt = false;     // Alt held while the key changed
  int32_t ch = 0;       // the key's ASCII character with the modifiers held, 0 when it has none
  std::vector<std::string> files;  // DropFiles: the paths, in the order dropped
};

// The window procedure: returns 0 for a handled message. A procedure may
// destroy its own window while it runs.
using PlWindowProc = int64_t (*)(PlWindowHandle window, const PlMessage& msg);

// What a procedure hands on for messages it does not handle: Close destroys
// the window, everything else is ignored. Returns 0.
int64_t plWindowDefaultProc(PlWindowHandle window, const PlMessage& msg);

enum class PlPump { Empty, Dispatched, Quit };

// Takes the oldest pending message and dispatches it to its window's
// procedure (messages for a window that no longer exists are dropped):
// Dispatched. With nothing pending: Quit once after plPostQuitMessage (the
// flag is then cleared), else Empty.
PlPump plMessagePump();
void plPostQuitMessage(int exitCode);
// The exit code of the last quit message taken.
int plQuitExitCode();

// Queues a message for a window as if the system had sent it. The headless
// backend's only source of input; works with both backends.
void plWindowInject(PlWindowHandle window, const PlMessage& msg);

// --- windows ---

struct PlWindowDesc {
  const char* title = "";
  int32_t x = 0, y = 0;           // client area position on the desktop
  int32_t width = 0, height = 0;  // client area size, both above 0
  PlWindowProc proc = nullptr;    // required
  bool openGl = true;             // the device will draw into it with OpenGL
};

// Creates a hidden window and sends it Create. Returns 0 when the window
// cannot be made (no window system, no procedure, size not above 0, or the
// backend refused); an OpenGL window the display cannot give is made without
// OpenGL rather than not at all.
PlWindowHandle plWindowCreate(const PlWindowDesc& desc);
// Sends Destroy, then destroys the window. A handle that names no window is ignored.
void plWindowDestroy(PlWindowHandle window);
bool plWindowExists(PlWindowHandle window);

enum class PlShow { Normal, NoActivate, Hide };
void plWindowShow(PlWindowHandle window, PlShow how);
// Accept dropped files (DropFiles messages) or not.
void plWindowAcceptFiles(PlWindowHandle window, bool on);
// Mouse capture: while on, mouse messages keep coming when the pointer leaves.
void plWindowCapture(PlWindowHandle window, bool on);
// Ask for one MouseLeave when the pointer next leaves the client area.
void plWindowTrackMouseLeave(PlWindowHandle window);
// Full-screen (borderless, popup) style on or off.
void plWindowSetFullScreen(PlWindowHandle window, bool on);
bool plWindowIsFullScreen(PlWindowHandle window);
// The client size; false when the handle names no window.
bool plWindowClientSize(PlWindowHandle window, int32_t* width, int32_t* height);

// What a window is now, for the device and for tests.
struct PlWindowInfo {
  std::string title;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool fullScreen = false;
  bool acceptsFiles = false;
  bool captured = false;
  int32_t captureCount = 0;     // times the capture went from off to on
  int32_t trackLeaveCount = 0;  // plWindowTrackMouseLeave calls
};
bool plWindowGetInfo(PlWindowHandle window, PlWindowInfo* out);

// The SDL_Window of an Sdl-backend window, null otherwise.
void* plWindowNativeSdl(PlWindowHandle window);

// --- cursor ---

void plCursorShow(bool on);
bool plCursorShown();

// --- yes/no message box ---

enum class PlAnswer { Yes, No };

struct PlMessageBoxDesc {
  PlWindowHandle owner = 0;  // 0: no owner
  const char* text = "";     // UTF-8
  const char* caption = "";  // UTF-8
  // Button labels in UTF-8; "&" marks the mnemonic letter ("&Yes"; "&&" is a
  // plain "&"). Backends without mnemonics drop the marks.
  const char* yesLabel = "&Yes";
  const char* noLabel = "&No";
  bool defaultNo = true;  // the button Return picks (Escape always picks No)
};

// Shows the box and waits for the answer. A test hook, when set, answers
// instead in both backends; without one, the headless backend answers with
// the default button and the Sdl backend asks the user.
PlAnswer plMessageBoxYesNo(const PlMessageBoxDesc& desc);
using PlMessageBoxHook = PlAnswer (*)(const PlMessageBoxDesc& desc);
// Null removes the hook.
void plMessageBoxSetHook(PlMessageBoxHook hook);
