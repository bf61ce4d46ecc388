/*
 * Logs player hits and puts that note into the player's hooks.
 */
#include "online/aoPlyStandIn.h"

#include <string>

#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"

// A null player is logged as slot -1.
void aoNoteHit(GM_PLY_WORK* player) { plCallLog("aoNoteHit " + std::to_string(player ? player->slot : -1)); }

void aoPlyHooksFill(GM_PLY_HOOKS* h) { h->noteHit = aoNoteHit; }
