// The display going away under the program: the session ends, the X server
// dies or a forwarded display drops. Xlib's own answer is to end the process
// through exit() on whichever thread met the loss (often the render thread,
// deep in a draw where the driver asks the server about the window), while
// every other thread runs on and the window system's exit handlers loop on
// the dead connection.
//
// Here every call into the window system runs through plDisplayCall: the
// window backend's own calls, and every call of the display device's
// backend, whose driver reaches the server from inside any draw. When the
// connection dies, each call that meets it, on any thread, is cut short:
// the loss is noted and said in one line on standard error, the
// connection's locks are given back, and the call unwinds to its
// plDisplayCall, which returns false; the caller goes on as if it had
// returned. From then on plDisplayCall runs nothing, and the program closes
// as a stop signal closes it (shell/gsApp.cpp), with a non-zero exit code.
//
// A thread that meets the loss outside plDisplayCall cannot go on inside
// the library that called: it parks for good (plThreadPark), and a join of
// it returns. Only the thread that watches the display (the game thread,
// which must close the program) cannot park; it makes no call outside
// plDisplayCall, and would end the process at once (_exit) if it did.
#pragma once
#include <memory>
#include <type_traits>

// Watches the display connection of SDL's X11 video driver (another
// driver's is not watched). Called by the window backend once SDL's video
// is up, on the game thread: that thread is the one that closes the program.
void plDisplayLossWatch();
// Runs fn(arg) unless the display is lost; false when it was not run or the
// loss cut it short. A cut-short call unwinds fn's own frames as an
// exception does (their objects are destroyed); the window system's and the
// driver's frames beneath are left as they were, which is sound because
// nothing calls them again.
bool plDisplayCall(void (*fn)(void*), void* arg);
// plDisplayCall for a callable without arguments.
template <class Fn>
bool plDisplayRun(Fn&& fn) {
  using Callable = std::remove_reference_t<Fn>;
  return plDisplayCall([](void* f) { (*static_cast<Callable*>(f))(); },
                       const_cast<void*>(static_cast<const void*>(std::addressof(fn))));
}
// True once the display was lost. Any thread.
bool plDisplayLost();
// Test hook: the display counts as lost (true) or as there again (false).
void plDisplayLossSet(bool lost);
