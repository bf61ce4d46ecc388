/*
 * Brings two players together and hands them to a shared move. The caller hops on the spot (46
 * lead, 50 partner) while the other leaps to its side; both then wait (47 or 51) until the arrival
 * flags agree, and the lift (48) leads to 52 and 53 on the ground, 58 in the air or 62 in water. A
 * failed pairing goes to the cancel, 49. The caller's entry puts the other into its leap and times
 * its own hop by it. The world is frozen meanwhile, so a way out has to end the freeze.
 */
#include "game/player/coop/gmPlyCoopPair.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kPairOut = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kPairMapContact = 0x2;
constexpr uint32_t kPairStageFinish = 0x100000;
constexpr uint32_t kPairStageFrozen = 0x400;
constexpr float kPairHop = 24.0f;
constexpr float kPairSettleFrames = 35.0f;
constexpr float kPairShortLeap = 25.0f;
constexpr int32_t kPairWaitLimit = 120;

bool pairOut(const GM_PLY_WORK* p) { return (p->status & kPairOut) != 0; }
bool pairOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
bool pairEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
// The four reaction floats serve as hop storage: base position, total and remaining time. A base Y
// other than 0 also marks that a hop is running.
float& pairBaseY(GM_PLY_WORK* p) { return p->reaction[0]; }
float& pairTotal(GM_PLY_WORK* p) { return p->reaction[1]; }
float& pairRemain(GM_PLY_WORK* p) { return p->reaction[2]; }
float& pairBaseX(GM_PLY_WORK* p) { return p->reaction[3]; }

void pairMotionLoop(GM_PLY_WORK* p, int32_t m) {
  gmPlySetMotion(p, m);
  p->obj.dispFlags |= kGmDispLoop;
}

void pairFace(GM_PLY_WORK* p, bool left) {
  if (gmPlyFacingLeft(p) != left) gmPlyFlipFacing(p);
}

void pairStill(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  o.accel = GM_VEC3{};
}

void pairNoLinks(GM_PLY_WORK* p) {
  p->obj.mapHits &= ~kPairMapContact;
  p->obj.rideOn = GM_OBJ_HANDLE{};
  p->obj.rideX = GM_OBJ_HANDLE{};
}

void pairTouchOn(GM_PLY_WORK* p) { p->box[kGmPlyBoxTouch].flags |= kGmHitActive; }

// The offset (0, a) turned by the gravity angle onto the bob base.
void pairPlace(GM_PLY_WORK* p, float a) {
  float x = 0.0f, y = a;
  gmRotate2D(&x, &y, p->obj.moveAngle);
  p->obj.pos.x = pairBaseX(p) + x;
  p->obj.pos.y = pairBaseY(p) + y;
}

// One frame of the hop: the remaining time counts down, the height follows
// the arc over the total with r = remaining + extra.
void pairBob(GM_PLY_WORK* p, float extra) {
  pairRemain(p) = gmTimerDec(pairRemain(p));
  const float total = pairTotal(p), half = total * 0.5f, r = pairRemain(p) + extra;
  // With q as the ratio, the two easing steps below give a height of 24 x (2q - q x q): q = 0.5
  // gives 18 and q = 1 the full 24. For a leap of 45 frames the total is 80, so the top comes at r
  // = 40, five frames before the leap ends.
  const float ratio = half != 0.0f ? (r <= half ? r / half : (total - r) / half) : 0.0f;
  float a = 0.0f;
  a += (-kPairHop - a) * ratio;
  a += (-kPairHop - a) * ratio;
  pairPlace(p, a);
}

// The settle after a long leap: down by 24 units over 35 frames.
void pairSettle(GM_PLY_WORK* p) {
  pairTotal(p) = gmTimerDec(pairTotal(p));
  // The offset comes to 24 x (1 - t) x (1 - t): nothing at the start, 6 halfway and 24 at the end,
  // so the drop starts gently.
  const float t = pairTotal(p) / kPairSettleFrames;
  float a = kPairHop;
  a += (0.0f - a) * t;
  a += (0.0f - a) * t;
  pairPlace(p, a);
}

