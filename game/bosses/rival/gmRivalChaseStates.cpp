// The zone-2 rival's states that are not attacks: the arrival on the
// carrier, the chase, leaving and coming back at a phase change or after a
// launcher, the charges, the hit reaction, the defeat and the parked state.
#include <cmath>
#include <initializer_list>

#include "framework/gsSnd.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmBossCarrier.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalChaseSteps.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"

namespace {

// Drives the rival between its attacks. Typically an entry function sets the pose, hit boxes and
// speeds and stores a frame function in stateFunc; that function steps from motion to motion and
// may ask gmPlyChangeState for the next state number. The numbers reach the entries through state
// table 5, so gmRivalChaseStatesInstall has to run before they are used. Step, timer and work
// value live in object words that the states share, and the timer is an integer in the arrival but
// a float in the charge and the defeat, so an entry must set what its frame function reads.
constexpr int32_t kRcsTable = 5;  // the rival's state table
// Motions.
constexpr int32_t kRcsRun = 22;
constexpr int32_t kRcsHurt = 36;
constexpr int32_t kRcsTumble = 37;
constexpr int32_t kRcsTumbleLoop = 38;
constexpr int32_t kRcsArcRise = 44;
constexpr int32_t kRcsArcTop = 45;
constexpr int32_t kRcsArcFall = 46;
constexpr int32_t kRcsArcLand = 47;
constexpr int32_t kRcsArcLandLoop = 48;
constexpr int32_t kRcsWindUp = 166;
constexpr int32_t kRcsHold = 167;
constexpr int32_t kRcsBurst = 168;
constexpr int32_t kRcsFaceBack = 169;
constexpr int32_t kRcsTurn = 173;
constexpr int32_t kRcsRide = 178;
constexpr int32_t kRcsReady = 179;
constexpr int32_t kRcsJumpOff = 180;
constexpr int32_t kRcsFall = 181;
constexpr int32_t kRcsLand = 182;
// States.
constexpr int32_t kRcsChase = 164;
constexpr int32_t kRcsComeBack = 167;
constexpr int32_t kRcsParked = 187;
// The burst frames of the charges.
constexpr float kRcsBurstFrame = 24.0f;
constexpr float kRcsStreakFrame = 30.0f;
// The seat is 15 above the carrier's node.
constexpr float kRcsSeatLift = 15.0f;
// Where the rival comes back: 64 below the view's top, onto ground within 192.
constexpr float kRcsComeBackDrop = 64.0f;
constexpr float kRcsGroundReach = 192.0f;
constexpr float kRcsArcTopSpeed = 0.25f;
constexpr uint32_t kRcsLaunchBoost = 0x4;  // status: the launch adds gravity while rising
constexpr uint32_t kRcsArcLandDisp = 0x400;
constexpr uint32_t kRcsJumpClears = 0x100 | 0x200 | 0x1000 | kGmMoveNoMoveCb | kRz2AirX;
constexpr uint32_t kRcsParkMove = kGmMoveNoMoveCb | kGmMoveNoMap;
// The hit reaction.
constexpr float kRcsHurtSpeedX = 1.5f;
constexpr float kRcsHurtSpeedY = -3.0f;
// The defeat.
constexpr float kRcsDefeatNear = 25.0f;  // squared distance
constexpr float kRcsDefeatDepthFrames = 20.0f;
constexpr int32_t kRcsDefeatEffect = 147;
constexpr int32_t kRcsDefeatScore = 1000;
constexpr uint16_t kRcsDefeatPad = 0x4000;
constexpr float kRcsDefeatPadFrames = 120.0f;
constexpr int16_t kRcsGoneMargin = 128;
// The contact box of the come-back.
constexpr uint8_t kRcsPlayersMask = 3;

void rcsNop(GM_PLY_WORK*) {}

GM_HIT_BOX& rcsBody(GM_PLY_WORK* r) { return r->box[kGmPlyBoxBody]; }

}  // namespace

// Writes the body box directly. The box stays active, so hits still meet it but run into the
// guarded resistance, while gmRivalResistance holds the 1 to be given back later.
void rz2GuardNow(GM_PLY_WORK* r) {
  r->obj.flags &= ~kGmObjDefeated;
  r->mode |= kGmRivalNoHoming;
  GM_HIT_BOX& b = rcsBody(r);
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  b.resistance = kGmRivalGuarded;
  gmRivalResistance = 1;
}

