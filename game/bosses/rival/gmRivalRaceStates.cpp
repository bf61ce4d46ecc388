/*
 * Moves the rival through the scripted phases around the race: the flight after its defeat, the
 * run-in, keeping pace after a win and the chase into the crusher after a loss. An entry function
 * sets up position, boxes, motion and counters, then stores a frame function in stateFunc, which
 * advances a step number held in the object's own work. Step, one-shot flag and timer share the
 * same three object words across the phases, so whatever a phase reads has to be reset first.
 * Distances, speeds and delays come from numbered race parameters, measured against the scroll,
 * the controller, the route points or the leading player. The flight and the crash end in state
 * 199, while the run-in hands over to the ordinary race routines.
 */
#include "game/bosses/rival/gmRivalRaceStates.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceRows.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"
#include "shell/gsSysInit.h"

namespace {

constexpr int32_t kRrTable = 5;
constexpr int32_t kRrGone = 199;
// Motions.
constexpr int32_t kRrRest = 0;
constexpr int32_t kRrTurn = 8;
constexpr int32_t kRrStop = 10;
constexpr int32_t kRrRun = 22;
constexpr int32_t kRrBrake = 23;
constexpr int32_t kRrBraking = 24;
constexpr int32_t kRrHover = 169;
constexpr int32_t kRrTaunt = 186;
constexpr int32_t kRrWatch = 187;
constexpr int32_t kRrCrash = 37;
constexpr int32_t kRrCrashed = 38;
constexpr int32_t kRrCrashEffect = 174;
constexpr uint32_t kRrCrashSet = 0x8190;
constexpr uint32_t kRrNoSpecial = 0x400;
constexpr int32_t kRrWonAction = 22;
constexpr int32_t kRrBossRun = 162;
// Half-width of the band in which a gap counts as right. For a wanted gap of 100, distances from
// 92 to 108 ask for neither catching up nor falling back, and the speed is simply matched to the
// leader's.
constexpr float kRrPaceBand = 8.0f;
constexpr float kRrBrakeFactor = 1.3f;
constexpr float kRrZoomTolerance = 1.0e-7f;
// Effects.
constexpr int32_t kRrEscapeEffect = 197;
constexpr int32_t kRrSparkleEffect = 198;
// Movement word bits.
constexpr uint32_t kRrAirClear = 0x400000u | kGmMoveGravity | kGmMoveGround;
constexpr uint32_t kRrAirMode = 0x8010;
constexpr uint32_t kRrRunClear = 0x2100;
constexpr uint32_t kRrRunSet = 0x280;
constexpr uint32_t kRrLandClear = 0x400000u | kGmMoveGround;
constexpr uint32_t kRrLandSet = 0x8090;
constexpr uint32_t kRrPushed = 0x200;
constexpr uint32_t kRrNoLand = 0x400000;
constexpr uint32_t kRrTurnBits = 0x80000110;
constexpr float kRrSameSpeed = 1.2e-7f;
// 65536 / (2 pi), from radians to 16-bit angle units: a quarter turn of 1.5708 rad gives 16384.
constexpr float kRrAngleUnits = 10430.378f;
constexpr uint16_t kRrTurnStep = 256;
constexpr int32_t kRrScore = 1000;
constexpr float kRrTauntCueFrame = 58.0f;
// The escape cue fades over 80 units left of the view and 200 right of it.
constexpr float kRrFadeLeftIn = 16.0f;
constexpr float kRrFadeRightOut = 100.0f;
constexpr float kRrFadeLeft = 80.0f;
constexpr float kRrFadeRight = 200.0f;
constexpr float kRrViewWidth = 383.0f;
constexpr int32_t kRrStepMachineLeft = 13;

float rrF(int i) { return gmRaceParamF(i); }
int32_t rrI(int i) { return gmRaceParamI(i); }
int32_t& rrFlag(GM_PLY_WORK* r) { return r->obj.word[0].i; }
int32_t& rrStep(GM_PLY_WORK* r) { return r->obj.word[1].i; }
float& rrTimer(GM_PLY_WORK* r) { return r->obj.word[2].f; }
float rrScroll() { return gmGmkScroll.speed; }
// A zoom of zero or below counts as 1, so the view width scaled by it cannot shrink to nothing or
// turn negative.
float rrZoom() { return gmCameraMgr.zoom > 0.0f ? gmCameraMgr.zoom : 1.0f; }
bool rrEnded(const GM_PLY_WORK* r) { return (r->obj.dispFlags & kGmDispEnded) != 0; }
void rrMotion(GM_PLY_WORK* r, int32_t m, bool loop = false) {
  gmPlySetMotion(r, m);
  if (loop) r->obj.dispFlags |= kGmDispLoop;
}
// Returns a reference, so the caller writes straight into whichever speed is in force: the x speed
// while kGmMoveNoGroundXY is set, the ground speed otherwise.
float& rrSpeed(GM_PLY_WORK* r) {
  return (r->obj.moveFlags & kGmMoveNoGroundXY) ? r->obj.speed.x : r->obj.groundSpeed;
}

// Besides the body box this writes the global gmRivalResistance, so its effect reaches beyond the
// object passed in.
void rrBodyGuarded(GM_PLY_WORK* r) {
  GM_HIT_BOX& b = r->box[kGmPlyBoxBody];
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  b.resistance = kGmRivalGuarded;
  gmRivalResistance = 1;
}

// The turn bits are cleared only together with an actual flip; a rival already facing right keeps
// its status untouched.
void rrFaceRight(GM_PLY_WORK* r) {
  if (!gmPlyFacingLeft(r)) return;
  gmPlyToggleFacing(r);
  r->status &= ~kRrTurnBits;
}

// ---- 195 ----

// The bob moves the draw offset by the step of the current phase every
// frame and never sets it back.
void rrBob(GM_PLY_WORK* r) {
  // At least one frame per phase, since the value divides the counter below.
  const int32_t phase = std::max(1, rrI(362));
  int32_t& n = r->bossCounter;
  if (++n >= 8 * phase) n = 0;
  // Eight phases of x steps lie at parameters 346 to 353 and of y steps at 354 to 361. With a
  // phase of 4 frames the counter runs from 0 to 31, and a count of 13 gives i = 3, that is
  // parameters 349 and 357.
  const int32_t i = n / phase;
  r->obj.drawOffset.x += float(rrI(346 + i));
  r->obj.drawOffset.y += float(rrI(354 + i));
}

void rrSparkle(GM_PLY_WORK* r) {
  float& t = r->bossTimer;
  t = std::max(0.0f, t - gmObjSys.timeStep);
  if (t != 0.0f) return;
  gmEffSpawnExt(kRrSparkleEffect, &r->obj);
  // The mask keeps the next delay within 0 to 15 even when the subtraction goes negative: a draw
  // of 3 gives -3, which masks to 13. A delay of 0 spawns again on the next frame.
  t = float((int32_t(gmRand2()) - 6) & 15);
}

// Rise (step 2) or sink (step 4): eased toward the step's end point on the
// screen, the speeds being what takes the rival there this frame.
void rrGlide(GM_PLY_WORK* r, bool rise) {
  GM_OBJ_WORK& o = r->obj;
  const int s = rise ? 364 : 370;
  const int32_t strength = rrI(rise ? 367 : 373);
  const float frames = rrF(rise ? 368 : 374);
  const float t = std::min(rrTimer(r), frames);
  // The sink starts from parameters 364 and 365, the very end point of the rise, so changing the
  // rise's target moves both ends. The rise starts at the height saved in bossFloat on take-off.
  const float x0 = rise ? rrF(29) : rrF(364);
  const float y0 = rise ? r->bossFloat : rrF(365);
  const float dx = gmRaceEase(strength, x0, rrF(s), frames, t);
  const float dy = gmRaceEase(strength, y0, rrF(s + 1), frames, t);
  // The time was capped at the duration above, so this last frame still aims exactly at the end
  // point before the next step takes over.
  if (t >= frames) {
    rrStep(r) = rise ? 3 : 5;
    rrTimer(r) = 0.0f;
  }
  // The speed is the distance still missing plus the scroll speed. With the origin at 1000, an
  // eased offset of 200, the rival at 1190 and a scroll of 6, it is 6 + (1200 - 1190) = 16.
  o.speed.x = rrScroll() + (gmScrollOriginX() + dx - o.pos.x);
  o.speed.y = (gmRaceBaseY() + dy) - o.pos.y;
  o.speed.z = 0.0f;
}

// The escape cue: full inside the view, fading over 80 units to its left
// and 200 to its right.
float rrEscapeVolume(float x) {
  const float left = gmScrollOriginX() + kRrFadeLeftIn;
  const float right = gmScrollOriginX() + rrZoom() * kRrViewWidth + kRrFadeRightOut;
  if (x < left) return std::max(0.0f, (kRrFadeLeft - (left - x)) / kRrFadeLeft);
  if (x > right) return std::max(0.0f, (kRrFadeRight - (x - right)) / kRrFadeRight);
  return 1.0f;
}

void rrFlyOff(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  const float scroll = rrScroll();
  bool xDone = false;
  // Sideways acceleration waits for the first delay and changes its rate after the second. Until
  // the first has passed the x axis cannot count as done, however far right the rival is.
  if (rrTimer(r) >= rrF(376)) {
    if (o.pos.x > gmScrollOriginX() + rrF(388)) {
      xDone = true;
    } else {
      o.speed.x += rrTimer(r) >= rrF(377) ? rrF(384) : rrF(381);
      o.speed.x = std::min(o.speed.x, scroll + rrF(385));
    }
  }
  // An axis with zero speed counts as finished and is no longer accelerated, so launching with a y
  // or z speed of 0 leaves that axis out of the flight.
  const bool yDone = o.pos.y > gmRaceBaseY() + rrF(389) || o.speed.y == 0.0f;
  if (!yDone) o.speed.y = std::min(o.speed.y + rrF(382), rrF(386));
  const bool zDone = o.pos.z > rrF(390) || o.speed.z == 0.0f;
  if (!zDone) o.speed.z = std::max(o.speed.z + rrF(383), rrF(387));
  // Without any motion relative to the scroll there is no direction to face, so the last heading
  // is kept.
  if (o.speed.z != 0.0f || o.speed.x != scroll) {
    r->action |= kGmPlyAcPose;
    // The heading follows the motion relative to the scroll, turned by half a turn. Flying
    // straight right with no z speed gives an angle of 0, hence 0x8000 once cut to 16 bits. The
    // approach is given a step of 256 units, about 1.4 degrees.
    const int32_t heading = int32_t(std::atan2(-o.speed.z, o.speed.x - scroll) * kRrAngleUnits) - 0x8000;
    o.angle[1] = gmAngleApproach(o.angle[1], uint16_t(heading), kRrTurnStep);
    qxMatrixRotationY(&r->poseMatrix, o.angle[1]);
  }
  gmBossSetFade(gmRaceCue3(), rrEscapeVolume(o.pos.x));
  // The axes finish at different times, and the state ends only when they are done in the same
  // frame. The cue is stopped here because nothing in this phase would fade it any further after
  // the change.
  if (xDone && yDone && zDone) {
    gsSndStopCue(gmRaceCue3(), 0);
    gmPlyChangeState(r, kRrGone);
  }
}

void rrEscapeFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rrBob(r);
  rrSparkle(r);
  rrTimer(r) += gmObjSys.timeStep;
  // A reference into the object's work: rrGlide advances the same word, so its step change is seen
  // here on the next frame.
  int32_t& step = rrStep(r);
  switch (step) {
    case 0: {
      const GM_RACE_CTRL_WORK* c = gmRaceCtrl;
      // The flight holds back until the controller's second action reaches 13 and the hurt timer
      // has run out. Without a controller the rival goes on keeping pace.
      if (!c || c->secondAction != kRrStepMachineLeft || r->hurtTimer != 0.0f) {
        gmRivalKeepPaceFinal(r);
        return;
      }
      step = 1;
      rrTimer(r) = 0.0f;
      return;
    }
    case 1:
      gmRivalKeepPaceFinal(r);
      // Take-off needs both the delay and a ground speed matching the scroll, so that the glide
      // starts without a jolt sideways.
      if (rrTimer(r) >= rrF(363) && std::fabs(o.groundSpeed - rrScroll()) <= kRrSameSpeed) {
        step = 2;
        rrTimer(r) = 0.0f;
        o.moveFlags = (o.moveFlags & ~kRrAirClear) | kRrAirMode;
        o.pos.y -= 1.0f;
        // Taken after the one-unit lift, because rrGlide uses it as the start height of the rise;
        // measured earlier it would pull the rival back down by that unit.
        r->bossFloat = o.pos.y - gmRaceBaseY();
      }
      return;
    case 2:
      rrGlide(r, true);
      return;
    case 3:
      if (rrTimer(r) >= rrF(369)) {
        step = 4;
        rrTimer(r) = 0.0f;
      }
      return;
    case 4:
      rrGlide(r, false);
      return;
    case 5:
      if (rrTimer(r) >= rrF(375)) {
        step = 6;
        rrTimer(r) = 0.0f;
        o.angle[1] = 0;
        // The x speed is relative to the scroll, as rrFlyOff expects when it compares and caps it.
        // A y or z parameter of 0 marks that axis as finished from the outset.
        o.speed = GM_VEC3{rrF(378) + rrScroll(), rrF(379), rrF(380)};
        rrMotion(r, kRrRun, true);
        gmPlyAttachBurner(r, 0, 0, 1);
      }
      return;
    default:
      rrFlyOff(r);
      return;
  }
}

