// The stage hook for the freed animal the stage layer asks for (gmGmkAnimal's,
// with no offset, choice, mode or delay).
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_STAGE_HOOKS;

void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* hooks);
