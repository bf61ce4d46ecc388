// The tornado's target marker (type 648), where the boss stage's last flight
// ends, and the guide (type 797), whose one motion carries the tornado along
// its node 1 before the players jump off.
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmSnm.h"

struct GM_GMK_TORNADO_GUIDE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_SNM_SYS snm;  // node 1 registered
  void (*state)(GM_GMK_TORNADO_GUIDE* g);
};

namespace {

constexpr int32_t kTornadoGuideModel = 2;
constexpr int32_t kTornadoGuideMotion = 16;
constexpr int32_t kTornadoGuideNode = 1;

struct GM_GMK_TORNADO_TARGET {
  GM_STAGE_OBJ_WORK so;
};
GM_GMK_ONE<GM_GMK_TORNADO_TARGET> gTornadoTarget;

// Forgets the marker before its storage goes, so gmGmkTornadoTarget() cannot hand out a freed
// object.
void targetDestroy(GS_TASK_HEAD* head) {
  gTornadoTarget.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// The node set lives in the guide's own work, so it is released while head->extra still leads
// there; a null extra leaves just the stage object to release.
void guideDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) gmSnmRelease(&gmGmkWork<GM_GMK_TORNADO_GUIDE>(o)->snm);
  gmStageObjRelease(head);
}

}  // namespace

GM_OBJ_WORK* gmGmkTornadoTargetCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.moveSet = 0x2120u;
  GM_GMK_TORNADO_TARGET* t = gmGmkCreate<GM_GMK_TORNADO_TARGET>(rec, x, y, c);
  if (!t) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(t);
  o->main2 = nullptr;
  o->task->destroy = targetDestroy;
  gTornadoTarget.set(t);
  return o;
}

GM_OBJ_WORK* gmGmkTornadoTarget() { return gmGmkObj(gTornadoTarget.get()); }

GM_OBJ_WORK* gmGmkTornadoGuideCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100u;
  c.dispSet = kGmDispHidden;
  GM_GMK_TORNADO_GUIDE* g = gmGmkCreate<GM_GMK_TORNADO_GUIDE>(rec, x, y, c);
  if (!g) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(g);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkTornadoModelSet(&count);
  // If no model can be attached, no motion starts either, and gmGmkTornadoGuideDone reports the
  // guide as finished at once.
  if (gmGmkAttachModel(o, &g->model, set, count, kTornadoGuideModel, 4)) {
    gmGmkBindSlotMotions(o->model, kGmGmkTornadoMotionSlot);
    gmGmkSetMotion(o, kTornadoGuideMotion, false);
  }
  // The loop bit would keep the motion from finishing, and a leftover ended bit would make the
  // first step take it as already played.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded | 0x400000u);
  gmSnmInit(&g->snm, o, 2);
  gmSnmNode(&g->snm, kTornadoGuideNode);
  o->task->destroy = guideDestroy;
  g->state = gmGmkTornadoGuideStep;
  o->main2 = gmGmkRunState<GM_GMK_TORNADO_GUIDE>;
  return o;
}

// Runs once per frame until the motion has ended, then asks for the object's removal and clears
// the state so that the request is made once.
void gmGmkTornadoGuideStep(GM_GMK_TORNADO_GUIDE* g) {
  GM_OBJ_WORK* o = gmGmkObj(g);
  if (!gmGmkTornadoGuideDone(o)) return;
  o->flags |= kGmObjKillNext;
  g->state = nullptr;
}

int32_t gmGmkTornadoGuideDone(const GM_OBJ_WORK* guide) {
  // Without a model there is no motion to wait for.
  return !guide->model || (guide->dispFlags & kGmDispEnded) ? 1 : 0;
}

// The type is checked before the cast, because the work has the guide's layout, with snm in it,
// for that type alone. `guide` must not be null.
const KY_MATRIX* gmGmkTornadoGuideNode(GM_OBJ_WORK* guide) {
  if (gmGmkType(guide) != kGmGmkTornadoGuideType) return nullptr;
  return gmSnmNode(&gmGmkWork<GM_GMK_TORNADO_GUIDE>(guide)->snm, kTornadoGuideNode);
}