// ---- 196 ----

void rrRaceInFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  if ((o.moveFlags & kGmMoveGround) && !(o.moveFlags & kRrNoLand)) gmPlyLand(r, o.angle[2]);
  int32_t& step = rrStep(r);
  float& timer = rrTimer(r);
  switch (step) {
    case 0:
      timer = gmTimerInc(timer);
      // The run-in begins from rest after a delay, and rrSpeed picks the speed word that suits the
      // current movement mode.
      if (timer >= rrF(442)) {
        step = 1;
        rrSpeed(r) = rrF(443);
      }
      return;
    case 1:
      if (o.pos.x < gmRaceCtrlX() + rrF(444)) return;
      step = 2;
      gmPlySetMotion(r, kRrBrake);
      gsSndPlayCue(nullptr, "RV_Brake", 0);
      gmPlyEffBrakeDust(r);
      // Braking starts in the same frame as the brake motion, so no frame is spent at full speed
      // past the mark.
      [[fallthrough]];
    case 2:
      o.groundSpeed = gmDecelZero(o.groundSpeed, rrF(445));
      if (r->motion == kRrBrake && rrEnded(r)) rrMotion(r, kRrBraking, true);
      if (o.groundSpeed == 0.0f) {
        rrMotion(r, kRrStop);
        step = 3;
        // Replaces the gmRivalHitSpark handler installed on entry, so from the stop onwards attack
        // contacts no longer call it.
        r->box[kGmPlyBoxAttack].onAttack = gmNop;
      }
      return;
    case 3:
      if (!rrEnded(r)) return;
      rrMotion(r, kRrRest);
      gmPlyFlipFacing(r);
      step = 4;
      timer = 0.0f;
      return;
    case 4:
      timer = gmTimerInc(timer);
      if (timer >= rrF(446)) {
        rrMotion(r, kRrTaunt);
        step = 5;
        timer = 0.0f;
        rrFlag(r) = 0;
      }
      return;
    case 5:
      timer = gmTimerInc(timer);
      // The timer stays past frame 58 for the rest of the taunt, so the flag is what limits the
      // cue to a single play.
      if (rrFlag(r) == 0 && timer >= kRrTauntCueFrame) {
        gsSndPlayCue(nullptr, "k2_BossM_12", 0);
        rrFlag(r) = 1;
      }
      if (!rrEnded(r)) return;
      timer = 0.0f;
      // A hover time of zero or less skips step 6 and goes straight into the turn.
      if (rrF(447) > 0.0f) {
        rrMotion(r, kRrHover, true);
        step = 6;
      } else {
        rrMotion(r, kRrTurn);
        gmPlyTurnStart(r);
        step = 7;
      }
      return;
    case 6:
      timer = gmTimerInc(timer);
      if (timer >= rrF(447)) {
        rrMotion(r, kRrTurn);
        gmPlyTurnStart(r);
        step = 7;
      }
      return;
    case 7:
      if (!rrEnded(r)) return;
      // The facing changes only once the turn motion has ended; this undoes the flip made in step
      // 3, so the rival runs off to the right.
      gmPlyToggleFacing(r);
      rrMotion(r, kRrRun, true);
      o.groundSpeed = rrF(448);
      step = 8;
      return;
    default:
      o.groundSpeed = gmAccelLimit(o.groundSpeed, rrF(449), rrF(450));
      if (o.pos.x < gmRaceCtrlX() + rrF(451)) return;
      // From here the rival races on the pad the controller writes for it.
      o.moveFlags &= ~kRrPushed;
      o.groundSpeed = 0.0f;
      // Main, post and input hook are in place before state 0 is entered, so its entry function
      // already finds the racer's set-up.
      o.main = gmRivalRaceMain;
      o.post = ssPlayerPost;
      r->inputHook = gmRivalRacePad;
      gmPlyChangeState(r, 0);
      return;
  }
}

