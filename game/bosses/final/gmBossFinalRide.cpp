// The final boss's ring pass (the players ride the rings), the camera step
// and the helpers its steps share.
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalSteps.h"
#include "game/bosses/common/gmCameraPlace.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjMath.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::boss::final_steps {

GM_PLY_WORK* player(int32_t slot) { return slot == 0 || slot == 1 ? gmPlyOfSlot(slot) : nullptr; }

bool bothTakePart() { return gmStageNo < 28 && gmIsOnlinePlay(); }

void setLane(GM_PLY_WORK* p, bool front) {
  if (p) p->obj.flags = front ? (p->obj.flags | kGmObjLayer1) : (p->obj.flags & ~kGmObjLayer1);
}

void cameraHold(bool on) {
  if (GM_CAMERA* c = gmCameraGet(0)) c->flags = on ? (c->flags | kCameraHeld) : (c->flags & ~kCameraHeld);
}

void bodyMoveTo(const CFinalBoss& boss, float x, float y, float z, int32_t frames) {
  // Target and time are stored before event 6 is posted, so the body's handler finds them in
  // place.
  if (CFinalBody* body = boss.Body()) {
    body->moveTarget = GM_VEC3{x, y, z};
    body->moveTime = frames;
  }
  boss.Post(kFinalKeyBody, 6);
}

// Each ring's time is written before its event, for the same reason as in bodyMoveTo. The event e
// is the caller's choice: ringsSpread passes 6.
void ringsGather(const CFinalBoss& boss, int32_t frames, int32_t e) {
  for (int32_t k = kFinalKeyRing4; k <= kFinalKeyRing6; ++k) {
    if (CFinalRing* r = boss.Ring(k)) r->gatherTime = frames;
    boss.Post(k, e);
  }
}

void ringsSpread(const CFinalBoss& boss, const QX_VECTOR dirs[3]) {
  // The directions must be stored before ringsGather posts event 6, which goes with them.
  for (int32_t i = 0; i < 3; ++i)
    if (CFinalRing* r = boss.Ring(kFinalKeyRing4 + i)) r->spread = dirs[i];
  ringsGather(boss, 30, 6);
}

void ringsSpreadFromBody(const CFinalBoss& boss) {
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  const uint16_t a = body ? body->angle[2] : 0;
  // Rings 4 and 6 go one way and ring 5 the opposite way, along the body's own up axis. With the
  // body turned by 0x8000, half a turn, all three directions are reversed. Without a body they
  // stay unturned.
  QX_VECTOR dirs[3] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  for (QX_VECTOR& d : dirs) gmRotate2D(&d.x, &d.y, a);
  ringsSpread(boss, dirs);
}

void ringsSettle(const CFinalBoss& boss, int32_t e6) {
  boss.Post(kFinalKeyRing4, 4);
  boss.Post(kFinalKeyRing5, 4);
  boss.Post(kFinalKeyRing6, e6);
}

void ringDepthToBody(const CFinalBoss& boss) {
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  if (gmRingWork && body) gmRingWork->drawOffset = GM_VEC3{0.0f, 0.0f, body->pos.z + 120.0f};
}

void bodyCue(const CFinalBoss& boss, const char* name) {
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  gsSndPlayCue(body ? body->cue : nullptr, name, 0);
}

void bodyCueStop(const CFinalBoss& boss) {
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  if (!body || !body->cue) return;
  body->cue->fade.volume = 1.0f;
  gsSndStopCue(body->cue, 0);
}

}  // namespace gm::boss::final_steps

using namespace gm::boss;
using namespace gm::boss::final_steps;

