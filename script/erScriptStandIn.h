// Stand-in for the cut-scene control task ("CUTSCENE_MAIN"), which only sets
// and clears its status bit here until the scripted sequences are built.
#pragma once

struct GM_GAME_HOOKS;
// Fills cut-scene scripting's slots of the game manager's hooks: the
// character object, the ending control (script/erEndingCtrl.h), the
// cut-scene control task and the script manager's slots
// (script/gmScriptManager.h).
void erGameHooksFill(GM_GAME_HOOKS* hooks);