// ---- 197, 198 ----

float rrLeaderSpeed(const GM_PLY_WORK* l) {
  return (l->obj.moveFlags & kGmMoveNoGroundXY) ? l->obj.speed.x : l->obj.groundSpeed;
}

// The ground speed kept near the leader's: sped up to at most its speed + 5
// while the gap is too wide, slowed to at least its speed - 5 while it is too
// narrow, else brought to it by 0.5 a frame.
void rrFollowSpeed(GM_PLY_WORK* r, float ls, bool faster, bool slower) {
  float& g = r->obj.groundSpeed;
  const float step = rrF(469), spread = rrF(470);
  if (slower) {
    if (g > ls - spread) g = std::max(gmDecelZero(g, step), ls - spread);
  } else if (faster) {
    if (g < ls + spread) g = gmAccelLimit(g, step, ls + spread);
  } else if (g < ls) {
    g = std::min(g + step, ls);
  } else {
    g = std::max(g - step, ls);
  }
}

void rrPutAtMark(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // The previous position moves along, so the jump to the mark does not look like a long movement
  // in that frame.
  o.pos.x = o.prevPos.x = gmGmkRoutePointA.x + rrF(467);
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
}

void rrPaceFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  const GM_PLY_WORK* l = gmRaceLeader();
  const float mark = gmGmkRoutePointA.x;
  int32_t& step = rrStep(r);
  switch (step) {
    case 0:
      // The rival waits at its place until the leader reaches route point A, then starts at the
      // leader's speed rather than from zero.
      if (!l || l->obj.pos.x < mark) return;
      step = 1;
      o.groundSpeed = rrLeaderSpeed(l);
      if (!(l->obj.moveFlags & kGmMoveNoGroundXY)) o.speed.x = l->obj.speed.x;
      return;
    case 1: {
      if (!l) return;
      if (l->obj.pos.x >= mark) {
        // Positive while the rival is ahead. It has to speed up when this lead is too small, the
        // reverse of the chase in rrFinishFrame, where it runs behind.
        const float d = o.pos.x - l->obj.pos.x;
        rrFollowSpeed(r, rrLeaderSpeed(l), d < rrF(468) - kRrPaceBand, d > rrF(468) + kRrPaceBand);
      }
      // The stop at route point B takes precedence over falling back to the wait at the mark.
      // Without a leader this step returns earlier, so the test is not reached.
      if (gmRaceCanStopBy(r, gmGmkRoutePointB.x)) {
        gmPlySetMotion(r, kRrBrake);
        step = 2;
      } else if (l->obj.pos.x < mark && o.pos.x - l->obj.pos.x > rrF(467)) {
        step = 0;
        rrPutAtMark(r);
      }
      return;
    }
    case 2: {
      float& g = o.groundSpeed;
      if (g > 0.0f) g = gmDecelZero(g, kRrBrakeFactor * r->runDecel);
      // The run acceleration is taken off on top of the raised deceleration: with runDecel 0.5 and
      // runAccel 0.05 a frame loses 0.65 + 0.05 = 0.7. The floor at 0 lets the test below detect
      // the stop exactly.
      g = std::max(0.0f, gmAccelLimit(g, -r->runAccel, r->runTop));
      if (r->motion == kRrBrake && rrEnded(r)) rrMotion(r, kRrBraking, true);
      if (g == 0.0f) {
        rrMotion(r, kRrStop);
        step = 3;
      }
      return;
    }
    case 3:
      if (!rrEnded(r)) return;
      gmPlyFlipFacing(r);
      rrMotion(r, kRrWatch);
      step = 4;
      return;
    default:
      return;
  }
}

