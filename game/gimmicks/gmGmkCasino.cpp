/*
 * Binds animation archives from resource slots to models, picks and times material animations, and
 * draws an object with an optional second model. Animations must be bound before a selection
 * reaches the motion. The draw takes its frame from the shared stage frame, so objects with
 * animations of equal length stay in step.
 */
#include "game/gimmicks/gmGmkCasino.h"

#include <cmath>

#include "framework/kyMotion.h"
#include "game/manager/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageObj.h"
#include "game/player/gmPlyWork.h"

GM_MODEL* gmGmkCasinoSet(int32_t archiveSlot, int32_t* count) {
  int32_t n = 0;
  GM_MODEL* set = gmModelSetKept(archiveSlot, &n);
  *count = set ? n : 0;
  return set;
}

void gmGmkBindSlotMotions(GM_MODEL* model, int32_t resSlot) {
  GM_RES_SLOT* slot = gmResSlot(resSlot);
  if (!model || !slot || !slot->data) return;
  gmModelLoadMotion(nullptr, model, 0, 0, slot, nullptr, 0, 64, 16);
}

void gmGmkBindSlotMatAnims(GM_MODEL* model, int32_t resSlot, int32_t entry) {
  GM_RES_SLOT* slot = gmResSlot(resSlot);
  if (!model || !slot || !slot->data) return;
  if (entry < 0) {
    gmModelLoadTexAnim(nullptr, model, 0, slot, nullptr, 0, 64, 16);
  } else {
    gmModelLoadTexAnim(static_cast<KY_ARCHIVE*>(slot->data), model, 0, slot, nullptr, entry, 64, 16);
  }
}

void gmGmkSelectMatAnim(GM_MODEL* model, int32_t n) {
  if (!model) return;
  // Index and frame are stored even without a motion; only the selection itself needs one.
  model->texAnimIndex = n;
  model->texAnimFrame = 0.0f;
  if (model->motion) kyMatAnimSelect(model->motion, n);
}

void gmGmkMatAnimAt(GM_MODEL* model, float frame) {
  if (!model || !model->motion) return;
  const float length = kyMatAnimLastFrame(model->motion) - kyMatAnimFirstFrame(model->motion);
  // A length of 60 turns frame 130 into 10; the zero test keeps fmod from returning NaN.
  model->texAnimFrame = length != 0.0f ? std::fmod(frame, length) : 0.0f;
}

GM_PLY_WORK* gmGmkPlayerOf(GM_OBJ_HANDLE h) {
  GM_OBJ_WORK* o = gmObjGet(h);
  // The kind is checked before the cast, since a handle may name any sort of object.
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

void gmGmkEffectAt(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z, uint16_t angle) {
  GM_EFF_WORK* e = gmEffSpawn(id, parent);
  if (!e) return;
  e->obj.pos = GM_VEC3{x, y, z};
  e->obj.angle[2] = angle;
}

void gmGmkCasinoDraw(GM_OBJ_WORK* obj, GM_MODEL* second, float dz) {
  // The frame must be set before the object is drawn, or the model would show the previous one.
  gmGmkMatAnimAt(obj->model, float(uint32_t(gmStageFrame)));
  gmObjDraw(obj);
  if (!second || !(second->flags & kGmModelBuilt)) return;
  const GM_VEC3 at{obj->pos.x, obj->pos.y, obj->pos.z + dz};
  gmModelDraw(&at, second, obj->angle, &obj->scale, &obj->dispFlags);
}
