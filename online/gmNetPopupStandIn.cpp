/*
 * Keeps the online popup as one open flag: create and open set it, close clears it, and each of
 * those three calls is logged. In use answers 0 and gone answers 1 whatever the flag holds, so
 * neither answer makes a caller wait.
 */
#include "online/gmNetPopupStandIn.h"

#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

int32_t gmNetPopupInMessage = 0;
uint8_t gmNetPopupCloseRequest = 0;
uint8_t gmNetPopupLeaveChosen = 0;

namespace {
int32_t gPopupOpen = 0;
}  // namespace

void gmNetPopupCreate() {
  gPopupOpen = 1;
  plCallLog("gmNetPopupCreate");
}
int gmNetPopupIsOpen() { return gPopupOpen; }
int gmNetPopupInUse() { return 0; }
void gmNetPopupOpen() {
  gPopupOpen = 1;
  plCallLog("gmNetPopupOpen");
}
void gmNetPopupClose() {
  gPopupOpen = 0;
  plCallLog("gmNetPopupClose");
}
int gmNetPopupGone() { return 1; }

void aoStageHooksFill(GM_STAGE_HOOKS* h) {
  h->netPopupCreate = gmNetPopupCreate;
  h->netPopupIsOpen = gmNetPopupIsOpen;
  h->netPopupInUse = gmNetPopupInUse;
  h->netPopupOpen = gmNetPopupOpen;
  h->netPopupClose = gmNetPopupClose;
  h->netPopupGone = gmNetPopupGone;
}