int32_t pairLiftMode(const GM_PLY_WORK* p) {
  // The signed cast lets slopes to both sides be compared. Modes 0 and 1 are the ground, facing
  // right and left, 2 is the air and 3 water. Ground steeper than 0x3C00, about 84 degrees, counts
  // as no ground, so the pair lifts as if airborne.
  const int16_t a = int16_t(p->obj.angle[2]);
  if (gmPlyOnGround(p) && a >= -0x3C00 && a <= 0x3C00) return gmPlyFacingLeft(p) ? 1 : 0;
  return (p->status & kGmPlyStUnderWater) ? 3 : 2;
}

// The bob phase of the lift: 1 the rising hop, 2 the settle, else 0.
void pairLiftPhase(GM_PLY_WORK* p) {
  uint32_t& phase = gmPlyCoopCounter(p);
  // The base must be tested first, since a hopping caller has a total as well. A leaper that has
  // to settle has the total but no base, which is taken from where it is now. The counter held the
  // spin step during the hop and is reused here for the phase.
  if (pairBaseY(p) != 0.0f) {
    phase = 1;
    pairRemain(p) = kPairSettleFrames;
  } else if (pairTotal(p) != 0.0f) {
    phase = 2;
    pairBaseX(p) = p->obj.pos.x;
    pairBaseY(p) = p->obj.pos.y;
  } else {
    phase = 0;
  }
}

void pairLiftBob(GM_PLY_WORK* p) {
  const uint32_t phase = gmPlyCoopCounter(p);
  if (phase == 1) pairBob(p, 0.0f);
  else if (phase == 2) pairSettle(p);
}

// --- the call hop (lead 46, partner 50) --------------------------------------

// The caller waits for its hop's motion and for the other's leap, with the
// world frozen. Should the motion not come to its end (a model that is not
// stepped, a motion set over it), the call gives up as the wait that follows
// it does, once the hop (the leap and the settle, at least 60 frames) and
// that wait's 120 frames have passed: the cancel ends the freeze and the
// other player follows it. The state timer counts the frames of the call.
constexpr float kPairCallLongest = 36000.0f;

bool pairCallOverdue(GM_PLY_WORK* p) {
  const float total = pairTotal(p);
  const float hop = total < kPairCallLongest ? std::max(total, 60.0f) : kPairCallLongest;
  // A total of 80 gives up on frame 201, and a short wait, whose total is 0, on frame 181. The cap
  // above keeps a huge total within what the conversion to int can hold.
  if (++gmPlyCoopTimer(p).i <= qxTruncInt(hop) + kPairWaitLimit) return false;
  gmPlyChangeState(p, 49);
  return true;
}

void pairCallHopFrame(GM_PLY_WORK* p) {
  if (pairCallOverdue(p)) return;
  const bool partnerCall = p->state == 50;
  const int32_t next = partnerCall ? 51 : 47;
  // The arc spans the leap plus 35 settling frames. Adding those 35 here plays the part up to the
  // other's arrival and leaves the rest of the descent to the wait and the lift.
  pairBob(p, kPairSettleFrames);
  const uint16_t step = uint16_t(gmPlyCoopCounter(p));
  p->obj.angle[1] = uint16_t(partnerCall ? p->obj.angle[1] - step : p->obj.angle[1] + step);
  if (p->motion == 60) {
    if (!pairEnded(p)) return;
    if (pairRemain(p) == 0.0f) {
      p->obj.angle[1] = 0;
      gmPlyChangeState(p, next);
    } else {
      pairMotionLoop(p, 61);
    }
  } else if (pairRemain(p) == 0.0f) {
    // Refilled so that the wait's pairBob, called with no extra, goes on from r = 35, where the
    // arc stopped here.
    pairRemain(p) = kPairSettleFrames;
    p->obj.angle[1] = 0;
    gmPlyChangeState(p, next);
  }
}

void pairShortWaitFrame(GM_PLY_WORK* p) {
  if (pairCallOverdue(p)) return;
  if (!pairEnded(p)) return;
  if (p->state == 50) {
    if (!(p->mode & kGmPlyMdLeftCoop)) gmPlyChangeState(p, 51);
  } else {
    gmPlyChangeState(p, 47);
  }
}

