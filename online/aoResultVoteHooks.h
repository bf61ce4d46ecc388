// What the result screens' continue vote asks of online play beyond the
// session's result exchange (the lockstep's query, aoGameHooks.h): the stage
// selection window (online/ranking/dmSelWin.h) and the progress queries.
#pragma once

struct GM_GAME_HOOKS;

void aoResultGameHooksFill(GM_GAME_HOOKS* hooks);