namespace {

void rcsPark(GM_PLY_WORK* r) {
  r->obj.flags |= kGmObjDefeated;
  r->obj.dispFlags |= kGmDispHidden;
  r->obj.moveFlags |= kRcsParkMove;
}

// The carrier holds still (part state 2); without a carrier the rival
// does not wait for one.
bool rcsCarrierHolds() {
  GM_OBJ_WORK* c = gmBossChaseCarrier();
  const int32_t s = gmBossCarrierState(c);
  // A negative state counts as holding, so the arrival moves on at once instead of waiting in
  // kRcsRide.
  return s < 0 || s == kGmBossCarrierHold;
}

void rcsRide(GM_PLY_WORK* r) {
  GM_OBJ_WORK* c = gmBossChaseCarrier();
  GM_VEC3 seat;
  // Without a carrier or a seat the rival keeps its position and angles. Y grows downward, so
  // subtracting kRcsSeatLift raises it.
  if (!c || !gmBossCarrierSeat(c, &seat)) return;
  r->obj.pos = GM_VEC3{seat.x, seat.y - kRcsSeatLift, seat.z};
  for (int i = 0; i < 3; ++i) r->obj.angle[i] = c->angle[i];
}

// ---- 163: arrival ----

void rcsArriveFrame(GM_PLY_WORK* r) {
  // Ride, ready, jump off, fall, land, then the chase. The timer word is an integer flag here: 0
  // while the jump-off motion still plays on the seat, 1 once the rival has left it.
  GM_OBJ_WORK& o = r->obj;
  bool riding = false;
  switch (r->motion) {
    case kRcsRide:
      riding = true;
      if (rcsCarrierHolds()) rz2Motion(r, kRcsReady);
      break;
    case kRcsReady:
      riding = true;
      if (rz2Ended(r)) {
        rz2Motion(r, kRcsJumpOff);
        rz2Timer(r).i = 0;
      }
      break;
    case kRcsJumpOff:
      if (rz2Timer(r).i == 0) {
        riding = true;
        if (rz2Frame(r) >= rz2F(29)) {
          // Must be cleared in the take-off frame itself, or the rcsRide call at the end would put
          // the rival back on the seat.
          riding = false;
          rz2Timer(r).i = 1;
          o.moveFlags = (o.moveFlags & ~kRcsJumpClears) | kGmMoveGravity | kGmMoveFree;
          // The scroll speed is added so that parameter 30 is the jump's speed across the screen,
          // whatever the view is doing.
          o.speed.x = rz2F(30) + rz2Scroll();
          o.speed.y = rz2F(31);
          rz2Cue("RV_Jump");
        }
      } else if (o.speed.y >= 0.0f) {
        rz2Motion(r, kRcsFall, true);
      }
      break;
    case kRcsFall:
      if (rz2Grounded(r)) {
        gmPlyLand(r, o.angle[2]);
        o.speed.x = o.speed.y = 0.0f;
        // The air speeds are dropped and the ground speed takes over the scroll speed, which keeps
        // the landed rival level with the view.
        o.groundSpeed = rz2Scroll();
        rz2Motion(r, kRcsLand);
      }
      break;
    case kRcsLand:
      if (rz2Ended(r)) {
        // The arrival faced right; turning here means gmRivalChaseRun finds the rival already
        // facing left and does not toggle it again.
        gmPlyToggleFacing(r);
        r->action &= ~kRz2DrawMatrix;
        gmPlyChangeState(r, kRcsChase);
        rz2EndBlend(r);
      }
      break;
    default:
      break;
  }
  if (riding) rcsRide(r);
}

// ---- 165: leave to the right ----

void rcsLeaveFrame(GM_PLY_WORK* r) {
  // Step follows the moving-bounds flag: it has to be seen on, then off, then on again before the
  // rival comes back. Flag values on, off, on give step 1, step 2, then the change to state 167.
  // The count runs ahead of the hidden test so that it goes on while the rival is parked.
  const bool limit = (gmStageFlags & kGmStBoundsMoving) != 0;
  int32_t& step = rz2Step(r);
  if (step == 0 && limit)
    step = 1;
  else if (step == 1 && !limit)
    step = 2;
  if (r->obj.dispFlags & kGmDispHidden) {
    if (step == 2 && limit) gmPlyChangeState(r, kRcsComeBack);
    return;
  }
  const GM_BOSS_CHASE_WORK* c = rz2Ctrl();
  // A touch box that already has an onAttack handler is left alone. gmRivalChaseReturn clears the
  // handler, so the test can pass again at the next leave.
  if (c && r->obj.pos.x > c->sectionRight && !r->box[kGmPlyBoxTouch].onAttack) {
    gmRivalSetContactBox(r);
    gmRivalSetContactBoxTall(r);
  }
  if (r->motion == kRcsTurn) {
    gmRivalKeepPace(r);
    if (rz2Ended(r)) {
      gmPlyToggleFacing(r);
      rz2Motion(r, kRcsRun, true);
      rz2Burner(r, 1, true);
    }
  } else if (r->motion == kRcsRun) {
    gmRivalKeepPaceFar(r);
    // Parks 8 short of the screen x where gmRivalChaseReturn puts the rival back: if parameter 32
    // were 400, it would vanish past 392 and reappear at 400.
    if (rz2ScreenX(r) > rz2F(32) - 8.0f) rcsPark(r);
  }
  gmRivalGrowBody(r);
}

// ---- 166: launcher arc ----

void rcsLaunchedFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  const float vy = o.speed.y;
  gmRivalKeepPace(r);
  // Extra gravity while the speed is still upward, which shortens the climb: a speed of -1.0 with
  // gravity 0.2 becomes -0.8 here. From zero on, nothing is added.
  if ((r->status & kRcsLaunchBoost) && o.speed.y < 0.0f) o.speed.y += o.gravity;
  // The entry sets no motion, so this goes on from whichever one is playing; other motions simply
  // run until the landing.
  switch (r->motion) {
    case kRcsArcRise:
      // Positive is downward, so the top motion starts just past the peak: 0.2 keeps the rise
      // motion, 0.3 leaves it.
      if (vy > kRcsArcTopSpeed) rz2Motion(r, kRcsArcTop);
      break;
    case kRcsArcTop:
      if (rz2Ended(r)) rz2Motion(r, kRcsArcFall, true);
      break;
    case kRcsArcLand:
      if (rz2Ended(r)) {
        o.dispFlags |= kRcsArcLandDisp;
        rz2Motion(r, kRcsArcLandLoop, true);
      }
      break;
    default:
      break;
  }
  // Touching ground ends the arc in any motion. The entry of state 167 then moves the rival to its
  // own return point, so the landing place does not matter.
  if (rz2Grounded(r)) {
    gmPlyLand(r, o.angle[2]);
    gmPlyChangeState(r, kRcsComeBack);
  }
}

