/*
 * Walks the Shy between two bounds and, once triggered, takes it through duck, covered, rise,
 * exposed and back before it walks again. The current state is the function in main2, and motion
 * ends or the object timer move it on. The search box callback only sets the triggered flag;
 * shyWalk is the one state that acts on it. Each state first refreshes the body's resistance,
 * which depends on the exposed flag and on player 1.
 */
#include "game/enemies/gmEneShy.h"

#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kShyNoLockOn = 0x8000;
constexpr float kShyWalk = 1.0f;

GM_ENE_SHY* shy(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SHY*>(o); }
int32_t& shyFlags(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].i; }

// Tests only the bound ahead, so a Shy standing on a bound but facing inward walks on.
bool shyAtBound(GM_OBJ_WORK* o) {
  const GM_ENE_SHY* s = shy(o);
  return gmEneFacesLeft(o) ? s->leftBound >= o->pos.x : o->pos.x >= s->rightBound;
}

// The body's resistance: anything hurts it with player 1 in the co-op hold,
// strength 1 while it is exposed, only strength 3 otherwise.
void shyResistance(GM_OBJ_WORK* o) {
  const GM_OBJ_WORK* p = gmPlayerObjects[0];
  // Read at the start of a state, so the exposed flag set by shyRise lowers the resistance one
  // frame later.
  int16_t r = (shyFlags(o) & kGmEneShyExposed) ? 1 : 3;
  if (p && (gmPlyWork(const_cast<GM_OBJ_WORK*>(p))->mode & 0x400)) r = 0;
  gmStageObj(o)->box[kGmEneBoxBody].resistance = r;
}

void shyWalk(GM_OBJ_WORK* o);
void shyTurn(GM_OBJ_WORK* o);
void shyDuck(GM_OBJ_WORK* o);
void shyCovered(GM_OBJ_WORK* o);
void shyRise(GM_OBJ_WORK* o);
void shyExposed(GM_OBJ_WORK* o);
void shyBack(GM_OBJ_WORK* o);

// Walk, Turn and Duck hide the Shy from the lock-on and stop showing it.
void shyHide(GM_OBJ_WORK* o, bool step) {
  gmStageObj(o)->stageFlags |= kShyNoLockOn;
  // Only the walk passes true. After a turn or duck kGmMoveNoMoveCb stays set through the
  // following states until shyWalkEnter clears it.
  if (step) {
    o->moveFlags &= ~kGmMoveNoMoveCb;
  } else {
    o->moveFlags |= kGmMoveNoMoveCb;
  }
  shyFlags(o) &= ~kGmEneShyExposed;
}

void shyWalkEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  shyHide(o, true);
  shy(o)->walkCount = 0;
  o->main2 = shyWalk;
}

void shyWalk(GM_OBJ_WORK* o) {
  shyResistance(o);
  ++shy(o)->walkCount;
  // Tested before the bound, so a Shy triggered at its bound ducks first and turns after it walks
  // again.
  if (shyFlags(o) & kGmEneShyTriggered) {
    gmEneSetMotionByFacing(5, 4, o);
    shyHide(o, false);
    o->main2 = shyDuck;
    return;
  }
  if (!shyAtBound(o)) return;
  if (o->model) o->model->blendStep = 0.0625f;
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 3 : 2, false);
  shyHide(o, false);
  o->main2 = shyTurn;
}

void shyTurn(GM_OBJ_WORK* o) {
  shyResistance(o);
  ++shy(o)->walkCount;
  if (!gmEneMotionEnded(o)) return;
  const bool left = !gmEneFacesLeft(o);
  gmEneSetFacesLeft(o, left);
  // The boxes lean ahead of the turned body.
  const float off = left ? 10.0f : -10.0f;
  gmStageObj(o)->box[kGmEneBoxAttack].offset[0] = off;
  gmStageObj(o)->box[kGmEneBoxBody].offset[0] = off;
  // The sign of groundSpeed must match the facing, negative for left, or the Shy would walk
  // backwards out of its bounds.
  o->groundSpeed = -o->groundSpeed;
  shyWalkEnter(o);
}

void shyDuck(GM_OBJ_WORK* o) {
  shyResistance(o);
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(7, 6, o);
  o->dispFlags |= kGmDispLoop;
  o->timer = float(shy(o)->coverTime);
  o->main2 = shyCovered;
}

