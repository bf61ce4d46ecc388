/*
 * Binds animation archives from resource slots to a model, then selects a material animation and
 * sets its frame.
 */
#include "game/gimmicks/common/gmGmkSlotAnims.h"

#include <cmath>

#include "framework/kyMotion.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"

void gmGmkBindSlotMotions(GM_MODEL* model, int32_t resSlot) {
  GM_RES_SLOT* slot = gmResSlot(resSlot);
  if (!model || !slot || !slot->data) return;
  gmModelLoadMotion(nullptr, model, 0, 0, slot, nullptr, 0, 64, 16);
}

void gmGmkBindSlotMatAnims(GM_MODEL* model, int32_t resSlot, int32_t entry) {
  GM_RES_SLOT* slot = gmResSlot(resSlot);
  if (!model || !slot || !slot->data) return;
  // A negative entry passes no archive and index 0; otherwise the slot's data is passed as the
  // archive and entry picks the member.
  if (entry < 0) {
    gmModelLoadTexAnim(nullptr, model, 0, slot, nullptr, 0, 64, 16);
  } else {
    gmModelLoadTexAnim(static_cast<KY_ARCHIVE*>(slot->data), model, 0, slot, nullptr, entry, 64, 16);
  }
}

void gmGmkSelectMatAnim(GM_MODEL* model, int32_t n) {
  if (!model) return;
  model->texAnimIndex = n;
  model->texAnimFrame = 0.0f;
  if (model->motion) kyMatAnimSelect(model->motion, n);
}

void gmGmkMatAnimAt(GM_MODEL* model, float frame) {
  if (!model || !model->motion) return;
  const float length = kyMatAnimLastFrame(model->motion) - kyMatAnimFirstFrame(model->motion);
  // With a first frame of 0 and a last of 60, frame 130 gives 10. A negative frame stays negative,
  // since fmod keeps its sign.
  model->texAnimFrame = length != 0.0f ? std::fmod(frame, length) : 0.0f;
}
