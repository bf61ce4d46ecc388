/*
 * Keeps the open windows and their message queue, and passes window operations to the backend
 * chosen at start. plWindowSystemInit must come first, since windows can only be created while a
 * backend runs. Messages wait in one queue, and each call of plMessagePump polls the backend and
 * hands at most one of them to its window's procedure, reporting a posted quit only once the queue
 * is empty. The Create and Destroy messages sent here skip the queue and reach the procedure at
 * once.
 */
#include "platform/plWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "platform/plInput.h"
#include "platform/plWindowLocal.h"

namespace {

// Holds the handle, not the record, so a window destroyed while its message waits is simply not
// found.
struct Queued {
  PlWindowHandle window;
  PlMessage msg;
};

std::unique_ptr<PlWindowBackendImpl> gBackend;
std::map<PlWindowHandle, std::unique_ptr<PlWindowRec>> gWindows;
std::deque<Queued> gQueue;
// Starts at 1 because 0 means no window, and is not reset at shutdown, so an old handle does not
// come to name a new window.
PlWindowHandle gNextHandle = 1;
bool gQuitPosted = false;
int gQuitCode = 0;
// The code of the last quit the pump reported; a newly posted one waits in gQuitCode until then.
int gQuitTaken = 0;
bool gCursorShown = true;
PlMessageBoxHook gBoxHook = nullptr;

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool headlessAsked() {
  const char* v = std::getenv("KY_HEADLESS");
  // KY_HEADLESS set to an empty string or to 0 counts as not set.
  return v && *v && std::strcmp(v, "0") != 0;
}

// Sends a message straight to the window's procedure. The record may be gone
// when the procedure returns (it may destroy its own window), so nothing of
// it is used afterwards.
void sendTo(PlWindowRec* rec, const PlMessage& msg) {
  PlWindowProc proc = rec->proc;
  PlWindowHandle h = rec->handle;
  proc(h, msg);
}

}  // namespace

bool plWindowSystemInit(PlWindowBackend backend) {
  if (gBackend) return true;
  if (backend == PlWindowBackend::Auto) {
    bool noDisplay = !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
    // The SDL backend says itself why it does not start when a display is
    // named; with none named, this is the one line.
    if (!headlessAsked() && noDisplay) std::fprintf(stderr, "%s\n", kPlNoDisplayLine);
    if (!headlessAsked() && !noDisplay) gBackend = plWindowSdlBackendStart();
    // Auto falls back to headless when SDL was not tried or did not start; asking for Sdl outright
    // has no fallback.
    if (!gBackend) gBackend = plWindowHeadlessBackendStart();
  } else if (backend == PlWindowBackend::Sdl) {
    gBackend = plWindowSdlBackendStart();
  } else {
    gBackend = plWindowHeadlessBackendStart();
  }
  gCursorShown = true;
  return gBackend != nullptr;
}

void plWindowSystemTerm() {
  if (!gBackend) return;
  while (!gWindows.empty()) plWindowDestroy(gWindows.begin()->first);
  // Cleared after the windows, because their procedures may still queue messages or post a quit on
  // Destroy.
  gQueue.clear();
  gQuitPosted = false;
  // The pads and the keyboard go first: the window backend's end stops SDL.
  plInputSystemTerm();
  gBackend.reset();
}

bool plWindowSystemRunning() {
  return gBackend != nullptr;
}

PlWindowBackend plWindowBackendInUse() {
  return gBackend ? gBackend->kind() : PlWindowBackend::Auto;
}

// Also finds a window that is being destroyed, unlike plWindowExists, so its procedure can still
// query it.
PlWindowRec* plWindowFind(PlWindowHandle window) {
  auto it = gWindows.find(window);
  return it == gWindows.end() ? nullptr : it->second.get();
}

void plWindowQueue(PlWindowHandle window, PlMessage msg) {
  gQueue.push_back(Queued{window, std::move(msg)});
}

int64_t plWindowDefaultProc(PlWindowHandle window, const PlMessage& msg) {
  if (msg.type == PlMsg::Close) plWindowDestroy(window);
  return 0;
}

PlPump plMessagePump() {
  if (gBackend) gBackend->poll();
  while (!gQueue.empty()) {
    // Taken off the queue before the call, as the procedure may queue messages or pump again
    // itself.
    Queued q = std::move(gQueue.front());
    gQueue.pop_front();
    PlWindowRec* rec = plWindowFind(q.window);
    // Messages for windows gone or going are dropped, and the search goes on to the next one.
    if (!rec || rec->destroying) continue;
    sendTo(rec, q.msg);
    return PlPump::Dispatched;
  }
  if (gQuitPosted) {
    gQuitPosted = false;
    gQuitTaken = gQuitCode;
    return PlPump::Quit;
  }
  return PlPump::Empty;
}

void plPostQuitMessage(int exitCode) {
  gQuitPosted = true;
  gQuitCode = exitCode;
}

int plQuitExitCode() {
  return gQuitTaken;
}

void plWindowInject(PlWindowHandle window, const PlMessage& msg) {
  // A headless window has no system that moves it: the injected move or size
  // is what the window now is.
  PlWindowRec* rec = plWindowFind(window);
  if (rec && gBackend->kind() == PlWindowBackend::Headless &&
      (msg.type == PlMsg::Move || msg.type == PlMsg::Size)) {
    // Both message types write all four fields, so an injected Move must carry the size too, and a
    // Size the position.
    rec->info.x = msg.x;
    rec->info.y = msg.y;
    rec->info.width = msg.width;
    rec->info.height = msg.height;
  }
  plWindowQueue(window, msg);
}

