// The next-stage scene (sequence entry 14) after a stage: it shows pending
// announcements and saves, then chooses what comes next from the stage just
// played and the stage-clear bits of the two exchanged progress records,
// prepares the stage start and ends with an exit code.
#pragma once
#include <cstdint>

// The scene's exit codes (successors of entry 14).
enum DM_NEXT_STAGE_EXIT : int {
  kDmNextStageExitStage = 0,     // the next stage (entry 6)
  kDmNextStageExitInvite = 1,    // an invitation cut the scene short (entry 18)
  kDmNextStageExitCutscene = 2,  // a cut-scene (entry 13)
  kDmNextStageExitSpecial = 3,   // a special stage (entry 7)
};

// Create function of sequence entry 14 (args not used): layout command mode
// 0, the pausable task "DM_NEXT_STAGE_MAIN" (priority 8192, pause level 0)
// with its first step.
void dmNextStageScene(void* args);

// The first stage not cleared in both exchanged progress records, searched
// over the given stage's zone from the zone's first stage, then over zones 0
// to 4 in order; -1 when all are cleared. A stage of 32 or more is returned
// as it is; any other stage outside 0 to 17 has no zone of its own and only
// zones 0 to 4 are searched.
int dmStageFirstUncleared(int stage);
// 1 when the main player's save record holds a result for the stage in the
// offline result set.
int dmStageClearedByMain(int stage);
// 1 when stages 28 to 31 are each cleared in both exchanged progress records.
int dmBonusStagesCleared();

// The stage chosen after the stage just played (the decision's first half,
// with its side effect: the played flag of the stage just played is set).
int dmNextStageChoose();
