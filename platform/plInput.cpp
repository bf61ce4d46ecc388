#include "platform/plInput.h"

#include <cstring>
#include <string>

#include "platform/plCallLog.h"
#include "platform/plInputLocal.h"
#include "platform/plWindow.h"

namespace {

// A plain pointer: the framework closes the keyboard from an exit handler,
// which may run after the static objects of this file are gone.
PlInputBackendImpl* gInputBackend = nullptr;
PlWindowBackend gChosenFor = PlWindowBackend::Auto;
bool gKeyboardOpen = false;
PlInputBackendImpl* gScriptedPads = nullptr;  // while pads are scripted
// Keys that went down since the last read, even if they are up again.
uint8_t gPressedSince[kPlScancodeCount] = {};

PlInputBackendImpl& backend() {
  const PlWindowBackend kind = plWindowBackendInUse();
  if (!gInputBackend || kind != gChosenFor) {
    if (gInputBackend && gKeyboardOpen) gInputBackend->keyboardClose();
    gKeyboardOpen = false;
    delete gInputBackend;
    gInputBackend = nullptr;
    if (kind == PlWindowBackend::Sdl) gInputBackend = plInputSdlBackendStart().release();
    if (!gInputBackend) gInputBackend = plInputHeadlessBackendStart().release();
    gChosenFor = kind;
  }
  return *gInputBackend;
}

}  // namespace

bool plPadRead(int pad, PlPadState* out) {
  *out = PlPadState{};
  if (plCallLogRecording()) plCallLog("plPadRead(" + std::to_string(pad) + ")");
  if (pad < 0 || pad >= kPlPadCount) return false;
  PlInputBackendImpl& b = gScriptedPads ? *gScriptedPads : backend();
  if (b.padRead(pad, out)) return true;
  *out = PlPadState{};
  return false;
}

void plPadRumble(int pad, uint16_t low, uint16_t high) {
  if (pad < 0 || pad >= kPlPadCount) return;
  (gScriptedPads ? *gScriptedPads : backend()).padRumble(pad, low, high);
}

void plInputPadsScripted(bool on) {
  if (on && !gScriptedPads) gScriptedPads = plInputHeadlessBackendStart().release();
  if (!on) {
    delete gScriptedPads;
    gScriptedPads = nullptr;
  }
}

bool plKeyboardOpen() {
  PlInputBackendImpl& b = backend();
  if (!gKeyboardOpen) gKeyboardOpen = b.keyboardOpen();
  return gKeyboardOpen;
}

void plKeyboardClose() {
  if (gInputBackend && gKeyboardOpen) gInputBackend->keyboardClose();
  gKeyboardOpen = false;
}

bool plKeyboardRead(uint8_t down[kPlScancodeCount]) {
  std::memset(down, 0, kPlScancodeCount);
  if (plCallLogRecording()) plCallLog("plKeyboardRead");
  PlInputBackendImpl& b = backend();  // may drop a keyboard of the previous backend
  if (!gKeyboardOpen || !b.keyboardRead(down)) {
    std::memset(down, 0, kPlScancodeCount);
    std::memset(gPressedSince, 0, sizeof gPressedSince);
    return false;
  }
  // A tap shorter than a frame counts as down for this read.
  for (int i = 0; i < kPlScancodeCount; ++i) down[i] |= gPressedSince[i];
  std::memset(gPressedSince, 0, sizeof gPressedSince);
  return true;
}

void plKeyNotePressed(int scancode) {
  if (scancode > 0 && scancode < kPlScancodeCount) gPressedSince[scancode] = 1;
}

void plInputSystemTerm() {
  plKeyboardClose();
  plInputPadsScripted(false);
  delete gInputBackend;
  gInputBackend = nullptr;
  gChosenFor = PlWindowBackend::Auto;
}
