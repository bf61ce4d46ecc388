#include "platform/plDisplayLoss.h"

#include <dlfcn.h>
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/plSdl.h"

// Compiled on its own: Xlib's macros would reach the files after it. Last,
// as Xlibint.h (the layout Xlib's extensions build on) defines min and max.
#include <SDL_syswm.h>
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
using WindowInfoFn = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);

std::atomic<bool> gDisplayLost{false};
std::atomic<bool> gLossSaid{false};
std::once_flag gLossHandlerOnce;
DisplayStringFn gLossDisplayString = nullptr;
DisplayFn gLossUnlockDisplay = nullptr;
// Where a cut-short call of this thread goes on; null outside plDisplayCall.
thread_local sigjmp_buf* tLossResume = nullptr;

// Xlib calls this on the thread whose call met the closed connection, and
// expects the process to end: the connection is left locked for that thread
// (the user lock _XIOError takes, one more for each Xlib routine that syncs
// while locked, and the display lock itself while an XIfEvent-style routine
// runs). A cut-short call gives back all of it, as those routines would on
// their way out, so that another thread's call can come out too.
int onIoError(Display* dpy) {
  gDisplayLost.store(true);
  if (!gLossSaid.exchange(true)) {
    const char* name = gLossDisplayString ? gLossDisplayString(dpy) : nullptr;
    std::fprintf(stderr, "The display %s was lost (its connection closed); the game closes.\n",
                 name && *name ? name : "(unnamed)");
  }
  sigjmp_buf* resume = tLossResume;
  if (!resume) ::_exit(1);
  tLossResume = nullptr;
  // An extra unlock is harmless: a lock level of 0 stays 0.
  for (int level = 0; level < kLossUserLocks && gLossUnlockDisplay; ++level) gLossUnlockDisplay(dpy);
  if (dpy->in_ifevent && pthread_equal(dpy->ifevent_thread, pthread_self())) {
    dpy->in_ifevent = 0;
    UnlockDisplay(dpy);
  }
  siglongjmp(*resume, 1);
}

}  // namespace

void plDisplayLossWatch(void* sdlWindow) {
  auto info = reinterpret_cast<WindowInfoFn>(plSdlSymbol("SDL_GetWindowWMInfo"));
  SDL_SysWMinfo wm{};
  SDL_VERSION(&wm.version);
  if (!sdlWindow || !info || !info(static_cast<SDL_Window*>(sdlWindow), &wm) || wm.subsystem != SDL_SYSWM_X11)
    return;
  std::call_once(gLossHandlerOnce, [] {
    void* x11 = dlopen(kX11Soname, RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    auto setHandler = reinterpret_cast<SetIoHandlerFn>(dlsym(x11, "XSetIOErrorHandler"));
    gLossDisplayString = reinterpret_cast<DisplayStringFn>(dlsym(x11, "XDisplayString"));
    gLossUnlockDisplay = reinterpret_cast<DisplayFn>(dlsym(x11, "XUnlockDisplay"));
    if (setHandler) setHandler(onIoError);
    // SDL keeps the library loaded.
    dlclose(x11);
  });
}

bool plDisplayCall(void (*fn)(void*), void* arg) {
  if (gDisplayLost.load()) return false;
  sigjmp_buf resume;
  sigjmp_buf* outer = tLossResume;
  if (sigsetjmp(resume, 0) != 0) {
    tLossResume = outer;
    return false;
  }
  tLossResume = &resume;
  fn(arg);
  tLossResume = outer;
  return true;
}

bool plDisplayLost() {
  return gDisplayLost.load();
}

void plDisplayLossSet(bool lost) {
  gDisplayLost.store(lost);
  if (!lost) gLossSaid.store(false);
}