// ---- 167: come back from the right ----

bool rcsSectionRuns() {
  // A scroll that is giving back or has been asked to end does not count as running, even with its
  // running bit set.
  return (gmGmkScroll.flags & kGmGmkScrollRunning) &&
         !(gmGmkScroll.flags & (kGmGmkScrollGiveBack | kGmGmkScrollEndReq));
}

void rcsComeBackFrame(GM_PLY_WORK* r) {
  gmRivalKeepPace(r);
  // The turn neither starts nor finishes until the section runs; until then the rival just keeps
  // pace.
  if (!rcsSectionRuns() || r->motion == kRcsFaceBack) return;
  if (!gmPlyFacingLeft(r) && r->motion != kRcsTurn) {
    rz2Motion(r, kRcsTurn);
    gmPlyTurnStart(r);
  }
  if (r->motion == kRcsTurn && rz2Ended(r)) {
    gmPlyToggleFacing(r);
    // Set before the change of state because gmRivalChaseRun leaves this motion alone when it is
    // already playing.
    rz2Motion(r, kRcsFaceBack, true);
    gmPlyChangeState(r, kRcsChase);
    r->obj.flags &= ~kGmObjDefeated;
    // Has to follow the change of state: gmRivalChaseRun makes the rival vulnerable, and this puts
    // the guard back.
    gmRivalSetGuard(r);
  }
}

