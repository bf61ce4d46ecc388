// Stand-in for the ranking boards the pause opens: Start marks the menu busy
// and logs; tests finish it. The online screens built later replace this.
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;

void dmRankMenuStart(int32_t mode);
int dmRankMenuIsBusy();
// Told to quit: logged, and no longer busy.
void dmRankMenuQuit();
// Ends the menu (what the player's leaving it does).
void dmRankMenuFinish();
void dmRankMenuGameHooksFill(GM_GAME_HOOKS* hooks);
