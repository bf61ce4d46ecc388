// The final-zone fight's two action tables: the first runs the players and
// the rival (wait for the scroll, gather, the rival's arrival, rest, charge,
// throw, hurt, the escape and the release), the second runs the machine
// beside it. A player that is missing, carried or coming back into play
// (states 31, 33) is left alone and counts as placed. The race's rows
// (15-23) live with the race.
#include <cmath>

#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossActionLoop.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceRows.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"

// One paired player is enough for both to count as paired. The stay-back bit goes on player 2 and
// is not cleared here.
bool gmRaceKeepPairBack() {
  bool paired = false;
  for (int i = 0; i < 2; ++i)
    if (const GM_PLY_WORK* p = gmPlyOfSlot(i); p && (p->mode & kGmRaceMdPaired)) paired = true;
  if (paired)
    if (GM_PLY_WORK* p2 = gmPlyOfSlot(1)) p2->mode |= kGmRaceMdStayBack;
  return paired;
}

namespace {

constexpr int32_t kRaStay = kGmBossActionStay;
// Player states.
constexpr int32_t kRaPlyRun = 1;
constexpr int32_t kRaPlyTurn = 2;
constexpr int32_t kRaPlyBossRun = 162;
constexpr int32_t kRaPlyCoopFirst = 46;
constexpr int32_t kRaPlyCoopLast = 51;
// Rival states and motions.
constexpr int32_t kRaFlyIn = 188;
constexpr int32_t kRaStand = 189;
constexpr int32_t kRaCharge = 190;
constexpr int32_t kRaHalt = 191;
constexpr int32_t kRaHurt = 194;
constexpr int32_t kRaEscape = 195;
constexpr int32_t kRaEscaped = 199;
constexpr int32_t kRaBurst = 168;
// Player flag bits: first word, second word.
constexpr uint32_t kRaLocked = kGmPlyStInputLocked;
constexpr float kRaViewMargin = 64.0f;
constexpr float kRaNear = 0.1f;
constexpr uint32_t kRaLimitArena = 14;
constexpr float kRaZoom = 1.0f;
constexpr float kRaZoomStep = 0.05f;
constexpr int32_t kRaReleaseFrames = 30;

GM_RACE_CTRL_WORK* rc() { return gmRaceCtrl; }
float raF(int i) { return gmRaceParam.w[i].f; }
GM_PLY_WORK* raPly(int i) { return gmPlyOfSlot(i); }

// Without a rival this gives -1, which matches none of the rival states compared below, so updates
// that wait for a state go on waiting.
int32_t raRivalState() {
  const GM_PLY_WORK* r = gmRaceRival();
  return r ? r->state : -1;
}
void raRivalTo(int32_t n) {
  if (GM_PLY_WORK* r = gmRaceRival()) gmPlyChangeState(r, n);
}
// The 0 for a missing rival is also a valid screen place, so callers check that the rival exists
// before they use it.
float raRivalScreenX() {
  const GM_PLY_WORK* r = gmRaceRival();
  return r ? r->obj.pos.x - gmScrollOriginX() : 0.0f;
}

bool raFree(const GM_PLY_WORK* p) {
  return p && !(p->status & kGmPlyStCarried) && p->state != 31 && p->state != 33;
}
bool raGrounded(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveGround) != 0; }

// Both arguments are indexes into the parameter record, not speeds.
void raScroll(int accel, int top) {
  gmGmkScroll.accel = raF(accel);
  gmGmkScroll.maxSpeed = raF(top);
}
// A scroll that is already giving the camera back or has been asked to end does not count as
// steady, even while it still runs.
bool raScrollSteady() {
  const uint32_t f = gmGmkScroll.flags;
  return (f & kGmGmkScrollCamera) && (f & kGmGmkScrollRunning) && !(f & (kGmGmkScrollGiveBack | kGmGmkScrollEndReq));
}

void raLandRun(GM_PLY_WORK* p) {
  gmPlyLand(p, p->obj.angle[2]);
  gmPlyChangeState(p, kRaPlyBossRun);
}

