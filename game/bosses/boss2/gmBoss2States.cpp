// Boss2's body states 1 to 12: wait, patrol, claw drop, carry (phase one);
// climb, high patrol, bomb drop (phase two); power-up, hover, spin dash
// (phase three); defeat and flight off.
#include "framework/gsSnd.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/machinery/gmGmkLiftBlock.h"
#include "game/gimmicks/machinery/gmGmkRiseSpike.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// Drives the body as a state machine. An enter function picks the motion and the first step, the
// steps hand over to one another through b2sNext, and gmBoss2SetState moves on to another state
// number, which indexes the two tables at the end. Leave functions undo status bits, boxes and
// flags, so a state can be cut short, for instance by defeat. The number of hits taken decides
// when patrol gives way to the climb and the high patrol to the power-up; from there hover and
// dash alternate. Status bits set here also steer the attached part, the bombs and the effects.
constexpr uint32_t kB2sNoTarget = 0x8000;
constexpr uint32_t kB2sHeldDisp = 0x10;
constexpr uint16_t kB2sDefeatRumble = 0x4000;
constexpr float kB2sPatrolSpeed = 1.2f;
constexpr float kB2sPostInset = 85.0f;
constexpr int32_t kB2sTurnFrames = 60;
// 0xE38 is 3640 of the 65536 units in a full turn, about 20 degrees for each call.
constexpr uint16_t kB2sSpin = 0xE38;
constexpr uint16_t kB2sDashYawRight = 0x3FFF;
constexpr uint16_t kB2sDashYawLeft = 0xBFFF;
constexpr int32_t kB2sBrakeFrames = 50;

GM_BOSS2_WORK* b2sB(GM_OBJ_WORK* o) { return gmBoss2Body(o); }
uint32_t& b2sSt(GM_OBJ_WORK* o) { return gmBossStatus(o); }
const GM_MAP_COLL& b2sLim() { return gmCameraBounds(); }
bool b2sLeft(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispMirrorX) != 0; }
bool b2sEnded(const GM_OBJ_WORK* o) { return gmBossIsMotionDone(o) != 0; }
void b2sStop(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}
void b2sYawByHeading(GM_OBJ_WORK* o) { b2sB(o)->yaw = b2sLeft(o) ? kGmBoss2YawLeft : kGmBoss2YawRight; }
// Gives the x where the patrol ends on the side the body faces, 85 inside the camera bounds. With
// bounds 1000 to 1400 it is 1085 facing left and 1315 facing right.
float b2sPost(const GM_OBJ_WORK* o) {
  return b2sLeft(o) ? float(b2sLim().left) + kB2sPostInset : float(b2sLim().right) - kB2sPostInset;
}
void b2sMoveToPost(GM_OBJ_WORK* o) {
  const float post = b2sPost(o);
  // Time is distance divided by 1.2, so long and short trips have the same average speed: 120
  // units take 100 frames.
  gmBoss2MoveStart(o, post, o->pos.y, std::fabs(post - o->pos.x) / kB2sPatrolSpeed);
}
void b2sTurnBack(GM_OBJ_WORK* o, int32_t frames) {
  // The old heading is read before the flip, because gmBoss2TurnStart needs it along with the yaw
  // of the new one.
  const bool wasLeft = b2sLeft(o);
  o->dispFlags ^= kGmDispMirrorX;
  gmBoss2TurnStart(o, b2sLeft(o) ? kGmBoss2YawLeft : kGmBoss2YawRight, float(frames), wasLeft ? 1 : 0);
}
void b2sStopCue(GM_OBJ_WORK* o) {
  if (GS_SND_CUE* c = b2sB(o)->cue) gsSndStopCue(c, 0);
}
void b2sOwnCue(GM_OBJ_WORK* o, const char* name) {
  if (GS_SND_CUE* c = b2sB(o)->cue) gsSndPlayCue(c, name, 0);
}
// Counts down from 8 points, so 5 points left means 3 hits.
int32_t b2sHits(GM_OBJ_WORK* o) { return 8 - gmBoss2HitPoints(o); }
float b2sDashSpeed() { return gmBoss2FinalZone() ? 7.5f : 5.0f; }
void b2sGate(uint16_t type, bool raise) {
  GM_OBJ_WORK* gate = gmGmkFind(3, type);
  if (!gate) return;
  if (raise) {
    gmGmkLiftBlockRaise(gate);
  } else {
    gmGmkLiftBlockLower(gate);
  }
}
// Resets the counter along with the step, so a timed step starts from 0. Code that assigns step
// directly keeps the counter or sets its own.
void b2sNext(GM_OBJ_WORK* o, GM_OBJ_FUNC step) {
  b2sB(o)->counter = 0;
  b2sB(o)->step = step;
}