void pairCallEnter(GM_PLY_WORK* p, bool partnerCall) {
  if (pairOut(p)) return;
  if (!partnerCall && (p->status & kGmPlyStSuper)) gmPlyRevertForm(p);
  GM_OBJ_WORK& o = p->obj;
  const bool airborne = (o.moveFlags & kGmMoveFree) != 0;
  float offX = 0.0f, offY = 0.0f;
  if (!airborne) {
    // Three units along the ground's normal: on level ground with no gravity turn n is 0x4000,
    // which gives (0, -3). It is worked out here because the slope angle is cleared further down.
    const uint16_t n = uint16_t(0x4000 - o.angle[2] - o.moveAngle);
    offX = 3.0f * qxCosAngle(n);
    offY = -3.0f * qxSinAngle(n);
  }
  // Read while the ground flags and the slope are still untouched. The leaper copies this mode, so
  // both lift the same way.
  const int32_t mode = pairLiftMode(p);
  gmPlyCoopMode(p) = mode;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (mode <= 1) {
    if (p->hurtTimer > 0.0f) p->hurtTimer = 1.0f;
    if (other && other->hurtTimer > 0.0f) other->hurtTimer = 1.0f;
  }
  gmPlyCoopClearSides(p, mode);
  gmPlyCoopClearAbove(p, mode);
  o.moveFlags &= ~kGmMoveGravity;
  o.flags |= kGmObjDefeated;
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopEndReq);
  if (partnerCall) {
    pairNoLinks(p);
    o.moveFlags |= kGmMoveNoMap;
  }
  if (!airborne) {
    o.moveFlags = (o.moveFlags & ~0x1Fu) | kGmMoveFree;
    o.pos.x += offX;
    o.pos.y += offY;
  }
  o.speed.x = o.speed.y = 0.0f;
  o.angle[2] = 0;
  o.accel.x = o.accel.y = 0.0f;
  o.groundSpeed = 0.0f;
  if (partnerCall ? !gmPlyFacingLeft(p) : gmPlyFacingLeft(p)) gmPlyTurnAround(p, 0x1000);
  gmPlySetMotion(p, 60);
  if (!partnerCall) gmPlyCoopFreezeBegin(p);
  p->stateFunc = pairCallHopFrame;
  // The other must enter its leap before the lines below, as that entry works out the leap time
  // they read.
  if (other) gmPlyChangeState(other, partnerCall ? 50 : 46);
  pairBaseY(p) = 0.0f;
  pairTotal(p) = 0.0f;
  const float r = other ? other->obj.word[2].f : 0.0f;
  pairRemain(p) = r;
  gmPlyCoopTimer(p).i = 0;
  // The leap is too short for a hop: base and total stay 0, so the later phases do no bobbing, and
  // the caller just plays its motion out.
  if (r <= kPairShortLeap) {
    p->stateFunc = pairShortWaitFrame;
  } else {
    if (r <= 60.0f && o.model) o.model->motionFrame[0] = 60.0f - r;
    // Whole turns spread over the leap: 45 frames round to 2 turns, a step of 2912. That adds up
    // to 131040, 32 short of two turns, hence the angle set to 0 at the end of the hop. r is above
    // 25 here, so the division cannot be by 0.
    gmPlyCoopCounter(p) = uint16_t(qxTruncInt(qxRoundAway(r / 20.0f) * 65536.0f / r));
    pairBaseX(p) = o.pos.x;
    pairBaseY(p) = o.pos.y;
    pairTotal(p) = r + kPairSettleFrames;
  }
  gmPlySetModelSpeed(p, 2.0f);
}

// --- the leap (partner 46, lead 50) -------------------------------------------

void pairLeapCleanUp(GM_PLY_WORK* p) {
  pairTouchOn(p);
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags &= ~(kGmMoveNoMap | kGmMoveFree);
  pairStill(p);
}

