#include "platform/plDisplayLoss.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/plSdl.h"
#include "platform/plThread.h"

// Compiled on its own: Xlib's macros would reach the files after it. Last,
// as Xlibint.h (the layout Xlib's extensions build on) defines min and max.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace {

// libX11 is SDL's (opened by its X11 driver), so it is looked up in the
// process rather than linked.
constexpr const char* kX11Soname = "libX11.so.6";
// The user locks a thread can hold when the loss reaches it: _XIOError's own
// and those of the routines around it that sync or report an error while
// locked.
constexpr int kLossUserLocks = 4;

using SetIoHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);
using DisplayFn = int (*)(Display*);
using DisplayStringFn = char* (*)(Display*);

// What unwinds a cut-short call to its plDisplayCall.
struct DisplayLossUnwind {};

std::atomic<bool> gDisplayLost{false};
std::atomic<bool> gLossSaid{false};
DisplayStringFn gLossDisplayString = nullptr;
DisplayFn gLossUnlockDisplay = nullptr;
// The process and thread that watch the display: the game thread, which
// closes the program once the display is lost.
std::atomic<pid_t> gWatchPid{0};
std::atomic<uint32_t> gWatchThread{0};
// How many plDisplayCall frames this thread is inside.
thread_local int tLossGuards = 0;

// The loss leaves the connection locked for the thread that met it (the
// user lock _XIOError takes, one more for each Xlib routine that syncs while
// locked, and the display lock itself while an XIfEvent-style routine runs).
// All of it is given back, as those routines would on their way out, so
// that another thread's call can come out too. An extra unlock is harmless:
// a lock level of 0 stays 0, and Xlib lets no thread unlock a level another
// thread holds.
void giveBackLocks(Display* dpy) {
  for (int level = 0; level < kLossUserLocks && gLossUnlockDisplay; ++level) gLossUnlockDisplay(dpy);
  if (dpy->in_ifevent && pthread_equal(dpy->ifevent_thread, pthread_self())) {
    dpy->in_ifevent = 0;
    UnlockDisplay(dpy);
  }
}

// Xlib calls this on the thread whose call met the closed connection, and
// expects the process to end.
int onIoError(Display* dpy) {
  // A child forked to show a question meets the loss on its own
  // connection: it ends, and the program speaks for itself.
  if (::getpid() != gWatchPid.load()) ::_exit(1);
  gDisplayLost.store(true);
  if (!gLossSaid.exchange(true)) {
    const char* name = gLossDisplayString ? gLossDisplayString(dpy) : nullptr;
    std::fprintf(stderr, "The display %s was lost (its connection closed); the game closes.\n",
                 name && *name ? name : "(unnamed)");
  }
  // Xlib answers every later call on a connection marked broken with a
  // quiet failure, and a driver that does not check reads the sizes it
  // asked for from memory never written. Unmarked, each later call meets the
  // closed connection and comes here as this one did. It is unmarked before
  // the locks are given back: a call of another thread waits on them.
  LockDisplay(dpy);
  dpy->flags = dpy->flags & ~static_cast<unsigned long>(XlibDisplayIOError);
  UnlockDisplay(dpy);
  giveBackLocks(dpy);
  if (tLossGuards > 0) throw DisplayLossUnwind{};
  if (plCurrentThreadId() != gWatchThread.load()) plThreadPark();
  ::_exit(1);
}

}  // namespace

void plDisplayLossWatch() {
  const char* driver = plSdl().GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  gWatchThread.store(plCurrentThreadId());
  gWatchPid.store(::getpid());
  static const SetIoHandlerFn setHandler = [] {
    void* x11 = dlopen(kX11Soname, RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return SetIoHandlerFn{nullptr};
    gLossDisplayString = reinterpret_cast<DisplayStringFn>(dlsym(x11, "XDisplayString"));
    gLossUnlockDisplay = reinterpret_cast<DisplayFn>(dlsym(x11, "XUnlockDisplay"));
    auto set = reinterpret_cast<SetIoHandlerFn>(dlsym(x11, "XSetIOErrorHandler"));
    // SDL keeps the library loaded.
    dlclose(x11);
    return set;
  }();
  // Set again on each call: SDL may put in a handler of its own as it makes
  // a window.
  if (setHandler) setHandler(onIoError);
}

bool plDisplayCall(void (*fn)(void*), void* arg) {
  if (gDisplayLost.load()) return false;
  struct Depth {
    Depth() { ++tLossGuards; }
    ~Depth() { --tLossGuards; }
  };
  try {
    const Depth depth;
    fn(arg);
  } catch (const DisplayLossUnwind&) {
    return false;
  }
  return true;
}

bool plDisplayLost() {
  return gDisplayLost.load();
}

void plDisplayLossSet(bool lost) {
  gDisplayLost.store(lost);
  if (!lost) gLossSaid.store(false);
}
