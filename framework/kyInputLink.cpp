/*
 * Holds the mouse fields and an atomic input switch stored as 0 or 1. The suspend toggle keeps no
 * state of its own: the focus hooks' fired flag decides its direction.
 */
#include "framework/kyInputLink.h"

#include <atomic>

#include "framework/kyFocus.h"

namespace {

KY_PAD_MOUSE gMouse;
std::atomic<int> gInputEnabled{1};

}  // namespace

const uint16_t kyPadButtonTable[16] = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000,
};

KY_PAD_MOUSE& kyPadMouse() {
  return gMouse;
}

void kyInputSetEnabled(int on) {
  gInputEnabled.store(on ? 1 : 0);
}

int kyInputEnabled() {
  return gInputEnabled.load();
}

void kySuspendToggle() {
  if (kyFocusFired()) {
    kyFocusRegained(2);
  } else {
    kyFocusLost(2);
  }
}
