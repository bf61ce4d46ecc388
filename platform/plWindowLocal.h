// Inside the window layer: the record of one window and what a backend
// provides. The core (plWindow.cpp) owns the records, the message queue and
// the quit flag; a backend only makes native windows and turns its system's
// events into queued messages.
#pragma once
#include <memory>

#include "platform/plWindow.h"

struct PlWindowRec {
  PlWindowHandle handle = 0;
  PlWindowProc proc = nullptr;
  PlWindowInfo info;        // kept by the core; the backend refreshes what the system owns
  void* native = nullptr;   // the backend's own window object
  bool destroying = false;  // Destroy has been sent
};

class PlWindowBackendImpl {
 public:
  virtual ~PlWindowBackendImpl() = default;
  virtual PlWindowBackend kind() const = 0;
  // Makes the native window for rec (info already holds title, place, size).
  virtual bool create(PlWindowRec& rec, const PlWindowDesc& desc) = 0;
  virtual void destroy(PlWindowRec& rec) = 0;
  virtual void show(PlWindowRec& rec, PlShow how) = 0;
  virtual void acceptFiles(PlWindowRec& rec, bool on) = 0;
  virtual void capture(PlWindowRec& rec, bool on) = 0;
  virtual void setFullScreen(PlWindowRec& rec, bool on) = 0;
  // Brings rec.info up to date with what the system says (title, place, size, shown).
  virtual void refreshInfo(PlWindowRec& rec) = 0;
  // Moves every pending system event into the core's queue (plWindowQueue).
  virtual void poll() = 0;
  virtual void cursorShow(bool on) = 0;
  // Asks the user; called only when no test hook is set.
  virtual PlAnswer messageBox(const PlMessageBoxDesc& desc) = 0;
};

// Null when SDL's video cannot start.
// Said once when the program asked for a window and no display is found.
inline constexpr const char* kPlNoDisplayLine = "no display: running without a window";
std::unique_ptr<PlWindowBackendImpl> plWindowSdlBackendStart();
std::unique_ptr<PlWindowBackendImpl> plWindowHeadlessBackendStart();
// A box with one OK button through SDL, owned by desc.owner when that is an
// Sdl window; works before SDL's video starts. Does nothing when SDL cannot
// show it.
void plWindowSdlNotice(const PlMessageBoxDesc& desc);

// Core services for the backends.
PlWindowRec* plWindowFind(PlWindowHandle window);
void plWindowQueue(PlWindowHandle window, PlMessage msg);
