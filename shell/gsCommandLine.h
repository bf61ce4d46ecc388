// The command line: split into an argument vector the way the game always
// split it, and the "/" switches read from it.
#pragma once
#include <cstdint>

// Entry 0 of every argument vector.
inline constexpr const char* kGsProgramArgName = "OrvelQX Application";

// Splits line in place (arguments are separated by spaces only; an argument
// that begins with a double quote runs to the next double quote, or to the
// end of the line when there is none, and loses its quotes) and allocates the
// vector: entry 0 is kGsProgramArgName, the others point into line. Returns
// the argument count (1 for an empty line). Free the vector with
// gsCommandLineFree; the strings stay in line.
int gsSplitCommandLine(char* line, const char*** vector);
void gsCommandLineFree(const char** vector);

// Largest window position "x=" and "y=" take.
constexpr int32_t kGsSwitchPositionMax = 32767;

// Reads the switches: every argument that begins with "/", the rest compared
// case-sensitively. *x and *y start at 0.
//   "x=N", "y=N"  window left and top: N a whole decimal number from 0 to
//                 kGsSwitchPositionMax; anything else is reported and ignored
//   "window"      clears 0x1       "full"   sets 0x1
//   "vga"         sets 0x60        "wvga"   clears 0x40, sets 0x20
//   "wii"         sets 0xA0        "pal"    sets 0x100 (the window keeps it only with 0x80)
//   "50fps"       sets 0x200
// Other switches and arguments without "/" are ignored.
void gsParseSwitches(int count, const char* const* vector, int32_t* x, int32_t* y, uint32_t* flags);
