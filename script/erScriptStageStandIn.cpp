/*
 * Answers the stage sequence's script calls with fixed values; load and stop only write to the
 * call log.
 */
#include "script/erScriptStageStandIn.h"

#include <string>

#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

void gmScriptLoadScene(int32_t scene) { plCallLog("gmScriptLoadScene " + std::to_string(scene)); }
void gmScriptStop() { plCallLog("gmScriptStop"); }
// Nothing is loaded, so a caller that polls this goes on at its first call.
int gmScriptIsReady() { return 1; }
int32_t gmScriptSceneOf(int32_t) { return 8; }

void erStageHooksFill(GM_STAGE_HOOKS* h) {
  h->scriptLoadScene = gmScriptLoadScene;
  h->scriptStop = gmScriptStop;
  h->scriptReady = gmScriptIsReady;
  h->scriptSceneOf = gmScriptSceneOf;
}
