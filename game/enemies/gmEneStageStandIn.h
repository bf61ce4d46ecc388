// Stand-in for the enemies' stage set-up routines (the rows of the per-stage
// tables and the resource sequence run them). The enemies built later
// replace this file; until then each call writes to the call log.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// Routine n of the stage (release != 0: its release counterpart).
void gmEneStageSetup(int32_t stage, int32_t n, int32_t release);

void gmEneStageHooksFill(GM_STAGE_HOOKS* hooks);
