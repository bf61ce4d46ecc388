// The machine's ten part states: hidden, the entry, hover, hold, the three
// moves (hop, dash, leap), the route run under the rival's throw, the drop
// after it and the leave. A state ends itself by switching back to hover.
// Offsets are screen x (from the view's left edge) and y from the
// controller's base height; "place at" gives the speeds that reach the
// point in one frame while moving with the scroll.
#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr uint32_t kMvAirX = 0x8000;
// Both air sets include kMvAirX, so switching to either one also moves horizontal control from
// groundSpeed to speed.x.
constexpr uint32_t kMvAirFall = 0x8090;  // air x, gravity, free
constexpr uint32_t kMvAirFloat = 0x8010;  // air x, free, no gravity
constexpr int32_t kMvLandEffect = 183;
// Slack in units per frame below which a speed counts as at rest in mvSettled.
constexpr float kMvSettled = 0.1f;
constexpr float kMvNearX = 16.0f;
constexpr float kMvSameSpeed = 1.2e-7f;

using W = GM_RIVAL_MACHINE_WORK;

// The parameter words share their bits between float and integer views, so an index must be read
// with the accessor that fits its word; the wrong one gives a meaningless number, not a converted
// one.
float mvF(int i) { return gmRaceParam.w[i].f; }
int32_t mvI(int i) { return gmRaceParam.w[i].i; }
W* mv(GM_OBJ_WORK* o) { return gmRivalMachineWork(o); }

float mvScroll() { return gmGmkScroll.speed; }
float mvXOff(const GM_OBJ_WORK* o) { return o->pos.x - gmScrollOriginX(); }
float mvYOff(const GM_OBJ_WORK* o) { return gmRaceToBaseY(o->pos.y); }
bool mvAir(const GM_OBJ_WORK* o) { return (o->moveFlags & kMvAirX) != 0; }
// Returns the field that drives x at this moment: speed.x with kMvAirX set, groundSpeed without
// it. The choice follows moveFlags at the time of the call, so a speed written before mvFall or
// mvFloat can land in the field that no longer counts afterwards.
float& mvSpeedX(GM_OBJ_WORK* o) { return mvAir(o) ? o->speed.x : o->groundSpeed; }
bool mvGround(const GM_OBJ_WORK* o) { return (o->moveFlags & kGmMoveGround) != 0; }
// True just for the touchdown frame: on the ground now, with the was-ground bit clear. mvFall
// clears both bits, which is what lets the next contact count as a landing again.
bool mvLanding(const GM_OBJ_WORK* o) { return mvGround(o) && !(o->moveFlags & kGmMoveWasGround); }

