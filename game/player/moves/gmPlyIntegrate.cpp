/*
 * Supplies the slope pulls for the cart and the special stage, and eases a tilted or displaced
 * player back to the play plane. Each mover hands its pull to gmObjMoveWith, and the pull changes
 * only the ground speed. Both measure the slope against gmPlyCartGravity, so a change to that
 * angle affects both.
 */
#include "game/player/moves/gmPlyIntegrate.h"

#include <cmath>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "graphics/qxMath.h"

uint16_t gmPlyCartGravity = 0;

namespace {

// The slope the variants measure: against the cart reference gravity.
uint16_t integrateSlope(const GM_OBJ_WORK* o) {
  return uint16_t(o->moveAngle - gmPlyCartGravity + o->angle[2]);
}

// The slope a lies outside the threshold band.
bool integrateOnSlope(const GM_OBJ_WORK& o, uint16_t a) {
  // The 16-bit sum wraps, so one compare covers both sides: with a zone of 0x100, slope 0xFF80
  // gives 0x80 and is flat, while 0x100 gives 0x200 and is a slope.
  return uint16_t(a + o.slopeDeadZone) >= 2u * o.slopeDeadZone;
}

bool integratePullOn(const GM_OBJ_WORK& o) {
  return (o.moveFlags & kGmMoveSlopeAccel) && (o.groundSpeed != 0.0f || !(o.moveFlags & kGmMoveSlopeWhileMoving));
}

void cartPull(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK& o = *obj;
  const uint16_t a = integrateSlope(obj);
  if (!integratePullOn(o) || !integrateOnSlope(o, a)) return;
  const float old = o.groundSpeed;
  float f = o.slopeAccelWith;
  // Doubled from speed 4 up and again when the pull opposes the motion, so a fast climb feels four
  // times the base factor.
  if (std::fabs(old) >= 4.0f) f *= 2.0f;
  if ((old > 0.0f && a > 0x8000) || (old < 0.0f && a < 0x8000)) f *= 2.0f;
  float s = qxSinAngle(a) * f;
  if (s > 0.0f || a < 0x8000) {
    if (s < 0.0625f) s = 0.0625f;
  } else if (s > -0.0625f) {
    s = -0.0625f;
  }
  o.groundSpeed = gmAccelLimit(old, s, o.groundSpeedMax);
  // If the pull takes 10.5 down to 9.5, 10 is stored; a step that raises the speed is left alone.
  if (o.groundSpeed < old && o.groundSpeed < 10.0f) o.groundSpeed = 10.0f;
}

void gravityPull(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK& o = *obj;
  const uint16_t a = integrateSlope(obj);
  if (!integratePullOn(o)) return;
  // With the pull enabled, flat floor or air stops the player outright.
  if (!integrateOnSlope(o, a) || !(o.moveFlags & kGmMoveGround)) {
    o.groundSpeed = 0.0f;
    return;
  }
  const float speed = std::fabs(o.groundSpeed);
  float f = o.slopeAccelWith;
  if (speed < 8192.0f) f *= 0.5f;
  else if (speed > 16384.0f) f *= 2.0f;
  o.groundSpeed = gmAccelLimit(o.groundSpeed, qxSinAngle(a) * f, o.groundSpeedMax);
}

void planeReturn(GM_PLY_WORK* p, bool depth, float depthStep) {
  GM_OBJ_WORK& o = p->obj;
  o.angle[2] = gmAngleApproach(o.angle[2], 0, 0x200);
  if (p->action & kGmPlyAcNoPlane) return;
  if (depth) {
    // The fraction is dropped, so with a step of 4 a depth of 10.5 goes to 6, 2 and 0.
    o.pos.z = std::trunc(gmDecelZero(o.pos.z, depthStep));
    o.speed.z = gmDecelZero(o.speed.z, 0.125f);
  }
  o.angle[0] = gmAngleApproach(o.angle[0], 0, 0x400);
}

}  // namespace

void gmPlyCartMove(GM_PLY_WORK* p) { gmObjMoveWith(&p->obj, cartPull, true); }
void gmPlyGravityMove(GM_PLY_WORK* p) { gmObjMoveWith(&p->obj, gravityPull, true); }

void gmPlyPlaneReturn(GM_PLY_WORK* p) { planeReturn(p, gmStageIsCampaign(), 4.0f); }
void gmPlyPlaneReturnFull(GM_PLY_WORK* p) { planeReturn(p, true, 4.0f); }
void gmPlyPlaneReturnCart(GM_PLY_WORK* p) { planeReturn(p, true, 16384.0f); }
