#include "game/manager/gmStageStandIn.h"

#include <string>

#include "game/manager/gmClearDemoKv1.h"
#include "game/manager/gmClearDemo.h"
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
void gmCameraSetOffset(float x, float y, float z) {
  std::string line = "gmCameraSetOffset";
  for (const float v : {x, y, z}) line.append(" ").append(std::to_string(static_cast<int>(v)));
  plCallLog(line);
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
