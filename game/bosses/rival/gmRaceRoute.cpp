/*
 * Drives a rival along a chain of waypoints by writing the input it reads as a pad. gmRaceAdvance
 * tests the next waypoint against the rival's box and, once it is reached, makes it current and
 * clears the action bits. gmRaceRivalPad takes the current waypoint's action through phases
 * recorded in those bits: Started, Jumped, Over. gmRaceRubberBand scales the rival's movement by
 * its lead and sets the far-ahead flag, on which the pad lets go of the direction once the action
 * is over. Flags and timers live in the controller, which carries an action from frame to frame.
 */
#include "game/bosses/rival/gmRaceRoute.h"

#include <algorithm>

#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Waypoint kinds.
constexpr uint8_t kRtRight = 0;
constexpr uint8_t kRtLeft = 1;
constexpr uint8_t kRtJump = 2;
constexpr uint8_t kRtHold = 3;
constexpr uint8_t kRtLand = 4;
constexpr uint8_t kRtSpring = 5;
constexpr float kRtHalf = 16.0f;
// A spring is given up 384 beyond it; its top counts 36 higher.
constexpr float kRtSpringReach = 384.0f;
constexpr float kRtSpringTop = 36.0f;
// If gmTimerDec takes off 1 a call, the button is down on the take-off frame and while the timer
// reads 7 to 1, eight frames in all, and is released at 0.
constexpr float kRtHoldFrames = 8.0f;
// Player states the pad watches.
constexpr int32_t kRtPlyJump = 17;
constexpr int32_t kRtPlyStuck = 18;
constexpr int32_t kRtPlySpring = 101;
constexpr uint8_t kRtMarkerGone = 0xFF;
constexpr int32_t kRtOnlineStages = 28;
// Together these bits are the phase of the current action: none set, Started, Started and Jumped,
// then all three.
constexpr uint32_t kRtActionBits = kGmRaceStarted | kGmRaceJumped | kGmRaceOver;
constexpr uint32_t kRtSideBits = kGmRaceNextLeft | kGmRaceNextRight;

enum { kRtL, kRtT, kRtR, kRtB };

float rtF(int i) { return gmRaceParamF(i); }

void rtBody(const GM_PLY_WORK* r, float out[4]) {
  const GM_OBJ_WORK& o = r->obj;
  out[kRtL] = o.pos.x + float(o.mapBox[0]);
  out[kRtT] = o.pos.y + float(o.mapBox[1]);
  out[kRtR] = o.pos.x + float(o.mapBox[2]);
  out[kRtB] = o.pos.y + float(o.mapBox[3]);
}

bool rtGround(const GM_PLY_WORK* r) { return (r->obj.moveFlags & kGmMoveGround) != 0; }

// Leaves the buttons alone, so a direction can be combined with a jump.
void rtRun(GM_PLY_RAW_INPUT* pad, bool right) {
  pad->dirBits = right ? kGmRacePadRight : kGmRacePadLeft;
  pad->stickX = right ? kGmRacePadStick : int16_t(-kGmRacePadStick);
}

// -1 left, 1 right, 0 neither: where w's box lies from the rival.
int rtSideOf(const GM_GMK_ROUTE_STEP& w, const float body[4]) {
  float b[4];
  gmRaceWaypointBox(w, b);
  // Touching edges count as beside, and height is ignored: a waypoint at x 100 has its left edge
  // at 84, so a body whose right edge is at 84 gets 1.
  if (b[kRtL] >= body[kRtR]) return 1;
  if (b[kRtR] <= body[kRtL]) return -1;
  return 0;
}

void rtSteerSide(GM_PLY_RAW_INPUT* pad, int side) {
  if (side != 0) rtRun(pad, side > 0);
}

// Both bits are cleared first, so side 0 is remembered as neither. Keeping the side from take-off
// holds the direction steady in the air, even when the rival crosses the next waypoint's box.
void rtRemember(uint32_t& flags, int side) {
  flags &= ~kRtSideBits;
  if (side > 0) flags |= kGmRaceNextRight;
  if (side < 0) flags |= kGmRaceNextLeft;
}