// ---- 169, 181: the charges ----

void rcsChargeFrame(GM_PLY_WORK* r) {
  // Wind-up, timed hold, burst. No motion here leads to another state, unlike rcsLastChargeFrame,
  // which returns to the chase.
  gmRivalKeepPace(r);
  gmRivalGrowBody(r);
  switch (r->motion) {
    case kRcsWindUp:
      if (rz2Ended(r)) rz2Motion(r, kRcsHold, true);
      break;
    case kRcsHold:
      rz2Timer(r).f = gmTimerDec(rz2Timer(r).f);
      // A charge time of zero bursts on the first frame of the hold.
      if (rz2Timer(r).f <= 0.0f) {
        rz2Motion(r, kRcsBurst);
        // rcsChargeStart left the rival vulnerable, so wind-up and hold are the opening for a hit;
        // the guard closes it as the dash begins.
        gmRivalSetGuard(r);
        rz2ArmDash(r);
      }
      break;
    case kRcsBurst:
      rz2BurstFrames(r, 1);
      break;
    default:
      break;
  }
}

void rcsLastChargeFrame(GM_PLY_WORK* r) {
  gmRivalKeepPace(r);
  gmRivalGrowBody(r);
  // No hold and no timer: the wind-up runs straight into the burst. Neither the guard nor the dash
  // box is set here, so what rcsChargeStart armed stays in force.
  if (r->motion == kRcsWindUp) {
    if (rz2Ended(r)) {
      rz2Motion(r, kRcsBurst);
      rz2Cue("k2_Boss2_06");
    }
  } else if (r->motion == kRcsBurst) {
    rz2BurstFrames(r, 6);
    if (rz2Ended(r)) gmPlyChangeState(r, kRcsChase);
  }
}

void rcsChargeStart(GM_PLY_WORK* r, int32_t glow) {
  rz2SetLane(r, false);
  rz2Motion(r, kRcsWindUp);
  // Clears the two once-only bits of rz2BurstFrames. Left over from an earlier charge, they would
  // suppress this one's burst and streak.
  rz2Work(r).i = 0;
  gmRivalSpawnChargeEffect(r, glow);
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  // Played on cue player A, not through rz2Cue, so that rz2StopCueA can cut it off at the burst,
  // on a hit or at the defeat.
  gsSndPlayCue(gmBossChaseCueA(), "k2_Boss2_02", 0);
}

// ---- 185: hit reaction ----

void rcsHurtFrame(GM_PLY_WORK* r) {
  // The entry's rz2AirMode cleared the ground bit, so a rival hit while standing is not taken as
  // landed already.
  if (!rz2Grounded(r)) return;
  gmPlyLand(r, r->obj.angle[2]);
  gmPlyChangeState(r, kRcsChase);
}

// ---- 186: defeat ----

// Speeds of the flight toward the defeat point; the frames it takes (0
// when the point is where the rival is).
float rcsAimDefeat(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // Aims at a point fixed on the screen. With dx 30, dy 40 and parameter 131 at 5, the speeds are
  // 3 plus scroll and 4; the flight takes 40 / 4 = 10 frames, and a depth gap of 20 gives speed.z
  // 2.
  const float dx = rz2F(128) - rz2ScreenX(r);
  const float dy = rz2F(129) - rz2TopY(r);
  const float dz = rz2F(130) - o.pos.z;
  const float dir = std::atan2(dy, dx);
  o.speed.x = std::cos(dir) * rz2F(131) + rz2Scroll();
  o.speed.y = std::sin(dir) * rz2F(131);
  float frames = kRcsDefeatDepthFrames;
  // The vertical distance is preferred because speed.y has no scroll in it. With both distances
  // zero, frames stays at 20 and the depth gap is spread over that time.
  if (dy != 0.0f && o.speed.y != 0.0f)
    frames = std::fabs(dy / o.speed.y);
  else if (dx != 0.0f && o.speed.x != 0.0f)
    frames = std::fabs(dx / o.speed.x);
  o.speed.z = frames > 0.0f ? dz / frames : 0.0f;
  return frames;
}

void rcsDefeatFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  int32_t& step = rz2Step(r);
  // Step 0 waits out half the flight to sound the cue a second time, step 1 is the rest of the
  // flight, step 2 the fall. Arriving early goes straight to 2 and skips that second cue.
  if (step == 0) {
    rz2Timer(r).f = gmTimerDec(rz2Timer(r).f);
    if (rz2Timer(r).f <= 0.0f) {
      rz2Cue("Boss0_02");
      step = 1;
    }
  }
  if (step == 0 || step == 1) {
    const float dx = rz2ScreenX(r) - rz2F(128);
    const float dy = rz2TopY(r) - rz2F(129);
    // Compares squares, so the rival has arrived within 5 units: offsets of 3 and 4 give 25 and
    // pass. Until then the aim is renewed each frame, which follows changes in scroll speed and
    // depth.
    if (dx * dx + dy * dy > kRcsDefeatNear) {
      rcsAimDefeat(r);
      return;
    }
    // Arrival: the flight speeds are replaced by a sideways drift and gravity is switched on,
    // which the entry had turned off.
    o.speed.x = rz2F(132) + rz2Scroll();
    o.speed.y = o.speed.z = 0.0f;
    o.moveFlags |= kGmMoveGravity;
    o.gravity = rz2F(133);
    rz2Motion(r, kRcsTumble);
    gmEffSpawn(kRcsDefeatEffect, &o);
    if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) gmPlyAddScore(kRcsDefeatScore, p1, o.pos.x, o.pos.y);
    rz2Cue("Boss0_03");
    rz2Rumble(kRcsDefeatPad, kRcsDefeatPadFrames);
    step = 2;
    return;
  }
  if (r->motion == kRcsTumble && rz2Ended(r)) rz2Motion(r, kRcsTumbleLoop, true);
  // The entry disabled map collision, so no ground stops the fall; being 128 outside the view is
  // what ends the state.
  if (gmViewIsOutside(o.pos.x, o.pos.y, kRcsGoneMargin, 0, 0, 0, 0)) gmPlyChangeState(r, kRcsParked);
}

}  // namespace

// ---- shared steps ----

void rz2BurstFrames(GM_PLY_WORK* r, int32_t trail) {
  int32_t& done = rz2Work(r).i;
  const float f = rz2Frame(r);
  // Tests for at least the frame plus a done bit, not equality, since playback can step over it:
  // going from 23.5 to 24.5 still fires once. Without a model rz2Frame gives 0 and nothing fires.
  if (f >= kRcsBurstFrame && !(done & kRz2BurstDone)) {
    done |= kRz2BurstDone;
    gmRivalSpawnChargeEffect(r, 2);
    gmRivalSpawnEffect(r, 0);
    gmRivalSpawnEffect(r, trail);
    rz2StopCueA();
    rz2Cue("k2_Boss2_08");
  }
  if (f >= kRcsStreakFrame && !(done & kRz2StreakDone)) {
    done |= kRz2StreakDone;
    gmRivalStreakStart(r);
  }
}


float rz2LaneZ(int front) { return gmPlyLaneDepth(front); }

bool rz2TargetFront() {
  const GM_BOSS_CHASE_WORK* c = rz2Ctrl();
  return c && c->targetLane == 1;
}

void rz2StopCueA() {
  if (GS_SND_CUE* a = gmBossChaseCueA()) gsSndStopCue(a, 0);
}

void rz2Burner(GM_PLY_WORK* r, int32_t mode, bool cue) { gmPlyAttachBurner(r, mode, 0, cue ? 1 : 0); }

void rz2ArmDash(GM_PLY_WORK* r) {
  // Comes first, so that the strength and extents below replace whatever it sets.
  gmRivalArmAttackBox(r);
  GM_HIT_BOX& b = r->box[kGmPlyBoxAttack];
  b.strength = 4;
  b.xMin = -16;
  b.xMax = 16;
  b.yMin = -19;
  b.yMax = 13;
}

void rz2Rumble(uint16_t strength, float frames) {
  for (int32_t slot = 0; slot < 2; ++slot) gmGmkRumble(slot, strength, frames);
}

// ---- entries ----

