// What the window hands to the input layer: the mouse fields of pad record 0,
// input on and off with the focus, and the suspend toggle of a window move or
// size loop. These are stand-ins kept small on purpose: the pad records and
// the keyboard come later and take these fields and functions over.
#pragma once
#include <cstdint>

// The mouse part of pad record 0, written by the window procedure.
struct KY_PAD_MOUSE {
  uint16_t buttons = 0;  // bits from kyPadButtonTable (kKyMouseLeft, kKyMouseRight)
  int16_t x = 0, y = 0;  // in the virtual 1280 x 720 frame
  int16_t inside = 0;    // 1 while x, y lie in the screen's visible rectangle
};

KY_PAD_MOUSE& kyPadMouse();

// The pad record's table of button bits; the window takes the mouse buttons'
// bits from its first two entries.
extern const uint16_t kyPadButtonTable[16];
constexpr int kKyMouseLeft = 0;   // index into kyPadButtonTable
constexpr int kKyMouseRight = 1;

// Input on or off; the window switches it off when it loses the focus.
void kyInputSetEnabled(int on);
int kyInputEnabled();

// Flips the suspended state (the focus hooks' fired flag): becoming suspended
// calls the focus-lost hook, leaving it the regained hook, both with reason 2.
void kySuspendToggle();
