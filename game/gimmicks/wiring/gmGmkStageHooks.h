// The gimmicks' stage set-up routines (gimmicks I to III, each stage's own
// work in gmGmkZoneSetup.h); the hooks also carry the moving platforms' LAND
// set build and release (gmGmkLand.h).
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// Routine n of the stage for gimmicks I, II or III (part 1 to 3;
// n = kGmRoutineClearTable clears the gimmick table).
void gmGmkStageSetup(int32_t part, int32_t stage, int32_t n, int32_t release);

void gmGmkStageHooksFill(GM_STAGE_HOOKS* hooks);
