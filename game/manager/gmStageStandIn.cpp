#include "game/manager/gmStageStandIn.h"

#include <string>

#include "game/manager/gmClearDemoKv1.h"
#include "game/manager/gmClearDemo.h"
#include "game/manager/gmDemoHolder.h"
#include "platform/plCallLog.h"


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

// Pause: the snapshot capture of the game picture.
void gmSnapCapture() {
  plCallLog("gmSnapCapture");
}

// Block map, far scenery, camera, HUD, rings, lights, water.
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

// Game over, start demos, start message and result screens.
void gmClearDemoScreensDestroy() {
  plCallLog("gmClearDemoScreensDestroy");
  gmClearDemoKv1Destroy();
  gmClearDemoNormalDestroy();
}