void pairLeapFrame(GM_PLY_WORK* p) {
  const bool toPartner = p->state == 50;
  if (pairOut(p)) {
    pairLeapCleanUp(p);
    return;
  }
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!toPartner && lead && (lead->status & kGmPlyStCarried)) {
    gmPlyChangeState(p, 49);
    pairLeapCleanUp(p);
    return;
  }
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  const int32_t a = toPartner ? 50 : 46, b = toPartner ? 51 : 47;
  // The other must still be calling or waiting for this leap; in another state the leap is broken
  // off below and the freeze ended.
  if (!other || other->state == a || other->state == b) {
    if (!gmPlyCoopLeapStep(p)) return;
    GM_OBJ_WORK& o = p->obj;
    const GM_PLY_WORK* anchor = gmPlyOfSlot(toPartner ? 1 : 0);
    if (anchor) {
      float x = kGmPlyCoopGap, y = 0.0f;
      gmRotate2D(&x, &y, anchor->obj.moveAngle);
      // The end of the leap is replaced by the exact spot beside the caller, measured along its
      // gravity: the partner goes on the plus side, the lead on the minus side.
      const float s = toPartner ? -1.0f : 1.0f;
      o.pos = GM_VEC3{anchor->obj.pos.x + s * x, anchor->obj.pos.y + s * y, anchor->obj.pos.z};
    }
    o.angle[2] = 0;
    pairFace(p, !toPartner);
    pairStill(p);
    gmPlySetMotion(p, 60);
    gmPlyChangeState(p, b);
    return;
  }
  gmPlyChangeState(p, 49);
  pairTouchOn(p);
  p->obj.groundSpeed = 0.0f;
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags &= ~(kGmMoveNoMap | kGmMoveFree);
  p->obj.speed = GM_VEC3{};
  gmPlyCoopFreezeEnd(p);
}

void pairLeapEnter(GM_PLY_WORK* p, bool toPartner) {
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (pairOut(p) || !other) return;
  if (toPartner && (p->status & kGmPlyStSuper)) gmPlyRevertForm(p);
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopMode(p) = gmPlyCoopMode(other);
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopEndReq);
  o.mapHits &= ~kPairMapContact;
  o.moveFlags = (o.moveFlags & ~(0x8Fu | kGmMoveNoMoveCb | kGmMoveWasGround)) | kGmMoveNoMap | kGmMoveFree;
  o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1) | kGmObjDefeated;
  o.rideOn = GM_OBJ_HANDLE{};
  o.rideX = GM_OBJ_HANDLE{};
  o.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  if (!toPartner && !pairOnline()) gmPlyClampToView(p);
  gmPlyTrailEmit(p, 1);
  o.speed = GM_VEC3{};
  o.angle[2] = 0;
  o.accel = GM_VEC3{};
  pairFace(p, !(other->obj.pos.x > o.pos.x));
  pairMotionLoop(p, 39);
  gmPlyAttachJumpBall(p);
  const float distance = toPartner ? -32.0f : 32.0f;
  gmPlyCoopLeapPlan(p, 0.0f, distance);
  pairBaseY(p) = 0.0f;
  pairTotal(p) = 0.0f;
  // The first plan gives the leap's length. Above 25 frames it is planned again 24 units higher,
  // to meet the caller near the top of its hop, and the total marks that a settle must follow.
  if (float(p->ringFrames) > kPairShortLeap) {
    gmPlyCoopLeapPlan(p, -kPairHop, distance);
    pairTotal(p) = kPairSettleFrames;
  }
  // The lead starts the freeze whichever side calls: here as the leaper, in pairCallEnter as the
  // caller.
  if (toPartner) gmPlyCoopFreezeBegin(p);
  // The caller's entry reads this time to set the length of its hop.
  gmPlyCoopTimer(p).f = float(p->ringFrames);
  p->stateFunc = pairLeapFrame;
  gmPlySetModelSpeed(p, 2.0f);
}

// --- the waits ----------------------------------------------------------------

// The two wait entries; false when the player is out and only the freeze
// ended.
bool pairWaitEnter(GM_PLY_WORK* p, bool leadStyle) {
  // leadStyle marks the caller, be it lead or partner: it keeps its place and starts the 120-frame
  // count. The leaper drops its links, turns its touch box on and stays off the map. A player that
  // is out still ends the freeze, or the world would stay frozen.
  if (leadStyle ? pairOut(p) : (p->status & kGmPlyStCarried) != 0) {
    gmPlyCoopFreezeEnd(p);
    return false;
  }
  if (leadStyle) {
    if (p->motion == 60) pairMotionLoop(p, 61);
    gmPlyCoopTimer(p).i = 0;
  } else {
    pairMotionLoop(p, 61);
    pairNoLinks(p);
    pairTouchOn(p);
    p->obj.moveFlags = (p->obj.moveFlags & ~(kGmMoveWasGround | kGmMoveContacts)) | kGmMoveNoMap;
  }
  gmPlySetModelSpeed(p, 2.0f);
  return true;
}

