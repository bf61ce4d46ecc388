// The zone-2 fight's 19 states and the way they hold the players: put into
// the boss run, forced to run to the right, lined up at their screen places.
// A player that is missing, carried by the other or coming back into play
// (states 31, 33) is left alone and counts as placed, so neither a full
// task pool nor a carried partner holds the fight up.
#include <algorithm>
#include <cmath>

#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "shell/gsSysInit.h"

namespace {

// Player states the fight uses.
constexpr int32_t kCsPlyRun = 1;
constexpr int32_t kCsPlyTurn = 2;
constexpr int32_t kCsPlyDead = 23;
constexpr int32_t kCsPlyCoopFirst = 46;
constexpr int32_t kCsPlyCoopLast = 52;
constexpr int32_t kCsPlyBossRun = 162;
// Rival states the fight enters and watches.
constexpr int32_t kCsRivalArrive = 163;
constexpr int32_t kCsRivalChase = 164;
constexpr int32_t kCsRivalLeave = 165;
// Compared with the rival's motion, not with its state.
constexpr int32_t kCsRivalChargeEnd = 168;  // the charge's last motion
constexpr int32_t kCsRivalCharge = 169;
constexpr int32_t kCsRivalLeapA = 170;
constexpr int32_t kCsRivalLeapB = 173;
constexpr int32_t kCsRivalShoot = 175;
constexpr int32_t kCsRivalHoming = 178;
constexpr int32_t kCsRivalJumpOff = 181;  // its motion while leaving the carrier; the last charge state
constexpr int32_t kCsRivalLeapC = 182;
constexpr int32_t kCsRivalHit = 185;
constexpr int32_t kCsRivalDefeat = 186;
constexpr int32_t kCsRivalParked = 187;
// The carrier's part states.
constexpr int32_t kCsCarrierAppear = 1;
constexpr int32_t kCsCarrierHold = 2;
constexpr int32_t kCsCarrierLeave = 3;
// Player flag bits: first word, second word.
constexpr uint32_t kCsForced = kGmPlyStInputLocked;  // held running by the fight
constexpr uint32_t kCsMdPaired = 0x4;
constexpr uint32_t kCsMdStayBack = 0x40000;
// Set by csForceRun outside state 16; cleared on entering a phase change and again in state 17.
constexpr uint32_t kCsMdHeldRun = 0x200000;
// Where the course ends a phase change: the camera's left edge at which
// players still behind it die, by phase (state 4, state 6).
constexpr float kCsDeathLine4 = 10272.0f;
constexpr float kCsDeathLine6 = 17952.0f;
// State 6: the front lane ends at this x; the back lane's depth is closed in
// by 4 a frame to 32 short of it.
constexpr float kCsLaneEnd = 17216.0f;
constexpr float kCsLaneGap = 32.0f;
constexpr float kCsLaneStep = 4.0f;
constexpr float kCsPaceNear = 0.1f;
constexpr uint32_t kCsLimitEdges = 4;

// The states use the result without a null test, because they run from the live controller's own
// frame hook.
GM_BOSS_CHASE_WORK* cs() { return gmBossChaseWork(); }
int32_t csInt(int i) { return gmBossChaseParam.w[i].i; }
float csF(int i) { return gmBossChaseParam.w[i].f; }
uint32_t& csFlags(GM_BOSS_CHASE_WORK* c) { return gmBossChaseFlags(c); }

GM_PLY_WORK* csPly(int i) { return gmPlyOfSlot(i); }
GM_PLY_WORK* csRival() { return gmBossRivalFightRival(); }
int32_t csRivalState() {
  const GM_PLY_WORK* r = csRival();
  // With no rival, -1 matches none of the states waited for, so those waits simply go on.
  return r ? r->state : -1;
}
void csRivalTo(int32_t n) {
  if (GM_PLY_WORK* r = csRival()) gmPlyChangeState(r, n);
}
float csRivalScreenX() {
  const GM_PLY_WORK* r = csRival();
  // In csU8 the 0 given without a rival lies short of the required place, so no attack is started.
  return r ? r->obj.pos.x - gmRivalViewLeft() : 0.0f;
}

// A missing player counts as away but not as carried, so csAway and csCarried differ for an empty
// slot.
bool csAway(const GM_PLY_WORK* p) { return !p || gmPlyIsCarried(p); }
bool csCarried(const GM_PLY_WORK* p) { return p && gmPlyIsCarried(p); }
bool csInAir(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveFree) != 0; }

