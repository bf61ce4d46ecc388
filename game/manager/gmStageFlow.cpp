#include "game/manager/gmStageFlow.h"


#include "game/manager/gmClearDemoKv1.h"
#include "game/manager/gmClearDemo.h"
#include "game/manager/gmDemoHolder.h"
#include "platform/plCallLog.h"


// Game over, start demos, start message and result screens.
void gmClearDemoScreensDestroy() {
  plCallLog("gmClearDemoScreensDestroy");
  gmClearDemoKv1Destroy();
  gmClearDemoNormalDestroy();
}
