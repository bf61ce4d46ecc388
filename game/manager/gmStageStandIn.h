// Logged stand-ins for the game manager's and the stage layer's later parts
// that the stage flow calls: each writes its name (and its argument) to the
// call log and is done at once (queries answer at once and write nothing).
// Their own builds replace these functions one by one. Two answers can be
// steered by tests: whether a start demo is held (gmStandInStartDemo) and the
// pause menu's choice (gmStandInPauseChoice).
#pragma once
#include <cstdint>

#include "game/manager/gmGameCamera.h"
#include "game/manager/gmRing.h"
#include "game/objects/gmEvtMgr.h"

#include "game/manager/gmMap.h"

extern int32_t gmStandInStartDemo;
extern int32_t gmStandInPauseChoice;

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

// Pause.
void gmPauseMenuLoadStart();
int gmPauseMenuLoaded();
void gmPauseMenuFree();
void gmPauseStateClear();
int gmPauseAllowed();
void gmPauseCreate();
int32_t gmPauseMenuChoice();
void gmPauseEnd();

// Block map, far scenery, camera, HUD, rings, lights, water.
void gmMapFarStart();
void gmMapFarEndTasks();
void gmFixMgrCreate();
void gmFixMgrEnd();
void gmFixOnlineShow(int32_t frames);
void gmLightInit();
void gmLightStageInit();
void gmWaterStart();
void gmWaterEnd();
void gmWaterFrameFlagClear();

// Placement and decorations.
void gmGmkStageRecordClear();
void gmGmkTablesClear();
void gmDecoPostCreate();
void gmDecoTeardown();

// Game over, start demos, start message and result screens.
void gmOverStart(int32_t mode);
void gmOverEnd();
void gmStartDemoStart();
int32_t gmStartDemoLoopFrames();
int gmStartDemoHeld();
void gmStartDemoHold(int on);
void gmStartDemoFinish();
void gmStartDemoCancel();
void gmStartMsgFinish();
void gmClearDemoStart(int32_t mode);
void gmResultCancel();