// --- the scroll ---
bool csScrollRuns() { return (gmGmkScroll.flags & kGmGmkScrollCamera) != 0; }
bool csSectionBound() { return (gmGmkScroll.flags & kGmGmkScrollRunning) != 0; }
// Stricter than csSectionBound: once an end is requested this is false, which is how state 3 waits
// for the scroll to run on again after csE3 ended the section.
bool csSectionRuns() {
  return csSectionBound() && !(gmGmkScroll.flags & (kGmGmkScrollGiveBack | kGmGmkScrollEndReq));
}
bool csAtTopSpeed() { return gmGmkScroll.speed >= gmGmkScroll.maxSpeed; }
// Both arguments are parameter word numbers, not values: csScroll(9, 10) sets an acceleration of
// 0.2 and a top speed of 6.
void csScroll(int accel, int top) {
  gmGmkScroll.accel = csF(accel);
  gmGmkScroll.maxSpeed = csF(top);
}
void csEndSection() {
  if (csSectionBound()) gmGmkScroll.flags |= kGmGmkScrollEndReq;
}
// The players' auto-run band (below and above the auto-run speed).
void csBand(int low, int high) {
  // Takes word numbers too: csBand(4, 5) gives 0.3 and 2, while csBand(6, 7) gives the narrower
  // 0.3 and 0.5 used during phase changes.
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = csPly(i)) {
      p->pushLow = csF(low);
      p->pushHigh = csF(high);
    }
  }
}

// --- the players ---
bool csLineUpState(int32_t s) { return s == 1 || s == 4 || s == 5 || s == 6 || s == 7 || s == 16; }

void csLandAndRun(GM_PLY_WORK* p) {
  gmPlyLand(p, p->obj.angle[2]);
  gmPlyChangeState(p, kCsPlyBossRun);
}

// A grounded player goes into the boss run.
void csPutRunning(GM_PLY_WORK* p, int32_t s) {
  // csLineUp calls this every frame, so the test for the boss run keeps the state from being
  // restarted each time, and an airborne player is picked up once it is grounded.
  if (csAway(p) || csInAir(p) || p->state == kCsPlyBossRun) return;
  // Lets a turn begun by csSteer play out instead of being replaced by the run on the next frame.
  if (csLineUpState(s) && p->state == kCsPlyTurn) return;
  if ((s == 1 || s == 4 || s == 6) && (p->mode & kCsMdPaired)) return;
  // csUPhase sets this flag while it waits for the rival; the states that follow it, 5 and 7, take
  // it off again.
  if (s == 5 || s == 7) p->obj.moveFlags &= ~kGmMoveKeepSpeed;
  csLandAndRun(p);
}

// Turns a player to the right, or sets it running when it faces right.
void csSteer(GM_PLY_WORK* p, int32_t s) {
  // A player facing left is only turned here; the run comes later, when csPutRunning finds it on
  // the ground and out of the turn state.
  if (gmPlyFacingLeft(p)) {
    if (csInAir(p))
      gmPlySkidTurn(p);
    else
      gmPlyChangeState(p, kCsPlyTurn);
    return;
  }
  if (csInAir(p)) return;
  if (s == 4 && p->state == kCsPlyBossRun) return;
  if (s == 4 || s == 6) p->obj.moveFlags &= ~kGmMoveKeepSpeed;
  csLandAndRun(p);
}