// The view's edge moves on by one scroll step during the frame, so that step is added to the
// distance. With the edge at 1000, xo 200, x 1190 and scroll 8 the speed is 18, which ends at
// 1208, again 200 from the new edge at 1008.
void mvPlaceX(GM_OBJ_WORK* o, float xo) { mvSpeedX(o) = (gmScrollOriginX() + xo) - o->pos.x + mvScroll(); }
void mvPlace(GM_OBJ_WORK* o, float xo, float yo) {
  mvPlaceX(o, xo);
  o->speed.y = gmRaceFromBaseY(yo) - o->pos.y;
}
// Horizontal speed is compared with the scroll as an upper limit, not as a difference: at scroll 8
// a speed of 8.05 passes and 8.2 fails, but anything slower than the scroll passes too.
bool mvSettled(GM_OBJ_WORK* o) {
  return std::fabs(mvSpeedX(o)) < mvScroll() + kMvSettled && std::fabs(o->speed.y) < kMvSettled &&
         std::fabs(o->speed.z) < kMvSettled;
}
// Clears before it sets, so a bit present in both masks ends up set.
void mvAirOn(GM_OBJ_WORK* o, uint32_t clear, uint32_t set) { o->moveFlags = (o->moveFlags & ~clear) | set; }
void mvFall(GM_OBJ_WORK* o) { mvAirOn(o, kGmMoveWasGround | kGmMoveGround, kMvAirFall); }
void mvFloat(GM_OBJ_WORK* o) {
  mvAirOn(o, kGmMoveWasGround | kGmMoveGravity | kGmMoveGround, kMvAirFloat);
}
// Adds the frame's time step and never lets the timer drop below zero.
void mvCount(float& t) { t = std::max(0.0f, t + gmObjSys.timeStep); }
// Stores the current offsets, not world positions, so an ease that starts here stays valid while
// the view scrolls on.
void mvLegStart(GM_OBJ_WORK* o) {
  W* w = mv(o);
  w->legStart[0] = mvXOff(o);
  w->legStart[1] = mvYOff(o);
  w->legStart[2] = o->pos.z;
}
void mvSwayReset(W* w) {
  w->swayTimer = 0.0f;
  w->swaySide = 0;
}
void mvHoverSeek(GM_OBJ_WORK* o) { gmRivalMachineSeek(o, mvF(30), mvF(33), mvF(34)); }
// Word 35 packs two 16-bit values; the high half is the tilt step, and mvHoverTilt uses both
// halves.
uint16_t mvTiltStep() { return uint16_t(gmRaceParam.w[35].u >> 16); }
// The target is wrapped to 16 bits, so a negative tilt such as -256 becomes 0xFF00.
void mvTiltTo(GM_OBJ_WORK* o, int32_t target, uint16_t step) {
  o->angle[0] = gmAngleApproach(o->angle[0], uint16_t(target), step);
}
// Goes through int32_t because converting a negative float straight to an unsigned type is
// undefined in C++; this way -1.0 becomes 0xFFFF.
void mvSetTilt(GM_OBJ_WORK* o, float a) { o->angle[0] = uint16_t(int32_t(a)); }
void mvHook(GM_OBJ_WORK* o, GM_OBJ_FUNC f) { gmBossWork(o)->update = f; }
void mvToState(GM_OBJ_WORK* o, int32_t n) { gmBossPartSetState(o, n); }
void mvLandEffect(GM_OBJ_WORK* o) { gmEffSpawnExt(kMvLandEffect, o); }
void mvStopCue2() {
  if (GS_SND_CUE* c = gmRaceCue2()) gsSndStopCue(c, 0);
}
// The vertical speed of the frame before a landing.
void mvTrackFall(GM_OBJ_WORK* o) {
  if (!mvGround(o)) mv(o)->fall = o->speed.y;
}
// A landing that falls faster than `threshold` bounces back up with
// 1 - keep of its speed; true for a bounce.
bool mvBounce(GM_OBJ_WORK* o, float threshold, float keep, bool groundX) {
  W* w = mv(o);
  if (w->fall <= threshold) return false;
  const float vx = groundX ? o->groundSpeed : mvScroll();
  mvFall(o);
  o->speed.x = vx;
  if (groundX) o->groundSpeed = 0.0f;
  o->speed.y = -(w->fall * (1.0f - keep));
  return true;
}
// The slow apex of a jump: the light gravity while rising slowly, the full
// one again once falling fast.
void mvApex(GM_OBJ_WORK* o, float band, float light) {
  if (o->speed.y < 0.0f && std::fabs(o->speed.y) <= band) o->gravity = light;
  if (o->speed.y > band) o->gravity = mvF(2);
}
int32_t mvControllerRoute() { return gmRaceCtrl ? gmRaceCtrl->attackRoute : 0; }
// Index of word k in route r's block. Word 0 is the leg count, 1 and 2 the x ends, 3 and 4 the y
// ends, 5 and 6 the ease strengths, 7 and 8 the frames; 9 to 11 are the drop's launch speed, ease
// strength and frames.
int mvRouteWord(int32_t r, int k) { return kGmRaceMachineRoutes + kGmRaceMachineRouteWords * r + k; }
float mvTiltFade(float total, float t, float tilt, float held) {
  return std::trunc((total - t) * tilt / total - held);
}

// ---- 0 hidden ----
void mvStHidden(GM_OBJ_WORK* o) {
  o->flags |= kGmObjNoMain2 | kGmObjDefeated;
  o->dispFlags |= kGmDispHidden;
  W* w = mv(o);
  w->routeDone = 0;
  w->ready = 1;
  mvHook(o, nullptr);
}

// ---- 1 entry ----
void mvEnterHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (mvLanding(o)) {
    gmRaceLandSpeed(o);
    w->landingRef = gmRivalMachineBodyY(o);
    w->blast |= kGmRivalLandingValid;
  }
  mvCount(w->t1);
  float xo = mvF(30);
  switch (w->step) {
    case 0:
      xo = gmRaceEase(mvI(22), mvF(19), mvF(21), mvF(23), w->t1);
      if (w->t1 >= mvF(23)) {
        w->step = 1;
        w->t1 = 0.0f;
      }
      break;
    case 1:
      xo = mvF(21);
      if (w->t1 >= mvF(24)) {
        w->step = 2;
        w->t1 = 0.0f;
      }
      break;
    case 2:
      xo = gmRaceEase(mvI(25), mvF(21), mvF(30), mvF(26), w->t1);
      if (w->t1 >= mvF(26)) w->step = 3;
      break;
    default:
      // Looks at the speeds set on the previous frame, so the state ends after the machine has
      // really come to rest on the screen, not when the ease timer runs out.
      if (mvSettled(o)) {
        o->flags &= ~kGmObjDefeated;
        mvPlaceX(o, xo);
        mvToState(o, kGmRivalMachineHover);
        return;
      }
      break;
  }
  mvPlaceX(o, xo);
  mvTrackFall(o);
}

