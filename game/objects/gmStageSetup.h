// The per-stage set-up and release functions: a stage's set-up registers the
// model sets of its enemies and gimmicks and starts its builders; its release
// queues the release of the same sets and runs the builders' counterparts.
// Both end with the effect banks of the stage's zone. The boss rows' load and
// release tables serve boss model sets loaded in the middle of a stage.
#pragma once
#include <cstdint>

#include "game/objects/gmStageHooks.h"

using GM_STAGE_FN = void (*)();

// By stage number 0..35. Stages 8 to 10, 18 to 24 and 32 and 33 share their
// functions; stage 25 has gmStageNop in both.
extern const GM_STAGE_FN gmStageSetupTable[kGmStageCount];
extern const GM_STAGE_FN gmStageReleaseTable[kGmStageCount];
void gmStageNop();
// The table's function of the stage (nothing outside 0..35).
void gmStageSetup(int32_t stage);
void gmStageRelease(int32_t stage);

// The course-loop bounds of the boss set one (low and high x).
extern int32_t gmBossLoopLow;
extern int32_t gmBossLoopHigh;
// Start-up: 2500 and 3972, or 11000 and 12536 on stages 16 and 17 when the
// boss set one's mode flag is already set.
void gmBossLoopInit(int32_t stage);

// Boss rows 0..4.
extern const GM_BOSS_FN gmBossLoadTable[5];
extern const GM_BOSS_FN gmBossReleaseTable[5];
void gmBossRowLoad(int32_t row);
void gmBossRowRelease(int32_t row);
