// Connects the subsystems above the shell to it: what the program does
// before it runs the game. Built into the program (and the tests
// that run the whole game in their own process), not into the shell's
// library, which lies beneath the subsystems it connects.
#pragma once

struct GS_RUN_OPTIONS;

void gsGameWire(const GS_RUN_OPTIONS& options);