// Starts mapBox[3] above the controller's height, so with the controller at 500 and a box value of
// 24 the machine begins at y 476. prevPos gets the same point, which keeps the jump to the start
// from looking like movement. The bits and timers of an earlier run are reset because the work is
// reused.
void mvStEnter(GM_OBJ_WORK* o) {
  W* w = mv(o);
  o->flags &= ~kGmObjNoMain2;
  o->dispFlags &= ~kGmDispHidden;
  mvHook(o, mvEnterHook);
  const float ctrlY = gmRaceCtrl ? gmRaceCtrl->group.so.obj.pos.y : 0.0f;
  o->pos = GM_VEC3{gmScrollOriginX() + mvF(19), ctrlY - float(o->mapBox[3]), mvF(20)};
  o->prevPos = o->pos;
  mvFall(o);
  o->speed = GM_VEC3{mvScroll(), 0.0f, 0.0f};
  o->groundSpeed = 0.0f;
  w->step = 0;
  w->t1 = 0.0f;
  gmRivalMachineMotion(o, 1, true);
  w->blast &= ~kGmRivalAirborne;
  mvSwayReset(w);
  w->ready = 0;
  w->routeDone = 0;
  gmRivalMachineDust(o);
}

// Leave function of the entry. The settling bit makes the following hover keep pace with the
// scroll before it begins to seek.
void mvSettledLeave(GM_OBJ_WORK* o) {
  mv(o)->blast |= kGmRivalSettling;
  mv(o)->ready = 1;
}

// ---- 2 hover ----
void mvHoverTilt(GM_OBJ_WORK* o) {
  const uint32_t w35 = gmRaceParam.w[35].u;
  gmRivalMachineTilt(o, uint16_t(w35 & 0xFFFF), uint16_t(w35 >> 16));
}

// While settling, x speed is forced to the scroll speed. The bit drops on the first frame that
// comes in already at that speed, and seeking starts on the frame after, so the hover does not
// begin with a jolt.
void mvHoverHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (w->blast & kGmRivalSettling) {
    const float prev = mvSpeedX(o);
    mvSpeedX(o) = mvScroll();
    if (std::fabs(prev - mvScroll()) <= kMvSameSpeed) w->blast &= ~kGmRivalSettling;
  } else {
    mvHoverSeek(o);
  }
  mvHoverTilt(o);
  mvTrackFall(o);
}

// Motion 1 is not restarted if it is already playing, so coming from a state that started it
// causes no visible jump. The first speed is set here because the hook has not run yet.
void mvStHover(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (w->motion != 1) gmRivalMachineMotion(o, 1, true);
  if (w->blast & kGmRivalSettling)
    mvSpeedX(o) = mvScroll();
  else
    mvHoverSeek(o);
  o->flags &= ~kGmObjDefeated;
  mvHook(o, mvHoverHook);
  w->ready = 1;
  w->routeDone = 0;
}

// Leave function of the hover. A settling bit left over from an interrupted entry would otherwise
// delay the seek in the next hover.
void mvUnsettle(GM_OBJ_WORK* o) { mv(o)->blast &= ~kGmRivalSettling; }

// ---- 3 hold ----
void mvStIdle(GM_OBJ_WORK* o) {
  mvHook(o, nullptr);
  mv(o)->ready = 1;
  mv(o)->routeDone = 0;
}

// ---- 4 hop ----
void mvCrouch(GM_OBJ_WORK* o) {
  gmRivalMachineMotion(o, 3, false);
  gsSndPlayCue(gmRaceCue2(), "k2_BossM_08", 0);
}

// Step 0 of the three moves: a hover that runs on until motion 1 ends, then
// the crouch. True once it has moved on.
bool mvWaitHover(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (w->motion == 1 && !gmRivalMachineEnded(o)) {
    gmRivalMachineHoverStep(o);
    return false;
  }
  if (w->motion == 1) mvCrouch(o);
  o->groundSpeed = mvScroll();
  w->step = 1;
  return true;
}

// Steps 5 and 8 of the moves: the landing motion once the current one ends.
bool mvLandMotion(GM_OBJ_WORK* o) {
  if (mv(o)->motion == 2) return true;
  if (!gmRivalMachineEnded(o)) return false;
  gmRivalMachineMotion(o, 2, false);
  mvStopCue2();
  return true;
}

