// Frame counts as a clock display, and decimal digits of a number.
#pragma once

// Splits a frame count (60 per second) into minutes, seconds and hundredths.
// Counts above 215999 show 59:59.99. Hundredths are (frames % 60)·433 >> 8,
// at most 99. Any output may be null.
void gsFramesToClock(int frames, int* minutes, int* seconds, int* hundredths);
// Writes the lowest count decimal digits of value into digits[0 .. count-1],
// lowest first, and returns value with those digits removed (a multiple of
// 10^count): gsSplitDigits(1234, d, 2) writes 4, 3 and returns 1200.
int gsSplitDigits(int value, int* digits, int count);