// The two bits come off at different times: raReleaseToRun clears the input lock, while raU14
// clears the held bit at the very end of the fight.
void raLock() {
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = raPly(i)) {
      p->status |= kRaLocked;
      p->mode |= kGmRaceMdHeld;
    }
  }
}

// The free players turned to the right or set running (the escape), or,
// with `sort`, the ones outside the view sent back into it first.
void raSteer(bool sort) {
  // A co-op pair is not steered at all; the call marks player 2 to stay back and the step ends
  // here.
  if (gmRaceKeepPairBack()) return;
  const GM_VIEW_RECT v = gmViewRect();
  const float left = float(v.left) - kRaViewMargin;
  const float right = float(v.right) + kRaViewMargin;
  const float top = float(v.top) - kRaViewMargin;
  // The lower limit is the controller's own height, not the view's bottom, and it is compared with
  // the player's feet.
  const float bottom = rc()->group.so.obj.pos.y;
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = raPly(i);
    if (!raFree(p)) continue;
    if (sort) {
      const float feet = p->obj.pos.y + float(p->obj.mapBox[3]);
      // The margin is 64: with a view left edge of 100, x = 36 is still inside and x = 35 is not.
      const bool inside = p->obj.pos.x >= left && p->obj.pos.x <= right && p->obj.pos.y >= top && feet <= bottom;
      if (!inside) {
        gmPlyClampToView(p);
        gmPlyFlyToOther(p, kGmPlyArriveFall | kGmPlyArriveTakeSpeed | kGmPlyArriveNoHurt);
        // A player sent back to the view is done for this pass; turning or landing him now would
        // replace the flight just begun.
        continue;
      }
    }
    // A player in the air who already faces right is left as he is; raLineUp sets him running once
    // he is on the ground.
    if (gmPlyFacingLeft(p)) {
      if (raGrounded(p))
        gmPlyChangeState(p, kRaPlyTurn);
      else
        gmPlySkidTurn(p);
    } else if (raGrounded(p)) {
      raLandRun(p);
    }
  }
}

// The players' step toward their screen places; the number placed (one
// left alone counts). `follow`: afterwards their auto-run speed is their
// ground speed.
int raLineUp(int x1, int x2, int step, bool follow) {
  GM_RACE_CTRL_WORK* c = rc();
  int placed = 0;
  const int xs[2] = {x1, x2};
  for (int i = 0; i < 2; ++i) {
    // Written before the check below so that a player who is skipped also gets the scroll speed.
    // rcAutoRun runs earlier in the step than this, so it pushes with these values on the next
    // one.
    c->autoRunSpeed[i] = gmGmkScroll.speed;
    GM_PLY_WORK* p = raPly(i);
    if (!raFree(p)) {
      // Counting the skipped player as placed keeps a missing or carried one from holding up raU1,
      // which wants two.
      ++placed;
      continue;
    }
    // The turn state is left out so that a player turned by raSteer can finish before he is set
    // running.
    if (!(p->mode & kGmRaceMdPaired) && raGrounded(p) && p->state != kRaPlyBossRun && p->state != kRaPlyTurn)
      raLandRun(p);
    placed += gmRaceMovePlayer(p, c->autoRunSpeed[i], raF(xs[i]), raF(step));
    if (follow) c->autoRunSpeed[i] = p->obj.groundSpeed;
  }
  return placed;
}

// The lock comes off for both players, but a carried or returning one keeps his state, since a
// change to running would break it off.
void raReleaseToRun() {
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = raPly(i);
    if (!p) continue;
    p->status &= ~kRaLocked;
    if (raFree(p)) gmPlyChangeState(p, kRaPlyRun);
  }
}

// ---- the first table ----

int32_t raU0(const GM_BOSS_VIEW*) {
  // Row 0 of both tables uses this check, so neither machine leaves its first action before the
  // scroll is steady and the players are out of states 46 to 51.
  if (!raScrollSteady()) return kRaStay;
  for (int i = 0; i < 2; ++i)
    if (const GM_PLY_WORK* p = raPly(i); p && p->state >= kRaPlyCoopFirst && p->state <= kRaPlyCoopLast)
      return kRaStay;
  return 1;
}

