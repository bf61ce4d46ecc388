// The monotonic clock behind every wait, sleep, timer and stopwatch.
//
// Real mode reads the system's steady clock. Manual mode, for tests, holds the
// counter still until plClockAdvance moves it; a sleep in manual mode moves the
// counter by the time slept instead of waiting, so no test sleeps in real time.
#pragma once
#include <cstdint>

// Counts per second of plClockCounter (10 MHz in both modes unless a test picks another).
int64_t plClockFrequency();
int64_t plClockCounter();

// Switches manual mode on (with the given counter frequency and a counter of 0)
// or off again (back to the real clock at 10 MHz).
void plClockSetManual(bool on, int64_t frequency = 10'000'000);
bool plClockIsManual();
// Manual mode only: moves the counter forward.
void plClockAdvance(int64_t counts);
// Sleeps ms milliseconds of real time, or advances the manual counter by as much.
void plSleepMs(uint32_t ms);
// Sleeps until the counter reaches `counter`; in manual mode the counter is
// moved there (never backwards).
void plSleepUntil(int64_t counter);