bool pairLost(const GM_PLY_WORK* q) { return !q || (q->status & kGmPlyStCarried); }

// 47 on the lead: the partner's arrival flag sends both on to the lift.
void pairWaitLeadFrame(GM_PLY_WORK* p) {
  if (pairBaseY(p) != 0.0f) pairBob(p, 0.0f);
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  if (pairLost(q)) {
    gmPlyChangeState(p, 49);
  } else if (q->mode & kGmPlyMdCoopArrived) {
    gmPlyChangeState(p, 48);
    // Raised after the state change; the partner's pairWaitFollowFrame sees it and enters the lift
    // too.
    p->mode |= kGmPlyMdCoopArrived;
  } else if (++gmPlyCoopTimer(p).i > kPairWaitLimit) {
    gmPlyChangeState(p, 49);
  }
}

// 47 on the partner and 51 on the lead: shows its own arrival and follows
// the other into the lift or the cancel. An other that left the pairing by
// any other way (hurt, say) will never arrive: the wait is given up then,
// and with it the freeze.
void pairWaitFollowFrame(GM_PLY_WORK* p) {
  const GM_PLY_WORK* q = gmPlyOfSlot(p->slot == 0 ? 1 : 0);
  if (!gmPlyOtherPlayer(p) || pairLost(q) || q->state < 46 || q->state > 100) {
    gmPlyChangeState(p, 49);
    return;
  }
  // Shown before the other's flag is looked at, because a calling partner waits for this one
  // before it raises its own.
  p->mode |= kGmPlyMdCoopArrived;
  if (q->mode & kGmPlyMdCoopArrived) gmPlyChangeState(p, 48);
  else if (q->state == 49) gmPlyChangeState(p, 49);
}

// 51 on the calling partner.
void pairCallWaitPartnerFrame(GM_PLY_WORK* p) {
  if (pairBaseY(p) != 0.0f) pairBob(p, 0.0f);
  const GM_PLY_WORK* q = gmPlyOfSlot(0);
  if (pairLost(q) || q->state < 46 || q->state > 100) {
    gmPlyChangeState(p, 49);
    return;
  }
  // This goes in two steps: the lead's flag is answered with the partner's own, upon which the
  // lead goes to 48, and the partner follows once it sees that state. Here the lead therefore
  // enters the lift first.
  if (!(p->mode & kGmPlyMdCoopArrived)) {
    if (q->mode & kGmPlyMdCoopArrived) p->mode |= kGmPlyMdCoopArrived;
    else if (++gmPlyCoopTimer(p).i > kPairWaitLimit) gmPlyChangeState(p, 49);
    return;
  }
  if (q->state == 48) gmPlyChangeState(p, 48);
}

// --- the lift -----------------------------------------------------------------

void pairLiftEnterCommon(GM_PLY_WORK* p) {
  p->mode |= kGmPlyMdCoopPaired;
  const int32_t mode = gmPlyCoopMode(p);
  if (mode == 2 || mode == 3) p->mode |= kGmPlyMdCoopAirLift;
}