void raE1(GM_OBJ_WORK*) {
  GM_RACE_CTRL_WORK* c = rc();
  raScroll(6, 7);
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = raPly(i)) p->targetReach = raF(5);
  raLock();
  // Runs after the lock, so input is already blocked when the players are turned or brought back.
  raSteer(true);
  c->autoRunSpeed[0] = c->autoRunSpeed[1] = gmGmkScroll.speed;
}

int32_t raU1(const GM_BOSS_VIEW*) {
  const int placed = raLineUp(8, 9, 10, false);
  // Both conditions are needed: two players placed and the scroll at its top speed. The base
  // height is then read from the scroll origin as it stands at this moment.
  if (placed < 2 || gmGmkScroll.speed < gmGmkScroll.maxSpeed) return kRaStay;
  rc()->baseY = gmScrollOriginY();
  return 2;
}

void raE2(GM_OBJ_WORK*) {
  GM_PLY_WORK* r = gmRivalSpawnFinal();
  if (!r) return;
  // gmRaceRival finds the rival through this handle, so the later updates depend on it being
  // stored.
  rc()->rival = r->obj.handle;
  gmPlyChangeState(r, kRaFlyIn);
}

int32_t raU2(const GM_BOSS_VIEW*) {
  raLineUp(8, 9, 10, true);
  // The rival and the machine arrive separately, and the fight goes on only when both are ready.
  return raRivalState() == kRaStand && gmRaceMachineState() == kGmRivalMachineHover ? 3 : kRaStay;
}

void raE3(GM_OBJ_WORK*) {
  if (gmGmkScroll.flags & kGmGmkScrollRunning) gmGmkScroll.flags |= kGmGmkScrollEndReq;
  raScroll(27, 28);
}

int32_t raU3(const GM_BOSS_VIEW*) {
  raLineUp(8, 9, 10, true);
  const GM_PLY_WORK* r = gmRaceRival();
  const uint32_t f = gmGmkScroll.flags;
  // The low four scroll flags must equal camera plus running; another low bit that is set keeps
  // the action waiting.
  if (!r || (f & 0xF) != (kGmGmkScrollCamera | kGmGmkScrollRunning)) return kRaStay;
  // The rival's own speed is taken off its screen place first: with a target of 200 and a speed of
  // 5, it is in place at screen x 205, within 0.1.
  if (std::fabs(raF(29) - (raRivalScreenX() - r->obj.groundSpeed)) >= kRaNear) return kRaStay;
  raReleaseToRun();
  return 4;
}

void raE4(GM_OBJ_WORK*) { raRivalTo(kRaStand); }

int32_t raU4(const GM_BOSS_VIEW*) {
  if (!gmRaceRival()) return kRaStay;
  // The same test as in raU3, but with the scroll speed in place of the rival's own.
  if (std::fabs(raF(29) - raRivalScreenX() + gmGmkScroll.speed) > kRaNear) return kRaStay;
  // The counter is 0 on entry and goes up before each update, so a rest time of 60 can end at the
  // 60th update at the earliest, and then only with the rival in place.
  return gmRaceRestTime() <= float(rc()->firstCounter) ? 5 : kRaStay;
}

void raE5(GM_OBJ_WORK*) { raRivalTo(kRaCharge); }

int32_t raU5(const GM_BOSS_VIEW*) {
  const GM_PLY_WORK* r = gmRaceRival();
  // Waits for the end of motion 168 itself, not just for the state, before a target is rolled.
  if (!r || r->motion != kRaBurst || !(r->obj.dispFlags & kGmDispEnded)) return kRaStay;
  gmRaceRollTarget(rc());
  return 6;
}

// Besides halting the rival, being in action 6 is what makes rcRunSecond send the machine on its
// route.
void raE6(GM_OBJ_WORK*) {
  gmRaceRollAttack(rc());
  raRivalTo(kRaHalt);
}

