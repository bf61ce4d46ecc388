// The headless backend: no devices. The keys that are down and the pads that
// are plugged in are whatever the test last scripted; the rumble the game
// sends is recorded for the test to read.
#include <array>

#include "platform/plInputLocal.h"

namespace {

struct Script {
  std::array<uint8_t, kPlScancodeCount> keys{};
  bool keyboardPresent = true;
  bool plugged[kPlPadCount] = {};
  PlPadState pads[kPlPadCount] = {};
  PlPadRumbleRecord rumble[kPlPadCount] = {};
};

// Kept apart from the backend object, so a script survives the window system
// starting or stopping between two frames.
Script gScript;

class HeadlessInput final : public PlInputBackendImpl {
 public:
  bool padRead(int pad, PlPadState* out) override {
    if (!gScript.plugged[pad]) return false;
    *out = gScript.pads[pad];
    return true;
  }
  void padRumble(int pad, uint16_t low, uint16_t high) override {
    if (!gScript.plugged[pad]) return;
    PlPadRumbleRecord& r = gScript.rumble[pad];
    r.low = low;
    r.high = high;
    ++r.sends;
  }
  bool keyboardOpen() override { return gScript.keyboardPresent; }
  void keyboardClose() override {}
  bool keyboardRead(uint8_t down[kPlScancodeCount]) override {
    if (!gScript.keyboardPresent) return false;
    for (int i = 0; i < kPlScancodeCount; ++i) down[i] = gScript.keys[i];
    return true;
  }
};

}  // namespace

std::unique_ptr<PlInputBackendImpl> plInputHeadlessBackendStart() {
  return std::make_unique<HeadlessInput>();
}

void plInputHeadlessReset() {
  gScript = Script{};
}

void plInputHeadlessSetKey(int scancode, bool down) {
  if (scancode <= 0 || scancode >= kPlScancodeCount) return;
  gScript.keys[scancode] = down ? 1 : 0;
  if (down) plKeyNotePressed(scancode);
}

void plInputHeadlessSetPad(int pad, const PlPadState* state) {
  if (pad < 0 || pad >= kPlPadCount) return;
  gScript.plugged[pad] = state != nullptr;
  gScript.pads[pad] = state ? *state : PlPadState{};
}

void plInputHeadlessSetKeyboardPresent(bool present) {
  gScript.keyboardPresent = present;
}

PlPadRumbleRecord plInputHeadlessRumble(int pad) {
  if (pad < 0 || pad >= kPlPadCount) return PlPadRumbleRecord{};
  return gScript.rumble[pad];
}
