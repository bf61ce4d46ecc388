/*
 * Copies a built or building set entry into a second model, then binds its optional motion and its
 * texture animation to the copy, and later releases those animations before the work holding the
 * model.
 */
#include "game/gimmicks/common/gmGmkSecondModel.h"

#include "framework/gsTask.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"

bool gmGmkSecondModel(GM_MODEL* second, const GM_MODEL* set, int32_t count, int32_t n, int32_t matSlot,
                      int32_t texAnim, int32_t motionSlot, int32_t motion) {
  if (!set || n < 0 || n >= count || !gmGmkSecondModelLive(&set[n])) return false;
  gmModelCopy(&set[n], second);
  if (motionSlot >= 0) {
    if (GM_RES_SLOT* motions = gmResSlot(motionSlot)) gmModelLoadMotion(nullptr, second, 0, 0, motions, nullptr, motion, 64, 16);
  }
  if (GM_RES_SLOT* mat = gmResSlot(matSlot)) gmModelLoadTexAnim(nullptr, second, 0, mat, nullptr, texAnim, 64, 16);
  return true;
}

// An entry still being built counts too, so a copy can be taken before its build has ended.
bool gmGmkSecondModelLive(const GM_MODEL* second) { return (second->flags & (kGmModelBuilt | kGmModelBuilding)) != 0; }

void gmGmkSecondModelDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    gmModelReleaseAnims(&gmGmkWork<GM_GMK_SECOND_MODEL_WORK>(o)->second);
  }
  gmStageObjRelease(head);
}
