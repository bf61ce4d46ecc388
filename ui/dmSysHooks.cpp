#include "ui/dmSysHooks.h"

#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "ui/dmFade.h"
#include "ui/dmFixLoadStandIn.h"
#include "ui/dmLayoutStandIn.h"

namespace {

void* fixLoadCreate() {
  return dmFixLoadCreate();
}
void fixLoadStep(void* res) {
  dmFixLoadLoadStep(static_cast<DM_FIXLOAD_RES*>(res));
}
int fixLoadIsReady(void* res) {
  return dmFixLoadIsReady(static_cast<DM_FIXLOAD_RES*>(res));
}

// Stand-ins for the notice object until the notice dialogs are built: there
// is never one to forget or delete.
void noticeForget() {
  plCallLog("dmNoticeForget");
}
void noticeDelete() {
  plCallLog("dmNoticeDelete");
}

}  // namespace

void dmSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->layoutClearGlobals = dmLayoutClearGlobals;
  hooks->layoutPoolsCreate = dmLayoutPoolsCreate;
  hooks->layoutPoolsFree = dmLayoutPoolsFree;
  hooks->layoutRelocate = dmLayoutRelocate;
  hooks->fadeSet = [](int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
                      float frames) { dmFadeSet(pauseLevel, mode, r0, g0, b0, a0, r1, g1, b1, a1, frames); };
  hooks->fixLoadCreate = fixLoadCreate;
  hooks->fixLoadStep = fixLoadStep;
  hooks->fixLoadIsReady = fixLoadIsReady;
  hooks->noticeForget = noticeForget;
  hooks->noticeDelete = noticeDelete;
}