// The landing motion starts here if the current one has just ended; if not, step 5 keeps trying
// through mvLandMotion.
void mvHopLanded(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (gmRivalMachineEnded(o)) {
    gmRivalMachineMotion(o, 2, false);
    mvStopCue2();
  }
  w->blast &= ~kGmRivalAirborne;
  o->speed = GM_VEC3{};
  w->step = 5;
  o->groundSpeed = mvScroll();
  gmRivalMachineDust(o);
}

// Steps run from the hover's end (0) through crouch (1), wait (2), jump (3), bounces (4) and
// landing motion (5) to its end (6), which returns to hover.
void mvHopHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  switch (w->step) {
    case 0:
      mvWaitHover(o);
      break;
    case 1:
      if (gmRivalMachineEnded(o)) {
        gmRivalMachineMotion(o, 4, true);
        w->t1 = mvF(261);
        w->step = 2;
      }
      break;
    case 2:
      w->t1 = gmTimerDec(w->t1);
      if (w->t1 <= 0.0f) {
        // Set on both sides of mvFall because that call switches the field mvSpeedX refers to;
        // both then hold the scroll speed.
        mvSpeedX(o) = mvScroll();
        mvFall(o);
        o->speed.x = mvScroll();
        w->blast |= kGmRivalAirborne;
        o->speed.y = -mvF(262);
        w->step = 3;
      } else {
        gmRivalMachineHoverStep(o);
      }
      break;
    // Step 3 is the jump and step 4 any bounce after it. They share the landing code, but the slow
    // apex belongs to the first arc alone.
    case 3:
    case 4:
      if (mvLanding(o)) {
        w->step = 4;
        mvLandEffect(o);
        gmRaceLandSpeed(o);
        if (!mvBounce(o, mvF(265), mvF(266), false)) mvHopLanded(o);
      } else if (w->step == 3 && !mvGround(o)) {
        mvApex(o, mvF(263), mvF(264));
      }
      break;
    case 5:
      if (mvLandMotion(o)) w->step = 6;
      break;
    default:
      if (gmRivalMachineEnded(o)) {
        mvTiltTo(o, 0, mvTiltStep());
        mvToState(o, kGmRivalMachineHover);
        return;
      }
      break;
  }
  mvTiltTo(o, 0, mvTiltStep());
  mvTrackFall(o);
}

// Shared start of hop, dash and leap. The speed is cleared before mvHoverSeek, since the seek sets
// the speed for the first frame. ready stays 0 until the state's leave function sets it.
void mvMoveEnter(GM_OBJ_WORK* o, GM_OBJ_FUNC hook) {
  W* w = mv(o);
  if (gmRivalMachineEnded(o) && w->motion != 1) mvCrouch(o);
  o->speed = GM_VEC3{};
  mvHook(o, hook);
  mvHoverSeek(o);
  w->step = 0;
  w->ready = 0;
  w->routeDone = 0;
}

void mvStHop(GM_OBJ_WORK* o) { mvMoveEnter(o, mvHopHook); }

// Leave function of hop and leap. Restores the full gravity in case the state is cut short during
// the light apex.
void mvReadyFall(GM_OBJ_WORK* o) {
  o->gravity = mvF(2);
  mv(o)->ready = 1;
}
void mvReady(GM_OBJ_WORK* o) { mv(o)->ready = 1; }

// ---- 5 dash, 6 leap ----
struct MvPlan {
  bool leap;
  int tiltStep;               // 267 / 291
  int near;                   // 269 / 292
  int outTilt, outStrength, outFrames, outLean;  // 270.. / leap has none
  int outEase, outLength, outHeld;               // 274.. / 293, 294
  int pause;                  // 277 / 295
  int backTilt, backStrength, backFrames, backLean;  // 278.. / 296..
  int backEase, backLength, backHeld;                // 282.. / 300..
};
constexpr MvPlan kDash{false, 267, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284};
// The zeros are fields the leap does not read: its way out is a jump without lean or tilt, and
// mvLegTilt runs for it on the way back alone.
constexpr MvPlan kLeap{true, 291, 292, 0, 0, 0, 0, 293, 294, 0, 295, 296, 297, 298, 299, 300, 301, 302};

// The timer is turned into a share of the lean's length: 5 of 10 frames gives 0.5.
float mvLean(int tilt, int strength, int frames, float t) {
  return gmBossApproachRepeat(mvI(strength), 0.0f, mvF(tilt), t / mvF(frames));
}

