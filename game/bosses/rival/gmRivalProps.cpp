/*
 * Builds the two arena props and runs their states, with the machine's state and the controller's
 * calls as input. Both start hidden; showing one installs a hook that polls the machine and moves
 * the prop to state 2 once the machine hovers. Prop B also has a turn and a close, which return to
 * state 2 when their motions end. gmRaceLinkProps has to run once the controller's children exist,
 * because drawing takes the position from the parent's node, and an unlinked prop is not placed.
 */
#include "game/bosses/rival/gmRivalProps.h"

#include <cmath>

#include "framework/kyMatrix.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/rival/gmBossCarrier.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint16_t kRpPriority = 0x10F6;
constexpr int32_t kRpNodeA = 2;
constexpr int32_t kRpNodeB = 3;
constexpr uint32_t kRpStageFlags = 0x8000;
constexpr uint32_t kRpDispFlags = 0x400000;
constexpr int32_t kRpTurnFrames = 10;

// Valid just for objects made by rpCreate, which allocates the larger work; rpIsProp guards the
// calls that may be handed another object.
GM_RIVAL_PROP_WORK* rp(GM_OBJ_WORK* o) { return reinterpret_cast<GM_RIVAL_PROP_WORK*>(o); }

void rpHook(GM_OBJ_WORK* o, GM_OBJ_FUNC f) { gmBossWork(o)->update = f; }

const GM_OBJ_FUNC kRpAEnter[kGmRivalPropAStates] = {
    gmBossCarrierHidden, gmRivalPropAShow,  gmRivalPropNoHook, gmRivalPropNoHook, gmRivalPropNoHook,
    gmRivalPropNoHook,   gmRivalPropNoHook, gmRivalPropNoHook, gmRivalPropNoHook,
};
const GM_OBJ_FUNC kRpBEnter[kGmRivalPropBStates] = {
    gmBossCarrierHidden, gmRivalPropBShow,  gmRivalPropBIdle,  gmRivalPropBTurn,  gmRivalPropNoHook,
    gmRivalPropNoHook,   gmRivalPropNoHook, gmRivalPropNoHook, gmRivalPropBClose, gmRivalPropNoHook,
};
// Sized for prop B and shared with prop A, which uses the first nine entries.
const GM_OBJ_FUNC kRpLeave[kGmRivalPropBStates] = {gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop,
                                                    gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop};

// Recognises a prop by its enter table. The states argument is the least count needed, so 9 makes
// sure that state 8 exists; prop A, with nine states, passes as well.
bool rpIsProp(GM_OBJ_WORK* o, int32_t states) {
  const GM_BOSS_WORK* w = gmBossPartOf(o);
  return w && w->states.count >= states && (w->states.enter == kRpAEnter || w->states.enter == kRpBEnter);
}

void rpMotion(GM_OBJ_WORK* o, int32_t m, bool loop) {
  rp(o)->motion = m;
  gmBossSetMotion(uint32_t(m), o, loop ? 1 : 0, 0);
}

// The current motion keeps playing in slot 1 while m comes in over it.
void rpBlendTo(GM_OBJ_WORK* o, int32_t m) {
  // The ended bit must go here, or rpEnded would take the old motion's end for the new one's. The
  // loop bit goes too, so a looping motion has to set it again afterwards.
  o->dispFlags &= ~(kGmDispEnded | kGmDispLoop);
  rp(o)->motion = m;
  GM_MODEL* model = o->model;
  if (!model) return;
  model->motionId[1] = model->motionId[0];
  model->motionFrame[1] = model->motionFrame[0];
  // The upper 16 bits of the id are kept and the lower half is replaced: 0x00020001 with m 2
  // becomes 0x00020002.
  model->motionId[0] = (model->motionId[0] & 0xFFFF0000u) | uint32_t(m);
  model->motionFrame[0] = 0.0f;
  model->flags |= kGmModelBlending;
  // At 0.125 a step the blend takes eight steps from 1 to 0.
  model->blend = 1.0f;
  model->blendStep = kGmRivalPropBlendStep;
  model->motionSpeed[0] = model->motionSpeed[1] = 1.0f;
}

// A prop without a model counts as ended, so the turn and close states cannot hang.
bool rpEnded(const GM_OBJ_WORK* o) { return !o->model || (o->dispFlags & kGmDispEnded); }

void rpTurnHook(GM_OBJ_WORK* o) {
  gmRivalPropBTurnStep(o);
  if (rpEnded(o)) gmBossPartSetState(o, 2);
}

void rpCloseHook(GM_OBJ_WORK* o) {
  if (rpEnded(o)) gmBossPartSetState(o, 2);
}