namespace {

constexpr float kMiddleRadius = 128.0f;
constexpr float kOutsideLimit = 800.0f;
constexpr int32_t kDeathState = 23;
constexpr int32_t kNoRideStates[2] = {33, 31};
constexpr float kRepelReach = 144.0f;
constexpr float kRepelMargin = 32.0f;
constexpr float kRepelPush = 190.0f;
constexpr int32_t kRepelMotion = 27;
constexpr float kRepelBounce = 10.0f;
constexpr float kRideRing4Radius = 209.0f;
// The camera stands this far in front of the point it is placed at.
constexpr float kCameraEyeLift = 50.0f;

float distXY(const GM_VEC3& a, const GM_VEC3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A world displacement (x, y) in the player's own frame: turned back by its
// up direction (the gravity angle), which the movement step turns the ride
// displacement by. The floor angle is not part of that frame: turned by it,
// a rider standing upside down near the top of a ring would be carried
// against the ring's movement.
void intoPlayerFrame(float* x, float* y, const GM_OBJ_WORK& o) {
  gmRotate2D(x, y, uint16_t(-int32_t(o.moveAngle)));
}

// A paired player does not count here, even with the ring bit set.
bool ringBit(const GM_PLY_WORK* p) { return p && (p->mode & kPlyRingBit) && !(p->mode & kPlyPaired); }

}  // namespace

void gmBossFinalCameraStep(const GM_VEC3& target, int32_t n) {
  const GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  GM_VEC3 at = target;
  if (n > 0) {
    // The current place in the form gmCameraPlaceAt takes: y negated back and the eye's lead of 50
    // removed. Without this the camera would drift in depth at each step.
    at = GM_VEC3{c->base.x, -c->base.y, c->base.z - kCameraEyeLift};
    const GM_VEC3 d{target.x - at.x, target.y - at.y, target.z - at.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 0.0f) {
      // The factor comes to 1 / n of the way left. If the caller counts n down, the steps are
      // even: 100 away with n = 4 moves 25, then 75 with n = 3 moves 25 again, and n = 1 arrives.
      // The length test avoids dividing by zero at the target.
      const float s = len / float(n) / len;
      at = GM_VEC3{at.x + d.x * s, at.y + d.y * s, at.z + d.z * s};
    }
  }
  gmCameraPlaceAt(at.x, at.y, at.z);
}

void gmBossFinalFrameBody(CFinalBoss& boss, float offset) {
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  const GM_CAMERA* c = gmCameraGet(0);
  if (!body || !c) return;
  // The target's z is the camera's present one, so the step moves it in x and y only. The boss's
  // timer serves as the number of frames left.
  gmBossFinalCameraStep(GM_VEC3{body->pos.x, body->pos.y + offset, c->base.z - kCameraEyeLift}, boss.timer);
}

GM_VEC3 gmBossFinalCorePlace(const CFinalBoss& boss) {
  const CFinalBody* body = boss.Body();
  // Without a body there is no node to ask, so the boss object's own place stands in, or zero when
  // that is gone too.
  if (!body) return boss.object ? boss.object->pos : GM_VEC3{};
  QX_VECTOR k{};
  body->GetNodeWorld(1, &k, nullptr, nullptr);
  return GM_VEC3{k.x, -k.y, k.z};
}

int gmBossFinalRingInside(const CFinalRing* ring, int32_t slot) {
  if (!ring || slot < 0 || slot > 1) return 0;
  float r = ring->radius;
  int32_t k = slot;
  // While player 0 has the ring bit, both slots are judged by player 0's distance, against a
  // radius smaller by 8: 201 for a ring of 209.
  if (ringBit(player(0))) {
    r -= 8.0f;
    k = 0;
  }
  return ring->playerDist[k] <= r ? 1 : 0;
}

void gmBossFinalRingRide(int32_t slot, CFinalRing* ring) {
  GM_PLY_WORK* p = player(slot);
  // Relies on the ring's playerDist and playerAngle, so the ring must have worked them out for
  // this frame before the pass runs.
  if (!p || !ring || !ring->object || (p->status & kPlyCarried) || !gmBossFinalRingInside(ring, slot)) return;
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK& r = *ring->object;
  setLane(p, (r.flags & kGmObjLayer1) != 0);
  gmGmkGravitySet(p, ring->playerAngle[slot]);
  // Such a player has taken the ring's lane and gravity by now, but is not carried along by its
  // movement.
  if (p->kind == 0 && ringBit(p)) return;
  const GM_VEC3 moved{r.pos.x - r.prevPos.x, r.pos.y - r.prevPos.y, r.pos.z - r.prevPos.z};
  GM_VEC3 d = moved;
  intoPlayerFrame(&d.x, &d.y, o);
  o.rideDisp.x += d.x;
  o.rideDisp.y += d.y;
  o.rideDisp.z += d.z;
  // The rings of the ring manager lie in the world, not in the rider's
  // frame: they move as the ring did.
  if (gmRingWork) {
    for (GM_RING_LIST* list : {&gmRingWork->placed, &gmRingWork->lost, &gmRingWork->payout}) {
      for (GM_RING* g = list->first; g; g = g->newer) {
        g->pos.x += moved.x;
        g->pos.y += moved.y;
      }
    }
  }
  o.rideDisp.z += r.pos.z - o.pos.z;
  if (o.moveFlags & kGmMoveGround) {
    // The ring's turning carries a rider on the ground. The point (0, radius) is turned by half
    // the orbit step and the difference is added, already in the player's frame. With radius 209
    // and a step of 182 the turn is 91 units, half a degree, which gives about 1.8 sideways and
    // under 0.01 in height. The halving is in integers, so a step of 1 moves nobody.
    float wx = 0.0f, wy = ring->radius;
    gmRotate2D(&wx, &wy, uint16_t(-(ring->orbitStep / 2)));
    o.rideDisp.x += wx;
    o.rideDisp.y += wy - ring->radius;
  }
}

void gmBossFinalCoreRepel(CFinalBoss& boss, const GM_VEC3& centre, float radius) {
  if (!(boss.Requests(kFinalKeyCore) & kGmBossFinalCoreShieldUp)) return;
  const GM_PLY_WORK* p1 = player(0);
  // While player 0 is paired, neither player is pushed.
  if (p1 && (p1->mode & kPlyPaired)) return;
  const GM_VEC3 k = gmBossFinalCorePlace(boss);
  float ox = k.x - centre.x, oy = k.y - centre.y;
  const float olen = std::hypot(ox, oy);
  // With the core exactly on the centre the direction stays zero, and the push below then starts
  // from the centre itself.
  if (olen > 0.0f) {
    ox /= olen;
    oy /= olen;
  }
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    // A player already in the repel motion is passed over, so the push is not repeated while that
    // motion lasts.
    if (!p || !(p->obj.moveFlags & kGmMoveGround) || p->motion == kRepelMotion) continue;
    GM_OBJ_WORK& o = p->obj;
    if (distXY(o.pos, k) > kRepelReach) continue;
    // States 17 and 20 skip the rebound call but still get the bounce flag, the stop and the push.
    if (p->state != 17 && p->state != 20) gmPlyRebound(&o);
    p->status |= kPlyBounced;
    p->springTimer = kRepelBounce;
    o.groundSpeed = 0.0f;
    o.speed = GM_VEC3{};
    // The push starts from a point 32 outside the ring, beyond the core, and puts the player 190
    // from it. With the centre at 0, radius 209 and the core straight along y, the point is y =
    // 241. A player at y = 141 is sent to 241 - 190 = 51, a displacement of -90.
    const float qx = centre.x + ox * (radius + kRepelMargin), qy = centre.y + oy * (radius + kRepelMargin);
    float px = o.pos.x - qx, py = o.pos.y - qy;
    const float plen = std::hypot(px, py);
    if (plen > 0.0f) {
      px /= plen;
      py /= plen;
    }
    float dx = qx + px * kRepelPush - o.pos.x, dy = qy + py * kRepelPush - o.pos.y;
    intoPlayerFrame(&dx, &dy, o);
    o.rideDisp.x += dx;
    o.rideDisp.y += dy;
  }
}