// The leg's tilt: the lean while t2 runs in, held, then fading out.
void mvLegTilt(GM_OBJ_WORK* o, const MvPlan& p, bool back) {
  W* w = mv(o);
  const int tilt = back ? p.backTilt : p.outTilt;
  const int strength = back ? p.backStrength : p.outStrength;
  const int frames = back ? p.backFrames : p.outFrames;
  const int length = back ? p.backLength : p.outLength;
  const int held = back ? p.backHeld : p.outHeld;
  // The leg's timer never counts past the leg: the last frame fades to the
  // end value itself.
  const float t1 = std::min(w->t1, mvF(length));
  if (w->t2 <= mvF(frames))
    mvSetTilt(o, mvLean(tilt, strength, frames, w->t2));
  else if (t1 <= mvF(held))
    mvSetTilt(o, mvF(tilt));
  else
    mvTiltTo(o, int32_t(mvTiltFade(mvF(length), t1, mvF(tilt), mvF(held))), uint16_t(mvF(p.tiltStep)));
}

// Called after mvPlaceX, so the speeds it sets on contact replace the placed ones. A bounce leads
// to step 4, where x stays at the near point. The last landing clears t1, so the pause in step 5
// counts from the ground contact.
void mvLeapLanding(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (!mvLanding(o)) {
    if (w->step == 3 && !mvGround(o)) mvApex(o, mvF(287), mvF(288));
    return;
  }
  gmRaceLandSpeed(o);
  if (mvBounce(o, mvF(289), mvF(290), false)) {
    w->step = 4;
    return;
  }
  o->speed = GM_VEC3{};
  o->groundSpeed = mvScroll();
  w->t1 = 0.0f;
  w->blast &= ~kGmRivalAirborne;
  mvSwayReset(w);
  gmRivalMachineDust(o);
  w->step = 5;
}

// t1 times the current step and t2 the lean. Steps 3 and 4 are the way out, 5 the pause at the
// near point, 6 and 7 the lean and way back to word 30, 8 and 9 the landing motion, and the last
// step hovers until settled. Both timers count before the switch, so one cleared in a step reads
// one time step on the next frame.
void mvPlanHook(GM_OBJ_WORK* o, const MvPlan& p) {
  W* w = mv(o);
  mvCount(w->t1);
  mvCount(w->t2);
  // Stays false in steps that give no tilt of their own; the angle then returns towards zero
  // below.
  bool tiltSet = false;
  const uint16_t step = uint16_t(mvF(p.tiltStep));
  switch (w->step) {
    case 0:
      mvWaitHover(o);
      break;
    case 1:
      if (gmRivalMachineEnded(o)) {
        gmRivalMachineMotion(o, 4, true);
        w->step = 2;
        w->t1 = 0.0f;
        if (p.leap) {
          gmRivalMachineHoverStep(o);
          break;
        }
      }
      // Placing the machine at its own offset cancels out to the scroll speed, so it stands still
      // on the screen.
      mvPlaceX(o, mvXOff(o));
      break;
    case 2:
      if (!p.leap) {
        mvPlaceX(o, mvXOff(o));
        if (w->t1 >= mvF(268)) {
          w->t1 = 0.0f;
          w->step = 3;
          w->t2 = 0.0f;
          o->groundSpeed = mvScroll();
        }
      } else if (w->t1 >= mvF(285)) {
        // mvFall comes first so that speed.x is the active field; the leg start is taken at the
        // launch, before any rise.
        mvFall(o);
        o->speed.x = mvScroll();
        o->speed.y = -mvF(286);
        w->step = 3;
        w->t1 = 0.0f;
        mvLegStart(o);
        w->blast |= kGmRivalAirborne;
      } else {
        gmRivalMachineHoverStep(o);
      }
      break;
    case 3:
      if (!p.leap) {
        mvPlaceX(o, mvXOff(o));
        mvSetTilt(o, mvLean(p.outTilt, p.outStrength, p.outFrames, w->t2));
        tiltSet = true;
        if (w->t2 >= mvF(p.outLean)) {
          w->step = 4;
          mvLegStart(o);
          w->blast |= kGmRivalAirborne;
          gmRivalMachineBlast(o);
          w->t1 = 0.0f;
        }
      } else {
        // The ease drives x while gravity and the launch speed shape the height, so landing and
        // ease need not end together. The clamp holds x at the near point if the jump lasts
        // longer.
        w->t1 = std::min(w->t1, mvF(p.outLength));
        mvPlaceX(o, gmRaceEase(mvI(p.outEase), w->legStart[0], mvF(p.near), mvF(p.outLength), w->t1));
        mvLeapLanding(o);
      }
      break;
    case 4:
      if (!p.leap) {
        // Clamped so that a frame running past the length lands on the near point and not beyond
        // it.
        mvPlaceX(o, gmRaceEase(mvI(p.outEase), w->legStart[0], mvF(p.near), mvF(p.outLength),
                               std::min(w->t1, mvF(p.outLength))));
        mvLegTilt(o, p, false);
        tiltSet = true;
        if (w->t1 >= mvF(p.outLength)) {
          mvSwayReset(w);
          w->step = 5;
          w->t1 = 0.0f;
          w->blast = (w->blast & ~kGmRivalAirborne) | kGmRivalBlastEnd1;
          gmRivalMachineDust(o);
        }
      } else {
        mvPlaceX(o, mvF(p.near));
        mvLeapLanding(o);
      }
      break;
    case 5:
      mvPlaceX(o, mvF(p.near));
      if (w->t1 >= mvF(p.pause)) {
        w->t1 = 0.0f;
        w->step = 6;
        w->t2 = 0.0f;
      }
      break;
    case 6:
      // No leg start is stored for the way back: the machine is held at the near point, and step 7
      // eases from that word.
      mvPlaceX(o, mvF(p.near));
      mvSetTilt(o, mvLean(p.backTilt, p.backStrength, p.backFrames, w->t2));
      tiltSet = true;
      if (w->t2 >= mvF(p.backLean)) {
        w->blast |= kGmRivalAirborne;
        w->step = 7;
        gmRivalMachineBlast2(o);
        w->t1 = 0.0f;
      }
      break;
    case 7:
      mvPlaceX(o, gmRaceEase(mvI(p.backEase), mvF(p.near), mvF(30), mvF(p.backLength),
                             std::min(w->t1, mvF(p.backLength))));
      mvLegTilt(o, p, true);
      tiltSet = true;
      if (w->t1 >= mvF(p.backLength)) {
        mvSwayReset(w);
        w->step = 8;
        w->t1 = 0.0f;
        w->blast = (w->blast & ~kGmRivalAirborne) | kGmRivalBlastEnd2;
        gmRivalMachineDust(o);
      }
      break;
    case 8:
      mvPlaceX(o, mvF(30));
      if (mvLandMotion(o)) w->step = 9;
      break;
    case 9:
      mvPlaceX(o, mvF(30));
      if (gmRivalMachineEnded(o)) w->step = 10;
      break;
    default:
      gmRivalMachineHoverStep(o);
      if (mvSettled(o)) {
        mvToState(o, kGmRivalMachineHover);
        return;
      }
      tiltSet = true;
      break;
  }
  if (!tiltSet) mvTiltTo(o, 0, step);
  mvTrackFall(o);
}

