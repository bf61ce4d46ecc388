/*
 * Makes a wall plate from an event record: creates the object, attaches model 0 of the shared set,
 * fixes its depth and turns it by type. The set has to be handed in before a plate is made.
 */
#include "game/gimmicks/scenery/gmGmkWallPlate.h"

#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"

namespace {

const GM_MODEL* wallPlateSet = nullptr;
int32_t wallPlateCount = 0;
constexpr int32_t kWallPlateDepth = 15;

}  // namespace

void gmGmkWallPlateSetModels(const GM_MODEL* set, int32_t count) {
  wallPlateSet = set;
  wallPlateCount = set ? count : 0;
}

GM_OBJ_WORK* gmGmkWallPlateCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_WALL_PLATE* w = gmGmkCreate<GM_GMK_WALL_PLATE>(
      rec, x, y, GM_GMK_CREATE{.objSet = kGmObjDefeated, .dispSet = kGmDispNoFacing});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkAttachModel(o, &w->model, wallPlateSet, wallPlateCount, 0, kWallPlateDepth);
  o->pos.z = gmDepthEntry(kWallPlateDepth);
  // Type 288 gives 0x4000, a quarter turn, and type 290 gives 0xC000.
  o->angle[2] = uint16_t((gmGmkType(o) - int32_t(kGmGmkWallPlateType)) * 0x4000);
  return o;
}
