#include "script/erScriptStandIn.h"

#include "framework/gsTask.h"
#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"
#include "platform/plCallLog.h"
#include "script/erEndingCtrl.h"
#include "script/game/erCharacterObject.h"
#include "script/gmScriptManager.h"

namespace {

GS_TASK_HEAD* gCutsceneMain = nullptr;

void ctrlTaskMain(GS_TASK_HEAD*) {}

GS_TASK_HEAD* ctrlTaskCreate(const char* name, GS_TASK_HEAD** slot, uint32_t status) {
  plCallLog(name);
  gmMainStatus |= status;
  *slot = gsTaskCreate(name, 5, ctrlTaskMain,
                       [](GS_TASK_HEAD* head) {
                         if (gCutsceneMain == head) gCutsceneMain = nullptr;
                       },
                       0, 0xFFFF, 0x4810, 0);
  return *slot;
}

}  // namespace

void erGameHooksFill(GM_GAME_HOOKS* h) {
  erCharacterGameHooksFill(h);
  erScriptGameHooksFill(h);
  h->endingCtrlCreate = [] { gmEndingCtrlCreate(); };
  h->cutsceneCreate = [] { ctrlTaskCreate("CUTSCENE_MAIN", &gCutsceneMain, kGmStCutsceneCtrl); };
  h->cutsceneTasksEnd = [] {
    gmEndingCtrlEnd();
    if (gCutsceneMain) kyTaskEnd(gCutsceneMain->task);
  };
}