void gmBossFinalRingPass(CFinalBoss& boss) {
  const GM_OBJ_WORK* r4 = boss.PartObject(kFinalKeyRing4);
  const GM_VEC3 m = r4 ? GM_VEC3{r4->pos.x, r4->pos.y, 0.0f}
                       : (boss.object ? GM_VEC3{boss.object->pos.x, boss.object->pos.y, 0.0f} : GM_VEC3{});
  // Cleared first and written again at the end from allClear, which turns false when a player is
  // near the middle or rides ring 4. Missing and carried players have no say in it.
  boss.SetRequests(kFinalKeyBody, kGmBossFinalBodyFaceCamera, false);
  bool allClear = true;
  const bool attack = boss.phase == kFinalPhaseAttack;
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p || (p->status & kPlyCarried)) continue;
    const GM_VEC3 at{p->obj.pos.x, p->obj.pos.y, 0.0f};
    if (distXY(at, m) < kMiddleRadius) {
      allClear = false;
      continue;
    }
    bool riding = false;
    // The rings are tried in the order 4, 5, 6 and the first that holds the player wins, so a
    // player is never carried by two at once.
    for (int32_t j = 0; j < 3 && !riding; ++j) {
      CFinalRing* ring = boss.Ring(kFinalKeyRing4 + j);
      if (!ring) continue;
      if (gmBossFinalRingInside(ring, s)) {
        if (attack) ring->SetRequests(kGmBossFinalRingSolid, true);
        gmBossFinalRingRide(s, ring);
        if (j == 0) allClear = false;
        riding = true;
      } else if (attack && ringBit(p)) {
        // During the attack phase a player with the ring bit opens the rings he is outside of, up
        // to the one that holds him. Rings after that one are left as they were.
        ring->SetRequests(kGmBossFinalRingSolid, false);
      }
    }
    if (riding || p->state == kNoRideStates[0] || p->state == kNoRideStates[1]) continue;
    const GM_OBJ_WORK* r6 = boss.PartObject(kFinalKeyRing6);
    if (!r6) continue;
    // Player 0 is always subject to the limit, player 1 only when both take part. Otherwise player
    // 1 just goes on to the lane and depth below.
    if ((s == 0 || bothTakePart()) && distXY(at, r6->pos) > kOutsideLimit) {
      gmPlyChangeState(p, kDeathState);
      continue;
    }
    setLane(p, true);
    // Off the rings a player is kept at ring 6's depth by closing the whole gap in one frame.
    p->obj.rideDisp.z += r6->pos.z - p->obj.pos.z;
  }
  // Runs after both players have been handled, so its push adds to the ride displacement already
  // gathered. The radius is the fixed 209, not ring 4's current one.
  gmBossFinalCoreRepel(boss, m, kRideRing4Radius);
  boss.SetRequests(kFinalKeyBody, kGmBossFinalBodyFaceCamera, allClear);
}