// --- state 1: wait ---
void b2sWaitInView(GM_OBJ_WORK* o) {
  if (gmViewIsOutside(o->pos.x, o->pos.y, 0, 0, 0, 0, 0)) return;
  if (++b2sB(o)->counter < 180) return;
  b2sB(o)->counter = 0;
  b2sGate(kGmBoss2GateUpType, true);
  gmBoss2SetState(o, 2);
}
void b2sWaitArena(GM_OBJ_WORK* o) {
  if (gmStageStatus & kGmStBoundsMoving) b2sNext(o, b2sWaitInView);
}
// Keeps the defeated and no-target flags on during the wait; b2sLeaveWait takes both off when the
// fight starts.
void b2sEnterWait(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  gmBoss2SetMotion(o, 0, 1);
  b2sStop(o);
  b2sYawByHeading(o);
  gmStageObj(o)->stageFlags |= kB2sNoTarget;
  b2sNext(o, b2sWaitArena);
}
void b2sLeaveWait(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjDefeated;
  b2sSt(o) &= ~kGmBoss2NoDrop;
  gmStageObj(o)->stageFlags &= ~kB2sNoTarget;
}

// --- state 2: patrol ---
void b2sPatrolTurn(GM_OBJ_WORK* o) {
  // The turn begins before the post is reached, so the rest of the move is carried out while
  // turning.
  gmBoss2MoveStep(o);
  // Enters the same state again, which sets up the move to the opposite post for the new heading.
  if (gmBoss2TurnStep(o) <= 0.0f) gmBoss2SetState(o, 2);
}
// The phase change is tested before the claw, so a body that has taken enough hits does not start
// another drop.
void b2sPatrol(GM_OBJ_WORK* o) {
  b2sYawByHeading(o);
  // In the final zone the limit is 3 points left; elsewhere it is 3 hits, which leaves 5 points.
  const bool phaseTwo = gmBoss2FinalZone() ? gmBoss2HitPoints(o) <= 3 : b2sHits(o) >= 3;
  if (phaseTwo) {
    gmBoss2SetState(o, 5);
    return;
  }
  if (gmBoss2PlayerBelow(o)) {
    gmBoss2SetState(o, 3);
    return;
  }
  if (gmBoss2MoveStep(o) > 60.0f) return;
  b2sTurnBack(o, kB2sTurnFrames);
  // NoDrop, set on leaving the claw state, lasts until this turn. Dropping MoveFxMade is what
  // makes b2pMoveFxMain stop the move effect.
  b2sSt(o) &= ~(kGmBoss2MoveFx | kGmBoss2NoDrop | kGmBoss2MoveFxMade);
  b2sB(o)->step = b2sPatrolTurn;
}
void b2sEnterPatrol(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 1, 0);
  b2sSt(o) |= kGmBoss2MoveFx;
  b2sNext(o, b2sPatrol);
  b2sMoveToPost(o);
}
void b2sClearMove(GM_OBJ_WORK* o) { b2sSt(o) &= ~(kGmBoss2MoveFx | kGmBoss2MoveFxMade); }

