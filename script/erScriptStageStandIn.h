// Stand-ins for what the stage resource sequence uses of cut-scene
// scripting: loading a scene's script, stopping it and its readiness. The
// scripting built later replaces this file; until then each call writes to
// the call log and no stage has a scene.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

void gmScriptLoadScene(int32_t scene);
void gmScriptStop();
int gmScriptIsReady();
// The stage's cut-scene scene number (8: none).
int32_t gmScriptSceneOf(int32_t stage);

void erStageHooksFill(GM_STAGE_HOOKS* hooks);
