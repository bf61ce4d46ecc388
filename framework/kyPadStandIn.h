// Stand-in for the pad layer's pieces that system initialisation and the
// system teardown use: the main and sub player's pad indices and the
// vibration switch. The pad and keyboard input built later replaces this
// file; until then vibration only writes to the call log.
#pragma once
#include <cstdint>

// Pad record (0 to 3) that steers the main and the sub player; -1: none.
extern int32_t gsMainPadIndex;
extern int32_t gsSubPadIndex;

// Switches vibration of one pad record (0 to 3) or of all four (-1) on or off.
void kyPadEnableVibration(int record, int on);