// --- state 3: claw drop ---
void b2sClawRest(GM_OBJ_WORK* o) {
  if (++b2sB(o)->counter < 10) return;
  gmBoss2SetState(o, 2);
  gmBoss2GrabBoxOff(o);
}
// Draws the claw up by 1 a call, so from -60 it takes 60 calls. A held player's button presses are
// counted meanwhile, and more than 9 of them open the claw.
void b2sClawRaise(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  b->reach += 1.0f;
  gmBoss2SetReach(o, b->reach);
  gmBoss2Wobble(o);
  o->angle[0] = uint16_t(qxTruncInt(float(b->wobbleAngle) * kGmBoss2Degree));
  if (b2sSt(o) & kGmBoss2Holding) {
    // A press starts a wobble only when none is running, so quick presses do not restart it.
    if (gmBoss2CountPresses(o) && b->wobbleStep == 0) b->wobbleStep = 2;
    gmBoss2Hold(o);
    if (b->presses > 9) gmBoss2LetGo(o);
  }
  // The claw must be up and the wobble back at angle 0. The reach can pass 0 while the wobble runs
  // out, so the next line sets it to exactly 0.
  if (b->reach < 0.0f || o->angle[0] != 0) return;
  gmBoss2SetReach(o, 0.0f);
  if (b2sSt(o) & kGmBoss2Holding) {
    gmBoss2SetState(o, 4);
  } else {
    b2sNext(o, b2sClawRest);
  }
}
void b2sClawClose(GM_OBJ_WORK* o) {
  gmBoss2Hold(o);
  if (!b2sEnded(o)) return;
  gmBoss2SetMotion(o, 6, 0);
  b2sNext(o, b2sClawRaise);
  // An empty claw cannot catch anyone on the way up, since its grab box is switched off before the
  // raise.
  if (!(b2sSt(o) & kGmBoss2Holding)) gmBoss2GrabBoxOff(o);
}
void b2sClawLower(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  b->reach -= 6.0f;
  gmBoss2SetReach(o, b->reach);
  // Goes down 6 a call, so from 0 it reaches -60 on the tenth call; catching a player ends the
  // descent sooner.
  if (!(b2sSt(o) & kGmBoss2Holding) && b->reach > -60.0f) return;
  b2sStopCue(o);
  gsSndPlayCue(nullptr, "Boss2_02", 0);
  b2sNext(o, b2sClawClose);
}
void b2sClawPause(GM_OBJ_WORK* o) {
  if (++b2sB(o)->counter < 5) return;
  gmBoss2SetMotion(o, 5, 0);
  gmBoss2GrabBoxCatch(o);
  // Played on the body's own cue so that b2sClawLower can stop it when the claw halts.
  b2sOwnCue(o, "Boss2_01");
  b2sNext(o, b2sClawLower);
}
void b2sClawOpen(GM_OBJ_WORK* o) {
  if (!b2sEnded(o)) return;
  gmBoss2SetMotion(o, 3, 0);
  b2sNext(o, b2sClawPause);
}
void b2sEnterClaw(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 2, 0);
  b2sClearMove(o);
  b2sStop(o);
  b2sNext(o, b2sClawOpen);
}
// Brings the claw back to rest however the state ends, and clears the presses so the next player
// caught starts from 0.
void b2sLeaveClaw(GM_OBJ_WORK* o) {
  gmBoss2SetReach(o, 0.0f);
  b2sSt(o) |= kGmBoss2NoDrop;
  b2sB(o)->presses = 0;
}

