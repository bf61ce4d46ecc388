#include "ui/dmSysHooks.h"

#include <cstdio>
#include <string>

#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "ui/dmFade.h"
#include "ui/dmClipHolder.h"
#include "ui/dmFixLoad.h"
#include "ui/dmLayout.h"
#include "ui/dmNotice.h"

namespace {

// The layout player's and the fade's slots write one call-log line each, so the order tests
// of start-up and teardown see them.
void layoutClearGlobals() {
  plCallLog("dmLayoutClearGlobals");
  dmLayoutClearGlobals();
}
void layoutPoolsCreate(int items, int nodes, int pairs, int levels) {
  plCallLog("dmLayoutPoolsCreate(" + std::to_string(items) + "," + std::to_string(nodes) + "," +
            std::to_string(pairs) + "," + std::to_string(levels) + ")");
  dmLayoutPoolsCreate(items, nodes, pairs, levels);
}
void layoutPoolsFree() {
  plCallLog("dmLayoutPoolsFree");
  dmLayoutPoolsFree();
}

void fadeSet(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
             float frames) {
  char line[160];
  std::snprintf(line, sizeof line, "dmFadeSet(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%g)", pauseLevel, mode, r0, g0, b0, a0,
                r1, g1, b1, a1, static_cast<double>(frames));
  plCallLog(line);
  dmFadeSet(pauseLevel, mode, r0, g0, b0, a0, r1, g1, b1, a1, frames);
}

// The fixed loading screen's resource. System initialisation waits until its
// load has settled: loaded, or given up (a missing or unusable archive), so
// the boot never waits for ever. Each slot writes a call-log line where the
// load starts and where it settles, for the order tests of start-up.
void* fixLoadCreate() {
  plCallLog("dmFixLoadCreate");
  return dmFixLoadCreate();
}
void fixLoadStep(void* res) {
  auto* r = static_cast<DM_FIXLOAD_RES*>(res);
  const bool idle = !r->Loading() && !r->Archive();
  dmFixLoadLoadStep();
  if (idle && r->Loading()) plCallLog("dmFixLoadLoadStep: request");
  if (dmFixLoadIsSettled(r)) plCallLog("dmFixLoadLoadStep: ready");
}
int fixLoadIsReady(void* res) {
  return dmFixLoadIsSettled(static_cast<DM_FIXLOAD_RES*>(res));
}

void kitTerm() {
  plCallLog("dmKitTerm");
  dmFixLoadShutdown();
  dmFadeEnd();
}

void noticeForget() {
  plCallLog("dmNoticeForget");
  dmNoticeForget();
}
void noticeDelete() {
  plCallLog("dmNoticeDelete");
  dmNoticeDelete();
}

}  // namespace

void dmSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->layoutClearGlobals = layoutClearGlobals;
  hooks->layoutPoolsCreate = layoutPoolsCreate;
  hooks->layoutPoolsFree = layoutPoolsFree;
  hooks->layoutRelocate = dmLayoutRelocate;
  hooks->fadeSet = fadeSet;
  hooks->fixLoadCreate = fixLoadCreate;
  hooks->fixLoadStep = fixLoadStep;
  hooks->fixLoadIsReady = fixLoadIsReady;
  hooks->noticeForget = noticeForget;
  hooks->noticeDelete = noticeDelete;
  hooks->kitTerm = kitTerm;
}