// The players held running to the right (states 1 and 16, phase changes 4
// and 6). State 16 also takes a carried player.
void csForceRun(int32_t s) {
  // Works once per call, on entering states 1 and 16 and once in each phase change; csLineUp keeps
  // the players running afterwards.
  GM_PLY_WORK* p[2] = {csPly(0), csPly(1)};
  const bool all = s == 16;
  auto takes = [all](const GM_PLY_WORK* q) { return q && (all || !gmPlyIsCarried(q)); };
  for (GM_PLY_WORK* q : p) {
    if (!takes(q)) continue;
    q->status |= kCsForced;
    if (!all) q->mode |= kCsMdHeldRun;
  }
  if (s == 1 || s == 16) {
    // In states 1 and 16 a pairing on either player leaves both unsteered, though their input is
    // already locked.
    const bool paired = (p[0] && (p[0]->mode & kCsMdPaired)) || (p[1] && (p[1]->mode & kCsMdPaired));
    if (paired) {
      if (p[1]) p[1]->mode |= kCsMdStayBack;
      return;
    }
    for (GM_PLY_WORK* q : p)
      if (takes(q)) csSteer(q, s);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (!takes(p[i])) continue;
    // In a phase change the pairing is tested per player, so an unpaired one is still steered.
    if (p[i]->mode & kCsMdPaired) {
      if (i == 1) p[i]->mode |= kCsMdStayBack;
      continue;
    }
    csSteer(p[i], s);
  }
}

// Each player's speed back to the scroll's, into the boss run, steered to
// its screen x; the number of players placed (one left alone counts).
int csLineUp(GM_BOSS_CHASE_WORK* c, int32_t s, int step, int x1, int x2) {
  // The step and x arguments are word numbers. With words 13, 11 and 12 player 1 is sent to screen
  // x 64 and player 2 to 32, with a step of 2.
  int placed = 0;
  const int xs[2] = {x1, x2};
  for (int i = 0; i < 2; ++i) {
    // gmBossChaseRun hands this speed to gmPlySetPush before the state's update runs, so a value
    // set here takes effect on the next frame.
    c->playerSpeed[i] = gmGmkScroll.speed;
    GM_PLY_WORK* p = csPly(i);
    if (csAway(p)) {
      ++placed;
      continue;
    }
    csPutRunning(p, s);
    placed += gmRaceMovePlayer(p, c->playerSpeed[i], csF(xs[i]), csF(step));
  }
  return placed;
}

// Both players let go of the forced run and sent into the run state.
void csReleaseToRun() {
  // Carried players are released too. The held-run mode bit stays set; csEPhase and csU17 clear
  // that one.
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = csPly(i)) {
      p->status &= ~kCsForced;
      gmPlyChangeState(p, kCsPlyRun);
    }
  }
}

void csClearMode(uint32_t bits) {
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = csPly(i)) p->mode &= ~bits;
}

float csCameraLeft() {
  const GM_CAMERA* cam = gmCameraGet(0);
  // The camera's x is the middle of the view, hence the half width; without a camera the scroll
  // origin stands in.
  return cam ? cam->base.x - gmCameraViewWidth() * 0.5f : gmScrollOriginX();
}

// The leading edge of the player's body box.
float csBodyEdge(const GM_PLY_WORK* p) {
  const GM_HIT_BOX& b = p->box[kGmPlyBoxBody];
  return p->obj.pos.x + float(gmPlyFacingLeft(p) ? b.xMin : b.xMax);
}

GM_OBJ_WORK* csCarrier() { return gmBossChaseCarrier(); }
void csCarrierTo(int32_t n) {
  if (GM_OBJ_WORK* o = csCarrier(); gmBossPartOf(o)) gmBossPartSetState(o, n);
}

// ---- enters ----