// --- state 4: carry ---
void b2sCarryEnd(GM_OBJ_WORK* o) {
  if (b2sEnded(o)) gmBoss2SetState(o, 2);
}
void b2sCarryDrop(GM_OBJ_WORK* o) {
  if (++b2sB(o)->counter < 40) return;
  GM_PLY_WORK* p = gmBoss2Held(o);
  // A held player whose status has the carried bit loses only the Holding bit, so the next line
  // does not call gmBoss2LetGo for them.
  if (p && (p->status & kGmPlyStCarried)) b2sSt(o) &= ~kGmBoss2Holding;
  if (b2sSt(o) & kGmBoss2Holding) gmBoss2LetGo(o);
  b2sNext(o, b2sCarryEnd);
}
void b2sCarry(GM_OBJ_WORK* o) {
  gmBoss2Hold(o);
  // Both steps are run before the test, so the turn and the move advance together and neither
  // waits for the other.
  const float t = gmBoss2TurnStep(o);
  const float m = gmBoss2MoveStep(o);
  if (t > 0.0f || m > 0.0f) return;
  b2sClearMove(o);
  gmBoss2SetMotion(o, 8, 0);
  b2sNext(o, b2sCarryDrop);
}
void b2sEnterCarry(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 7, 0);
  // The target is the middle of the camera bounds: 1000 to 1400 gives 1200.
  const float tx = float(b2sLim().left) + float(b2sLim().right - b2sLim().left) / 2.0f;
  gmBoss2MoveStart(o, tx, o->pos.y, std::fabs(tx - o->pos.x) / kB2sPatrolSpeed);
  b2sYawByHeading(o);
  // Discards any unfinished turn. If no new turn starts below, b2sCarry would otherwise wait on
  // the old one.
  b2sB(o)->eased.turnFrames = 0.0f;
  // Turns only if the middle lies behind the body.
  if ((b2sLeft(o) && tx >= o->pos.x) || (!b2sLeft(o) && tx < o->pos.x)) b2sTurnBack(o, kB2sTurnFrames);
  b2sSt(o) |= kGmBoss2MoveFx;
  b2sNext(o, b2sCarry);
  gmGmkRiseSpikeRaiseAll();
}
void b2sLeaveCarry(GM_OBJ_WORK* o) {
  b2sSt(o) &= ~(kGmBoss2MoveFx | kGmBoss2Holding | kGmBoss2MoveFxMade);
  gmBoss2GrabBoxOff(o);
  gmGmkRiseSpikeLowerAll();
}

// --- state 5: climb ---
void b2sClimb(GM_OBJ_WORK* o) {
  if (gmBoss2MoveStep(o) <= 0.0f) gmBoss2SetState(o, 6);
}
void b2sClimbWait(GM_OBJ_WORK* o) {
  if (!b2sEnded(o)) return;
  gmBoss2MoveStart(o, o->pos.x, o->pos.y - 100.0f, 60.0f);
  gmCameraMgr.zoomTarget = 0.72f;
  // From a zoom of 1.0, a step of 0.0046667 reaches 0.72 in 60 frames, the same time as the climb
  // of 100 units.
  gmCameraMgr.zoomStep = 0.0046667f;
  gmMapViewExtra = 1;
  b2sNext(o, b2sClimb);
}
void b2sEnterClimb(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 17, 1);
  b2sClearMove(o);
  b2sNext(o, b2sClimbWait);
}
void b2sLeaveClimb(GM_OBJ_WORK* o) { b2sSt(o) &= ~(kGmBoss2MoveFx | kGmBoss2NoDrop | kGmBoss2MoveFxMade); }

// --- state 6: high patrol ---
void b2sHighTurn(GM_OBJ_WORK* o) {
  gmBoss2MoveStep(o);
  if (gmBoss2TurnStep(o) <= 0.0f) gmBoss2SetState(o, 6);
}
void b2sHigh(GM_OBJ_WORK* o) {
  b2sYawByHeading(o);
  // The final zone has no bomb phase: the state ends at once and goes on to the power-up.
  if (gmBoss2FinalZone()) {
    gmBoss2SetState(o, 8);
    return;
  }
  if (b2sHits(o) >= 5) {
    // After 5 hits the body stops advancing its move and waits for the motion to end, and no new
    // bomb is started.
    if (b2sEnded(o)) gmBoss2SetState(o, 8);
    return;
  }
  if (gmBoss2PlayerBelow(o)) {
    gmBoss2SetState(o, 7);
    return;
  }
  if (gmBoss2MoveStep(o) > 60.0f) return;
  b2sTurnBack(o, kB2sTurnFrames);
  b2sSt(o) &= ~(kGmBoss2MoveFx | kGmBoss2NoDrop | kGmBoss2MoveFxMade);
  b2sB(o)->step = b2sHighTurn;
}
void b2sEnterHigh(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 9, 0);
  b2sSt(o) |= kGmBoss2MoveFx;
  b2sNext(o, b2sHigh);
  b2sMoveToPost(o);
}