void gmRivalChaseArrive(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  o.pos = GM_VEC3{};
  r->action |= kRz2DrawMatrix;
  qxMatrixIdentity(&r->poseMatrix);
  // Stays set while the rival rides; kRcsJumpClears removes it at take-off.
  o.moveFlags |= kGmMoveNoMoveCb;
  rz2SetLane(r, false);
  rz2FaceRight(r);
  rz2Motion(r, kRcsRide, true);
  rz2GuardNow(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBody(r, 1);
  rz2Timer(r).i = 0;
  r->stateFunc = rcsArriveFrame;
  // Seats the rival at once, so it does not stay at the zero position until the first frame
  // function runs.
  rcsRide(r);
}

void gmRivalChaseRun(GM_PLY_WORK* r) {
  rz2FaceLeft(r);
  if (r->motion != kRcsFaceBack) rz2Motion(r, kRcsFaceBack, true);
  rz2SetLane(r, false);
  gmRivalKeepPace(r);
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  // The chase has no exit of its own: it keeps pace until a change of state is requested from
  // outside this function.
  r->stateFunc = [](GM_PLY_WORK* p) {
    gmRivalKeepPace(p);
    gmRivalGrowBody(p);
  };
}

void gmRivalChaseLeave(GM_PLY_WORK* r) {
  rz2SetLane(r, false);
  if (gmPlyFacingLeft(r)) {
    rz2Motion(r, kRcsTurn);
    gmPlyTurnStart(r);
  }
  r->obj.dispFlags &= ~kGmDispHidden;
  r->hurtTimer = 0.0f;
  gmRivalSetGuard(r);
  gmRivalResetAttackBox(r);
  gmRivalGrowBody(r);
  // rcsLeaveFrame counts the bounds flag from here; an old value of 2 could bring the rival back
  // too early.
  rz2Step(r) = 0;
  r->stateFunc = rcsLeaveFrame;
}

void gmRivalChaseLaunched(GM_PLY_WORK* r) {
  rz2SetLane(r, false);
  rz2FaceRight(r);
  gmRivalSetGuard(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBody(r, 1);
  r->stateFunc = rcsLaunchedFrame;
}

void gmRivalChaseReturn(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // Undoes the three flag changes of rcsPark. After a launcher arc the rival may not have been
  // parked, and clearing them does no harm.
  o.dispFlags &= ~kGmDispHidden;
  o.moveFlags &= ~kRcsParkMove;
  o.flags &= ~kGmObjDefeated;
  o.pos.x = gmRivalViewLeft() + rz2F(32);
  o.pos.y = gmScrollOriginY() + kRcsComeBackDrop;
  // Looks for ground below the start height. A distance of 150 lowers the rival to 64 + 150 = 214
  // under the scroll origin and lands it; at 192 or more it stays at 64 and is not landed.
  const float d = gmPlyProbeDistance(2, r, kRcsGroundReach, nullptr);
  if (d < kRcsGroundReach) {
    o.pos.y += d;
    gmPlyLand(r, o.angle[2]);
  }
  o.groundSpeed = rz2Scroll();
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  GM_HIT_BOX& touch = r->box[kGmPlyBoxTouch];
  touch.group = 2;
  touch.hitGroups = kRcsPlayersMask;
  touch.resistance = 1;
  touch.flags = (touch.flags & ~kGmHitDisabled) | kGmHitActive;
  touch.onAttack = nullptr;
  touch.xMin = -8;
  touch.xMax = 8;
  touch.yMin = -19;
  touch.yMax = 13;
  rz2Motion(r, kRcsRun, true);
  // Follows the vulnerable and armed setup above and overrides it: the rival runs in guarded, with
  // its attack box reset, until the chase begins.
  gmRivalSetGuard(r);
  gmRivalResetAttackBox(r);
  rz2Burner(r, 1, false);
  r->stateFunc = rcsComeBackFrame;
}

void gmRivalChaseUnused(GM_PLY_WORK* r) {
  rz2SetLane(r, false);
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
}

void gmRivalChaseCharge(GM_PLY_WORK* r) {
  rz2FaceLeft(r);
  rcsChargeStart(r, 0);
  // Stored as a float, the form rcsChargeFrame counts down. The count starts in the hold, so the
  // wind-up's length comes on top of it.
  rz2Timer(r).f = gmBossChaseChargeTime();
  gmRivalKeepPace(r);
  r->stateFunc = rcsChargeFrame;
}

void gmRivalChaseLastCharge(GM_PLY_WORK* r) {
  rcsChargeStart(r, 1);
  r->stateFunc = rcsLastChargeFrame;
}

void gmRivalChaseHurt(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2FaceLeft(r);
  rz2Motion(r, kRcsHurt, true);
  rz2AirMode(r, true);
  // Knocks the rival to the right at 1.5 relative to the view, and upward.
  o.speed.x = rz2Scroll() + kRcsHurtSpeedX;
  o.speed.y = kRcsHurtSpeedY;
  o.groundSpeed = 0.0f;
  r->hurtTimer = rz2F(127);
  // The direct guard is used because the hurt timer has just been started.
  rz2GuardNow(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBody(r, 0);
  gmRivalEndEffect(r);
  // A hit can land during a wind-up, whose cue would otherwise play on.
  rz2StopCueA();
  gmRivalSpawnHurtEffect(r);
  rz2Cue("Boss0_01");
  r->stateFunc = rcsHurtFrame;
}

void gmRivalChaseDefeat(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2SetLane(r, false);
  rz2FaceRight(r);
  rz2StopCueA();
  rz2Motion(r, kRcsRun, true);
  rz2Burner(r, 0, false);
  o.flags |= kGmObjDefeated;
  // Gravity is off so that the aimed speeds give a straight flight.
  rz2AirMode(r, false);
  o.moveFlags |= kGmMoveNoMap;
  rcsAimDefeat(r);
  o.groundSpeed = 0.0f;
  const float dx = rz2F(128) - rz2ScreenX(r);
  // Needs the speed rcsAimDefeat has just set. Taking the scroll out leaves the speed across the
  // screen: 60 to go at 3 is 20 frames, so the timer gets 10. A zero in either gives 0, and the
  // second cue comes on the first frame.
  const float rel = o.speed.x - rz2Scroll();
  rz2Timer(r).f = (dx == 0.0f || rel == 0.0f) ? 0.0f : std::fabs(dx / rel) * 0.5f;
  rz2Step(r) = 0;
  gmRivalDefeatEffects(r);
  gmRivalSetBody(r, 0);
  rz2Cue("Boss0_02");
  r->stateFunc = rcsDefeatFrame;
}

void gmRivalChaseParked(GM_PLY_WORK* r) {
  // The frame function does nothing, so the rival stays hidden and off the map until another state
  // is entered; gmRivalChaseReturn is one that clears these flags.
  rcsPark(r);
  r->stateFunc = rcsNop;
}

void gmRivalChaseStatesInstall() {
  struct Row {
    int32_t state;
    GM_PLY_STATE_FUNC entry;
  };
  // The numbers must agree with kRcsChase, kRcsComeBack and kRcsParked above. Some entries serve
  // several states: gmRivalChaseLeap has 170, 173 and 182, gmRivalChaseParked has 187 and 199.
  static constexpr Row kRows[] = {
      {163, gmRivalChaseArrive},     {164, gmRivalChaseRun},      {165, gmRivalChaseLeave},
      {166, gmRivalChaseLaunched},   {167, gmRivalChaseReturn},   {168, gmRivalChaseUnused},
      {169, gmRivalChaseCharge},     {170, gmRivalChaseLeap},     {171, gmRivalChaseDashA},
      {172, gmRivalChaseSweep},      {173, gmRivalChaseLeap},     {174, gmRivalChaseDashB},
      {175, gmRivalChaseRise},       {176, gmRivalChaseThrow},    {177, gmRivalChaseDescend},
      {178, gmRivalChaseHover},      {179, gmRivalChaseHoming},   {180, gmRivalChaseReturnHover},
      {181, gmRivalChaseLastCharge}, {182, gmRivalChaseLeap},     {183, gmRivalChaseBounce},
      {184, gmRivalChaseBurst},      {185, gmRivalChaseHurt},     {186, gmRivalChaseDefeat},
      {187, gmRivalChaseParked},     {199, gmRivalChaseParked},
  };
  for (const Row& row : kRows) gmPlyStateEntrySet(kRcsTable, row.state, row.entry);
}
