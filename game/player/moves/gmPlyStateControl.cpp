/*
 * Runs one frame of a player in a fixed order, each stage relying on what the one before it wrote.
 * Scripted steps fill in the held directions, the action checks and the state's frame function
 * then act on them and may change the state, and the motion speed follows the state that results.
 * Turn, lane depth and scale come last and adjust how the player stands after that.
 */
#include "game/player/moves/gmPlyStateControl.h"

#include <cmath>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/moves/gmPlyScripted.h"

namespace {

bool ctlBelowCampaign() { return !gmStageIsCampaign(gmStageNo); }
bool ctlTwoLane() { return (gmStageFlags & kGmPlyTwoLaneStage) != 0; }

// Stops at exactly 0, so 0.5 less a step of 1 gives 0; gmPlyRunMotion's tests of the boost timer
// against 0 depend on it. Negative values pass unchanged.
float ctlTimerDown(float t) {
  if (t <= 0.0f) return t;
  t -= gmObjSys.timeStep;
  return t < 0.0f ? 0.0f : t;
}

// Moves v toward target by at most step without passing it.
float ctlApproach(float v, float target, float step) {
  if (v < target) return v + step > target ? target : v + step;
  if (v > target) return v - step < target ? target : v - step;
  return v;
}

void ctlLaneApproach(GM_PLY_WORK* p) {
  if (!ctlBelowCampaign()) return;
  if ((p->action & kGmPlyAcNoPlane) || ctlTwoLane() || (p->status & kGmPlyStCarried)) return;
  if (gmStageNo == 17 && p->state == 33) return;
  // The rival's fight states place its depth themselves.
  if (p->slot == kGmPlyRivalSlot && p->state >= kGmPlyRivalStateFirst && p->state <= kGmPlyRivalStateLast) return;
  GM_OBJ_WORK& o = p->obj;
  const float target = gmPlyLaneDepth((o.flags & kGmObjLayer1) != 0);
  if ((o.mapHits & kGmPlyMapOffLane) && !gmObjGet(o.rideOn)) {
    // Off the lane and riding nothing, the player is drawn to 32 below the lane's depth, 8 a call:
    // four calls from the lane itself.
    o.pos.z = ctlApproach(o.pos.z, target - 32.0f, 8.0f);
    return;
  }
  const float front = gmPlyLaneDepth(1), back = gmPlyLaneDepth(0);
  const float lo = front < back ? front : back, hi = front < back ? back : front;
  // A player standing still between the two lane depths stays there; the change of lane goes on
  // once it moves.
  if (o.moveDisp.x == 0.0f && o.moveDisp.y == 0.0f && o.pos.z >= lo && o.pos.z <= hi) return;
  float step = 2.0f;
  if (gmStageNo == 14) {
    // Here the step follows the distance moved: (6, 8) gives 10, held within 2 to 15.
    step = std::sqrt(o.moveDisp.x * o.moveDisp.x + o.moveDisp.y * o.moveDisp.y);
    step = step < 2.0f ? 2.0f : (step > 15.0f ? 15.0f : step);
  }
  o.pos.z = ctlApproach(o.pos.z, target, step);
}

}  // namespace

