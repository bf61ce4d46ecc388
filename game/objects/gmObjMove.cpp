/*
 * Carries an object through one frame of movement. gmObjRide gathers the carriers' movement in
 * rideDisp, gmObjMoveWith adds it to the object's own speeds, moves pos and empties rideDisp, and
 * gmObjMapMoveStepped then replays the way from prevPos to pos against the map. prevPos must
 * therefore stay the position from before the move until the replay is done; riders measure their
 * carrier by it too.
 */
#include "game/objects/gmObjMove.h"

#include <cmath>

#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "graphics/qxMath.h"

namespace {

// A limit of 0 gives 0 here, unlike gmAccelLimit, where 0 means no limit.
float moveClampAbs(float v, float limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

// The carrier a link names while it is alive and not being killed; a link to
// a killed or destroyed carrier is dropped.
GM_OBJ_WORK* moveCarrier(GM_OBJ_HANDLE& link) {
  GM_OBJ_WORK* carrier = gmObjGet(link);
  if (!carrier || (carrier->flags & kGmObjKill)) {
    link = {};
    return nullptr;
  }
  return carrier;
}

// A link whose carrier's movement of this frame is still taken when the
// carrier is being killed: dropped only after the take, or at once when the
// carrier no longer exists.
void moveDropIfKilled(GM_OBJ_HANDLE& link, const GM_OBJ_WORK* carrier) {
  if (carrier->flags & kGmObjKill) link = {};
}

// One map collision of the stepped move; its contact bits and hit bits are
// gathered.
void moveCollideOnce(GM_OBJ_WORK* obj, uint32_t& contacts, uint32_t& hits) {
  const GM_OBJ_SERVICES& s = gmObjServices();
  // The map collision ORs its bits into mapHits, so both fields are emptied first and the call
  // reports this step alone; the caller's sums keep the earlier steps.
  obj->moveFlags &= ~kGmMoveContacts;
  obj->mapHits = 0;
  if (s.mapCollide) s.mapCollide(obj);
  contacts |= obj->moveFlags & kGmMoveContacts;
  hits |= obj->mapHits;
}

// Advances one axis toward its target by at most 4; a full step remembers
// the position before it.
void moveStepAxis(float& pos, float target, float& prev) {
  // From 0 to 10 the axis goes 4, 8, 10. The last, short step assigns the target itself, so the
  // caller can compare with == to see that it has arrived.
  const float d = target - pos;
  if (d > 4.0f) {
    prev = pos;
    pos += 4.0f;
  } else if (d < -4.0f) {
    prev = pos;
    pos -= 4.0f;
  } else {
    pos = target;
  }
}

// The standard slope pull: the slope factor with or against the motion
// outside the dead zone, or the speed held within the slope speed cap.
void gmObjSlopePull(GM_OBJ_WORK* obj) {
  if (!(obj->moveFlags & kGmMoveSlopeAccel)) return;
  const uint16_t slope = obj->angle[2];
  float force = 0.0f;
  // The unsigned wrap tests both sides at once: with a dead zone of 0x200, slope 0xFF00 gives
  // 0x100, below 0x400 and so inside, while slope 0x300 gives 0x500 and is outside.
  if (uint16_t(slope + obj->slopeDeadZone) >= 2u * obj->slopeDeadZone) {
    // Slope angle and speed of the same sign count as moving with the slope, and so does standing
    // still.
    const float with =
        float(int16_t(slope)) * obj->groundSpeed >= 0.0f ? obj->slopeAccelWith : obj->slopeAccelAgainst;
    force = qxSinAngle(slope) * with;
  }
  if (force != 0.0f) {
    obj->groundSpeed = gmAccelLimit(obj->groundSpeed, force, obj->groundSpeedMax);
  } else {
    obj->groundSpeed = moveClampAbs(obj->groundSpeed, obj->groundSpeedMax);
  }
}
}  // namespace

void gmObjMove(GM_OBJ_WORK* obj) { gmObjMoveWith(obj, gmObjSlopePull, false); }

void gmObjMoveWith(GM_OBJ_WORK* obj, GM_OBJ_FUNC slopePull, bool turnRide) {
  const float step = gmObjSys.timeStep;
  // Saved before anything moves, since the stepped map move and the riders take this frame's
  // movement as pos minus prevPos.
  obj->prevPos = obj->pos;
  if (obj->moveFlags & kGmMoveClearRide) obj->rideDisp = {};
  if (turnRide && (obj->rideDisp.x != 0.0f || obj->rideDisp.y != 0.0f) && obj->moveAngle != 0) {
    gmRotate2D(&obj->rideDisp.x, &obj->rideDisp.y, obj->moveAngle);
  }
  if (obj->freezeTimer != 0.0f) {
    // While frozen the object is still carried along, but its speeds, gravity, ground speed and
    // wind do not move it.
    obj->moveDisp = {obj->rideDisp.x * step, obj->rideDisp.y * step, obj->rideDisp.z * step};
  } else {
    // Gravity acts before the displacement is built, so it counts in this frame. The cap holds
    // only positive y speed; a negative one is left alone.
    if (!(obj->moveFlags & kGmMoveGround) && (obj->moveFlags & kGmMoveGravity)) {
      obj->speed.y += obj->gravity * step;
      if (obj->speed.y > obj->fallSpeedMax) obj->speed.y = obj->fallSpeedMax;
    }
    float gx = 0.0f;
    float gy = 0.0f;
    if (obj->moveFlags & kGmMoveGroundSpeed) {
      const uint16_t slope = obj->angle[2];
      // Runs before the ground speed is split into x and y, so its change moves the object this
      // frame. It runs even when kGmMoveNoGroundXY leaves that split out.
      slopePull(obj);
      if (!(obj->moveFlags & kGmMoveNoGroundXY)) {
        gx = qxCosAngle(slope) * obj->groundSpeed;
        gy = qxSinAngle(slope) * obj->groundSpeed;
      }
    }
    float dx = obj->speed.x + gx + obj->rideDisp.x;
    float dy = obj->speed.y + gy + obj->rideDisp.y;
    if (!(obj->moveFlags & kGmMoveNoWind)) {
      dx += gmObjSys.wind[0];
      dy += gmObjSys.wind[1];
    }
    obj->moveDisp = {dx * step, dy * step, (obj->speed.z + obj->rideDisp.z) * step};
    gmRotate2D(&obj->moveDisp.x, &obj->moveDisp.y, obj->moveAngle);
  }
  obj->pos.x += obj->moveDisp.x;
  obj->pos.y += obj->moveDisp.y;
  obj->pos.z += obj->moveDisp.z;
  // Added after the displacement is taken: speed 2 with accel 0.5 moves 2 this frame and 2.5 in
  // the next.
  obj->speed.x += obj->accel.x;
  obj->speed.y += obj->accel.y;
  obj->speed.z += obj->accel.z;
  // Used up here; otherwise the next ride step would add to it and this frame's carrying would
  // count twice.
  obj->rideDisp = {};
}

void gmObjRide(GM_OBJ_WORK* obj) {
  const bool paused = gmObjIsPaused(obj);
  if (GM_SOLID* solid = obj->mapColl) {
    // Called only to clear a dead rider link before the comparison below. A pusher that is also
    // the rider gives no push.
    moveCarrier(solid->rider);
    if (solid->pusher && !(solid->pusher == solid->rider)) {
      if (GM_OBJ_WORK* pusher = gmObjGet(solid->pusher)) {
        if (!paused && (pusher->moveFlags & kGmMovePushTaker) && (obj->moveFlags & kGmMovePushGiver)) {
          // The two clamps leave the smaller limit in force: a push of 7 with limits 5 and 3 gives
          // 3.
          obj->rideDisp.x += moveClampAbs(moveClampAbs(pusher->moveDisp.x, pusher->rideLimit), obj->rideLimit);
        }
        moveDropIfKilled(solid->pusher, pusher);
      } else {
        solid->pusher = {};
      }
    }
  }
  if (obj->rideX) {
    if (GM_OBJ_WORK* carrier = gmObjGet(obj->rideX)) {
      // The roles are the reverse of the push above: here the carrier must be the giver and this
      // object the taker. Only x is carried.
      if (!paused && (carrier->moveFlags & kGmMovePushGiver) && (obj->moveFlags & kGmMovePushTaker)) {
        obj->rideDisp.x += carrier->pos.x - carrier->prevPos.x;
      }
      moveDropIfKilled(obj->rideX, carrier);
    } else {
      obj->rideX = {};
    }
  }
  if (obj->rideOn) {
    // Unlike the two links above, a carrier being killed gives no last movement here. The link is
    // checked before the pause test, so it is dropped during a pause as well.
    GM_OBJ_WORK* carrier = moveCarrier(obj->rideOn);
    if (!carrier || paused) return;
    // A carrier outside the map collision is not corrected, so its moveDisp will do. Otherwise the
    // distance really covered counts: a carrier set to move 6 but stopped by a wall after 2
    // carries its rider 2.
    if (carrier->moveFlags & kGmMoveNoMap) {
      obj->rideDisp.x += carrier->moveDisp.x;
      obj->rideDisp.y += carrier->moveDisp.y;
      obj->rideDisp.z += carrier->moveDisp.z;
    } else {
      obj->rideDisp.x += carrier->pos.x - carrier->prevPos.x;
      obj->rideDisp.y += carrier->pos.y - carrier->prevPos.y;
      obj->rideDisp.z += carrier->pos.z - carrier->prevPos.z;
    }
  }
}

uint32_t gmObjMapMoveStepped(GM_OBJ_WORK* obj) {
  obj->mapHitsPrev = obj->mapHits;
  obj->mapHits = 0;
  const GM_VEC3 keptPrev = obj->prevPos;
  if (obj->moveFlags & kGmMoveNoMap) return obj->moveFlags;
  // The ground bit is copied before the contact bits are cleared, so the last frame's state stays
  // readable after the new collision.
  obj->moveFlags = (obj->moveFlags & ~kGmMoveWasGround) | ((obj->moveFlags & kGmMoveGround) ? kGmMoveWasGround : 0);
  obj->moveFlags &= ~kGmMoveContacts;
  uint32_t contacts = 0;
  uint32_t hits = 0;
  // A longer move is rewound and walked, so thin walls are not jumped over. A move of 10 in x and
  // 3 in y collides at (4, 3), (8, 3) and, after the loop, (10, 3).
  if (std::fabs(obj->pos.x - obj->prevPos.x) > 4.0f || std::fabs(obj->pos.y - obj->prevPos.y) > 4.0f) {
    float targetX = obj->pos.x;
    float targetY = obj->pos.y;
    obj->pos.x = obj->prevPos.x;
    obj->pos.y = obj->prevPos.y;
    for (;;) {
      moveStepAxis(obj->pos.x, targetX, obj->prevPos.x);
      moveStepAxis(obj->pos.y, targetY, obj->prevPos.y);
      if (obj->pos.x == targetX && obj->pos.y == targetY) break;
      const float beforeX = obj->pos.x;
      const float beforeY = obj->pos.y;
      moveCollideOnce(obj, contacts, hits);
      // A corrected axis takes the corrected place as its new target, so it stops at the wall
      // while the other axis goes on; the old target would drive it in again.
      if (obj->pos.x != beforeX) targetX = obj->pos.x;
      if (obj->pos.y != beforeY) targetY = obj->pos.y;
    }
  }
  moveCollideOnce(obj, contacts, hits);
  obj->moveFlags |= contacts;
  obj->mapHits = hits;
  if ((obj->moveFlags & kGmMoveWallFlag) && !(obj->mapHits & 0x2)) obj->moveFlags &= ~kGmMoveWallFlag;
  // The walk moved prevPos along with it. Putting the start back lets riders see the whole frame's
  // movement, not the last step.
  obj->prevPos.x = keptPrev.x;
  obj->prevPos.y = keptPrev.y;
  return obj->moveFlags;
}