int rtRemembered(uint32_t flags) {
  if (flags & kGmRaceNextRight) return 1;
  if (flags & kGmRaceNextLeft) return -1;
  return 0;
}

// Can return null when player 1 is missing, so the caller has to check. On equal x player 1 counts
// as the leader.
GM_PLY_WORK* rtLeader() {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (gmIsOnlinePlay() && gmStageNo < kRtOnlineStages && p2 && (!p1 || p2->obj.pos.x > p1->obj.pos.x)) return p2;
  return p1;
}

}  // namespace

void gmRaceWaypointBox(const GM_GMK_ROUTE_STEP& w, float out[4]) {
  if (w.kind == kRtSpring && w.launcher) {
    int32_t box[4];
    gmRaceMarkerRect(w.launcher, box);
    // The offset is cut to a whole number towards zero: -3.7 becomes -3.
    const int32_t dx = int32_t(w.launcherX - w.x);
    const int32_t dy = int32_t(w.launcherY - w.y);
    out[kRtL] = w.x + float(box[0] + dx);
    out[kRtT] = w.y + float(box[1] + dy);
    out[kRtR] = w.x + float(box[2] + dx);
    out[kRtB] = w.y + float(box[3] + dy);
    return;
  }
  out[kRtL] = w.x - kRtHalf;
  out[kRtT] = w.y - kRtHalf;
  out[kRtR] = w.x + kRtHalf;
  out[kRtB] = w.y + kRtHalf;
}

int32_t gmRaceWaypointTest(const GM_GMK_ROUTE_STEP& w, const GM_PLY_WORK* r, const GM_GMK_ROUTE_STEP& c) {
  if (!r) return kGmRaceWaypointAhead;
  float W[4], R[4];
  gmRaceWaypointBox(w, W);
  rtBody(r, R);
  const float rx = r->obj.pos.x;
  // The direction of travel runs from the current waypoint to w; equal x counts as rightward here,
  // while the landing case below treats it as neither.
  const bool right = c.x <= w.x;
  const bool left = !right;
  switch (w.kind) {
    case kRtRight:
      if (R[kRtL] > W[kRtR]) return kGmRaceWaypointPassed;
      break;
    case kRtLeft:
      if (R[kRtR] < W[kRtL]) return kGmRaceWaypointPassed;
      break;
    case kRtLand: {
      const bool toRight = c.x < w.x;
      const bool toLeft = c.x > w.x;
      if (R[kRtT] >= W[kRtB] && ((toRight && R[kRtL] > W[kRtR]) || (toLeft && R[kRtR] < W[kRtL])))
        return kGmRaceWaypointPassed;
      break;
    }
    case kRtSpring:
      // In the air the spring cannot be passed, so a rival flying over it is still tested for
      // overlap.
      if (!rtGround(r)) break;
      // y grows downwards: with the box's top at 500, the feet have to be at 464 or higher up.
      if (R[kRtB] <= W[kRtT] - kRtSpringTop) {
        if ((right && w.x < rx) || (left && w.x > rx)) return kGmRaceWaypointPassed;
      } else {
        // Given up once the rival has run 384 beyond the spring, either way.
        if ((right && R[kRtL] >= W[kRtR] + kRtSpringReach) || (left && R[kRtR] <= W[kRtL] - kRtSpringReach))
          return kGmRaceWaypointPassed;
      }
      break;
    case kRtJump:
    case kRtHold:
      if (!rtGround(r)) break;
      // For a waypoint at y 400 the box spans 384..416: feet at 384 or at 417 can pass it, feet at
      // 400 cannot.
      if (R[kRtB] <= W[kRtT] || R[kRtB] > W[kRtB]) {
        if ((right && w.x < rx) || (left && w.x > rx)) return kGmRaceWaypointPassed;
      }
      break;
    default:
      break;
  }
  const bool overlap = R[kRtL] <= W[kRtR] && R[kRtR] >= W[kRtL] && R[kRtT] <= W[kRtB] && R[kRtB] >= W[kRtT];
  return overlap ? kGmRaceWaypointReached : kGmRaceWaypointAhead;
}

