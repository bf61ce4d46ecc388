#pragma once
// A pad's button words by index, for the stage's menus and tasks. An index
// outside the pad table (no pad, or a peer's slot) reads as no buttons.

#include <cstdint>

#include "framework/kyPad.h"

inline uint16_t gmPadPressed(int32_t pad) { return pad >= 0 && pad < kKyPadCount ? kyPads[pad].pressed : 0; }
inline uint16_t gmPadRepeat(int32_t pad) { return pad >= 0 && pad < kKyPadCount ? kyPads[pad].repeat : 0; }
