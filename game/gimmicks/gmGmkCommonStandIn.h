// Stand-ins for the gimmicks the stage layer and the camera ask: the freed
// animal (logged, none made) and the stage-environment object (none). The gimmicks built later replace this
// file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_STAGE_HOOKS;
struct GM_VEC3;

GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK* obj, float dx, float dy, float dz, int32_t fixed);
GM_OBJ_WORK* gmGmkEnvGetSlot();
// The stage-environment object's colour at a point: 1 with rgba filled while
// the object exists, else 0 (always 0 here: there is no such object yet).
int gmGmkEnvColourAt(const GM_VEC3* point, float rgba[4]);

void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* hooks);
