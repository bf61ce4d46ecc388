#include "game/manager/gmStageStandIn.h"

#include <string>

#include "platform/plCallLog.h"

int32_t gmStandInStartDemo = 0;
int32_t gmStandInPauseChoice = 1;

// Stage music and jingles.
void gmSoundLoadStageSheets() {
  plCallLog("gmSoundLoadStageSheets");
}
int gmSoundStageSheetsReady() {
  return 1;
}
void gmSoundInit() {
  plCallLog("gmSoundInit");
}
void gmSoundPlayStageSong(int32_t mode) {
  plCallLog("gmSoundPlayStageSong " + std::to_string(mode));
}
void gmSoundStageCuePlay() {
  plCallLog("gmSoundStageCuePlay");
}
void gmSoundRelease() {
  plCallLog("gmSoundRelease");
}
void gmSoundPlayGameOverJingle() {
  plCallLog("gmSoundPlayGameOverJingle");
}
void gmSoundStageRelease() {
  plCallLog("gmSoundStageRelease");
}

// Post effects, shadow map, ripples and snapshot.
void gmPfxSingletonsPrepare() {
  plCallLog("gmPfxSingletonsPrepare");
}
void gmPfxTargetsLoadStart() {
  plCallLog("gmPfxTargetsLoadStart");
}
int gmPfxTargetsReady() {
  return 1;
}
void gmPfxTasksCreate() {
  plCallLog("gmPfxTasksCreate");
}
void gmPfxTasksEnd() {
  plCallLog("gmPfxTasksEnd");
}
void gmPfxLetterBox() {
  plCallLog("gmPfxLetterBox");
}
void gmPfxTargetsReleaseStart() {
  plCallLog("gmPfxTargetsReleaseStart");
}
int gmPfxTargetsReleased() {
  return 1;
}

// Pause.
void gmPauseMenuLoadStart() {
  plCallLog("gmPauseMenuLoadStart");
}
int gmPauseMenuLoaded() {
  return 1;
}
void gmPauseMenuFree() {
  plCallLog("gmPauseMenuFree");
}
void gmPauseStateClear() {
  plCallLog("gmPauseStateClear");
}
int gmPauseAllowed() {
  return 0;
}
void gmPauseCreate() {
  plCallLog("gmPauseCreate");
}
int32_t gmPauseMenuChoice() {
  return gmStandInPauseChoice;
}
void gmPauseEnd() {
  plCallLog("gmPauseEnd");
}

// Block map, far scenery, camera, HUD, rings, lights, water.
void gmMapFarStart() {
  plCallLog("gmMapFarStart");
}
void gmMapFarEndTasks() {
  plCallLog("gmMapFarEndTasks");
}
void gmFixMgrCreate() {
  plCallLog("gmFixMgrCreate");
}
void gmFixMgrEnd() {
  plCallLog("gmFixMgrEnd");
}
void gmFixOnlineShow(int32_t frames) {
  plCallLog("gmFixOnlineShow " + std::to_string(frames));
}
void gmLightInit() {
  plCallLog("gmLightInit");
}
void gmLightStageInit() {
  plCallLog("gmLightStageInit");
}
void gmWaterStart() {
  plCallLog("gmWaterStart");
}
void gmWaterEnd() {
  plCallLog("gmWaterEnd");
}
void gmWaterFrameFlagClear() {
  plCallLog("gmWaterFrameFlagClear");
}

// Placement and decorations.
void gmGmkStageRecordClear() {
  plCallLog("gmGmkStageRecordClear");
}
void gmGmkTablesClear() {
  plCallLog("gmGmkTablesClear");
}
void gmDecoPostCreate() {
  plCallLog("gmDecoPostCreate");
}
void gmDecoTeardown() {
  plCallLog("gmDecoTeardown");
}

// Game over, start demos, start message and result screens.
void gmOverStart(int32_t mode) {
  plCallLog("gmOverStart " + std::to_string(mode));
}
void gmOverEnd() {
  plCallLog("gmOverEnd");
}
void gmStartDemoStart() {
  plCallLog("gmStartDemoStart");
}
int32_t gmStartDemoLoopFrames() {
  return gmStandInStartDemo ? 0 : -1;
}
int gmStartDemoHeld() {
  return gmStandInStartDemo;
}
void gmStartDemoHold(int on) {
  plCallLog("gmStartDemoHold " + std::to_string(on));
}
void gmStartDemoFinish() {
  plCallLog("gmStartDemoFinish");
}
void gmStartDemoCancel() {
  plCallLog("gmStartDemoCancel");
}
void gmStartMsgFinish() {
  plCallLog("gmStartMsgFinish");
}
void gmClearDemoStart(int32_t mode) {
  plCallLog("gmClearDemoStart " + std::to_string(mode));
}
void gmResultCancel() {
  plCallLog("gmResultCancel");
}