// The object layer counts the timer down before the state runs.
void shyCovered(GM_OBJ_WORK* o) {
  shyResistance(o);
  if (o->timer > 0.0f) return;
  // Clears any remainder below zero left by the countdown.
  o->timer = 0.0f;
  gmEneSetMotionByFacing(9, 8, o);
  o->main2 = shyRise;
}

void shyRise(GM_OBJ_WORK* o) {
  shyResistance(o);
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(11, 10, o);
  o->dispFlags |= kGmDispLoop;
  o->timer = float(shy(o)->showTime);
  // Lock-on and the exposed flag open together here and are closed together by shyExposed.
  gmStageObj(o)->stageFlags &= ~kShyNoLockOn;
  shyFlags(o) |= kGmEneShyExposed;
  o->main2 = shyExposed;
}

void shyExposed(GM_OBJ_WORK* o) {
  shyResistance(o);
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  gmEneSetMotionByFacing(13, 12, o);
  gmStageObj(o)->stageFlags |= kShyNoLockOn;
  shyFlags(o) &= ~kGmEneShyExposed;
  o->main2 = shyBack;
}

void shyBack(GM_OBJ_WORK* o) {
  shyResistance(o);
  if (!gmEneMotionEnded(o)) return;
  // Dropped before the walk, or shyWalk would duck again at once. This also discards triggers that
  // arrived during the cycle.
  shyFlags(o) &= ~kGmEneShyTriggered;
  shyWalkEnter(o);
}

// A player in front of the Shy, at or above it, after its minimum walk.
void shySearch(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  const GM_OBJ_WORK* p = other->owner;
  if (!o || !p || p->kind != kGmObjKindPlayer) return;
  // shyWalkEnter zeroes walkCount, so at least minWalk frames of walking pass between two
  // triggers. A turning Shy ignores players.
  if (shy(o)->walkCount < shy(o)->minWalk || o->main2 == shyTurn) return;
  // y grows downward, so a larger value means the player is below. A player at exactly the same x
  // counts as in front.
  if (p->pos.y > o->pos.y) return;
  if (gmEneFacesLeft(o) ? p->pos.x > o->pos.x : p->pos.x < o->pos.x) return;
  shyFlags(o) |= kGmEneShyTriggered;
}

const GM_ENE_STATE_NAME kShyStates[] = {{shyWalk, "ShyWalk"},         {shyTurn, "ShyTurn"},       {shyDuck, "ShyDuck"},
                                        {shyCovered, "ShyCovered"}, {shyRise, "ShyRise"},       {shyExposed, "ShyExposed"},
                                        {shyBack, "ShyBack"}};

}  // namespace

GM_OBJ_WORK* gmEneShyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kShyStates, int32_t(sizeof(kShyStates) / sizeof(kShyStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SHY), {kGmEneShyMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_SHY* s = shy(o);
  o->moveFlags |= kGmMoveGroundSpeed | kGmMoveGravity;
  o->moveFlags &= ~kGmMoveNoMap;
  const int32_t layer = rec ? gmEvtRecLayer(rec) : 0;
  o->pos.z = layer == 1 ? gmDepthEntry(22) : layer == 2 ? -48.0f : gmDepthEntry(25);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  // p0 is the offset of the left bound and p2 the width: x 400, p0 -50 and p2 120 give 350 to 470.
  s->leftBound = x + float(p.p0);
  s->rightBound = s->leftBound + float(p.p2);
  o->groundSpeed = kShyWalk;
  if (p.p2 == 0) o->prevPos = o->pos;
  const bool left = !(p.flags & 0x1);
  gmEneSetFacesLeft(o, left);
  if (left) o->groundSpeed = -kShyWalk;
  // A Shy created on the bound it faces starts out turned inward. With p0 at 0 the left bound is
  // its own position, so one facing left is flipped to the right.
  if (shyAtBound(o)) {
    gmEneSetFacesLeft(o, !left);
    o->groundSpeed = -o->groundSpeed;
  }
  gmEneWalker(o, -2, -16, 2, 0);
  gmEneBoxOn(o, kGmEneBoxAttack, -18, -20, -2, -12);
  gmEneBoxOn(o, kGmEneBoxBody, -30, -32, 14, 0);
  gmEneBoxOn(o, kGmEneBoxSearch, -96, -80, 96, 48);
  // This callback is the only link between the search box and the states.
  e->so.box[kGmEneBoxSearch].onDefence = shySearch;
  s->minWalk = 10;
  s->coverTime = 60;
  s->showTime = 60;
  shyWalkEnter(o);
  return o;
}