void mvDashHook(GM_OBJ_WORK* o) { mvPlanHook(o, kDash); }
void mvLeapHook(GM_OBJ_WORK* o) { mvPlanHook(o, kLeap); }

// Clears the two end bits set at the end of the legs; the hook itself does not clear them, so they
// would otherwise still be set from an earlier dash or leap.
void mvPlanEnter(GM_OBJ_WORK* o, GM_OBJ_FUNC hook) {
  mvMoveEnter(o, hook);
  W* w = mv(o);
  w->t1 = w->t2 = 0.0f;
  w->blast &= ~(kGmRivalBlastEnd1 | kGmRivalBlastEnd2);
}
void mvStDash(GM_OBJ_WORK* o) { mvPlanEnter(o, mvDashHook); }
void mvStLeap(GM_OBJ_WORK* o) { mvPlanEnter(o, mvLeapHook); }

// ---- 7 route ----
void mvRouteLeg(GM_OBJ_WORK* o) {
  W* w = mv(o);
  w->legStart[0] = w->legEnd[0];
  w->legStart[1] = w->legEnd[1];
  w->legEnd[0] = mvF(mvRouteWord(w->route, 1 + w->leg));
  w->legEnd[1] = mvF(mvRouteWord(w->route, 3 + w->leg));
  w->t1 = 0.0f;
}

