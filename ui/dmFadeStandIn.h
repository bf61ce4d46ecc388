// Stand-in for the screen fade's start, which system initialisation calls.
// The screen fade built later replaces this file; until then a fade only
// writes its arguments to the call log.
#pragma once

// Starts or restarts the fade from (r0, g0, b0, a0) to (r1, g1, b1, a1) over
// frames frames. Returns 0.
int dmFadeSet(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
              float frames);
