// Inside the input layer: what a backend provides. The core (plInput.cpp)
// picks the backend that goes with the window system and writes the call log.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/plInput.h"

class PlInputBackendImpl {
 public:
  virtual ~PlInputBackendImpl() = default;
  // pad is 0 to 3; out is cleared by the core before the call.
  virtual bool padRead(int pad, PlPadState* out) = 0;
  virtual void padRumble(int pad, uint16_t low, uint16_t high) = 0;
  virtual bool keyboardOpen() = 0;
  virtual void keyboardClose() = 0;
  // down is cleared by the core before the call; only called while open.
  virtual bool keyboardRead(uint8_t down[kPlScancodeCount]) = 0;
};

// The SDL backend needs SDL's video running (the window system's Sdl
// backend); pads are missing when SDL's game controllers cannot start.
std::unique_ptr<PlInputBackendImpl> plInputSdlBackendStart();
std::unique_ptr<PlInputBackendImpl> plInputHeadlessBackendStart();