// Step 0 waits for the current motion and lifts off, step 1 runs the legs, and step 2 idles until
// another state is set. The first pass goes to the route's height at the machine's own x, because
// legEnd[0] is the current offset.
void mvRunHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (w->step == 0) {
    if (w->motion != 0 && !gmRivalMachineEnded(o)) {
      gmRivalMachineHoverStep(o);
      return;
    }
    if (w->motion != 0) gmRivalMachineMotion(o, 0, true);
    mvAirOn(o, kGmMoveWasGround | kGmMoveGravity | kGmMoveGround, kMvAirFloat);
    // Raised by one unit so that the float begins clear of the ground it stood on.
    o->pos.y -= 1.0f;
    o->speed.x = mvScroll();
    o->speed.y = 0.0f;
    o->groundSpeed = 0.0f;
    mvLegStart(o);
    w->blast |= kGmRivalAirborne;
    w->legEnd[0] = mvXOff(o);
    mvTiltTo(o, 0, mvTiltStep());
    w->step = 1;
    return;
  }
  if (w->step != 1) return;
  const int32_t count = mvI(mvRouteWord(w->route, 0));
  const int32_t strength = mvI(mvRouteWord(w->route, 5 + w->leg));
  const float frames = mvF(mvRouteWord(w->route, 7 + w->leg));
  mvTiltTo(o, 0, mvTiltStep());
  w->t1 = std::min(w->t1 + gmObjSys.timeStep, frames);
  const float yo = gmRaceEase(strength, w->legStart[1], w->legEnd[1], frames, w->t1);
  const float xo = gmRaceEase(strength, w->legStart[0], w->legEnd[0], frames, w->t1);
  mvPlace(o, xo, yo);
  if (w->t1 < frames) return;
  const int32_t was = w->leg;
  ++w->leg;
  if (w->leg >= count) {
    const float px = mvF(mvRouteWord(w->route, 1));
    // A one-leg route may have changed height without reaching its x. From x 120 with the route's
    // x at 300 the gap of 180 is over 16, so leg 0 runs again, now across to 300. From 290 the gap
    // is 10 and the route is done.
    if (was == 0 && std::fabs(xo - px) > kMvNearX) {
      w->leg = 0;
    } else {
      o->speed.x = mvScroll();
      o->angle[0] = 0;
      o->speed.y = 0.0f;
      w->step = 2;
      // Signals gmRaceMachineRouteDone; the state does not end itself, and the machine keeps pace
      // with the scroll meanwhile.
      w->routeDone = 1;
    }
  }
  if (w->leg < count && w->step == 1) mvRouteLeg(o);
}

// A route outside 0 to 2 falls back to 0, which keeps the table index in range. The number stays
// in the work for the drop. legEnd[1] is filled here because mvRouteLeg is not called before the
// first pass.
void mvStRun(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (gmRivalMachineEnded(o)) gmRivalMachineMotion(o, 0, true);
  mvHook(o, mvRunHook);
  w->route = mvControllerRoute();
  if (w->route < 0 || w->route > 2) w->route = 0;
  w->legEnd[1] = mvF(mvRouteWord(w->route, 3));
  mvHoverSeek(o);
  w->step = 0;
  w->t1 = 0.0f;
  w->leg = 0;
  w->ready = 0;
  w->routeDone = 0;
}

// ---- 8 drop ----
void mvDropHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  if (w->step >= 3) {
    gmRivalMachineHoverStep(o);
    if (gmRivalMachineEnded(o)) {
      gmRivalMachineMotion(o, 1, true);
      mvToState(o, kGmRivalMachineHover);
    }
    return;
  }
  const float frames = mvF(mvRouteWord(w->route, 11));
  const int32_t strength = mvI(mvRouteWord(w->route, 10));
  // Read before the timer moves, so the frame that reaches the end is still placed on the target;
  // the scroll speed takes over one frame later. A start within 16 units of word 30 skips the
  // ease.
  const bool past = w->t1 >= frames;
  w->t1 = std::min(w->t1 + gmObjSys.timeStep, frames);
  if (past || std::fabs(w->legStart[0] - mvF(30)) <= kMvNearX)
    mvSpeedX(o) = mvScroll();
  else
    mvPlaceX(o, gmRaceEase(strength, w->legStart[0], mvF(30), frames, w->t1));
  if (!mvGround(o)) {
    mvTrackFall(o);
    return;
  }
  if (w->step == 0) w->step = 1;
  if (w->step == 1) {
    // On the ground with no touchdown and no recorded fall there is nothing left to bounce.
    if (!mvLanding(o) && w->fall <= 0.0f) {
      w->step = 2;
    } else {
      mvLandEffect(o);
      gmRaceLandSpeed(o);
      if (!mvBounce(o, mvF(339), mvF(340), true)) w->step = 2;
      // This landing's speed is used up; the next airborne frame records a new one.
      w->fall = 0.0f;
      return;
    }
  }
  if (w->step == 2 && w->t1 >= frames) {
    gmRaceLandSpeed(o);
    mvLandEffect(o);
    w->blast &= ~kGmRivalAirborne;
    w->step = 3;
    gmRivalMachineDust(o);
    // Runs the step 3 branch in the same frame. The step is already 3, so the call goes one level
    // deep.
    mvDropHook(o);
  }
}

