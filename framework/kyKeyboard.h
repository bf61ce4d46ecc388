// The keyboard, read once per frame after the pads (so a pad record fed by
// the keyboard shows the keys of the previous frame). The keyboard device is
// opened on first use; without one every key reads as up.
#pragma once
#include <cstdint>

#include "framework/kyInputConfig.h"

// Reads the keys; while input is off (the window lost the focus) every key
// reads as up.
void kyKeyboardUpdate();
// 1 when the key of a configuration key index (0 to 112) is down; 0 for any
// other index.
int kyKeyboardKeyDown(int keyIndex);
// Closes the keyboard device (at process exit); the next update opens it again.
void kyKeyboardRelease();

// The buttons of one player's 16 rows: each row whose key is down adds its
// bits, except that left and right only note their key; then right adds
// its bit, else left adds its bit (both down: right wins).
uint16_t kyKeyboardButtons(const KY_KEY_ROW rows[kKyKeyRowsPerPlayer]);
// The same over the default keyboard map (kyKeyDefaultRows).
uint16_t kyKeyboardDefaultButtons();
