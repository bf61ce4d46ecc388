// The stand-in for the gimmick the stage layer asks: the freed animal
// (logged, none made). The gimmicks built later replace this
// file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_STAGE_HOOKS;

GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK* obj, float dx, float dy, float dz, int32_t fixed);

void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* hooks);
