/*
 * Supplies the script manager, the cut-scene number and the cut-scene control task through two
 * tables of hooks, one for the kit and one for the game manager. The manager is made on first
 * request and stays until it is deleted. Both tables write the same cut-scene number, so the later
 * write wins. The control task's step is empty: what counts is that the task exists and that its
 * status bit was raised.
 */
#include "script/erScriptStandIn.h"

#include <string>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"
#include "shell/gsSeq.h"
#include "platform/plCallLog.h"
#include "ui/dmKitHooks.h"
#include "script/game/erCharacterObject.h"
#include "script/erEndingCtrl.h"

GM_SCRIPT_MANAGER* gmScriptManager = nullptr;
int32_t gmCutsceneNo = 0;

GM_SCRIPT_MANAGER* gmScriptManagerGet() {
  plCallLog("gmScriptManagerGet");
  if (!gmScriptManager) {
    gmScriptManager = static_cast<GM_SCRIPT_MANAGER*>(kyNew(sizeof(GM_SCRIPT_MANAGER)));
    // kyNew is given only a size, so the fields get their initial values from this assignment.
    if (gmScriptManager) *gmScriptManager = GM_SCRIPT_MANAGER{};
  }
  return gmScriptManager;
}

void gmScriptManagerDelete() {
  kyDelete(gmScriptManager);
  // Null makes the next gmScriptManagerGet build a new manager.
  gmScriptManager = nullptr;
}

void erKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->scriptManagerGet = [] { gmScriptManagerGet(); };
  hooks->cutsceneNoSet = [](int32_t number) {
    plCallLog("gmCutsceneNo=" + std::to_string(number));
    gmCutsceneNo = number;
  };
}

namespace {

GS_TASK_HEAD* gCutsceneMain = nullptr;

void ctrlTaskMain(GS_TASK_HEAD*) {}

GS_TASK_HEAD* ctrlTaskCreate(const char* name, GS_TASK_HEAD** slot, uint32_t status) {
  plCallLog(name);
  gmMainStatus |= status;
  *slot = gsTaskCreate(name, 5, ctrlTaskMain,
                       [](GS_TASK_HEAD* head) {
                         // Forgets the task whichever way it ends, so that cutsceneTasksEnd does
                         // not end it a second time.
                         if (gCutsceneMain == head) gCutsceneMain = nullptr;
                       },
                       0, 0xFFFF, 0x4810, 0);
  return *slot;
}

}  // namespace

GM_MAPFAR* gmScriptCamera() { return nullptr; }

void erGameHooksFill(GM_GAME_HOOKS* h) {
  erCharacterGameHooksFill(h);
  h->scriptCamera = gmScriptCamera;
  h->endingCtrlCreate = [] { gmEndingCtrlCreate(); };
  h->cutsceneCreate = [] { ctrlTaskCreate("CUTSCENE_MAIN", &gCutsceneMain, kGmStCutsceneCtrl); };
  h->cutsceneTasksEnd = [] {
    gmEndingCtrlEnd();
    if (gCutsceneMain) kyTaskEnd(gCutsceneMain->task);
  };
  h->isCutsceneMode = [] { return gsSeqState.currentNo == 13 ? 1 : 0; };
  h->scriptManagerRelease = [] {
    if (gmScriptManager) plCallLog("gmScriptManagerRelease");
  };
  h->scriptSceneSet = [](int32_t scene) { gmCutsceneNo = scene; };
}