void pairLiftLeadFrame(GM_PLY_WORK* p) {
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other || (other->status & kPairOut)) {
    // The partner is gone: the pair is given up here as well.
    gmPlyCoopFreezeEnd(p);
    gmPlyChangeState(p, 49);
    return;
  }
  GM_OBJ_WORK& o = p->obj;
  const int32_t mode = gmPlyCoopMode(p);
  GM_OBJ_WORD& timer = gmPlyCoopTimer(p);
  if (p->motion == 62) {
    pairLiftBob(p);
    if (!pairEnded(p)) return;
    if (mode <= 1) {
      // The lead comes in facing right. Mode 1 means the caller had faced left, so the pair turns
      // that way.
      if (mode == 1) gmPlyFlipFacing(p);
      gmPlySetMotion(p, 66);
      // On the ground the lead spends 66 frames in motion 66 and 15 in 67, then goes to 52. The
      // partner counts the same 66 and 15 before it enters 53, so the two change over together if
      // they started together.
      timer.i = 66;
      gsSndPlayCue(o.cue, "Coop04", 0);
    } else {
      gmPlySetMotion(p, mode == 2 ? 63 : 64);
    }
    gmPlySetModelSpeed(p, 1.0f);
    gmPlyCoopPulse(p, 1, 0x2000, 2);
    return;
  }
  if (mode <= 1) {
    if (p->motion == 66) {
      if (--timer.i <= 0) {
        gmPlyEffCoopRoll(p);
        pairMotionLoop(p, 67);
        timer.i = 15;
      }
    } else if (p->motion == 67) {
      gmPlySetModelSpeed(p, 10.0f);
      if (--timer.i < 1) {
        gmPlyChangeState(p, 52);
        gmPlyCoopFreezeEnd(p);
      }
    }
  } else if (mode == 2) {
    // After frame 35 the lead hangs on to the partner, which stops moving past the same frame in
    // pairLiftPartnerFrame.
    if (o.model && o.model->motionFrame[0] > 35.0f) gmPlyCoopAttach(p, other);
    if (p->motion == 63 && pairEnded(p)) {
      o.flags &= ~kGmObjDefeated;
      gmPlyChangeState(p, 58);
      p->mode |= kGmPlyMdCoopHangs;
      gmPlyCoopFreezeEnd(p);
      p->coopLook[0] = 0.0f;
      p->coopLook[1] = -24.0f;
    }
  } else if (p->motion == 64 && pairEnded(p)) {
    o.flags &= ~kGmObjDefeated;
    gmPlyChangeState(p, 62);
    p->mode |= kGmPlyMdCoopHangs;
    pairNoLinks(p);
    p->swimPitch = 0;
    o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveContacts)) | kGmMoveNoMap;
    qxMatrixIdentity(&p->poseMatrix);
    gmPlyCoopFreezeEnd(p);
    p->coopLook[0] = 0.0f;
    p->coopLook[1] = 60.0f;
  }
}

// Aims the speeds at the grab point above the lead: reached in `frames`, or
// snapped onto once a component's remaining distance is within its speed.
void pairGrabPoint(const GM_PLY_WORK* lead, int32_t mode, float* x, float* y) {
  float dx = mode == 2 ? -1.3f : -5.5f, dy = mode == 2 ? -31.5f : -31.0f;
  gmRotate2D(&dx, &dy, lead->obj.moveAngle);
  *x = lead->obj.pos.x + dx;
  *y = lead->obj.pos.y + dy;
}

void pairLiftPartnerFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const int32_t mode = gmPlyCoopMode(p);
  GM_OBJ_WORD& timer = gmPlyCoopTimer(p);
  if (p->motion == 62) {
    pairLiftBob(p);
    if (!pairEnded(p)) return;
    // The partner arrives facing left, so one flip turns it right. In mode 1 the second flip
    // brings it back to the left, the way the lead faces too.
    gmPlyFlipFacing(p);
    if (mode <= 1) {
      if (mode == 1) gmPlyFlipFacing(p);
      gmPlySetMotion(p, 66);
      o.dispFlags &= ~kGmDispHidden;
      p->hurtTimer = 0.0f;
      timer.i = 66;
      gmPlySetBodyResistance(p);
    } else if (mode == 2) {
      gmPlySetMotion(p, 63);
      ++p->airChain;
      // 17 frames of waiting and 18 of travel make 35, the frame past which the speed is stopped
      // below; in water 13 and 22 give the same sum.
      timer.i = 17;
    } else {
      gmPlySetMotion(p, 64);
      timer.i = 13;
    }
    gmPlySetModelSpeed(p, 1.0f);
    return;
  }
  if (mode <= 1) {
    if (--timer.i > 0) return;
    // The hidden flag doubles as the step marker: the timer's first expiry hides the partner, the
    // second, 15 frames later, goes to 53. That is why the flag is cleared when motion 66 starts.
    if (!(o.dispFlags & kGmDispHidden)) {
      o.dispFlags |= kGmDispHidden;
      timer.i = 15;
    } else {
      gmPlyChangeState(p, 53);
    }
    return;
  }
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (timer.i > 0) {
    if (--timer.i == 0 && lead) {
      float gx, gy;
      pairGrabPoint(lead, mode, &gx, &gy);
      const float frames = mode == 2 ? 18.0f : 22.0f;
      o.speed.x = (gx - o.pos.x) / frames;
      o.speed.y = (gy - o.pos.y) / frames;
      // Positions are in world axes while the speed is kept relative to gravity, so the vector is
      // turned back by the gravity angle.
      if (o.moveAngle != 0) gmRotate2D(&o.speed.x, &o.speed.y, uint16_t(-o.moveAngle));
    }
  } else if (mode == 2 && o.model && o.model->motionFrame[0] > 35.0f) {
    o.speed = GM_VEC3{};
  } else if (lead) {
    float gx, gy;
    pairGrabPoint(lead, mode, &gx, &gy);
    float dx = gx - o.pos.x, dy = gy - o.pos.y;
    if (o.moveAngle != 0) gmRotate2D(&dx, &dy, uint16_t(-o.moveAngle));
    // With 0.4 left to go and a speed of 0.5 the speed becomes 0.4, so the partner arrives on the
    // point and does not shoot past it.
    if (std::fabs(dx) <= std::fabs(o.speed.x)) o.speed.x = dx;
    if (std::fabs(dy) <= std::fabs(o.speed.y)) o.speed.y = dy;
  }
  if ((p->motion == 63 || p->motion == 64) && pairEnded(p)) {
    o.flags &= ~kGmObjDefeated;
    pairTouchOn(p);
    o.moveFlags &= ~kGmMoveNoMap;
    gmPlyChangeState(p, mode == 2 ? 58 : 62);
  }
}