void csE1(GM_OBJ_WORK*) {
  // Words 9 and 10 start the scroll gently, towards 6. The reach set from word 8 stays on the
  // players until csE17 puts it back to 0.
  GM_BOSS_CHASE_WORK* c = cs();
  csScroll(9, 10);
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = csPly(i)) p->targetReach = csF(8);
  csForceRun(1);
  c->playerSpeed[0] = c->playerSpeed[1] = gmGmkScroll.speed;
}

void csE2(GM_OBJ_WORK*) {
  csCarrierTo(kCsCarrierAppear);
  // The arrival is ordered only when the spawn gave a rival; without one csU2 keeps waiting.
  if (gmRivalChaseSpawn()) csRivalTo(kCsRivalArrive);
}

void csE3(GM_OBJ_WORK*) {
  csEndSection();
  csScroll(43, 44);
  csBand(4, 5);
}

// Shared by states 4 and 6. The section is ended and the rival sent away; csUPhase then waits for
// the rival to be back in state 164 before it touches the players' run.
void csEPhase(GM_OBJ_WORK*) {
  GM_BOSS_CHASE_WORK* c = cs();
  csScroll(38, 39);
  csBand(6, 7);
  csClearMode(kCsMdHeldRun);
  csEndSection();
  // Keeps launchers away for the whole phase change, and the call below removes those already out
  // of view.
  csFlags(c) |= kGmBossChaseAttacking;
  gmBossChaseClearOffView();
  csRivalTo(kCsRivalLeave);
  // State 4 ends with this flag set, so without the reset state 6 would skip its own csForceRun.
  csFlags(c) &= ~kGmBossChaseForced;
}

void csE5(GM_OBJ_WORK*) { csBand(4, 5); }

void csE7(GM_OBJ_WORK*) {
  csScroll(43, 44);
  csBand(4, 5);
}

// A hit can break off attack 12 or 13 by switching to state 15, past csUAttackOver, so the flag is
// dropped here as well.
void csE8(GM_OBJ_WORK*) { csFlags(cs()) &= ~kGmBossChaseAttacking; }

void csE9(GM_OBJ_WORK*) {
  // At 1 hit point no charge is ordered; the last phase runs on state 14 instead.
  if (cs()->hitPoints > 1) csRivalTo(kCsRivalCharge);
}

// The attack numbers are the controller's own state numbers, 10 to 14.
void csEAttack(int32_t attack, int32_t rivalState) {
  cs()->lastAttack = attack;
  csRivalTo(rivalState);
}
void csE10(GM_OBJ_WORK*) { csEAttack(10, kCsRivalLeapA); }
void csE11(GM_OBJ_WORK*) { csEAttack(11, kCsRivalLeapB); }

void csE12(GM_OBJ_WORK*) {
  GM_BOSS_CHASE_WORK* c = cs();
  // The shots are planned before the rival is ordered to shoot, so its state finds the counts
  // ready.
  gmBossChasePlanShots(c);
  csFlags(c) |= kGmBossChaseAttacking;
  csEAttack(12, kCsRivalShoot);
}

void csE13(GM_OBJ_WORK*) {
  GM_BOSS_CHASE_WORK* c = cs();
  // Word 101 allows 3 homing shots per attack.
  c->homingLeft = csInt(101);
  csFlags(c) |= kGmBossChaseHomingOrdered | kGmBossChaseAttacking;
  csEAttack(13, kCsRivalHoming);
}

void csE14(GM_OBJ_WORK*) {
  GM_BOSS_CHASE_WORK* c = cs();
  // State 14 follows itself without passing csU9, so it has to pick its target on each entry.
  gmBossChasePickTarget(c);
  c->finalDelay = gmBossChasePickDelay();
  csEAttack(14, kCsRivalLeapC);
}

void csE15(GM_OBJ_WORK*) { csRivalTo(kCsRivalHit); }

void csE16(GM_OBJ_WORK*) {
  // The only forced run that includes a carried player.
  csForceRun(16);
  csRivalTo(kCsRivalDefeat);
  gsMarkStageKindCleared();
  gmBossTrophyEvent(kGmBossTrophyBeaten);
}

