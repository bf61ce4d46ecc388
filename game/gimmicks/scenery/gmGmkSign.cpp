/*
 * Poses a sign from the global stage frame counter instead of advancing it per object, so signs
 * with the same motion length show the same motion frame whenever they were created. The per-frame
 * state only recomputes the two frames; the record's parameter shifts which stretch of the
 * material animation is shown.
 */
#include "game/gimmicks/scenery/gmGmkSign.h"

#include <algorithm>

#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"

namespace {

constexpr float kSignZ = -64.0f;
constexpr int32_t kSignPhaseMax = 10;
constexpr float kSignPhaseFrames = 60.0f;
constexpr uint32_t kSignStrip = 59;

}  // namespace

// A last frame below 1 gives motion frame 0, which also avoids a modulo by zero. With last 30,
// offset 420 and frame 65 the results are 5 and 426.
void gmGmkSignFrames(uint32_t frame, int32_t last, float offset, float* motionFrame, float* matFrame) {
  *motionFrame = last >= 1 ? float(frame % uint32_t(last)) : 0.0f;
  *matFrame = offset + float(frame % kSignStrip);
}

void gmGmkSignSync(GM_GMK_SIGN* w) {
  GM_MODEL* m = gmGmkObj(w)->model;
  if (!m) return;
  const int32_t last = m->motion ? int32_t(kyMotionLastFrame(m->motion, int32_t(m->motionId[0]))) : 0;
  gmGmkSignFrames(uint32_t(gmStageFrame), last, w->matOffset, &m->motionFrame[0], &m->texAnimFrame);
}

void gmGmkSignStep(GM_GMK_SIGN* w) { gmGmkSignSync(w); }

GM_OBJ_WORK* gmGmkSignCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SIGN* w = gmGmkCreate<GM_GMK_SIGN>(rec, x, y, GM_GMK_CREATE{.dispSet = kGmDispNoFacing});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSignModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  gmGmkBindSlotMotions(o->model, kGmGmkSignMotionSlot);
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (o->model && o->model->motion) {
    gmObjSetMotion(o, 0);
    o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  }
  gmGmkBindSlotMatAnims(o->model, kGmGmkSignMatSlot);
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSelectMatAnim(o->model, 0);
  o->pos.z = kSignZ;
  w->phase = std::clamp<int32_t>(rec ? int8_t(rec->param[0]) : 0, 0, kSignPhaseMax);
  // Phase 3 starts at (10 - 3) x 60 = 420. The strip adds at most 58, so it stays short of phase
  // 2's start at 480.
  w->matOffset = float(kSignPhaseMax - w->phase) * kSignPhaseFrames;
  o->draw = gmGmkDefaultDraw;
  o->main2 = gmGmkRunState<GM_GMK_SIGN>;
  gmGmkSignSync(w);
  w->state = gmGmkSignStep;
  return o;
}
