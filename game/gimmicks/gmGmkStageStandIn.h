// Stand-ins for the gimmicks' stage set-up routines (gimmicks I to III); the
// hooks also carry the moving platforms' LAND set build and release
// (gmGmkLand.h). The gimmicks built later replace this file; until then each
// routine writes to the call log.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// Routine n of the stage for gimmicks I, II or III (part 1 to 3;
// n = kGmRoutineClearTable clears the gimmick table).
void gmGmkStageSetup(int32_t part, int32_t stage, int32_t n, int32_t release);

void gmGmkStageHooksFill(GM_STAGE_HOOKS* hooks);
