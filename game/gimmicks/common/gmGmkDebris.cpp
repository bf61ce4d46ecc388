/*
 * Makes and steps the short-lived pieces of a broken gimmick. Create sets up falling, drawing and
 * the step but leaves life and spin to the caller, who must fill both before the first step runs.
 */
#include "game/gimmicks/common/gmGmkDebris.h"

#include "framework/gsTask.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"

GM_GMK_DEBRIS* gmGmkDebrisCreate(const GM_MODEL* set, int32_t count, int32_t n, float x, float y, float z) {
  GM_OBJ_WORK* o = gmObjCreate(0x1A00, 3, 0, sizeof(GM_GMK_DEBRIS), "debris");
  if (!o) return nullptr;
  auto* d = reinterpret_cast<GM_GMK_DEBRIS*>(o);
  o->kind = 5;
  o->task->destroy = gmGmkEffectDestroy;
  o->gravity = 0.1640625f;
  o->fallSpeedMax = 15.0f;
  o->flags |= 0x13u | kGmObjDefeated;
  o->moveFlags |= kGmMoveNoMap;
  o->dispFlags = (o->dispFlags & ~0x100u) | 0x400000u;
  o->draw = gmObjDraw;
  o->move = gmObjMove;
  o->collide = gmObjNop;
  gmGmkAttachModel(o, &d->model, set, count, n, -1);
  // Set after the model is attached, so the z given here is the one that holds.
  o->pos = GM_VEC3{x, y, z};
  o->main2 = gmGmkDebrisStep;
  return d;
}

void gmGmkDebrisStep(GM_OBJ_WORK* obj) {
  auto* d = reinterpret_cast<GM_GMK_DEBRIS*>(obj);
  for (int i = 0; i < 3; ++i) obj->angle[i] = uint16_t(obj->angle[i] + d->spin[i]);
  // Counted down before the test: life 1 is released after this step, life 2 gets one more.
  if (--d->life <= 0) obj->flags |= kGmObjKillNext;
}
