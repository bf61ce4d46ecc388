// The SDL2 backend: the keyboard state SDL keeps from the window's events,
// and game controllers in four slots.
//
// A controller takes the first free slot when it is plugged in and keeps it
// until it is pulled out, so a player's pad does not change its number when
// another one comes or goes. The window's event pump keeps SDL's controller
// state current; the slots are checked against the plugged devices at each
// read, since the window consumes the device events.

#include <algorithm>

#include "platform/plInputLocal.h"
#include "platform/plSdl.h"

namespace {

// Rumble keeps going this long after the last send (a frame is 16.7 ms).
constexpr Uint32 kRumbleMilliseconds = 100;

struct ButtonBit {
  SDL_GameControllerButton button;
  uint16_t bit;
};

constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPlPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPlPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPlPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPlPadRight},
    {SDL_CONTROLLER_BUTTON_START, kPlPadStart},
    {SDL_CONTROLLER_BUTTON_BACK, kPlPadBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPlPadLeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPlPadRightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPlPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPlPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, kPlPadA},
    {SDL_CONTROLLER_BUTTON_B, kPlPadB},
    {SDL_CONTROLLER_BUTTON_X, kPlPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPlPadY},
};

// SDL's triggers run 0 to 32767.
uint8_t trigger(Sint16 v) {
  return static_cast<uint8_t>(std::max<int>(v, 0) * 255 / 32767);
}

// SDL's stick Y grows downward; the game's grows upward.
int16_t upward(Sint16 v) {
  return static_cast<int16_t>(std::min(-static_cast<int>(v), 32767));
}

class SdlInput final : public PlInputBackendImpl {
 public:
  explicit SdlInput(bool pads) : pads_(pads) {}

  ~SdlInput() override {
    // Nothing is left to close once SDL has stopped as a whole.
    if (!pads_ || plSdl().WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    for (SDL_GameController*& c : slots_) {
      if (c) plSdl().GameControllerClose(c);
      c = nullptr;
    }
    plSdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool padRead(int pad, PlPadState* out) override {
    refreshSlots();
    SDL_GameController* c = slots_[pad];
    if (!c) return false;
    for (const ButtonBit& b : kButtons) {
      if (plSdl().GameControllerGetButton(c, b.button)) out->buttons |= b.bit;
    }
    out->leftTrigger = trigger(plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->rightTrigger = trigger(plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out->leftX = plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    out->leftY = upward(plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out->rightX = plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out->rightY = upward(plSdl().GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
  }

  void padRumble(int pad, uint16_t low, uint16_t high) override {
    if (SDL_GameController* c = slots_[pad]) plSdl().GameControllerRumble(c, low, high, kRumbleMilliseconds);
  }

  bool keyboardOpen() override { return true; }
  void keyboardClose() override {}

  bool keyboardRead(uint8_t down[kPlScancodeCount]) override {
    int count = 0;
    const Uint8* keys = plSdl().GetKeyboardState(&count);
    if (!keys) return false;
    count = std::min(count, kPlScancodeCount);
    for (int i = 0; i < count; ++i) down[i] = keys[i] ? 1 : 0;
    return true;
  }

 private:
  void refreshSlots() {
    if (!pads_) return;
    for (SDL_GameController*& c : slots_) {
      if (c && !plSdl().GameControllerGetAttached(c)) {
        plSdl().GameControllerClose(c);
        c = nullptr;
      }
    }
    const int n = plSdl().NumJoysticks();
    for (int i = 0; i < n; ++i) {
      if (!plSdl().IsGameController(i) || isOpen(plSdl().JoystickGetDeviceInstanceID(i))) continue;
      SDL_GameController** free = std::find(std::begin(slots_), std::end(slots_), nullptr);
      if (free == std::end(slots_)) return;
      *free = plSdl().GameControllerOpen(i);
    }
  }

  bool isOpen(SDL_JoystickID id) const {
    for (SDL_GameController* c : slots_) {
      if (c && plSdl().JoystickInstanceID(plSdl().GameControllerGetJoystick(c)) == id) return true;
    }
    return false;
  }

  bool pads_;
  SDL_GameController* slots_[kPlPadCount] = {};
};

}  // namespace

std::unique_ptr<PlInputBackendImpl> plInputSdlBackendStart() {
  if (!plSdlOpen(nullptr) || plSdl().WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  const bool pads = plSdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return std::make_unique<SdlInput>(pads);
}
