/*
 * Keeps one flag that opening raises and closing clears, and hands the open, program and is-open
 * calls to the game manager; closing is not among those hooks.
 */
#include "frontend/dmHelpOptStandIn.h"

#include "game/manager/gmGameHooks.h"
#include "platform/plCallLog.h"

namespace {
int gHelpOptOpen = 0;
}

void dmHelpOptOpen() {
  plCallLog("dmHelpOptOpen");
  gHelpOptOpen = 1;
}

void dmHelpOptProgramNew() { plCallLog("dmHelpOptProgramNew"); }

int dmHelpOptIsOpen() { return gHelpOptOpen; }

void dmHelpOptClose() { gHelpOptOpen = 0; }

void dmHelpOptGameHooksFill(GM_GAME_HOOKS* h) {
  h->helpOptOpen = dmHelpOptOpen;
  h->helpOptProgramNew = dmHelpOptProgramNew;
  h->helpOptIsOpen = dmHelpOptIsOpen;
}
