#include "script/erEndingCtrl.h"

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/gimmicks/gmGmkHooks.h"
#include "game/manager/gmMain.h"
#include "platform/plCallLog.h"

namespace {

GS_TASK_HEAD* gEndingCtrlTask = nullptr;

void endingCtrlMain(GS_TASK_HEAD*) {}

void endingCtrlDestroy(GS_TASK_HEAD* head) {
  if (gEndingCtrlTask == head) gEndingCtrlTask = nullptr;
}

int32_t endingCtrlStep() {
  const GM_ENDING_CTRL* c = gmEndingCtrl();
  return c ? c->step : -1;
}

int32_t endingCtrlAdvance(int32_t from, int32_t to) {
  GM_ENDING_CTRL* c = gmEndingCtrl();
  if (!c || c->step != from) return 0;
  c->step = to;
  return 1;
}

int32_t endingCtrlWord2() {
  const GM_ENDING_CTRL* c = gmEndingCtrl();
  return c ? c->word2 : 0;
}

}  // namespace

GS_TASK_HEAD* gmEndingCtrlCreate() {
  plCallLog("ENDING_CTRL");
  gmMainStatus |= kGmStEndingCtrl;
  if (gEndingCtrlTask) return gEndingCtrlTask;
  gEndingCtrlTask = gsTaskCreate("ENDING_CTRL", 5, endingCtrlMain, endingCtrlDestroy, 0, 0xFFFF, 0x4810,
                                 sizeof(GM_ENDING_CTRL));
  return gEndingCtrlTask;
}

GM_ENDING_CTRL* gmEndingCtrl() {
  return gEndingCtrlTask ? static_cast<GM_ENDING_CTRL*>(gEndingCtrlTask->extra) : nullptr;
}

void gmEndingCtrlEnd() {
  if (gEndingCtrlTask) kyTaskEnd(gEndingCtrlTask->task);
}

void erGmkHooksFill(GM_GMK_HOOKS* hooks) {
  hooks->endingStep = endingCtrlStep;
  hooks->endingAdvance = endingCtrlAdvance;
  hooks->endingWord2 = endingCtrlWord2;
}
