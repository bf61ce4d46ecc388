// Cut-scene scripting's slots of the game manager's hooks.
#pragma once

struct GM_GAME_HOOKS;
// Fills them: the character object, the ending control
// (script/erEndingCtrl.h), the in-stage cut-scene (script/game/gmCutscene.h)
// and the script manager's slots (script/gmScriptManager.h).
void erGameHooksFill(GM_GAME_HOOKS* hooks);
