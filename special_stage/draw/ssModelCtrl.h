// What the special stage's models share of their controllers: the draw
// states of the model passes, whether a controller's last request has been
// carried out, and the one-frame step of its motion.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"

// Draw states of the model passes.
inline constexpr uint32_t kSsStateOpaque = 0x20000;
inline constexpr uint32_t kSsStateBlended = 0x800080;
inline constexpr uint32_t kSsStateFar = 0x80;

// 1 once the controller's last request has been carried out (its id then
// -1); also without a model.
int ssCtrlSettled(AO_MODEL_CTRL* c);
// Advances a controller's frame by one (wrapping when looping) and applies it.
void ssCtrlStep(AO_MODEL_CTRL* c);