void csE17(GM_OBJ_WORK*) {
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = csPly(i)) p->targetReach = 0.0f;
  }
  csReleaseToRun();
  // Word 137 is -0.1, so from here the scroll loses speed.
  gmGmkScroll.accel = csF(137);
}

// ---- updates ----

using CsView = GM_BOSS_VIEW;
constexpr int32_t kCsStay = kGmBossActionStay;

int32_t csU0(const CsView*) { return csScrollRuns() && csSectionRuns() ? 1 : kCsStay; }

int32_t csU1(const CsView*) {
  const int placed = csLineUp(cs(), 1, 13, 11, 12);
  // csLineUp counts an absent or carried player as placed, so 2 can be reached by a single player.
  return csAtTopSpeed() && placed == 2 ? 2 : kCsStay;
}

int32_t csU2(const CsView*) {
  GM_BOSS_CHASE_WORK* c = cs();
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = csPly(i);
    if (csAway(p)) continue;
    gmRaceMovePlayer(p, gmGmkScroll.speed, csF(11 + i), csF(13));
    // Unlike csLineUp, the push follows the ground speed the player has after the move, not the
    // scroll's speed.
    c->playerSpeed[i] = p->obj.groundSpeed;
  }
  const GM_BOSS_WORK* carrier = gmBossPartOf(csCarrier());
  const GM_PLY_WORK* r = csRival();
  // The count test makes sure the carrier's table has a leave state before it is ordered. The hold
  // test stops the order from being repeated once the carrier has left that state.
  if (carrier && carrier->states.current == kCsCarrierHold && carrier->states.count > kCsCarrierLeave && r &&
      r->motion == kCsRivalJumpOff)
    csCarrierTo(kCsCarrierLeave);
  return csRivalState() == kCsRivalChase ? 3 : kCsStay;
}

int32_t csU3(const CsView*) {
  GM_BOSS_CHASE_WORK* c = cs();
  csLineUp(c, 3, 13, 11, 12);
  const GM_PLY_WORK* r = csRival();
  if (!r || !csSectionRuns()) return kCsStay;
  // The rival must be within 0.1 of its place after its speed is taken off: in widescreen, screen
  // x 328 at speed 8 gives 320, which matches word 45.
  if (std::abs(csRivalScreenX() - r->obj.groundSpeed - csF(45)) > kCsPaceNear) return kCsStay;
  csReleaseToRun();
  return 8;
}

