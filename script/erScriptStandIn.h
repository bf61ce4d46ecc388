// Stand-ins for the cut-scene scripting services that the layout kit calls
// through DM_KIT_HOOKS: the script manager, made on first use, and the number
// of the cut-scene the cut-scene mode plays. Cut-scene scripting built later
// replaces this file.
#pragma once
#include <cstdint>

struct DM_KIT_HOOKS;

// The script manager; the stand-in holds nothing yet.
struct GM_SCRIPT_MANAGER {
  int32_t cutscenesPlayed;
};

// Null until gmScriptManagerGet made it.
extern GM_SCRIPT_MANAGER* gmScriptManager;
// The script manager, made on first use (null only when memory ran out).
GM_SCRIPT_MANAGER* gmScriptManagerGet();
// Deletes it when it exists (the end of the run, and tests).
void gmScriptManagerDelete();
// The cut-scene the cut-scene mode (sequence entry 13) plays.
extern int32_t gmCutsceneNo;

struct GM_MAPFAR;
// The far-scenery record the running script supplies for the far camera:
// none until scripts exist.
GM_MAPFAR* gmScriptCamera();

struct GM_GAME_HOOKS;
// Fills cut-scene scripting's slots of the game manager's hooks: the ending
// control (script/erEndingCtrl.h) and the cut-scene control task
// ("CUTSCENE_MAIN", which only sets and clears its status bit here), whether
// the cut-scene mode runs, the script manager's release and scene number.
void erGameHooksFill(GM_GAME_HOOKS* hooks);

// Fills cut-scene scripting's slots of the kit's hooks.
void erKitHooksFill(DM_KIT_HOOKS* hooks);