// The rival runs into the closing door: thrown up, the act's marks when the
// players won, the bonus in any case.
void rrCrash(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  o.flags |= kGmObjDefeated;
  o.speed.x = o.speed.z = 0.0f;
  o.groundSpeed = 0.0f;
  o.moveFlags = (o.moveFlags & ~kRrLandClear) | kRrCrashSet;
  // Negative y is up, so this is a jump at the rival's own strength; the ground bit had to go
  // first for it to leave the floor.
  o.speed.y = -r->jumpSpeed;
  gmPlySetMotion(r, kRrCrash);
  gmEffSpawnExt(kRrCrashEffect, &o);
  if (gmRaceCtrl && gmRaceCtrl->firstAction == kRrWonAction) {
    gsMarkStageKindCleared();
    gmBossTrophyEvent(kGmBossTrophyBeaten);
  }
  gmStageStatus &= ~kRrNoSpecial;
  if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) {
    if (p1->status & kGmPlyStSuper) gmPlyRevertForm(p1);
    p1->score += kRrScore;
  }
  // Leaving step 0 also ends the crusher test in rrFinishFrame, so the bonus, the marks and the
  // cue are given once. The timer starts here because the entry function does not reset it.
  rrStep(r) = 1;
  rrTimer(r) = 0.0f;
  gsSndPlayCue(nullptr, "k2_BossM_09", 0);
  gmRivalPadBurst(0);
  gmRivalPadBurst(1);
}

