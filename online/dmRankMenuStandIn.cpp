/*
 * Imitates the menu with one busy flag, which start sets and quit or finish clears; the game
 * manager starts, polls and quits it through the hooks filled here.
 */
#include "online/dmRankMenuStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "platform/plCallLog.h"

namespace {
int gRankBusy = 0;
}

void dmRankMenuStart(int32_t mode) {
  plCallLog("dmRankMenuStart " + std::to_string(mode));
  gRankBusy = 1;
}

int dmRankMenuIsBusy() { return gRankBusy; }

void dmRankMenuQuit() {
  plCallLog("dmRankMenuQuit");
  gRankBusy = 0;
}

void dmRankMenuFinish() { gRankBusy = 0; }

void dmRankMenuGameHooksFill(GM_GAME_HOOKS* h) {
  h->rankMenuStart = dmRankMenuStart;
  h->rankMenuIsBusy = dmRankMenuIsBusy;
  h->rankMenuQuit = dmRankMenuQuit;
}