void pairLiftEnter(GM_PLY_WORK* p, bool lead) {
  if (pairOut(p)) {
    gmPlyCoopFreezeEnd(p);
    return;
  }
  pairLiftEnterCommon(p);
  GM_OBJ_WORK& o = p->obj;
  if (lead) {
    if (p->motion != 62) {
      gmPlySetMotion(p, 62);
      gsSndPlayCue(o.cue, "Coop02", 0);
    }
    if (p->kind == 0) gmPlyEffCoopSpark(p);
    if (pairOnline()) gmPlyCoopFreezeBegin(p);
  } else {
    gmPlySetMotion(p, 62);
    if (!pairOnline() && o.model) {
      const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
      const bool inStep = other && other->motion == 62 && other->obj.model;
      // In local play the partner joins the lead's motion at its current frame, so the two run in
      // step; without a lead in motion 62 to match, it starts at 35.
      o.model->motionFrame[0] = inStep ? other->obj.model->motionFrame[0] : 35.0f;
    }
  }
  pairLiftPhase(p);
  p->stateFunc = lead ? pairLiftLeadFrame : pairLiftPartnerFrame;
  gmPlySetModelSpeed(p, 2.0f);
}

// --- the cancel ----------------------------------------------------------------

void pairCancelFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!gmPlyOnGround(p)) {
    if (!pairEnded(p)) return;
    // On the ground the cancel ends at once; in the air it waits for the motion's end. The
    // sideways speed is saved and put back so that it outlives the change to state 16.
    const float vx = o.speed.x;
    gmPlyChangeState(p, 16);
    o.speed.x = vx;
    return;
  }
  gmPlyStateReset(p);
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
}

// --- the tornado rejoin ---------------------------------------------------------

void pairTornadoDone(GM_PLY_WORK* p) {
  gmPlyCoopFreezeEnd(p);
  // Once the act is done or the stage finished, the frozen bit is cleared here directly as well.
  if ((p->status & kGmPlyStActDone) || (gmStageStatus & kPairStageFinish)) gmStageStatus &= ~kPairStageFrozen;
}

void pairTornadoAbort(GM_PLY_WORK* p, bool switchFirst) {
  GM_OBJ_WORK& o = p->obj;
  if (switchFirst) gmPlyChangeState(p, 0);
  pairTouchOn(p);
  o.groundSpeed = 0.0f;
  o.flags &= ~kGmObjDefeated;
  o.speed = GM_VEC3{};
  o.moveFlags = (o.moveFlags & ~(kGmMoveNoMap | kGmMoveFree)) | kGmMoveGravity;
  if (!switchFirst) gmPlyChangeState(p, 0);
  gmPlyHookTornadoRejoinBit(0);
  pairTornadoDone(p);
}

