/*
 * Moves a player for one frame. gmPlyMain reads the state's attribute word once and lets it pick
 * the steps that alter speed, then applies the screen push, integrates with the cart,
 * special-stage or common mover, and last holds the player at the screen edge. Speed changes come
 * before the integration so that they count in the same frame. Attachment to an object is separate
 * and just copies its position.
 */
#include "game/player/moves/gmPlyMove.h"

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyGround.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyState.h"

namespace {

bool moveInCoopCall(int32_t state) { return state >= 46 && state <= 51; }

uint32_t moveAttr(const GM_PLY_WORK* p) {
  // Without a table, or with a state out of range, no optional step is chosen; the push, the
  // integration and the edge hold still run.
  if (!p->attrTbl || p->state < 0 || p->state >= kGmPlyStates) return 0;
  return p->attrTbl[p->state].flags;
}

// Counts down; status 0x20 ends only on the frame the timer reaches exactly 0.
void moveSpringTimer(GM_PLY_WORK* p) {
  if (p->springTimer == 0.0f) return;
  p->springTimer -= gmObjSys.timeStep;
  // A step can pass zero: 0.5 less 1 is -0.5, and the clamp lets the test below still end the
  // flight.
  if (p->springTimer < 0.0f) p->springTimer = 0.0f;
  if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
}

}  // namespace

int gmPlyIsCarried(const GM_PLY_WORK* p) {
  return (p->status & kGmPlyStCarried) || p->state == 31 || p->state == 33 ? 1 : 0;
}

bool gmPlySpecialMoveMode() {
  if (!(gmGameFlags & kGmGfSpecial)) return false;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // With no player in slot 0 the mode counts as on.
  return !lead || !(lead->status & kGmPlyStSpecialOff);
}

void gmPlyPushStep(GM_PLY_WORK* p) {
  if (!(p->status & kGmPlyStPush) || (p->status & kGmPlyStCarried)) return;
  if ((gmObjSys.sysFlags & kGmSysPaused) || moveInCoopCall(p->state)) return;
  const bool paired = (p->mode & kGmPlyMdCoopPaired) != 0;
  // In a pair only the leader is pushed, and it is not turned round either.
  if (paired && !gmPlyCoopIsPairLeader(p)) return;
  GM_OBJ_WORK& o = p->obj;
  // At or behind the left screen edge, within one base view width of it.
  const float line = gmScrollOriginX() + 16.0f;
  if (!(line - float(kGmCameraBaseW) < o.pos.x && o.pos.x <= line)) return;
  const bool turn = gmPlyFacingLeft(p) && !paired;
  if (o.moveFlags & kGmMoveFree) {
    // The push value is a floor and not an addition, so a player already moving right faster keeps
    // its speed.
    if (o.speed.x < p->pushValue) o.speed.x = p->pushValue;
    if (turn) gmPlyTurnAround(p, 0x1000);
    return;
  }
  if (o.groundSpeed < p->pushValue) o.groundSpeed = p->pushValue;
  // Looking up ends even when no turn is due. The state is read afresh below, so such a player
  // facing left goes on to state 2.
  if (p->state >= 3 && p->state <= 5) gmPlyChangeState(p, 0);
  if (!turn) return;
  if (p->state == 10) {
    gmPlyFlipFacing(p);
    gmPlyChangeState(p, 0);
  } else if (p->state >= 6 && p->state <= 8) {
    gmPlyTurnAround(p, 0x1000);
  } else {
    gmPlyChangeState(p, 2);
  }
}

void gmPlySpeedSteps(GM_PLY_WORK* p, uint32_t attr) {
  if (attr & kGmPlyAtRollFriction) gmPlyRollFriction(p);
  if (attr & kGmPlyAtRollSlope) gmPlyRollSlope(p);
  if (attr & kGmPlyAtBoardRun) gmPlyBoardRunStep(p);
}

void gmPlyMain(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  const uint32_t attr = moveAttr(p);
  const bool push = (p->status & kGmPlyStPush) != 0;
  const bool cart = (p->status & kGmPlyStCart) != 0;
  if (attr & kGmPlyAtRun) {
    // Push is tested before cart, so a player with both flags takes the push steps.
    if (push) gmPlyPushRunStep(p);
    else if (cart) gmPlyCartRunStep(p);
    else gmPlyRunStep(p);
  }
  if ((attr & kGmPlyAtAir) && !(p->status & kGmPlyStSpring)) {
    if (push) gmPlyPushAirStep(p);
    else if (cart) gmPlyCartAirStep(p);
    else gmPlyAirStep(p);
  }
  // Counted after the air step, so on the frame the flight ends that step has already been skipped
  // and returns a frame later.
  moveSpringTimer(p);
  gmPlySpeedSteps(p, attr);
  if (attr & kGmPlyAtSpinHold) gmPlyCoopHoldSpinSpeed(p);
  // The cart and the mode are read again: the steps above may change them.
  const bool special = gmPlySpecialMoveMode();
  if (attr & kGmPlyAtPlaneReturn) {
    if (p->status & kGmPlyStCart) gmPlyPlaneReturnCart(p);
    else if (special) gmPlyPlaneReturnFull(p);
    else gmPlyPlaneReturn(p);
  }
  gmPlyPushStep(p);
  if (p->status & kGmPlyStCart) gmPlyCartMove(p);
  else if (special) gmPlyGravityMove(p);
  else gmObjMove(obj);
  gmPlyEdgeHold(p);
}

void gmPlyAttach(GM_PLY_WORK* p, GM_OBJ_WORK* to) {
  if (!p) return;
  p->attached = to ? to->handle : GM_OBJ_HANDLE{};
  p->attachState = to ? 1 : 0;
}

void gmPlyAttachFollow(GM_PLY_WORK* p) {
  if (!p || !p->attachState) return;
  // The handle is looked up on each call; once the object is gone the position is left alone,
  // though attachState stays set.
  if (const GM_OBJ_WORK* to = gmObjGet(p->attached)) p->obj.pos = to->pos;
}