int32_t raUBackToStand(const GM_BOSS_VIEW*) { return raRivalState() == kRaStand ? 4 : kRaStay; }

void raE7(GM_OBJ_WORK*) { raRivalTo(kRaHurt); }

// The last hit also plays the hurt state to its end: the hit points are looked at once the rival
// stands again. At 0 the escape (13) follows, at 1 or more the rest (4).
int32_t raU7(const GM_BOSS_VIEW*) {
  if (raRivalState() != kRaStand) return kRaStay;
  return rc()->hitPoints == 0 ? 13 : 4;
}

void raE13(GM_OBJ_WORK*) {
  raLock();
  // Without sorting, players outside the view are not brought back; they are only turned or set
  // running.
  raSteer(false);
  raScroll(341, 342);
  raRivalTo(kRaEscape);
}

int32_t raU13(const GM_BOSS_VIEW*) {
  // The count is ignored here: the escape ends with the rival's state, whether or not the players
  // reach their places.
  raLineUp(343, 344, 345, false);
  return raRivalState() == kRaEscaped ? 14 : kRaStay;
}

void raE14(GM_OBJ_WORK*) {
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = raPly(i)) p->targetReach = 0.0f;
  }
  raReleaseToRun();
  gmGmkScroll.accel = raF(407);
  // Both requests are made only while the matching scroll mode is on, so no request is left behind
  // for a scroll that is not running.
  if (gmGmkScroll.flags & kGmGmkScrollRunning) gmGmkScroll.flags |= kGmGmkScrollEndReq;
  if (gmGmkScroll.flags & kGmGmkScrollCamera) gmGmkScroll.flags |= kGmGmkScrollGiveBack;
  gmGmkSpawnCameraLimit(kRaLimitArena);
  if (gmCameraMgr.flags & kGmCamMgrRange) {
    gmCameraMgr.flags &= ~(kGmCamMgrRange | kGmCamMgrRangeFollows);
    // With the two-player camera flag set, the zoom is left to that mode; otherwise it heads for
    // 1.0 in steps of 0.05.
    if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) {
      gmCameraMgr.zoomTarget = kRaZoom;
      gmCameraMgr.zoomStep = kRaZoomStep;
    }
  }
}

int32_t raU14(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rc();
  if (c->firstCounter < kRaReleaseFrames) return kRaStay;
  // The next controller step sees this and releases the arena instead of running the tables, which
  // is why action 24 merely waits.
  c->done = 1;
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = raPly(i)) p->mode &= ~kGmRaceMdHeld;
  return 24;
}

int32_t raWait(const GM_BOSS_VIEW*) { return gmReturnMinusOne(); }

// ---- the second table ----

int32_t raS1(const GM_BOSS_VIEW*) { return rc()->firstAction == 2 ? 2 : kRaStay; }

// The children are all put into state 1 before the props are linked.
void raSE2(GM_OBJ_WORK*) {
  for (int i = 0; i < 3; ++i) gmRaceChildTo(i, 1);
  gmRaceLinkProps();
}

int32_t raS2(const GM_BOSS_VIEW*) { return rc()->firstAction == 3 ? 3 : kRaStay; }
int32_t raS3(const GM_BOSS_VIEW*) { return rc()->firstAction == 4 ? 3 : 4; }

void raSE4(GM_OBJ_WORK*) { rc()->machineWait = gmRaceRollWait(); }

