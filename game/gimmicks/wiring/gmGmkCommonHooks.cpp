#include "game/gimmicks/wiring/gmGmkCommonHooks.h"

#include "game/gimmicks/course/gmGmkAnimal.h"
#include "game/objects/gmStageHooks.h"

// The common defeat frees its animal with no offset, choice, mode or delay.
void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* h) {
  h->gmkSpawnAnimal = [](GM_OBJ_WORK* obj, float dx, float dy, float dz, int32_t) {
    return gmGmkSpawnAnimal(obj, dx, dy, dz, 0, 0, 0);
  };
}