// --- state 7: bomb drop ---
void b2sBombEnd(GM_OBJ_WORK* o) {
  if (b2sEnded(o)) gmBoss2SetState(o, 6);
}
void b2sBombRelease(GM_OBJ_WORK* o) {
  if (!b2sEnded(o)) return;
  // Tells the carried bomb to fall; b2pBombCarried clears the bit when it acts on it.
  b2sSt(o) |= kGmBoss2BombGo;
  b2sNext(o, b2sBombEnd);
}
void b2sBombSpawn(GM_OBJ_WORK* o) {
  if (GM_OBJ_WORK* bomb = gmEvtSpawnObj(kGmBoss2BombType, o->pos.x, o->pos.y, 0, nullptr, 0)) {
    // The bomb finds its carrier through this handle. Without it the bomb would take the body for
    // gone and fall straight away.
    bomb->parent = gmObjHandle(o);
    gmBoss2Count(bomb, gmBoss2StageOf(o));
  }
  b2sNext(o, b2sBombRelease);
}
void b2sEnterBomb(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 10, 0);
  b2sClearMove(o);
  b2sStop(o);
  b2sNext(o, b2sBombSpawn);
}
void b2sLeaveBomb(GM_OBJ_WORK* o) { b2sSt(o) |= kGmBoss2NoDrop; }

// --- state 8: power-up ---
void b2sPowerEnd(GM_OBJ_WORK* o) {
  if (b2sEnded(o)) gmBoss2SetState(o, 9);
}
void b2sPowerCharge(GM_OBJ_WORK* o) {
  // The flames light on the 119th call, and the state then waits for the motion to end.
  if (++b2sB(o)->counter < 119) return;
  gmBoss2Flames(o);
  b2sOwnCue(o, "FinalBoss11");
  b2sNext(o, b2sPowerEnd);
}
void b2sEnterPower(GM_OBJ_WORK* o) {
  gmBoss2SetMotion(o, 12, 1);
  gmStageObj(o)->box[2].flags |= kGmHitActive;
  b2sStop(o);
  b2sNext(o, b2sPowerCharge);
  if (!gmBoss2FinalZone()) gmSoundPlayBossMusic();
}
void b2sLeaveNoDrop(GM_OBJ_WORK* o) { b2sSt(o) &= ~kGmBoss2NoDrop; }

// --- state 9: hover ---
void b2sHover(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  ++b->hover;
  if (b->hover == 120 && gmBoss2FinalZone()) gmGmkRiseSpikeLowerAll();
  if (b->hover < 240) return;
  b->hover = 0;
  gmBoss2SetState(o, 10);
}
void b2sEnterHover(GM_OBJ_WORK* o) {
  b2sStop(o);
  b2sYawByHeading(o);
  gmBoss2SetMotion(o, 15, 0);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Sets the boxes again on every entry, since a dash calls gmBoss2BoxesDash before the body comes
  // back here.
  gmHitBoxSet(&so->box[1], -8, -8, 8, 8, so->box[1].zMin, so->box[1].zMax);
  so->box[1].flags |= kGmHitActive;
  so->box[0].flags |= kGmHitActive;
  gmBoss2GrabBoxRam(o);
  b2sNext(o, b2sHover);
  if (gmBoss2FinalZone()) gmGmkRiseSpikeRaiseAll();
}
void b2sLeaveHover(GM_OBJ_WORK* o) { o->moveFlags |= 0x1000u; }

