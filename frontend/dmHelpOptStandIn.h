// Stand-in for the help and options screen the pause opens: Open marks it
// open and logs; tests close it. The front end built later replaces this.
#pragma once

struct GM_GAME_HOOKS;

void dmHelpOptOpen();
void dmHelpOptProgramNew();
int dmHelpOptIsOpen();
// Closes the screen (what the player's leaving it does).
void dmHelpOptClose();
// Fills the help-and-options slots of the game manager's hooks.
void dmHelpOptGameHooksFill(GM_GAME_HOOKS* hooks);