bool rrPlayersStand() {
  for (int i = 0; i < 2; ++i)
    if (const GM_PLY_WORK* p = gmPlyOfSlot(i); p && p->state != 0) return false;
  return true;
}

void rrFinishFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  if ((o.moveFlags & kGmMoveGround) && !(o.moveFlags & kRrNoLand)) gmPlyLand(r, o.angle[2]);
  const GM_PLY_WORK* l = gmRaceLeader();
  const float behind = rrF(471);
  // Once, and only with the camera at its base zoom: a rival left far behind
  // is brought up behind the leader.
  if (rrFlag(r) == 0 && l && std::fabs(gmCameraMgr.zoom - 1.0f) <= kRrZoomTolerance) {
    // The chance is used up even if the rival turns out to be close enough. With parameters 471
    // and 467 at 100 and 300 and the leader at 5000, a rival left of 4600 is put at exactly 4600.
    rrFlag(r) = 1;
    if (o.pos.x < l->obj.pos.x - behind - rrF(467)) {
      o.pos.x = o.prevPos.x = l->obj.pos.x - behind - rrF(467);
      o.pos.y = gmGmkRoutePointA.y - float(o.mapBox[3]);
      rrFaceRight(r);
      o.moveFlags = (o.moveFlags & ~kRrLandClear) | kRrLandSet;
      gmPlyLand(r, o.angle[2]);
      // On a slope the x speed is only part of the ground speed, so a grounded leader lends the
      // larger of the two.
      const bool onFoot = (l->obj.moveFlags & kGmMoveGround) && l->obj.groundSpeed > l->obj.speed.x;
      o.groundSpeed = onFoot ? l->obj.groundSpeed : l->obj.speed.x;
    }
  }
  if (rrStep(r) == 0) {
    // The speed is adjusted only while the leader is in state 162 or off the ground; at other
    // times the rival keeps what it has.
    if (l && (l->state == kRrBossRun || !(l->obj.moveFlags & kGmMoveGround))) {
      // Measured from the wanted place behind the leader, positive while the rival lags, so here a
      // large value asks for more speed.
      const float d = l->obj.pos.x - behind - o.pos.x;
      rrFollowSpeed(r, rrLeaderSpeed(l), d > rrF(468) + kRrPaceBand, d < rrF(468) - kRrPaceBand);
    }
    if (gmRaceTouchesCrusher(r)) rrCrash(r);
    return;
  }
  if (r->motion == kRrCrash && rrEnded(r)) rrMotion(r, kRrCrashed, true);
  rrTimer(r) += gmObjSys.timeStep;
  // The timer alone is not enough: the rival stays until the players present are back in state 0.
  if (rrTimer(r) > rrF(478) && rrPlayersStand()) gmPlyChangeState(r, kRrGone);
}

}  // namespace