// Before a move the machine must be near its place, the rival must have hit points left and the
// rolled wait must be over, in that order.
int32_t raS4(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rc();
  const GM_OBJ_WORK* m = gmRaceChild(0);
  if (m) {
    // Screen place 300, parameter 36 at 20 and a scroll speed of 5 accept screen x 305 to 325,
    // plus 0.1 at either end: the machine may hang back to the right but not to the left.
    const float gap = raF(30) - (m->pos.x - gmScrollOriginX()) + gmGmkScroll.speed;
    if (gap < -raF(36) - kRaNear || gap > kRaNear) return kRaStay;
  }
  // With no hit points left no new move starts; the machine stays until the first table enters the
  // escape.
  if (c->hitPoints <= 0) return c->firstAction == 13 ? 13 : kRaStay;
  if (c->secondCounter < c->machineWait) return kRaStay;
  switch (gmRaceRollMove()) {
    case 0: return 8;
    case 1: return 9;
    case 2: return 10;
    // Returning the current action is a real switch: raSE4 runs again, rolls a new wait and the
    // counter starts from 0.
    default: return 4;
  }
}

// The recorded move is the same 0 to 2 that gmRaceRollMove gave in raS4.
void raMove(int32_t state, int32_t move) {
  gmRaceChildTo(0, state);
  rc()->machineMove = move;
}
void raSE8(GM_OBJ_WORK*) { raMove(kGmRivalMachineHop, 0); }
void raSE9(GM_OBJ_WORK*) { raMove(kGmRivalMachineDash, 1); }
void raSE10(GM_OBJ_WORK*) { raMove(kGmRivalMachineLeap, 2); }
// Shared by the three moves and the drop: each ends when the machine hovers again, and the wait in
// action 4 begins anew.
int32_t raSMoveDone(const GM_BOSS_VIEW*) {
  return gmRaceMachineState() == kGmRivalMachineHover ? 4 : kRaStay;
}
void raSE11(GM_OBJ_WORK*) { gmRaceChildTo(0, kGmRivalMachineRoute); }
int32_t raS11(const GM_BOSS_VIEW*) {
  const int32_t s = raRivalState();
  // The escape state has to count too: the first table runs earlier in the step, so raU7 can turn
  // a standing rival into an escaping one before this looks, and the machine would stay on its
  // route.
  return s == kRaStand || s == kRaEscape ? 12 : kRaStay;
}
void raSE12(GM_OBJ_WORK*) { gmRaceChildTo(0, kGmRivalMachineDrop); }
void raSE13(GM_OBJ_WORK*) { gmRaceChildTo(0, kGmRivalMachineLeave); }
int32_t raS13(const GM_BOSS_VIEW*) { return rc()->firstAction == 14 ? 14 : kRaStay; }
void raSE14(GM_OBJ_WORK*) { gmRaceChildTo(0, kGmRivalMachineHidden); }

}  // namespace

// A row's position is its action number, which the updates return as plain numbers, so rows cannot
// be moved or inserted freely. Rows 8 to 12 are empty here; in the second table they hold the
// machine's moves, route and drop.
GM_BOSS_STATE gmRaceFirstTable[kGmRaceActions] = {
    {nullptr, raU0},  {raE1, raU1},   {raE2, raU2},       {raE3, raU3},       {raE4, raU4},
    {raE5, raU5},     {raE6, raUBackToStand}, {raE7, raU7}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {raE13, raU13}, {raE14, raU14},
    // 15-23: the race.
    {nullptr, gmRaceTriggerWait}, {gmRaceGather, gmRaceSettle}, {nullptr, gmRaceRunInWait},
    {nullptr, gmRaceStart}, {gmRaceRouteStart, gmRaceRun}, {gmRaceRivalWon, gmRaceRivalWonWait},
    {gmRaceLostLand, gmRaceLostRun}, {gmRacePlayersWon, gmRaceWonRun}, {gmRaceActClear, raWait},
    {nullptr, raWait},
};

// Rows 15 to 23 stay empty because the race sets no second table and its step runs the first
// machine alone.
GM_BOSS_STATE gmRaceSecondTable[kGmRaceActions] = {
    {nullptr, raU0},   {nullptr, raS1},   {raSE2, raS2},       {nullptr, raS3},    {raSE4, raS4},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {raSE8, raSMoveDone}, {raSE9, raSMoveDone},
    {raSE10, raSMoveDone}, {raSE11, raS11}, {raSE12, raSMoveDone}, {raSE13, raS13}, {raSE14, raWait},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, raWait},
};