PlWindowHandle plWindowCreate(const PlWindowDesc& desc) {
  if (!gBackend || !desc.proc || desc.width <= 0 || desc.height <= 0) return 0;
  auto rec = std::make_unique<PlWindowRec>();
  rec->handle = gNextHandle++;
  rec->proc = desc.proc;
  rec->info.title = desc.title ? desc.title : "";
  rec->info.x = desc.x;
  rec->info.y = desc.y;
  rec->info.width = desc.width;
  rec->info.height = desc.height;
  if (!gBackend->create(*rec, desc)) return 0;
  PlWindowRec* r = rec.get();
  // Registered before the Create message so that the procedure can already use the handle; if it
  // destroys the window there, r is gone and 0 is returned.
  gWindows.emplace(r->handle, std::move(rec));
  PlMessage m;
  m.type = PlMsg::Create;
  m.x = r->info.x;
  m.y = r->info.y;
  m.width = r->info.width;
  m.height = r->info.height;
  PlWindowHandle h = r->handle;
  sendTo(r, m);
  return plWindowExists(h) ? h : 0;
}

void plWindowDestroy(PlWindowHandle window) {
  PlWindowRec* rec = plWindowFind(window);
  if (!rec || rec->destroying) return;
  // Set first so that a procedure calling plWindowDestroy during its Destroy message returns at
  // once instead of recursing.
  rec->destroying = true;
  PlMessage m;
  m.type = PlMsg::Destroy;
  rec->proc(window, m);
  // The procedure cannot have freed the record: destroying blocks a second destroy.
  gBackend->destroy(*rec);
  gWindows.erase(window);
}

bool plWindowExists(PlWindowHandle window) {
  PlWindowRec* rec = plWindowFind(window);
  return rec && !rec->destroying;
}

void plWindowShow(PlWindowHandle window, PlShow how) {
  if (PlWindowRec* rec = plWindowFind(window)) {
    gBackend->show(*rec, how);
    rec->info.visible = how != PlShow::Hide;
  }
}

void plWindowAcceptFiles(PlWindowHandle window, bool on) {
  if (PlWindowRec* rec = plWindowFind(window)) {
    gBackend->acceptFiles(*rec, on);
    rec->info.acceptsFiles = on;
  }
}

void plWindowCapture(PlWindowHandle window, bool on) {
  PlWindowRec* rec = plWindowFind(window);
  if (!rec) return;
  if (on) rec->info.captureCount++;
  rec->info.captured = on;
  gBackend->capture(*rec, on);
}

void plWindowTrackMouseLeave(PlWindowHandle window) {
  // Both backends report every leave anyway; the count lets tests see the request.
  if (PlWindowRec* rec = plWindowFind(window)) rec->info.trackLeaveCount++;
}

void plWindowSetFullScreen(PlWindowHandle window, bool on) {
  if (PlWindowRec* rec = plWindowFind(window)) {
    gBackend->setFullScreen(*rec, on);
    rec->info.fullScreen = on;
  }
}

bool plWindowIsFullScreen(PlWindowHandle window) {
  PlWindowRec* rec = plWindowFind(window);
  return rec && rec->info.fullScreen;
}

bool plWindowClientSize(PlWindowHandle window, int32_t* width, int32_t* height) {
  PlWindowRec* rec = plWindowFind(window);
  if (!rec) return false;
  gBackend->refreshInfo(*rec);
  *width = rec->info.width;
  *height = rec->info.height;
  return true;
}

bool plWindowGetInfo(PlWindowHandle window, PlWindowInfo* out) {
  PlWindowRec* rec = plWindowFind(window);
  if (!rec) return false;
  gBackend->refreshInfo(*rec);
  *out = rec->info;
  return true;
}

void* plWindowNativeSdl(PlWindowHandle window) {
  PlWindowRec* rec = plWindowFind(window);
  if (!rec || gBackend->kind() != PlWindowBackend::Sdl) return nullptr;
  return rec->native;
}

void plCursorShow(bool on) {
  // Remembered even without a backend, though starting one sets it back to shown.
  gCursorShown = on;
  if (gBackend) gBackend->cursorShow(on);
}

bool plCursorShown() {
  return gCursorShown;
}

PlAnswer plMessageBoxYesNo(const PlMessageBoxDesc& desc) {
  // The hook answers before any backend; with neither, the answer is the box's default.
  if (gBoxHook) return gBoxHook(desc);
  if (!gBackend) return desc.defaultNo ? PlAnswer::No : PlAnswer::Yes;
  return gBackend->messageBox(desc);
}

void plMessageBoxSetHook(PlMessageBoxHook hook) {
  gBoxHook = hook;
}

void plMessageBoxOk(const PlMessageBoxDesc& desc) {
  // The text goes to stderr in every case, with a newline added unless it ends in one, so a
  // headless run still shows it.
  std::fprintf(stderr, "%s: %s%s", desc.caption, desc.text,
               (*desc.text && desc.text[std::strlen(desc.text) - 1] == '\n') ? "" : "\n");
  if (gBoxHook) {
    gBoxHook(desc);
    return;
  }
  if (gBackend) {
    if (gBackend->kind() == PlWindowBackend::Sdl) plWindowSdlNotice(desc);
    return;
  }
  // With no backend running, the display is judged by the same tests as in plWindowSystemInit.
  bool noDisplay = !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
  if (!headlessAsked() && !noDisplay) plWindowSdlNotice(desc);
}
