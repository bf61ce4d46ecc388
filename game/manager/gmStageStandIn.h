// Logged stand-ins for the game manager's and the stage layer's later parts
// that the stage flow calls: each writes its name (and its argument) to the
// call log and is done at once (queries answer at once and write nothing).
// Their own builds replace these functions one by one.
#pragma once
#include <cstdint>


// Stage music and jingles.
void gmSoundLoadStageSheets();
int gmSoundStageSheetsReady();
void gmSoundInit();
void gmSoundPlayStageSong(int32_t mode);
void gmSoundStageCuePlay();
void gmSoundRelease();
void gmSoundPlayGameOverJingle();
void gmSoundStageRelease();

// Post effects, shadow map, ripples and snapshot.
void gmPfxSingletonsPrepare();
void gmPfxTargetsLoadStart();
int gmPfxTargetsReady();
void gmPfxTasksCreate();
void gmPfxTasksEnd();
void gmPfxLetterBox();
void gmPfxTargetsReleaseStart();
int gmPfxTargetsReleased();

// Pause: the music pause (stage music) and the snapshot capture of the
// game picture (render effects); the pause itself is gmPause.h.
void gmSoundPauseAll();
void gmSoundResumeAll();
void gmSnapCapture();
int gmSnapIsIdle();

// Block map, far scenery, camera, HUD, rings, lights, water.
void gmMapSetFog();
void gmMapMainCreate();
void gmMapMainEnd();
void gmMapSetupInfo();
void gmMapFarStart();
void gmMapFarEndTasks();
void gmCameraInit();
void gmFixMgrCreate();
void gmFixMgrEnd();
void gmFixOnlineShow(int32_t frames);
void gmRingMainCreate();
void gmRingMainEnd();
void gmLightInit();
void gmLightStageInit();
void gmWaterStart();
void gmWaterEnd();
void gmWaterFrameFlagClear();

// Placement and decorations.
void gmEvtMgrCreate();
void gmEvtSpawnStart();
void gmEvtSpawnView(int32_t flags);
void gmEvtMgrEnd();
void gmEvtLoadLayers();
void gmEvtFreeLayers();
void gmGmkStageRecordClear();
void gmGmkTablesClear();
void gmDecoPostCreate();
void gmDecoTeardown();

// Game over, start demos, start message and result screens.
void gmOverStart(int32_t mode);
void gmOverEnd();
// (The start demos, the start message and the demo holders are
// gmStartDemo.h, gmStartMsg.h and gmDemoHolder.h; the result screens'
// getters stand in there.)

// Stage resource sequence and model-set registry.
void gmResRegisterLoaded();
void gmStageSubsysStart();
int gmStageSubsysReady();
void gmStageBuildStart();
int gmStageBuildPoll();
void gmStageBuildRelease();
int gmStageBuildReleasePoll();
void gmStageSubsysRelease();
int gmStageSubsysReleasePoll();
void gmModelSetMarkBuild();
int gmModelSetBuildPoll();
int gmModelSetReleasePoll();
int gmEffBankReleasePoll(int32_t bank);