// The phase changes (4: at 6 hit points, 6: the last phase).
int32_t csUPhase(int32_t s) {
  // The steps run in order each frame: stall handling, the death line, the lane change, the wait
  // for the rival, one forced run, then the line-up. The first three go on even while the rival is
  // away.
  GM_BOSS_CHASE_WORK* c = cs();
  GM_PLY_WORK* p[2] = {csPly(0), csPly(1)};
  // Online the scroll is held only when both players are carried; offline player 1 alone decides.
  const bool stalled = gmIsOnlinePlay() ? csCarried(p[0]) && csCarried(p[1]) : csCarried(p[0]);
  if (stalled) {
    // The 0 stays until csU5 or csE7 loads words 43 and 44 and brings the top speed back to 8.
    if (!csSectionBound() || (gmGmkScroll.flags & kGmGmkScrollEndReq)) gmGmkScroll.maxSpeed = 0.0f;
    if (GM_PLY_WORK* r = csRival()) r->obj.groundSpeed = csF(39);
  }
  c->playerSpeed[0] = c->playerSpeed[1] = gmGmkScroll.speed;
  const float line = s == 4 ? kCsDeathLine4 : kCsDeathLine6;
  if (csCameraLeft() >= line) {
    // The leading edge counts: facing right at 10266 with a box reaching 8 ahead gives 10274,
    // which passes the line at 10272, while 10260 gives 10268 and dies. Players already in the
    // dead state are skipped so they are not killed again.
    for (GM_PLY_WORK* q : p)
      if (q && q->state != kCsPlyDead && csBodyEdge(q) < line) gmPlyKill(q);
  }
  if (s == 6) {
    const float back = gmDepthPlayfieldBack() - kCsLaneGap;
    for (GM_PLY_WORK* q : p) {
      if (!q) continue;
      if (q->obj.pos.x >= kCsLaneEnd && (q->obj.flags & kGmObjLayer1)) q->obj.flags &= ~kGmObjLayer1;
      // Eases the depth and clamps it at the goal: a player 10 short moves 4, 4 and then 2. It
      // applies to anyone in the back lane, even before the lane's end.
      if (!(q->obj.flags & kGmObjLayer1) && q->obj.pos.z < back)
        q->obj.pos.z = std::min(q->obj.pos.z + kCsLaneStep, back);
    }
  }
  if (csRivalState() != kCsRivalChase) {
    // Set on every frame of the wait; csSteer or csPutRunning clears it when the run is taken up
    // again.
    for (GM_PLY_WORK* q : p)
      if (q) q->obj.moveFlags |= kGmMoveKeepSpeed;
    return kCsStay;
  }
  if (!(csFlags(c) & kGmBossChaseForced)) {
    auto coop = [](const GM_PLY_WORK* q) {
      return q && q->state >= kCsPlyCoopFirst && q->state <= kCsPlyCoopLast;
    };
    // A player in states 46 to 52 puts the forced run off for both, until neither is in that
    // range.
    if (!coop(p[0]) && !coop(p[1])) {
      csForceRun(s);
      csFlags(c) |= kGmBossChaseForced;
    }
    return kCsStay;
  }
  const int placed = csLineUp(c, s, 13, 11, 12);
  // State 4 does one line-up and hands over; csU5 repeats it until both are placed. State 6 stays
  // until at least one is placed, the section runs and 10 frames have passed.
  if (s == 4) return 5;
  if (placed >= 1 && csSectionRuns() && float(c->loop.frames) >= csF(41)) {
    gmRivalSetVulnerable(csRival());
    csRivalTo(kCsRivalJumpOff);
    return 7;
  }
  return kCsStay;
}
int32_t csU4(const CsView*) { return csUPhase(4); }
int32_t csU6(const CsView*) { return csUPhase(6); }

int32_t csU5(const CsView*) {
  GM_BOSS_CHASE_WORK* c = cs();
  const int placed = csLineUp(c, 5, 40, 11, 12);
  if (placed < 2) return kCsStay;
  // Repeated on each frame from here on, which also undoes a top speed of 0 left by a stalled
  // phase change.
  csScroll(43, 44);
  if (!csAtTopSpeed() || !csSectionRuns() || float(c->loop.frames) < csF(41)) return kCsStay;
  csReleaseToRun();
  csFlags(c) &= ~kGmBossChaseAttacking;
  gmRivalSetVulnerable(csRival());
  return 8;
}

int32_t csU7(const CsView*) {
  GM_BOSS_CHASE_WORK* c = cs();
  const int placed = csLineUp(c, 7, 40, 11, 12);
  // The rival was sent into state 181 on leaving state 6, so this also waits for that jump to end.
  if (placed < 2 || !csAtTopSpeed() || !csSectionRuns() || float(c->loop.frames) < csF(42) ||
      csRivalState() != kCsRivalChase)
    return kCsStay;
  csReleaseToRun();
  csFlags(c) &= ~kGmBossChaseAttacking;
  return 14;
}

int32_t csU8(const CsView*) {
  GM_BOSS_CHASE_WORK* c = cs();
  // The tolerance lets the rival count as in place from 319.9 in widescreen, or 212.9 in 4:3. The
  // pause is counted from entering state 8, so travel time is part of it.
  if (csRivalScreenX() < csF(45) - kCsPaceNear) return kCsStay;
  return float(c->loop.frames) >= gmBossChaseAttackPause() ? 9 : kCsStay;
}