void gmPlyStateControl(GM_PLY_WORK* p) {
  p->controlLock = ctlTimerDown(p->controlLock);
  p->runBoostTimer = ctlTimerDown(p->runBoostTimer);
  p->carryFlightTimer = gmPlyOnGround(p) ? 0.0f : ctlTimerDown(p->carryFlightTimer);
  p->linkCooldown = ctlTimerDown(p->linkCooldown);
  if (gmPlyOnGround(p)) p->airChain = 0;
  // Cleared at the start, so a bit set during this call is still there afterwards, unlike the two
  // edge bits cleared at the end.
  p->mode &= ~kGmPlyMdLeftCoop;
  if (p->status & kGmPlyStGoalRun) gmPlyGoalRunStep(p);
  if (p->status & kGmPlyStWalkToPoint) gmPlyWalkToPointStep(p);
  if (p->status & kGmPlyStRunToX) gmPlyRunToXStep(p);
  if (gmGameFlags & kGmGfSpecial) {
    // The lead's kGmPlyStSpecialOff, set by the result pose, stops the steering for all players;
    // without a lead it goes on.
    const GM_PLY_WORK* lead = gmPlyOfSlot(0);
    if (!lead || !(lead->status & kGmPlyStSpecialOff)) gmPlySpecialSteer(p);
  }
  if (gmPlyCanTransform(p) && (p->pressed & 0x8000) && p->state >= 0 && p->state <= 21) gmPlyStartTransform(p);
  gmPlyActionChecks(p);
  if (p->stateFunc) p->stateFunc(p);
  // Read after the frame function, so a state entered in this frame already sets the motion speed.
  // The state must lie within the table; without a table the speed becomes 1.
  const uint32_t sf = p->attrTbl ? p->attrTbl[p->state].flags : 0;
  if (sf & 0x800000) {
    gmPlySetMotionSpeed(p, p->obj.groundSpeed);
  } else if (sf & 0x1000000) {
    gmPlySetMotionSpeedByVelocity(p, p->obj.speed.x, p->obj.speed.y);
  } else if (!(sf & 0x400000)) {
    if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = 1.0f;
  }
  if (p->status & kGmPlyStTurning) {
    if (p->turnTable) {
      p->bodyTurnAngle = p->turnTable[p->turnIndex];
      if (++p->turnIndex >= p->turnLength) {
        // Stays on the last entry: with a length of 8, index 7 steps to 8 and is put back to 7.
        p->turnIndex = p->turnLength - 1;
        p->status &= ~kGmPlyStTurning;
        if (!(p->status & kGmPlyStKeepHalfTurn)) p->bodyTurnAngle = 0;
      }
    } else if (!gmPlyFacingLeft(p)) {
      // Summed in 32 bits to see the full turn: 0xF800 + 0x1000 = 0x10800 ends it at 0.
      const uint32_t sum = uint32_t(p->bodyTurnAngle) + p->bodyTurnStep;
      p->bodyTurnAngle = static_cast<uint16_t>(sum);
      if (sum > 0xffff) {
        p->status &= ~kGmPlyStTurning;
        p->bodyTurnAngle = 0;
      }
    } else {
      // Signed, so 0x800 - 0x1000 counts as below 0 and ends the turn instead of wrapping to
      // 0xF800.
      const int32_t diff = int32_t(p->bodyTurnAngle) - p->bodyTurnStep;
      p->bodyTurnAngle = static_cast<uint16_t>(diff);
      if (diff <= 0) {
        p->status &= ~kGmPlyStTurning;
        p->bodyTurnAngle = 0;
      }
    }
  }
  // Tested after the turn, so the waiting motion starts in the frame the turn ends.
  if ((p->status & kGmPlyStMotionAfterTurn) && !(p->status & kGmPlyStTurning)) {
    gmPlySetMotion(p, p->motionAfterTurn);
    p->obj.dispFlags |= kGmDispLoop;
    p->status &= ~kGmPlyStMotionAfterTurn;
  }
  ctlLaneApproach(p);
  if (ctlBelowCampaign() && !(p->extra & kGmPlyExKeepScale)) {
    float* s[3] = {&p->obj.scale.x, &p->obj.scale.y, &p->obj.scale.z};
    for (float* v : s) {
      // Closes in on 1 from either side by 0.1: 1.25, 1.15, 1.05, 1.
      if (*v < 0.9999999f || *v > 1.0000001f) *v = 1.0f - gmDecelZero(1.0f - *v, 0.1f);
    }
  }
  p->status &= ~kGmPlyStEdgePushed;
  p->mode &= ~kGmPlyMdEdgeHeld;
}
