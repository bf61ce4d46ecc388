#include "script/erScriptStandIn.h"

#include <string>

#include "framework/kyMalloc.h"
#include "platform/plCallLog.h"
#include "ui/dmKitHooks.h"

GM_SCRIPT_MANAGER* gmScriptManager = nullptr;
int32_t gmCutsceneNo = 0;

GM_SCRIPT_MANAGER* gmScriptManagerGet() {
  plCallLog("gmScriptManagerGet");
  if (!gmScriptManager) {
    gmScriptManager = static_cast<GM_SCRIPT_MANAGER*>(kyNew(sizeof(GM_SCRIPT_MANAGER)));
    if (gmScriptManager) *gmScriptManager = GM_SCRIPT_MANAGER{};
  }
  return gmScriptManager;
}

void gmScriptManagerDelete() {
  kyDelete(gmScriptManager);
  gmScriptManager = nullptr;
}

void erKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->scriptManagerGet = [] { gmScriptManagerGet(); };
  hooks->cutsceneNoSet = [](int32_t number) {
    plCallLog("gmCutsceneNo=" + std::to_string(number));
    gmCutsceneNo = number;
  };
}