void gmRaceRubberBand(GM_RACE_CTRL_WORK* c, GM_PLY_WORK* r, const GM_GMK_ROUTE_STEP& cur) {
  if (!c || !r) return;
  uint32_t& flags = gmRaceCtrlFlags(c);
  // Cleared on each call, so the speed-byte path below leaves the rival free to run.
  flags &= ~kGmRaceFarAhead;
  const int8_t v = int8_t(cur.byte0);
  if (v != 0) {
    // A signed byte of 7 is normal speed; 14 gives factors of 2, 1 and 0.
    const float k = float(v) / 7.0f;
    gmPlyScaleParams(r, k, 1.0f, 2.0f - k);
    return;
  }
  float s = 1.0f, a = 1.0f;
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const GM_PLY_WORK* lead = rtLeader();
  if (p1 && (p1->status & kGmPlyStCarried)) {
    s = rtF(460);
    a = rtF(461);
  } else if (lead) {
    // Positive when the rival is to the right of the leader.
    const float e = r->obj.pos.x - lead->obj.pos.x;
    if (e < rtF(463)) {
      s = rtF(455);
      a = rtF(458);
    } else if (e < 0.0f) {
      // 55 behind gives k = -55 / -110 = 0.5 and s = 1.12 + 0.5 * (1.8 - 1.12) = 1.46. Both ramps
      // meet at 1.12 when level, so the speed does not jump there.
      const float k = e / rtF(463);
      s = rtF(456) + k * (rtF(455) - rtF(456));
      a = rtF(459) + k * (rtF(458) - rtF(459));
    } else if (e < rtF(462)) {
      // 400 ahead gives k = 0.5 and s = 1.12 + 0.5 * (0.65 - 1.12) = 0.885.
      const float k = e / rtF(462);
      s = rtF(456) + k * (rtF(454) - rtF(456));
      a = rtF(459) + k * (rtF(457) - rtF(459));
    } else {
      s = rtF(454);
      a = rtF(457);
      flags |= kGmRaceFarAhead;
    }
  }
  // Near point A, or beyond it, the rival is no longer slowed through s; a keeps its value.
  if (gmGmkRoutePointA.x - r->obj.pos.x <= rtF(464) && s < 1.0f) {
    s = 1.0f;
    flags &= ~kGmRaceFarAhead;
  }
  gmPlyScaleParams(r, s, a, 1.0f);
}