void gmRivalStEscape(GM_PLY_WORK* r) {
  if (r->motion != kRrHover) rrMotion(r, kRrHover, true);
  gmEffSpawnExt(kRrEscapeEffect, &r->obj);
  gmRivalKeepPaceFinal(r);
  rrTimer(r) = 0.0f;
  r->obj.flags &= ~kGmObjDefeated;
  // Zero makes the first sparkle appear on the first frame of the state.
  r->bossTimer = 0.0f;
  r->mode |= kGmRivalNoHoming;
  rrStep(r) = 0;
  r->bossCounter = 0;
  rrBodyGuarded(r);
  gmRivalResetAttackBox(r);
  if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) p1->score += kRrScore;
  gsSndPlayCue(gmRaceCue3(), "k2_BossM_10", 0);
  r->stateFunc = rrEscapeFrame;
}

void gmRivalStRaceIn(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // Without a controller the rival keeps its own height.
  o.pos = GM_VEC3{gmRaceCtrlX() + rrF(439), gmRaceCtrl ? gmRaceCtrl->platformY : o.pos.y, rrF(441)};
  o.prevPos = o.pos;
  o.flags &= ~kGmObjDefeated;
  // This sets kRrPushed as part of 0x280; the hand-over at the end of the run-in clears it again.
  o.moveFlags = (o.moveFlags & ~kRrRunClear) | kRrRunSet;
  o.moveFlags = (o.moveFlags & ~kRrLandClear) | kRrLandSet;
  rrFaceRight(r);
  rrMotion(r, kRrRun, true);
  o.groundSpeed = 0.0f;
  o.speed.x = 0.0f;
  r->mode |= kGmRivalNoHoming;
  GM_HIT_BOX& a = r->box[kGmPlyBoxAttack];
  // The attack box is switched off and given no strength, so the rival cannot hurt the players
  // while it runs in.
  a.flags &= ~kGmHitActive;
  a.strength = 0;
  a.resistance = 1;
  a.onAttack = gmRivalHitSpark;
  rrBodyGuarded(r);
  gmRivalSetBodyFinal(r, 0);
  rrTimer(r) = 0.0f;
  rrStep(r) = 0;
  r->bossFloat = 0.0f;
  gsSndPlayCue(nullptr, "k2_BossM_11", 0);
  r->stateFunc = rrRaceInFrame;
}

