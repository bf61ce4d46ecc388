/*
 * Small helpers the casino gimmicks share: looking up a kept model set, placing an effect, and
 * drawing an object with an optional second model.
 */
#include "game/gimmicks/casino/gmGmkCasino.h"

#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageObj.h"

GM_MODEL* gmGmkCasinoSet(int32_t archiveSlot, int32_t* count) {
  int32_t n = 0;
  GM_MODEL* set = gmModelSetKept(archiveSlot, &n);
  *count = set ? n : 0;
  return set;
}

void gmGmkEffectAt(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z, uint16_t angle) {
  GM_EFF_WORK* e = gmEffSpawn(id, parent);
  if (!e) return;
  e->obj.pos = GM_VEC3{x, y, z};
  e->obj.angle[2] = angle;
}

void gmGmkCasinoDraw(GM_OBJ_WORK* obj, GM_MODEL* second, float dz) {
  // The clock is the stage frame, not a counter per object, so objects made at different times
  // animate in phase.
  gmGmkMatAnimAt(obj->model, float(uint32_t(gmStageFrame)));
  gmObjDraw(obj);
  // An unbuilt second model is skipped, so callers may pass its address unconditionally.
  if (!second || !(second->flags & kGmModelBuilt)) return;
  const GM_VEC3 at{obj->pos.x, obj->pos.y, obj->pos.z + dz};
  gmModelDraw(&at, second, obj->angle, &obj->scale, &obj->dispFlags);
}
