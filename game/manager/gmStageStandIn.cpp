#include "game/manager/gmStageStandIn.h"

#include <string>

#include "game/manager/gmDemoHolder.h"
#include "platform/plCallLog.h"


// Post effects.
void gmPfxLetterBox() {
  plCallLog("gmPfxLetterBox");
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