GM_OBJ_WORK* rpCreate(GM_EVT_REC* rec, float x, float y, bool a) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_RIVAL_PROP_WORK), kRpPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_RIVAL_PROP_WORK* w = rp(o);
  o->flags |= kGmObjNoCull | kGmObjDefeated;
  o->dispFlags |= kRpDispFlags;
  // Gravity and map contact are off because the position comes from the parent's node at draw
  // time.
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMoveCb | kGmMoveNoMap;
  so->stageFlags |= kRpStageFlags;
  int32_t models = 0;
  GM_MODEL* set = gmBossModelSet(&models);
  const int32_t model = a ? 0 : 1;
  // Attached only if the set holds that index; the prop is still created without a model.
  if (set && models > model) gmObjAttachModel(&w->boss.modelBuf, o, &set[model]);
  gmBossAttachMotion(a ? 1 : 2, o);
  if (a) gmBossAttachMatMotion(1, o);
  gmBossPartInit(gmZoneBossPartUpdateCb, gmRivalPropDraw, o, gmBossPartDestroyCb);
  const int32_t node = a ? kRpNodeA : kRpNodeB;
  gmBossPartAddNodeTable(o, &w->linkedEntry, &node, 1);
  gmBossPartInitNodeTable(o, &w->ownEntry, &node, 1);
  w->boss.states = a ? GM_BOSS_PART_STATES{kRpAEnter, kRpLeave, kGmRivalPropAStates, 0}
                     : GM_BOSS_PART_STATES{kRpBEnter, kRpLeave, kGmRivalPropBStates, 0};
  // Filling the table does not call an enter function, so the one for state 0 is called by hand.
  gmBossCarrierHidden(o);
  rpMotion(o, a ? 0 : 3, true);
  if (a) {
    gmObjSetTexAnim(o, 0);
    w->boss.stateBits |= 0x10 | 0x20;
  }
  return o;
}

}  // namespace

GM_OBJ_WORK* gmRivalPropACreate(GM_EVT_REC* rec, float x, float y, int32_t) { return rpCreate(rec, x, y, true); }
GM_OBJ_WORK* gmRivalPropBCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return rpCreate(rec, x, y, false); }

// The parent is looked up by handle on each draw; if it is gone, the prop is drawn where it last
// was.
void gmRivalPropDraw(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  if (GM_BOSS_WORK* parent = gmBossPartOf(gmObjGet(o->parent)))
    gmBossPlaceAtNode(o, &parent->nodeTable, w->parentNode, w->parentRotate, w->parentExtraOn ? &w->parentExtra : nullptr);
  gmBossPartDraw(o);
}

void gmRivalPropAShow(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjNoMain2;
  o->dispFlags &= ~kGmDispHidden;
  rpHook(o, gmRivalPropWaitMachine);
}

void gmRivalPropBShow(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjNoMain2;
  o->dispFlags &= ~(kGmDispHidden | kGmDispEnded | kGmDispLoop);
  rpMotion(o, 1, true);
  rpHook(o, gmRivalPropWaitMachine);
}

// Without a controller or machine it just tries again next frame.
void gmRivalPropWaitMachine(GM_OBJ_WORK* o) {
  if (!gmRaceCtrl) return;
  const GM_BOSS_WORK* m = gmBossPartOf(gmRaceChild(0));
  if (!m || m->states.current != kGmRivalMachineHover) return;
  gmBossPartSetState(o, 2);
}

// Replacing the hook matters after state 1: the wait hook would otherwise keep setting state 2
// while the machine hovers.
void gmRivalPropNoHook(GM_OBJ_WORK* o) { rpHook(o, gmObjNop); }

// Coming from the show state motion 1 is already running and is left alone; after a turn or close
// it is blended in and set to loop.
void gmRivalPropBIdle(GM_OBJ_WORK* o) {
  if (rp(o)->motion != 1) {
    rpBlendTo(o, 1);
    o->dispFlags |= kGmDispLoop;
  }
  rpHook(o, gmObjNop);
}

void gmRivalPropBTurn(GM_OBJ_WORK* o) {
  rpBlendTo(o, 2);
  rpHook(o, rpTurnHook);
}

void gmRivalPropBTurnStep(GM_OBJ_WORK* o) {
  // The sine's sign tells on which side of zero the angle lies and so picks the direction: 0x4000
  // negates to 0xC000, sine -1, giving 0, while 0xC000 gives 1.
  const float s = qxSinAngle(uint16_t(-int32_t(o->angle[1])));
  gmBossPartRotateTo(o, 0, kRpTurnFrames, s >= 0.0f ? 1 : 0);
  KY_MATRIX m;
  qxMatrixRotationY(&m, o->angle[1]);
  gmBossPartSetNodeMatrix(o, rp(o)->ownEntry, &m);
}

void gmRivalPropBClose(GM_OBJ_WORK* o) {
  rpBlendTo(o, 0);
  rpHook(o, rpCloseHook);
}

void gmRivalPropBStow(GM_OBJ_WORK* o) {
  // A prop already closing is left alone, so repeated calls do not restart the motion;
  // gmRivalPropBReact does the same for the turn.
  if (!rpIsProp(o, 9) || gmBossWork(o)->states.current == 8) return;
  gmBossPartSetState(o, 8);
}

void gmRivalPropBReact(GM_OBJ_WORK* o) {
  if (!rpIsProp(o, 4) || gmBossWork(o)->states.current == 3) return;
  gmBossPartSetState(o, 3);
}

void gmRaceLinkProps() {
  GM_OBJ_WORK* machine = gmRaceChild(0);
  GM_OBJ_WORK* a = gmRaceChild(1);
  GM_OBJ_WORK* b = gmRaceChild(2);
  auto follow = [](GM_OBJ_WORK* child, GM_OBJ_WORK* parent) {
    GM_BOSS_WORK* cw = gmBossPartOf(child);
    const GM_BOSS_WORK* pw = gmBossPartOf(parent);
    if (!cw || !pw) return;
    child->parent = parent->handle;
    cw->stateBits |= kGmBossPartPinned;
    cw->parentRotate = 1;
    cw->parentNode = pw->parentNode;
  };
  // The order matters: prop A takes its parentNode from the machine first, and prop B then copies
  // that value from prop A.
  follow(a, machine);
  follow(b, a);
}

int32_t gmRivalPropMotion(GM_OBJ_WORK* o) { return rpIsProp(o, kGmRivalPropAStates) ? rp(o)->motion : -1; }