// --- state 10: spin dash ---
void b2sSpinOn(GM_OBJ_WORK* o) {
  const bool left = b2sLeft(o);
  // The cast wraps the roll within 16 bits, so turning left past 0 goes on from the top of the
  // range.
  o->angle[2] = uint16_t(o->angle[2] + (left ? -kB2sSpin : kB2sSpin));
  b2sB(o)->yaw = left ? kB2sDashYawLeft : kB2sDashYawRight;
}
void b2sBrake(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  // True within one spin step of upright on either side, as 0x10000 - 0xE38 is 0xF1C8. The roll
  // then snaps to 0 and stays there, because 0 passes the test again.
  if (o->angle[2] < kB2sSpin || o->angle[2] > 0xF1C7) {
    o->angle[2] = 0;
    b2sYawByHeading(o);
  } else {
    b2sSpinOn(o);
  }
  const int32_t n = b->counter;
  b->counter = n - 1;
  if (n > 0) {
    // The share removed grows as n falls from 50: the first call takes 2/50, so a speed of 5
    // becomes 4.8, and n = 2 takes all that is left. The test on n keeps the division away from 0.
    o->speed.x -= (2.0f / float(n)) * o->speed.x;
    o->speed.y -= (2.0f / float(n)) * o->speed.y;
  }
  if (b->counter >= 1) return;
  b->counter = 0;
  b2sYawByHeading(o);
  b2sStop(o);
  o->angle[2] = 0;
  gmBoss2SetState(o, 9);
}
// Aims at the current path point again on each call. Points on the way count as reached within 8,
// but the last one within 64, which leaves room to brake.
void b2sFly(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  float x = 0.0f, y = 0.0f;
  gmBoss2PathPoint(o, &x, &y);
  gmBoss2Aim(o, x, y, b2sDashSpeed());
  b2sSpinOn(o);
  if (b->pathPoint >= gmBoss2PathEnd(o)) {
    if (!gmBoss2Near(o, x, y, 64.0f)) return;
    // b2pJetMain kills the jets once this bit is gone.
    b2sSt(o) &= ~kGmBoss2Jets;
    gmBoss2DashBurst(o);
    b->extFlags &= ~kGmBoss2ExtDash;
    // The brake counts down from 50, so the step is assigned directly and not through b2sNext,
    // which would reset the counter to 0.
    b->counter = kB2sBrakeFrames;
    b->step = b2sBrake;
    return;
  }
  if (!gmBoss2Near(o, x, y, 8.0f)) return;
  ++b->pathPoint;
  gmBoss2PathPoint(o, &x, &y);
  gmBoss2Aim(o, x, y, b2sDashSpeed());
  b2sOwnCue(o, "Boss2_05");
}
void b2sLaunch(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  const float t = gmBoss2TurnStep(o);
  ++b->counter;
  // Launch needs at least 10 calls and a finished turn, whichever takes longer.
  if (b->counter <= 9 || t > 0.0f) return;
  b->counter = 0;
  float x = 0.0f, y = 0.0f;
  gmBoss2PathPoint(o, &x, &y);
  gmBoss2Aim(o, x, y, b2sDashSpeed());
  gmBoss2BoxesDash(o);
  gmBoss2SetMotion(o, 14, 0);
  b->step = b2sFly;
  // Creates the jets only as flight begins; they last until b2sFly or defeat clears their bit.
  gmBoss2Jets(o);
  b2sSt(o) |= kGmBoss2Dashing;
  b->extFlags |= kGmBoss2ExtDash;
}
void b2sPick(GM_OBJ_WORK* o) {
  if (!b2sEnded(o)) return;
  GM_BOSS2_WORK* b = b2sB(o);
  b->pathRow = gmBoss2PathRow(o);
  b->pathCol = int32_t(gmRand() % 3u);
  b->pathPoint = 1;
  // Clears an old turn so that b2sLaunch does not wait on it when the chosen point lies ahead and
  // no turn is started.
  b->eased.turnFrames = 0.0f;
  if (gmBoss2PointBehind(o)) b2sTurnBack(o, 20);
  gmBoss2SetMotion(o, 14, 0);
  b2sNext(o, b2sLaunch);
}
void b2sWindUp(GM_OBJ_WORK* o) {
  if (!b2sEnded(o)) return;
  gmBoss2SetMotion(o, 16, 0);
  b2sNext(o, b2sPick);
}
void b2sEnterDash(GM_OBJ_WORK* o) {
  b2sStop(o);
  gmBoss2SetMotion(o, 15, 0);
  b2sB(o)->extFlags &= ~kGmBoss2ExtDash;
  b2sNext(o, b2sWindUp);
}
// Clears the dash bits here too, because defeat can end the dash before b2sFly gets to the brake.
void b2sLeaveDash(GM_OBJ_WORK* o) {
  o->moveFlags |= 0x1000u;
  b2sSt(o) &= ~kGmBoss2Dashing;
  b2sB(o)->extFlags &= ~kGmBoss2ExtDash;
}

