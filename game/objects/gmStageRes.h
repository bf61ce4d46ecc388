// The stage resource sequence: once the loader has everything in memory, the
// load wait starts the stage's subsystems and builds its models, polling
// until both are ready; the unload wait releases them in a fixed order. Each
// poll returns 1 when its part is done and is called again next frame
// otherwise. The stage is gmResStage (the loader sets it).
#pragma once
#include <cstdint>

// The common gimmick model sets, by model slot (textures in the next slot),
// in registration order; the last four only below stage 28.
inline constexpr int32_t kGmCommonGimmickSets[] = {1942, 1981, 1992, 1940, 1976, 1995, 2036,
                                                   2269, 2274, 2276, 2280};
inline constexpr int32_t kGmCommonGimmickSetsCampaign = 7;

// Load: step 1 to 3, then the two polls until both are 1.
void gmResRegisterLoaded();
void gmStageSubsysStart();
void gmStageBuildStart();
int gmStageSubsysReady();
int gmStageBuildPoll();
// Unload: the two releases, the two polls until both are 1, then
// gmLoadFreeCommon and gmLoadFreeStage.
void gmStageBuildRelease();
void gmStageSubsysRelease();
int gmStageSubsysReleasePoll();
int gmStageBuildReleasePoll();
// Boss model sets loaded in the middle of a stage.
void gmResRegisterEnemyModels();
int gmBbmBuildPoll();
// 1 once gmStageBuildRelease ran.
extern int32_t gmStageReleaseStarted;
// The ring build flag (set when the ring model is started and released).
extern int32_t gmRingBuildFlag;