// Uses the route chosen by the last mvStRun. fall is cleared so that a speed from an earlier state
// cannot cause a bounce.
void mvStDrop(GM_OBJ_WORK* o) {
  W* w = mv(o);
  mvFall(o);
  mvHook(o, mvDropHook);
  o->speed.y = -mvF(mvRouteWord(w->route, 9));
  mvLegStart(o);
  w->step = 0;
  w->t2 = 0.0f;
  w->t1 = 0.0f;
  w->ready = 0;
  w->routeDone = 0;
  w->fall = 0.0f;
  mvSwayReset(w);
}

// ---- 9 leave ----
void mvLeaveHook(GM_OBJ_WORK* o) {
  W* w = mv(o);
  mvCount(w->t1);
  mvCount(w->t2);
  switch (w->step) {
    case 0:
      mvHoverSeek(o);
      if (gmRaceEscapeReady()) {
        w->step = 1;
        w->t1 = 0.0f;
      }
      break;
    case 1:
      gmRivalMachineHoverStep(o);
      if (w->t1 >= mvF(391)) {
        w->t1 = 0.0f;
        w->step = 2;
        mvFloat(o);
        o->pos.y -= 1.0f;
        o->speed.x = mvScroll();
        o->speed.y = 0.0f;
        o->groundSpeed = 0.0f;
        mvLegStart(o);
        w->blast |= kGmRivalAirborne;
      }
      break;
    case 2: {
      w->t1 = std::min(w->t1, mvF(396));
      const int32_t n = mvI(395);
      mvPlace(o, gmRaceEase(n, w->legStart[0], mvF(392), mvF(396), w->t1),
              gmRaceEase(n, w->legStart[1], mvF(393), mvF(396), w->t1));
      mvTiltTo(o, 0, mvTiltStep());
      if (w->t1 >= mvF(396)) {
        w->t1 = 0.0f;
        o->angle[0] = 0;
        w->step = 3;
      }
      break;
    }
    case 3:
      mvPlace(o, mvXOff(o), mvYOff(o));
      if (w->t1 >= mvF(397)) {
        w->t1 = 0.0f;
        w->step = 4;
        w->t2 = 0.0f;
        mvLegStart(o);
      }
      break;
    default: {
      const bool gentle = w->t2 <= mvF(398);
      // The cap is relative to the scroll: with scroll 8 and a limit of 2 the speed stops at 10.
      // After word 398's frames the second pair of acceleration and limit applies. t2 is kept
      // apart from t1 because t1 is clamped for the height ease.
      o->speed.x = std::min(o->speed.x + (gentle ? mvF(399) : mvF(400)), mvScroll() + (gentle ? mvF(401) : mvF(402)));
      w->t1 = std::min(w->t1, mvF(406));
      const float yo = gmRaceEase(mvI(405), w->legStart[1], mvF(404), mvF(406), w->t1);
      o->speed.y = gmRaceFromBaseY(yo) - o->pos.y;
      // Both are needed: the height ease must be over and the machine past the exit offset before
      // it and children 1 and 2 are hidden.
      if (w->t1 >= mvF(406) && mvXOff(o) >= mvF(403)) {
        w->t1 = 0.0f;
        mvToState(o, kGmRivalMachineHidden);
        gmRaceChildTo(1, 0);
        gmRaceChildTo(2, 0);
      }
      break;
    }
  }
}

void mvStLeave(GM_OBJ_WORK* o) {
  W* w = mv(o);
  mvHook(o, mvLeaveHook);
  mvHoverSeek(o);
  w->t1 = w->t2 = 0.0f;
  w->step = 0;
}

}  // namespace

const GM_OBJ_FUNC gmRivalMachineEnter[kGmRivalMachineStates] = {
    mvStHidden, mvStEnter, mvStHover, mvStIdle, mvStHop, mvStDash, mvStLeap, mvStRun, mvStDrop, mvStLeave,
};
// Indexed like gmRivalMachineEnter by the state being left. The route has no entry, so ready stays
// 0 from its start until the drop is left.
const GM_OBJ_FUNC gmRivalMachineLeaveFn[kGmRivalMachineStates] = {
    nullptr, mvSettledLeave, mvUnsettle, nullptr, mvReadyFall, mvReady, mvReadyFall, nullptr, mvReady, nullptr,
};

// Without a machine the three queries answer hover, done and ready, so a caller waiting on them
// does not wait forever.
int32_t gmRaceMachineState() {
  const GM_BOSS_WORK* w = gmBossPartOf(gmRaceChild(0));
  return w ? w->states.current : kGmRivalMachineHover;
}

int gmRaceMachineRouteDone() {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineOf(gmRaceChild(0));
  return w ? w->routeDone : 1;
}

int gmRaceMachineReady() {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineOf(gmRaceChild(0));
  return w ? w->ready : 1;
}
