// Stand-ins for the gimmicks the stage layer and the camera ask: the freed
// animal (logged, none made), the gravity controller's angle (0) and the
// stage-environment object (none). The gimmicks built later replace this
// file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_STAGE_HOOKS;

GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK* obj, float dx, float dy, float dz, int32_t fixed);
uint16_t gmGmkGravityGetAngle(GM_OBJ_WORK* player);
GM_OBJ_WORK* gmGmkEnvGetSlot();

void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* hooks);
