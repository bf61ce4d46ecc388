// Connects the subsystems above the shell to it: what the program does
// before it runs the game. Built into the program (and the tests
// that run the whole game in their own process), not into the shell's
// library, which lies beneath the subsystems it connects.
#pragma once
#include <string>

struct GS_RUN_OPTIONS;

void gsGameWire(const GS_RUN_OPTIONS& options);
// What the wiring could not put in place, one line each: today the object
// type rows the table refused (a kind that would never spawn) or took over
// from another row. Empty when everything is in place. The program says
// these lines as it starts, and a debug build does not start with any.
std::string gsGameWiringFaults();
