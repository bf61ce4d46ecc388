#include "game/manager/gmStageStandIn.h"

#include <string>

#include "game/manager/gmDemoHolder.h"
#include "platform/plCallLog.h"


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

// Pause: the music pause and the snapshot capture.
void gmSoundPauseAll() {
  plCallLog("gmSoundPauseAll");
}
void gmSoundResumeAll() {
  plCallLog("gmSoundResumeAll");
}
void gmSnapCapture() {
  plCallLog("gmSnapCapture");
}
int gmSnapIsIdle() {
  return 1;
}

// Block map, far scenery, camera, HUD, rings, lights, water.
void gmMapSetFog() {
  plCallLog("gmMapSetFog");
}
void gmMapMainCreate() {
  plCallLog("gmMapMainCreate");
}
void gmMapMainEnd() {
  plCallLog("gmMapMainEnd");
}
void gmMapSetupInfo() {
  plCallLog("gmMapSetupInfo");
}
void gmMapFarStart() {
  plCallLog("gmMapFarStart");
}
void gmMapFarEndTasks() {
  plCallLog("gmMapFarEndTasks");
}
void gmCameraInit() {
  plCallLog("gmCameraInit");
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
void gmRingMainCreate() {
  plCallLog("gmRingMainCreate");
}
void gmRingMainEnd() {
  plCallLog("gmRingMainEnd");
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
void gmEvtMgrCreate() {
  plCallLog("gmEvtMgrCreate");
}
void gmEvtSpawnStart() {
  plCallLog("gmEvtSpawnStart");
}
void gmEvtSpawnView(int32_t flags) {
  plCallLog("gmEvtSpawnView " + std::to_string(flags));
}
void gmEvtMgrEnd() {
  plCallLog("gmEvtMgrEnd");
}
void gmEvtLoadLayers() {
  plCallLog("gmEvtLoadLayers");
}
void gmEvtFreeLayers() {
  plCallLog("gmEvtFreeLayers");
}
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
gm::CDemoScreen* gmClearDemoKv1Get() {
  plCallLog("gmClearDemoKv1Get");
  return nullptr;
}
gm::CDemoScreen* gmClearDemoNormalGet() {
  plCallLog("gmClearDemoNormalGet");
  return nullptr;
}
void gmClearDemoScreensDestroy() {
  plCallLog("gmClearDemoScreensDestroy");
}

// Stage resource sequence and model-set registry.
void gmResRegisterLoaded() {
  plCallLog("gmResRegisterLoaded");
}
void gmStageSubsysStart() {
  plCallLog("gmStageSubsysStart");
}
int gmStageSubsysReady() {
  return 1;
}
void gmStageBuildStart() {
  plCallLog("gmStageBuildStart");
}
int gmStageBuildPoll() {
  return 1;
}
void gmStageBuildRelease() {
  plCallLog("gmStageBuildRelease");
}
int gmStageBuildReleasePoll() {
  return 1;
}
void gmStageSubsysRelease() {
  plCallLog("gmStageSubsysRelease");
}
int gmStageSubsysReleasePoll() {
  return 1;
}
void gmModelSetMarkBuild() {
  plCallLog("gmModelSetMarkBuild");
}
int gmModelSetBuildPoll() {
  return 1;
}
int gmModelSetReleasePoll() {
  return 1;
}
int gmEffBankReleasePoll(int32_t) {
  return 1;
}
