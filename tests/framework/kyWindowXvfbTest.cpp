// The real window backend on a private Xvfb server: the window the game
// makes, seen from the X server, and a close request sent the way a window
// manager sends one.
#if KY_TEST_HAVE_X11
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "framework/kyInput.h"
#include "framework/kyKeyboard.h"
#include "framework/kyScreen.h"
#include "framework/kyWindow.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "platform/plWindow.h"
#include "tests/support/harness/sdlLeakSuppressions.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/xvfbServer.h"
#include "tests/support/harness/wallWait.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

const char kTitle[] = "Window Test Title";

int gPrompts = 0;
PlAnswer gAnswer = PlAnswer::No;

PlAnswer answerPrompt(const PlMessageBoxDesc&) {
  gPrompts++;
  return gAnswer;
}

Window findByTitle(Display* d, const char* title) {
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user clicks the close button.
void requestClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

// Pumps until done() or until the X server had its time to deliver.
template <typename Done>
bool pumpUntil(Done done) {
  return testwait::stepUntil(done, [] {
    if (plMessagePump() == PlPump::Empty) std::this_thread::yield();
  });
}

bool pumpUntilQuit() {
  PlPump p = PlPump::Empty;
  return testwait::stepUntil(
      [&] {
        p = plMessagePump();
        return p == PlPump::Quit;
      },
      [&] {
        if (p == PlPump::Empty) std::this_thread::yield();
      });
}

TEST(WindowOnXvfb, OpensAsConfiguredAndCloseAsksFirst) {
  if (XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server;
  ASSERT_TRUE(server.start());
  gPrompts = 0;
  const bool hadDisplay = std::getenv("DISPLAY") != nullptr;
  const std::string savedDisplay = hadDisplay ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KY_HEADLESS");
  ScopedTempCwd cwd;
  writeUserConfig({.width = "800", .height = "600"});

  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Auto));
  ASSERT_EQ(plWindowBackendInUse(), PlWindowBackend::Sdl);
  kyWindowStateReset();
  plMessageBoxSetHook(answerPrompt);
  plDebugCaptureBegin();
  kyWindowInit(kTitle, 40, 30, kKyFormatX8R8G8B8, 0, nullptr);
  plDebugCaptureEnd();
  const PlWindowHandle handle = kyScreen.window;
  ASSERT_NE(handle, 0u);
  EXPECT_NE(plWindowNativeSdl(handle), nullptr);
  EXPECT_EQ(kyScreen.widescreen, 0);  // 800 x 600 is 4:3

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  Window w = 0;
  ASSERT_TRUE(pumpUntil([&] { return (w = findByTitle(d, kTitle)) != 0; }));
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(d, w, &attrs));
  EXPECT_EQ(attrs.width, 800);
  EXPECT_EQ(attrs.height, 600);
  EXPECT_EQ(attrs.map_state, IsViewable);

  // A key pressed on the window reaches the keyboard by its key index (84:
  // F1), and the pads stay empty on a server without any.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XEvent key{};
  key.xkey.type = KeyPress;
  key.xkey.display = d;
  key.xkey.window = w;
  key.xkey.root = DefaultRootWindow(d);
  key.xkey.keycode = XKeysymToKeycode(d, XK_F1);
  key.xkey.same_screen = True;
  XSendEvent(d, w, True, KeyPressMask, &key);
  XSync(d, False);
  kyInputSetEnabled(1);
  ASSERT_TRUE(pumpUntil([] {
    kyKeyboardUpdate();
    return kyKeyboardKeyDown(84) == 1;
  }));
  EXPECT_EQ(kyKeyboardKeyDown(85), 0);
  PlPadState pad;
  EXPECT_FALSE(plPadRead(0, &pad));

  // No: the window stays and the game goes on.
  gAnswer = PlAnswer::No;
  requestClose(d, w);
  ASSERT_TRUE(pumpUntil([] { return gPrompts == 1; }));
  EXPECT_TRUE(plWindowExists(handle));
  EXPECT_EQ(kyWindowQuitting(), 0);

  // Yes: destroyed, quit posted.
  gAnswer = PlAnswer::Yes;
  requestClose(d, w);
  ASSERT_TRUE(pumpUntilQuit());
  EXPECT_EQ(gPrompts, 2);
  EXPECT_FALSE(plWindowExists(handle));
  EXPECT_EQ(kyWindowQuitting(), 1);

  XCloseDisplay(d);
  kyWindowDestroy();
  kyKeyboardRelease();
  plWindowSystemTerm();
  plMessageBoxSetHook(nullptr);
  kyWindowStateReset();
  server.stop();
  if (hadDisplay) {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// A screen of 256 colours offers no OpenGL drawing: the window is still
// made (and closes as any other), but the device cannot draw into it, and
// the program says so instead of showing a black window in silence.
TEST(WindowOnXvfb, AWindowOnAScreenWithoutOpenGlSaysItShowsNoPicture) {
  if (XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server;
  ASSERT_TRUE(server.start(8));
  const bool hadDisplay = std::getenv("DISPLAY") != nullptr;
  const std::string savedDisplay = hadDisplay ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KY_HEADLESS");

  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Auto));
  ASSERT_EQ(plWindowBackendInUse(), PlWindowBackend::Sdl);
  PlWindowDesc desc;
  desc.title = kTitle;
  desc.width = 320;
  desc.height = 200;
  desc.proc = plWindowDefaultProc;
  plDebugCaptureBegin();
  const PlWindowHandle handle = plWindowCreate(desc);
  const std::string said = plDebugCaptureEnd();
  ASSERT_NE(handle, 0u);
  EXPECT_NE(plWindowNativeSdl(handle), nullptr);
  EXPECT_NE(said.find("plWindow: this display cannot draw with OpenGL"), std::string::npos) << said;
  EXPECT_NE(said.find("the window shows no picture"), std::string::npos) << said;

  plWindowDestroy(handle);
  plWindowSystemTerm();
  server.stop();
  if (hadDisplay) {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace
#endif
