/*
 * Only logs the call with the player's slot; no speed is changed.
 */
#include "game/player/gmPlyMoveStandIn.h"

#include <string>

#include "platform/plCallLog.h"

void gmPlyCoopHoldSpinSpeed(GM_PLY_WORK* p) { plCallLog("gmPlyCoopHoldSpinSpeed " + std::to_string(p->slot)); }
