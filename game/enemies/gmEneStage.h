// The enemies' stage set-up routines: the kinds that register their own model
// sets, run by the resource sequence's enemy step and by the per-stage rows
// through the stage hooks.
//
// Routine n counts a stage's enemy routines in load order: first the
// resource sequence's (0, and 1 below stage 28), then the rows' (1 on stage
// 28, whose sequence runs routine 0 alone). So every (stage, n) names one
// kind, and each kind's sets are registered once on the stages that load its
// archives:
//   below 28:  0 the Hari, 1 the Uri (both common to the later campaign)
//   28 and on: 0 the Hari (common to the earlier campaign)
//   28:        1 the Mereon (that zone's own enemy)
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// Routine n of the stage (release != 0: its release counterpart). A (stage,
// n) that names no routine does nothing.
void gmEneStageSetup(int32_t stage, int32_t n, int32_t release);

void gmEneStageHooksFill(GM_STAGE_HOOKS* hooks);