void gmRivalStPace(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  gmPlyScaleParams(r, 1.0f, 1.0f, 1.0f);
  const GM_PLY_WORK* l = gmRaceLeader();
  // Too far ahead, the rival waits at the mark for the leader; otherwise, or with no leader, it
  // starts directly in the following step.
  if (l && o.pos.x - l->obj.pos.x > rrF(467)) {
    rrPutAtMark(r);
    rrStep(r) = 0;
  } else {
    rrStep(r) = 1;
  }
  if (r->motion != kRrRun) rrMotion(r, kRrRun, true);
  if (gmPlyFacingLeft(r)) gmPlyFlipFacing(r);
  gmRivalResetAttackBox(r);
  o.flags |= kGmObjDefeated;
  r->stateFunc = rrPaceFrame;
}

void gmRivalStFinish(GM_PLY_WORK* r) {
  gmPlyScaleParams(r, 1.0f, 1.0f, 1.0f);
  if (r->motion != kRrRun) rrMotion(r, kRrRun, true);
  r->obj.flags |= kGmObjDefeated;
  gmRivalResetAttackBox(r);
  rrStep(r) = 0;
  // Allows rrFinishFrame its single catch-up move for this phase.
  rrFlag(r) = 0;
  r->stateFunc = rrFinishFrame;
}

// Only the entry functions go into the table; the frame functions are reached through stateFunc,
// which the entries set.
void gmRivalRaceStatesInstall() {
  gmPlyStateEntrySet(kRrTable, kGmRivalStEscape, gmRivalStEscape);
  gmPlyStateEntrySet(kRrTable, kGmRivalStRaceIn, gmRivalStRaceIn);
  gmPlyStateEntrySet(kRrTable, kGmRivalStPace, gmRivalStPace);
  gmPlyStateEntrySet(kRrTable, kGmRivalStFinish, gmRivalStFinish);
}
