/*
 * Logs the tornado's follow and keep calls and serves its status and rejoin bit from two plain
 * globals.
 */
#include "game/gimmicks/gmGmkTornadoStandIn.h"

#include "game/player/gmPlyHooks.h"
#include "platform/plCallLog.h"

uint8_t gmGmkTornadoStatus = 0;
uint32_t gmGmkTornadoState = 0;

void gmGmkTornadoFollowPlayer() { plCallLog("gmGmkTornadoFollowPlayer"); }
void gmGmkTornadoKeepPlayer() { plCallLog("gmGmkTornadoKeepPlayer"); }

void gmGmkTornadoHooksFill(GM_PLY_HOOKS* h) {
  h->tornadoFollowPlayer = gmGmkTornadoFollowPlayer;
  h->tornadoKeepPlayer = gmGmkTornadoKeepPlayer;
  h->tornadoStatus = [] { return gmGmkTornadoStatus; };
  // Changes bit 0x200 alone: 0x201 with on = 0 becomes 0x1.
  h->tornadoRejoinBit = [](int32_t on) {
    if (on) gmGmkTornadoState |= 0x200u;
    else gmGmkTornadoState &= ~0x200u;
  };
}
