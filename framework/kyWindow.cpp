/*
 * Runs the single game window around one heap record, gWin, which holds the handle, the callback
 * and the latest event. Focus, move, size and destroy messages become events that kyWindowOnEvent
 * turns into atomic flags for the frame step, while mouse messages bypass the events and write pad
 * record 0 directly. The idle step has to be set before kyWindowInit, which copies it into the
 * record. Destroying the window stops the render thread first and posts the quit message last.
 */
#include "framework/kyWindow.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "framework/kyDisplayHooks.h"
#include "framework/kyFocus.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "framework/kyQuitPrompt.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "framework/kyUserConfig.h"

namespace {
int64_t kyWindowProc(PlWindowHandle window, const PlMessage& msg);
void kyWindowQuit();

KY_WINDOW* gWin = nullptr;
KY_IDLE_STEP gIdleStep = nullptr;
// Read by the frame step and by game code; kept atomic so that no reader
// depends on which thread the window system delivers on.
std::atomic<int> gInactive{0};
std::atomic<int> gMoveSize{0};
std::atomic<int> gQuitting{0};
std::string gDroppedFile;
KY_CLOSE_HOOK gCloseHook = nullptr;

void sendEvent(int32_t type, const PlMessage* where = nullptr) {
  if (!gWin) return;
  KY_WINDOW_EVENT& ev = gWin->event;
  // The record's one event is reused, so it is cleared first: a focus event must not carry the
  // coordinates of an earlier move.
  ev = KY_WINDOW_EVENT{};
  ev.type = type;
  if (where) {
    ev.value[0] = where->x;
    ev.value[1] = where->y;
    ev.value[2] = where->width;
    ev.value[3] = where->height;
    if (type == kKyEventSize) ev.value[4] = static_cast<int32_t>(where->sizeKind);
  }
  // onEvent is still null while kyWindowCreate runs, so a message delivered during creation fills
  // the event but calls nothing.
  if (gWin->onEvent) gWin->onEvent(type, &ev);
}

void onFocusGained() {
  gInactive.store(0);
  kyFocusRegained(1);
  kyInputSetEnabled(1);
}

// Reached by a real focus loss and also directly by a press on the close button, before the quit
// prompt.
void onFocusLost() {
  gInactive.store(1);
  kyFocusLost(1);
  kyInputSetEnabled(0);
}

void confirmClose(PlWindowHandle window) {
  // Only kKyAnswerNo keeps the window; any other answer goes on to close it.
  if (kyQuitPrompt(window) == kKyAnswerNo) return;
  if (gCloseHook) {
    gCloseHook();
  } else {
    plWindowDestroy(window);
  }
}

void onKey(const PlMessage& msg, bool down) {
  if (!gWin) return;
  KY_WINDOW_EVENT& ev = gWin->event;
  ev = KY_WINDOW_EVENT{};
  ev.type = down ? kKyEventKeyDown : kKyEventKeyUp;
  ev.value[4] = msg.alt ? 1 : 0;
  ev.value[5] = msg.ch;
  if (gWin->onEvent) gWin->onEvent(ev.type, &ev);
}

int16_t toInt16(float v) {
  // Captured mouse positions far outside the window must not overflow.
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

void onMouseMove(PlWindowHandle window, int32_t cx, int32_t cy) {
  int32_t w = 0, h = 0;
  // A minimised window has no client area to map from.
  if (!plWindowClientSize(window, &w, &h) || w <= 0 || h <= 0) return;
  // Maps the client area to -1..1, then to the 1280x720 frame. In a 640-wide client cx 160 gives
  // nx -0.5, which lands on x 320 in widescreen (640 - 0.5 × 640) and on 400 otherwise (640 - 0.5
  // × 480).
  const float nx = static_cast<float>(cx) * 2.0f / static_cast<float>(w) - 1.0f;
  const float ny = static_cast<float>(cy) * 2.0f / static_cast<float>(h) - 1.0f;
  // The display shows the whole 16:9 frame when wide, else its 4:3 middle.
  const float halfWidth = kyScreen.widescreen ? 640.0f : 360.0f * 4.0f / 3.0f;
  KY_PAD& m = kyPads[0];
  m.mouseX = toInt16(640.0f + nx * halfWidth);
  m.mouseY = toInt16(360.0f + 360.0f * ny);
  // mouseInside still holds the result of the previous move here. MouseLeave clears it, so the
  // next move into the window asks for leave tracking again.
  if (!m.mouseInside) plWindowTrackMouseLeave(window);
  const bool in = m.mouseX >= kyScreen.visibleLeft && m.mouseX < kyScreen.visibleRight &&
                  m.mouseY >= kyScreen.visibleTop && m.mouseY < kyScreen.visibleBottom;
  m.mouseInside = in ? 1 : 0;
}

void onButton(PlWindowHandle window, int button, bool down) {
  KY_PAD& m = kyPads[0];
  const uint16_t bit = kyPadButtonTable[button];
  if (down) {
    // Tested before the bit is set: capture starts with the first button down and ends with the
    // last one up. With both held, releasing the left keeps the capture, so the right button's
    // release still arrives when the mouse is outside.
    if (m.mouseButtons == 0) plWindowCapture(window, true);
    m.mouseButtons |= bit;
  } else {
    m.mouseButtons &= static_cast<uint16_t>(~bit);
    if (m.mouseButtons == 0) plWindowCapture(window, false);
  }
}

}  // namespace

void kyWindowInit(const char* title, int32_t x, int32_t y, int32_t backBufferFormat, uint32_t flags,
                  void* instance) {
  // kKyLaunchReducedTall counts only together with kKyLaunchReduced. This runs before the
  // configuration read, which gets the flags by pointer and may change them.
  if (!(flags & kKyLaunchReduced)) flags &= ~kKyLaunchReducedTall;
  int32_t width = 0, height = 0, refresh = 0;
  kyUserConfigRead(&width, &height, &refresh, &flags);
  kyScreenSetup(&kyScreen, static_cast<float>(width), static_cast<float>(height), flags, backBufferFormat);
  // From here on the window and the display both use the flags as kyScreenSetup left them.
  flags = kyScreen.flags;
  kyWindowRegisterClass(instance);
  kyScreen.window = 0;
  // kyWindowCreate returns 0 when there is no record, so success means gWin is set, and the
  // ignored result of the registration above does no harm.
  if (kyWindowCreate(title, x, y, width, height, flags)) {
    gWin->onEvent = kyWindowOnEvent;
    gWin->idleStep = gIdleStep;
    // Shown after the callback is installed, so that a focus event raised by showing the window
    // reaches kyWindowOnEvent.
    plWindowShow(gWin->handle, PlShow::Normal);
    kyScreen.window = gWin->handle;
  }
  const KY_DISPLAY_HOOKS& display = kyDisplayHooks();
  display.renderTargetsClear();
  display.displayInit(&kyScreen, refresh, flags);
  display.deviceResourcesInit(0);
}

int kyWindowRegisterClass(void*) {
  if (gWin) return 1;
  // A failure leaves gWin null, so a later call tries again.
  if (!plWindowSystemInit(PlWindowBackend::Auto)) return 0;
  gWin = new KY_WINDOW{};
  return 1;
}

int kyWindowCreate(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  if (!gWin || gWin->handle) return 0;
  PlWindowDesc desc;
  desc.title = title ? title : "";
  desc.x = std::max(x, 0);
  desc.y = std::max(y, 0);
  desc.width = width;
  desc.height = height;
  desc.proc = kyWindowProc;
  PlWindowHandle h = plWindowCreate(desc);
  if (!h) return 0;
  gWin->handle = h;
  gWin->flags = flags;
  return 1;
}

void kyWindowDestroy() {
  if (!gWin) return;
  // The window goes before the record, so a Destroy message delivered during this call still finds
  // the callback.
  if (plWindowExists(gWin->handle)) plWindowDestroy(gWin->handle);
  delete gWin;
  gWin = nullptr;
}

KY_WINDOW* kyWindowRecord() {
  return gWin;
}

namespace {
// The window procedure.
int64_t kyWindowProc(PlWindowHandle window, const PlMessage& msg) {
  // Cases that return 0 consume their message. Create, DropFiles and a non-client press off the
  // close button also go to the default procedure, as does any type not listed.
  switch (msg.type) {
    case PlMsg::Create:
      plWindowAcceptFiles(window, true);
      gDroppedFile.clear();
      return plWindowDefaultProc(window, msg);
    case PlMsg::Destroy: sendEvent(kKyEventDestroy); return 0;
    case PlMsg::SetFocus: sendEvent(kKyEventFocusGained); return 0;
    case PlMsg::KillFocus: sendEvent(kKyEventFocusLost); return 0;
    case PlMsg::Move: sendEvent(kKyEventMove, &msg); return 0;
    case PlMsg::Size: sendEvent(kKyEventSize, &msg); return 0;
    case PlMsg::EnterSizeMove: sendEvent(kKyEventEnterSizeMove, &msg); return 0;
    case PlMsg::ExitSizeMove: sendEvent(kKyEventExitSizeMove, &msg); return 0;
    case PlMsg::Close: confirmClose(window); return 0;
    case PlMsg::NcLButtonDown:
      if (msg.hitTest != PlHitTest::Close) return plWindowDefaultProc(window, msg);
      // Two frames let the game show its paused, muted state behind the prompt.
      onFocusLost();
      for (int i = 0; i < 2; ++i) {
        if (gWin && gWin->idleStep) gWin->idleStep();
      }
      confirmClose(window);
      return 0;
    case PlMsg::KeyDown:
    case PlMsg::SysKeyDown: onKey(msg, true); return 0;
    case PlMsg::KeyUp:
    case PlMsg::SysKeyUp: onKey(msg, false); return 0;
    case PlMsg::MouseMove: onMouseMove(window, msg.x, msg.y); return 0;
    case PlMsg::LButtonDown: onButton(window, kKyMouseLeft, true); return 0;
    case PlMsg::RButtonDown: onButton(window, kKyMouseRight, true); return 0;
    case PlMsg::LButtonUp: onButton(window, kKyMouseLeft, false); return 0;
    case PlMsg::RButtonUp: onButton(window, kKyMouseRight, false); return 0;
    case PlMsg::DropFiles:
      // Nothing uses the path; the last file of a drop stays.
      for (const std::string& f : msg.files) gDroppedFile = f;
      return plWindowDefaultProc(window, msg);
    case PlMsg::MouseLeave: kyPads[0].mouseInside = 0; return 0;
  }
  return plWindowDefaultProc(window, msg);
}
}  // namespace

void kyWindowOnEvent(int32_t type, KY_WINDOW_EVENT*) {
  switch (type) {
    case kKyEventDestroy:
      // Already set when the quitting code stopped the render thread itself; the thread is then
      // not joined twice and no quit message is posted here.
      if (gQuitting.load()) return;
      // The render thread ends before the quit message, so shut-down never
      // pulls the device from under a pass.
      kyThreadSignal(&kyRenderThread);
      kyThreadJoin(&kyRenderThread);
      // Stored after the join, so on this path whoever reads 1 knows that the render thread has
      // ended.
      gQuitting.store(1);
      kyWindowQuit();
      return;
    case kKyEventFocusGained: onFocusGained(); return;
    case kKyEventFocusLost: onFocusLost(); return;
    case kKyEventEnterSizeMove:
      // Enter and exit make the same toggle call, so the two events must come in pairs; a lone one
      // would leave the suspension reversed.
      kySuspendToggle();
      gMoveSize.store(1);
      return;
    case kKyEventExitSizeMove:
      kySuspendToggle();
      gMoveSize.store(0);
      return;
    default:
      // Moves, sizes and keys change nothing in this game.
      return;
  }
}

void kyWindowSetIdleStep(KY_IDLE_STEP step) {
  // Takes effect at the next kyWindowInit; a window already made keeps the step it was given.
  gIdleStep = step;
}

int kyWindowIsInactive() {
  return gInactive.load();
}

int kyWindowInMoveSize() {
  return gMoveSize.load();
}

int kyWindowQuitting() {
  return gQuitting.load();
}

void kyWindowSetQuitting() {
  gQuitting.store(1);
}

void kyWindowStateReset() {
  // The idle step, the close hook and the window record are left as they are.
  gInactive.store(0);
  gMoveSize.store(0);
  gQuitting.store(0);
  gDroppedFile.clear();
}

void kyWindowSetCloseHook(KY_CLOSE_HOOK hook) {
  gCloseHook = hook;
}

namespace {
// Posts the quit message (exit code 0).
void kyWindowQuit() {
  plPostQuitMessage(0);
}
}  // namespace

const char* kyWindowDroppedFile() {
  // The pointer holds until the next drop, window creation or state reset changes the string.
  return gDroppedFile.c_str();
}
