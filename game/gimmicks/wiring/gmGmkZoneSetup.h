// The stage set-up routines of the zones' mechanisms: stage 0 clears the
// depth-stand links and builds the rotary switch, stage 1 builds the balance
// land, stage 4 the avalanche's models and shapes, stage 5 builds the rail
// blocks, stage 7 the breakable rail blocks, stages 31 to 33 build the
// gears and the seesaws, stages 12 and 15 the tornado, stage 12 (part 2)
// the metal unit's machine and rider figure (and their exits release what
// was built).
#pragma once
#include <cstdint>

// Runs routine n of folder part (1 gimmicks I, 2 gimmicks II, 3 gimmicks III) for the stage
// when it is one of these; 1 if it was.
int gmGmkZoneSetup(int32_t part, int32_t stage, int32_t n, int32_t release);