void gmRaceRivalPad(GM_RACE_CTRL_WORK* c, GM_PLY_WORK* r, GM_PLY_RAW_INPUT* pad, const GM_GMK_ROUTE_STEP& cur,
                    const GM_GMK_ROUTE_STEP& n) {
  if (!c || !r || !pad) return;
  *pad = GM_PLY_RAW_INPUT{};
  uint32_t& flags = gmRaceCtrlFlags(c);
  float body[4];
  rtBody(r, body);
  const bool ground = rtGround(r);
  const int toNext = rtSideOf(n, body);
  if (!(flags & kGmRaceStarted)) {
    switch (cur.kind) {
      case kRtRight:
      case kRtLeft:
        // A run has no phases, so it is marked over at once; later frames take the Over branch,
        // where the far-ahead flag can stop it.
        flags |= kRtActionBits;
        rtRun(pad, cur.kind == kRtRight);
        break;
      case kRtJump:
      case kRtHold:
        if (!ground) break;
        flags |= kGmRaceStarted;
        pad->buttons = kGmRacePadJump;
        rtRemember(flags, toNext);
        rtSteerSide(pad, toNext);
        if (cur.kind == kRtHold) c->jumpHoldTimer = kRtHoldFrames;
        break;
      case kRtLand:
        flags |= kGmRaceStarted | kGmRaceJumped;
        break;
      case kRtSpring:
        if (cur.launcher && cur.launcher->x != kRtMarkerGone)
          gmRivalSpringLaunch(r, cur.launcher, cur.launcherX, cur.launcherY);
        else
          gmRivalContactBoxPlain(r);
        rtRemember(flags, toNext);
        flags |= kGmRaceStarted;
        break;
      default:
        break;
    }
  } else if (!(flags & kGmRaceJumped)) {
    const int side = rtRemembered(flags);
    switch (cur.kind) {
      case kRtJump:
      case kRtHold:
        // The jump did not take: back to the first phase, with an empty pad this frame so that the
        // button is released before the next press.
        if (r->state != kRtPlyJump) {
          flags &= ~kGmRaceStarted;
          break;
        }
        pad->buttons = kGmRacePadJump;
        rtSteerSide(pad, side);
        if (cur.kind == kRtHold) c->jumpHoldTimer = gmTimerDec(c->jumpHoldTimer);
        flags |= kGmRaceJumped;
        break;
      case kRtSpring:
        if (r->state == kRtPlySpring) {
          flags |= kGmRaceJumped;
          gmRivalContactBoxRace(r);
          rtSteerSide(pad, side);
          break;
        }
        rtSteerSide(pad, rtSideOf(cur, body));
        // Level with the spring again, so the next frame repeats the launch.
        if (rtSideOf(cur, body) == 0) flags &= ~kGmRaceStarted;
        break;
      default:
        break;
    }
  } else if (flags & kGmRaceOver) {
    if (!(flags & kGmRaceFarAhead)) {
      if (cur.kind == kRtLeft)
        rtRun(pad, false);
      else if (cur.kind == kRtRight)
        rtRun(pad, true);
      else
        rtSteerSide(pad, toNext);
    }
  } else {
    const int side = rtRemembered(flags);
    switch (cur.kind) {
      case kRtJump:
        // Held down until the landing ends the action.
        pad->buttons = kGmRacePadJump;
        rtSteerSide(pad, side);
        if (ground) flags |= kGmRaceOver;
        break;
      case kRtHold:
        rtSteerSide(pad, side);
        c->jumpHoldTimer = gmTimerDec(c->jumpHoldTimer);
        if (c->jumpHoldTimer <= 0.0f)
          flags |= kGmRaceOver;
        else
          pad->buttons = kGmRacePadJump;
        break;
      case kRtLand:
        if (ground) flags |= kGmRaceOver;
        break;
      case kRtSpring: {
        rtSteerSide(pad, side);
        if (!ground) break;
        float box[4];
        gmRaceWaypointBox(cur, box);
        // Clearing Jumped alone returns to the second phase, which steers back to the spring and
        // then clears Started for a new launch.
        if (body[kRtB] > box[kRtT] - kRtSpringTop)
          flags &= ~kGmRaceJumped;  // came down short of the spring's top: again
        else
          flags |= kGmRaceOver;
        break;
      }
      default:
        break;
    }
  }
  // Held against something: a jump frees it.
  if (r->state == kRtPlyStuck)
    c->stuckTimer += gmObjSys.timeStep;
  else
    c->stuckTimer = 0.0f;
  // The limit is 16, so with a time step of 1 the 17th stuck frame presses jump, on top of the
  // direction already chosen.
  if (c->stuckTimer > rtF(465)) {
    pad->buttons |= kGmRacePadJump;
    c->stuckTimer = 0.0f;
  }
}

void gmRaceAdvance(GM_RACE_CTRL_WORK* c, GM_PLY_WORK* r) {
  if (!c || !r || !c->nextLive) return;
  GM_OBJ_WORK* route = gmObjGet(c->route);
  // At most the route's length of passed points in one frame.
  for (int32_t i = 0; i <= kGmGmkRouteMax; ++i) {
    // Once the route has nothing left the testing stops: the waypoint held
    // as next never becomes current, the current one stays in force.
    if (!gmGmkRouteHasNext(route)) {
      c->nextLive = 0;
      return;
    }
    // Measured from the last waypoint reached, since passed ones do not become current.
    const int32_t t = gmRaceWaypointTest(c->nextWaypoint, r, c->curWaypoint);
    if (t == kGmRaceWaypointAhead) return;
    if (t == kGmRaceWaypointReached) {
      // Lets the pad begin the new action from its first phase. A passed waypoint leaves the bits
      // alone, so the action in progress goes on.
      gmRaceCtrlFlags(c) &= ~kRtActionBits;
      c->curWaypoint = c->nextWaypoint;
    }
    // Overwrites the next waypoint, so the copy into the current one has to come first.
    gmGmkRouteNext(&c->nextWaypoint, route);
    if (t == kGmRaceWaypointReached) return;
  }
}