int32_t csU9(const CsView*) {
  const GM_PLY_WORK* r = csRival();
  // Waits for the charge's last motion to play to its end, whatever state the rival is in.
  if (!r || r->motion != kCsRivalChargeEnd || !(r->obj.dispFlags & kGmDispEnded)) return kCsStay;
  gmBossChasePickTarget(cs());
  // Answers 1 to 4 become states 11 to 14, and any other answer becomes 10.
  switch (gmBossChasePickAttack()) {
    case 1: return 11;
    case 2: return 12;
    case 3: return 13;
    case 4: return 14;
    default: return 10;
  }
}

// The enter has already moved the rival out of state 164, so seeing it there again means the
// attack is over.
int32_t csUBackTo8(const CsView*) { return csRivalState() == kCsRivalChase ? 8 : kCsStay; }

int32_t csUAttackOver(const CsView*) {
  if (csRivalState() != kCsRivalChase) return kCsStay;
  csFlags(cs()) &= ~kGmBossChaseAttacking;
  return 8;
}

// Returning 14 instead of kCsStay asks for the state anew, so csE14 picks a fresh target and delay
// for each round.
int32_t csU14(const CsView*) { return csRivalState() == kCsRivalChase ? 14 : kCsStay; }

int32_t csU15(const CsView*) {
  const GM_PLY_WORK* r = csRival();
  if (!r || r->state != kCsRivalChase) return kCsStay;
  const int32_t hp = cs()->hitPoints;
  // Only the two phase thresholds wait for the hurt timer to run down; after other hits the fight
  // resumes at once. From 8 points, a hit to 7 gives state 8, a hit to 6 gives state 4, and
  // reaching 1 gives state 6.
  const bool blinkOver = r->hurtTimer <= 1.0f;
  if (hp == csInt(1)) return blinkOver ? 4 : kCsStay;
  if (hp == csInt(2)) return blinkOver ? 6 : kCsStay;
  return 8;
}

int32_t csU16(const CsView*) {
  // The result is ignored: the players drift towards 160 and 128 with a step of 0.25, while the
  // rival's state alone ends the wait.
  csLineUp(cs(), 16, 136, 134, 135);
  return csRivalState() == kCsRivalParked ? 17 : kCsStay;
}

int32_t csU17(const CsView*) {
  csEndSection();
  // Giving the camera back also makes gmBossChaseRun drop the players' push to 0 from the next
  // frame.
  if (csScrollRuns()) gmGmkScroll.flags |= kGmGmkScrollGiveBack;
  gmGmkSpawnCameraLimit(kCsLimitEdges);
  csClearMode(kCsMdHeldRun);
  return 18;
}

// The end of the fight: no further state is asked for, and hits are ignored from state 16 on.
int32_t csU18(const CsView*) { return kCsStay; }

}  // namespace

// The index is the state number, so rows cannot be moved without changing the numbers returned
// above. The opening runs 0, 1, 2, 3, 8; then 8, 9 and an attack repeat. Hits lead to 15, which
// returns to 8 or branches to 4, 5, 8 or to 6, 7, 14. Defeat runs 16, 17, 18.
const GM_BOSS_STATE gmBossChaseStateTable[kGmBossChaseStates] = {
    {nullptr, csU0}, {csE1, csU1},      {csE2, csU2},         {csE3, csU3},         {csEPhase, csU4}, {csE5, csU5},   {csEPhase, csU6},
    {csE7, csU7},      {csE8, csU8},      {csE9, csU9},         {csE10, csUBackTo8},  {csE11, csUBackTo8},         {csE12, csUAttackOver},
    {csE13, csUAttackOver},           {csE14, csU14},       {csE15, csU15},       {csE16, csU16},   {csE17, csU17}, {nullptr, csU18},
};