void pairTornadoFrame(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) {
    pairTornadoAbort(p, false);
    return;
  }
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && (lead->status & kGmPlyStCarried)) {
    pairTornadoAbort(p, true);
    return;
  }
  if (!gmPlyCoopLeapStep(p)) return;
  GM_OBJ_WORK& o = p->obj;
  float at[3];
  if (gmPlyHookTornadoStandPoint(at)) o.pos = GM_VEC3{at[0], at[1], at[2]};
  o.angle[2] = 0;
  pairFace(p, false);
  gmPlyHookTornadoRejoinBit(0);
  pairStill(p);
  o.flags &= ~kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~(kGmMoveNoGroundXY | kGmMoveNoMap | kGmMoveFree)) | kGmMoveGravity;
  pairTornadoDone(p);
  gmPlyCoopPulse(p, 0, 0x2000, 2);
  gmPlyChangeState(p, 0);
}

}  // namespace

void gmPlyEnterCoopCall(GM_PLY_WORK* p) { pairCallEnter(p, false); }
void gmPlyEnterCoopPartnerCall(GM_PLY_WORK* p) { pairCallEnter(p, true); }
void gmPlyEnterCoopLeap(GM_PLY_WORK* p) { pairLeapEnter(p, false); }
void gmPlyEnterCoopLeapLead(GM_PLY_WORK* p) { pairLeapEnter(p, true); }

void gmPlyEnterCoopWaitLead(GM_PLY_WORK* p) {
  if (pairWaitEnter(p, true)) p->stateFunc = pairWaitLeadFrame;
}

void gmPlyEnterCoopWaitPartner(GM_PLY_WORK* p) {
  if (pairWaitEnter(p, false)) p->stateFunc = pairWaitFollowFrame;
}

void gmPlyEnterCoopCallWaitLead(GM_PLY_WORK* p) {
  if (pairWaitEnter(p, false)) p->stateFunc = pairWaitFollowFrame;
}

void gmPlyEnterCoopCallWaitPartner(GM_PLY_WORK* p) {
  if (pairWaitEnter(p, true)) p->stateFunc = pairCallWaitPartnerFrame;
}

void gmPlyEnterCoopLiftLead(GM_PLY_WORK* p) { pairLiftEnter(p, true); }
void gmPlyEnterCoopLiftPartner(GM_PLY_WORK* p) { pairLiftEnter(p, false); }

void gmPlyEnterCoopCancel(GM_PLY_WORK* p) {
  // Done before the test below, so that a player that is out still lets the world go on.
  gmPlyCoopFreezeEnd(p);
  if (pairOut(p)) return;
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags &= ~kGmMoveNoMap;
  if (p->kind == 1) pairTouchOn(p);
  gmPlySetMotion(p, 65);
  p->stateFunc = pairCancelFrame;
}

void gmPlyEnterTornadoRejoin(GM_PLY_WORK* p) {
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if ((p->status & kGmPlyStCarried) || !other) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopMode(p) = gmPlyCoopMode(other);
  o.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  o.flags |= kGmObjDefeated;
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopEndReq);
  pairNoLinks(p);
  o.moveFlags = (o.moveFlags & ~(kGmMoveNoMoveCb | kGmMoveGravity)) | kGmMoveNoMap | kGmMoveFree;
  gmPlyTrailEmit(p, 1);
  o.speed = GM_VEC3{};
  o.angle[2] = 0;
  o.accel = GM_VEC3{};
  // Faces the landing point, 38 units to the right of the other player, the same distance the leap
  // is planned with.
  pairFace(p, !(other->obj.pos.x + 38.0f > o.pos.x));
  pairMotionLoop(p, 39);
  gmPlyAttachJumpBall(p);
  gmPlyCoopFreezeBegin(p);
  gmPlyCoopLeapPlan(p, -32.0f, 38.0f);
  for (float& r : p->reaction) r = 0.0f;
  gmPlyHookTornadoRejoinBit(1);
  gmPlyCoopTimer(p).f = float(p->ringFrames);
  p->stateFunc = pairTornadoFrame;
}