// --- state 11: defeat ---
void b2sDefeatEnd(GM_OBJ_WORK* o) {
  if (++b2sB(o)->counter >= 120) gmBoss2SetState(o, 12);
}
// Steps the whiteout for 40 calls, then changes the body to its burnt look and throws off the
// debris in one go.
void b2sDefeatBurn(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  gmBossWhiteoutStep(&b->whiteout);
  if (++b->counter < 40) return;
  if (GM_MODEL* m = o->model) {
    m->flags |= 0x10000000u;
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
  // Passes the burnt look on to the attached part, which applies it to its own model and clears
  // the bit.
  b2sSt(o) |= kGmBoss2Burnt;
  gmBoss2Smokes(o);
  b2sNext(o, b2sDefeatEnd);
  gmBoss2Debris(o);
  gmCameraMgr.zoomTarget = 1.0f;
  // Going from 0.72 back to 1.0 at this step takes 120 frames, as long as b2sDefeatEnd waits.
  gmCameraMgr.zoomStep = 0.0023333f;
  gmMapViewExtra = 0;
}
void b2sDefeatLand(GM_OBJ_WORK* o) {
  // y grows downward, so the fall goes on until the body is 150 above the lower bound; with a
  // bound of 1000 that is 850.
  if (o->pos.y < float(b2sLim().bottom) - 150.0f) return;
  GM_BOSS2_WORK* b = b2sB(o);
  o->moveFlags &= ~kGmMoveGravity;
  b2sSt(o) |= kGmBoss2Landed;
  b2sStop(o);
  gsSndPlayCue(nullptr, "Boss0_03", 0);
  gmGmkRumble(0, kB2sDefeatRumble, 120.0f);
  gmBossWhiteoutStart(&b->whiteout);
  if (GM_EFF_WORK* e = gmEffSpawn(8, o)) e->obj.pos.z = o->pos.z + 32.0f;
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += 1000;
  b2sNext(o, b2sDefeatBurn);
}
void b2sDefeatBlast(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  // Steps the explosions on calls 1 to 119; call 120 turns gravity on and lets the body drop.
  if (++b->counter < 120) {
    gmBossExplosionStep(&b->explosion);
    return;
  }
  o->moveFlags |= kGmMoveGravity;
  b2sNext(o, b2sDefeatLand);
}
void b2sDefeatWait(GM_OBJ_WORK* o) {
  GM_BOSS2_WORK* b = b2sB(o);
  if (++b->counter < 40) return;
  b->explosion = GM_BOSS_EXPLOSION{gmObjHandle(o), 0, 10, 30, o->pos.x, o->pos.y, 80.0f, 80.0f};
  b2sNext(o, b2sDefeatBlast);
}
void b2sEnterDefeat(GM_OBJ_WORK* o) {
  // A player the claw still holds is let go first.
  if (gmBoss2Held(o)) gmBoss2LetGo(o);
  o->flags |= kGmObjDefeated;
  b2sStop(o);
  o->dispFlags |= kB2sHeldDisp;
  gmStageObj(o)->stageFlags |= kB2sNoTarget;
  // Makes the flames stop by themselves, since b2pFlameMain watches this bit; the jets bit below
  // does the same for the jets.
  b2sSt(o) &= ~kGmBoss2Flames;
  b2sNext(o, b2sDefeatWait);
  b2sStopCue(o);
  b2sSt(o) &= ~kGmBoss2Jets;
  // Needed here because a final-zone hover can be cut short with the spikes still up, and
  // b2sLeaveHover does not lower them.
  gmGmkRiseSpikeLowerAll();
  if (!gmBoss2FinalZone()) gmSoundReturnToStageMusic();
}
void b2sLeaveDefeat(GM_OBJ_WORK* o) {
  o->dispFlags &= ~kB2sHeldDisp;
  o->flags &= ~kGmObjDefeated;
}

// --- state 12: fly off ---
void b2sRiseStep(GM_OBJ_WORK* o) {
  o->speed.x = 0.0f;
  o->accel.x = o->accel.y = 0.0f;
  o->speed.y = -1.6f;
}
void b2sFlyExit(GM_OBJ_WORK* o) {
  b2sRiseStep(o);
  if (o->pos.y > float(b2sLim().top) - 64.0f) return;
  // Reports the end of the fight to the stage once the body is 64 above the upper bound; the step
  // is then cleared, so this happens once.
  if (GM_OBJ_WORK* stage = gmBoss2StageOf(o)) gmBossEvents(stage) |= kGmBoss2Over;
  b2sB(o)->step = nullptr;
}
void b2sFlyRise(GM_OBJ_WORK* o) {
  b2sRiseStep(o);
  // The way out opens while the body is still 192 below the upper bound, before it has left the
  // screen. The final zone gets no camera limit or gate change.
  if (o->pos.y > float(b2sLim().top) + 192.0f) return;
  if (!gmBoss2FinalZone()) {
    gmGmkSpawnCameraLimit(4);
    b2sGate(kGmBoss2GateDownType, false);
  }
  gmEffSpawnBoss(1, o);
  b2sB(o)->step = b2sFlyExit;
}
void b2sEnterFlyOff(GM_OBJ_WORK* o) {
  o->speed.x = 0.0f;
  o->flags |= kGmObjDefeated;
  o->accel.x = 0.0f;
  o->moveFlags |= 0x1100u;
  o->accel.y = -0.16f;
  b2sYawByHeading(o);
  gmBoss2SetMotion(o, 18, 1);
  // Makes the attached part give up its reactions; b2pPartMain clears the bit.
  b2sSt(o) |= kGmBoss2Lost;
  b2sNext(o, b2sFlyRise);
}
void b2sLeaveFlyOff(GM_OBJ_WORK* o) { o->flags &= ~kGmObjDefeated; }

}  // namespace

// Indexed by state number, with null for the unused state 0. Both tables must keep the same order,
// or a state would be left through another state's cleanup.
const GM_OBJ_FUNC gmBoss2StateEnter[kGmBoss2States] = {
    nullptr,       b2sEnterWait,  b2sEnterPatrol, b2sEnterClaw,   b2sEnterCarry,  b2sEnterClimb, b2sEnterHigh,
    b2sEnterBomb,  b2sEnterPower, b2sEnterHover,  b2sEnterDash,   b2sEnterDefeat, b2sEnterFlyOff,
};
const GM_OBJ_FUNC gmBoss2StateLeave[kGmBoss2States] = {
    nullptr,      b2sLeaveWait,   b2sClearMove, b2sLeaveClaw,  b2sLeaveCarry,  b2sLeaveClimb,  b2sClearMove,
    b2sLeaveBomb, b2sLeaveNoDrop, b2sLeaveHover, b2sLeaveDash, b2sLeaveDefeat, b2sLeaveFlyOff,
};
