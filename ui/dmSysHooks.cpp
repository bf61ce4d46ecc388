#include "ui/dmSysHooks.h"

#include <cstdio>
#include <string>

#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "ui/dmFade.h"
#include "ui/dmFixLoadStandIn.h"
#include "ui/dmLayout.h"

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
}
