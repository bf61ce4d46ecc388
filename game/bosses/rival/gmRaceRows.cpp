/*
 * Plays the final-zone race as numbered rows of the controller's action table: a check returns the
 * number of the row to go to, or -1 to be asked again. The path runs from the trigger through
 * gathering, run-in and start to the race, then splits into 20 and 21 when the rival reaches the
 * mark first, or 22 and 23 when the players do. The rows share the gmRaceCtrl work and its flag
 * word, so a bit or slot stored in one row is read in a later one. Holds and locks put on the
 * players in row 16 are taken off again by the settling check and the start row. After the mark,
 * player movement is written here rather than steered.
 */
#include "game/bosses/rival/gmRaceRows.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceRoute.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRaceSupport.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kRwStay = -1;
// Player states.
constexpr int32_t kRwStand = 0;
constexpr int32_t kRwRun = 1;
constexpr int32_t kRwTurn = 2;
constexpr int32_t kRwBrake = 9;
constexpr int32_t kRwFall = 16;
constexpr int32_t kRwJump = 17;
constexpr int32_t kRwAirA = 19;
constexpr int32_t kRwAirB = 21;
constexpr int32_t kRwRespawn = 31;
constexpr int32_t kRwRejoin = 32;
constexpr int32_t kRwBack = 33;
constexpr int32_t kRwLostA = 34;
constexpr int32_t kRwLostB = 35;
constexpr int32_t kRwRiding = 73;
constexpr int32_t kRwBossRun = 162;
// Rival states and motions.
constexpr int32_t kRwRivalRunIn = 196;
constexpr int32_t kRwRivalPace = 197;
constexpr int32_t kRwRivalFinish = 198;
constexpr int32_t kRwRivalGone = 199;
constexpr int32_t kRwCrashA = 37;
constexpr int32_t kRwCrashB = 38;
// Player flag bits: first, second and fourth words; object words.
constexpr uint32_t kRwLocked = kGmPlyStInputLocked;
constexpr uint32_t kRwExGather = 0x8000;
constexpr uint32_t kRwObjRaceEnd = 0x2;
constexpr uint32_t kRwMoveRaceEnd = 0x200;
constexpr uint32_t kRwMoveDrop = 0x100;
constexpr uint32_t kRwMoveFall = 0x80;
constexpr uint32_t kRwRivalClear = 0x80000;
// The trigger box's height, the rejoin gap, the view width of the camera
// limit, the limit's edges, the opening of edge code 31.
constexpr float kRwTriggerHeight = 64.0f;
constexpr float kRwAboveGap = 64.0f;
constexpr float kRwViewWidth = 383.0f;
constexpr uint16_t kRwLimitFlags = 5;
constexpr uint32_t kRwLimitOpen = 31;
constexpr int32_t kRwOnlineStages = 28;
constexpr int32_t kRwTimeCap = 35999;
constexpr int32_t kRwOutEffect = 174;
constexpr uint32_t kRwActClear = 0x4;
constexpr float kRwFollowBand = 4.0f;
// How a rejoin flight ends: gathered for the race the player drops beside
// the other one at its speed; after the race it lands on it when it stands.
constexpr uint32_t kRwArriveGathered = kGmPlyArriveFall | kGmPlyArriveTakeSpeed | kGmPlyArriveNoHurt;
constexpr uint32_t kRwArriveAfterRace = kGmPlyArriveLand | kRwArriveGathered;
// The super form's values fall back this much a frame.
constexpr float kRwSuperAccelStep = 0.01f;
constexpr float kRwSuperTopStep = 0.2f;
constexpr float kRwSuperDecelStep = 0.01f;
constexpr float kRwTopFractions[5] = {0.15f, 0.3f, 0.4f, 0.45f, 0.5f};
// Row 19 clears these on entry; the shutter and braking bits are not among them.
constexpr uint32_t kRwActionBits = kGmRaceStarted | kGmRaceJumped | kGmRaceOver;

GM_RACE_CTRL_WORK* rwc() { return gmRaceCtrl; }
uint32_t& rwFlags() { return gmRaceCtrlFlags(gmRaceCtrl); }
float rwF(int i) { return gmRaceParamF(i); }
GM_PLY_WORK* rwPly(int i) { return gmPlyOfSlot(i); }
// Decides whether both players count: online below stage 28 either one may trigger and decide the
// race, elsewhere player 1 alone does.
bool rwOnlineRace() { return gmIsOnlinePlay() && gmStageNo < kRwOnlineStages; }
bool rwCarried(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCarried) != 0; }
// A null player is not free, so a slot lookup can be passed straight in and the pointer used once
// this is true.
bool rwFree(const GM_PLY_WORK* p) { return p && !rwCarried(p) && p->state != kRwRespawn && p->state != kRwBack; }
bool rwGround(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveGround) != 0; }
bool rwIn(int32_t s, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), s) != set.end(); }
// Returns a reference to whichever speed the movement flags select at this moment. Take it again
// after a landing or state change, since the flag may then select the other field.
float& rwSpeed(GM_PLY_WORK* p) {
  return (p->obj.moveFlags & kGmMoveNoGroundXY) ? p->obj.speed.x : p->obj.groundSpeed;
}
float rwCtrlX() { return rwc()->group.so.obj.pos.x; }
float rwCtrlY() { return rwc()->group.so.obj.pos.y; }
// Without a layout record four zero bytes stand in, which makes the boxes built from them zero
// wide.
const uint8_t* rwBytes() {
  static constexpr uint8_t kNone[4] = {};
  const GM_EVT_REC* rec = rwc()->group.so.rec;
  return rec ? rec->param : kNone;
}
float rwMarkX() { return gmGmkRoutePointA.x; }

// Into the view and flying to the other player (state 32); with `arrival`
// the flight ends as it says, else as the player's word last said.
void rwRejoin(GM_PLY_WORK* p, std::optional<uint32_t> arrival = std::nullopt) {
  gmPlyClampToView(p);
  if (arrival)
    gmPlyFlyToOther(p, *arrival);
  else
    gmPlyChangeState(p, kRwRejoin);
}

void rwLand(GM_PLY_WORK* p, int32_t state) {
  gmPlyLand(p, p->obj.angle[2]);
  gmPlyChangeState(p, state);
}

// A player already falling or jumping is left alone so that its state does not start over.
void rwToFall(GM_PLY_WORK* p) {
  if (p->state != kRwFall && p->state != kRwJump) gmPlyChangeState(p, kRwFall);
}

// The player stopped where it is: on the ground into `land` at its forward
// speed, in the air falling on at it.
void rwHalt(GM_PLY_WORK* p, int32_t land) {
  // Copied before the landing and state change below, so the player keeps the speed it came in
  // with whatever those calls do to it. Backward speed becomes 0.
  const float v = std::max(0.0f, rwSpeed(p));
  if (p->state == kRwRun) return;
  if (rwGround(p)) {
    rwLand(p, land);
    p->obj.groundSpeed = v;
  } else if (p->obj.speed.x < 0.0f || !rwIn(p->state, {kRwFall, kRwJump, kRwAirA, kRwAirB})) {
    // Reached in the air when moving backward or in a state outside the four air states; a player
    // flying forward in one of those keeps its flight.
    gmPlyChangeState(p, kRwFall);
    p->obj.speed.x = v;
  }
}

// The won race's halt: a player facing left turns first.
void rwHaltFacingRight(GM_PLY_WORK* p) {
  // A turning player skips the halt in this call. Once it stands on the ground and has left the
  // turn state, gmRaceWonRun puts it into the boss run.
  if (gmPlyFacingLeft(p)) {
    if (rwGround(p))
      gmPlyChangeState(p, kRwTurn);
    else
      gmPlySkidTurn(p);
    return;
  }
  rwHalt(p, kRwBossRun);
}

bool rwInBox(const GM_PLY_WORK* p, float x0, float x1, float y0, float y1) {
  return p->obj.pos.x >= x0 && p->obj.pos.x <= x1 && p->obj.pos.y >= y0 && p->obj.pos.y <= y1;
}

// The super form's movement values fall back to the normal form's.
void rwSuperFallBack(GM_PLY_WORK* p) {
  // Called once per frame by rows 21 and 23, and does nothing for a player who is not super. Each
  // value steps down until the normal form's value stops it: a top speed of 10 against a normal 6
  // takes about 20 frames at 0.2.
  if (!(p->status & kGmPlyStSuper)) return;
  const GM_PLY_PARAM& n = gmPlyParam(p->kind, kGmPlyFormNormal);
  p->runAccel = std::max(gmDecelZero(p->runAccel, kRwSuperAccelStep), n.runAccel);
  p->runTop = std::max(gmDecelZero(p->runTop, kRwSuperTopStep), n.runTop);
  p->runDecel = std::max(gmDecelZero(p->runDecel, kRwSuperDecelStep), n.runDecel);
  // The thresholds must follow the top speed just lowered; a top speed of 10 gives 1.5, 3, 4, 4.5
  // and 5.
  for (int i = 0; i < 5; ++i) p->runThreshold[i] = p->runTop * kRwTopFractions[i];
}

// Player 1 runs on toward its top speed; player 2, in the boss run, keeps
// 48 behind it.
void rwFollow() {
  GM_PLY_WORK* p1 = rwPly(0);
  if (!p1 || rwCarried(p1)) return;
  float& s1 = rwSpeed(p1);
  s1 = gmAccelLimit(s1, p1->runAccel, p1->runTop);
  // Taken after the acceleration, so player 2 matches the speed player 1 has in this frame.
  const float v = s1;
  GM_PLY_WORK* p2 = rwPly(1);
  if (!p2 || p2->state != kRwBossRun) return;
  const float e = p1->obj.pos.x - p2->obj.pos.x;
  const float gap = rwF(471), step = rwF(469), spread = rwF(470);
  float& g = p2->obj.groundSpeed;
  // With a gap word of 48 the band is 44 to 52: closer than 44 player 2 slows, farther than 52 it
  // speeds up, and in between it eases to player 1's speed. The band keeps it from switching back
  // and forth around the exact gap.
  if (e < gap - kRwFollowBand) {
    // The test matters because the max would otherwise raise a speed that is already below the
    // lower bound.
    if (g > v - spread) g = std::max(g - step, v - spread);
  } else if (e > gap + kRwFollowBand) {
    if (g < v + spread) g = std::min(g + step, v + spread);
  } else if (g < v) {
    g = std::min(g + step, v);
  } else {
    g = std::max(g - step, v);
  }
}

// The flag records that the signal went out; rows 21 and 23 test it first so the shutter is
// signalled once. A negative word is sent as 0.
void rwSignalShutter(int word) {
  gmGmkShutterSignal(1, std::max(0.0f, rwF(word)));
  rwFlags() |= kGmRaceShutter;
}

void rwLockBoth() {
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = rwPly(i)) p->status |= kRwLocked;
}

void rwRivalTo(int32_t s) {
  if (GM_PLY_WORK* r = gmRaceRival()) gmPlyChangeState(r, s);
}

}  // namespace

// Callers treat a null answer differently: row 20 goes on waiting, row 21 signals the shutter at
// once, and row 22 falls back to player 1.
GM_PLY_WORK* gmRaceDecider() {
  if (rwOnlineRace()) return gmRaceLeader();
  GM_PLY_WORK* p1 = rwPly(0);
  return rwFree(p1) ? p1 : nullptr;
}

bool gmRaceTouchesCrusher(const GM_PLY_WORK* p) {
  if (!p) return false;
  for (GM_OBJ_HANDLE h : {p->obj.rideX, p->obj.rideOn}) {
    GM_OBJ_WORK* o = gmObjGet(h);
    // The kind must be checked before gmStageObj, because the object is read as a stage object
    // from there on.
    if (!o || o->kind != kGmObjKindOther) continue;
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    if (rec && rec->type == kGmGmkShutterCrusherType) return true;
  }
  return false;
}

// ---- 15: the trigger ----

int32_t gmRaceTriggerWait(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rwc();
  if (!c) return kRwStay;
  const uint8_t* b = rwBytes();
  // Byte 0 is a signed offset and byte 2 an unsigned width: 0xF0 and 32 give a box from 16 left to
  // 16 right of the controller. Its height is fixed here, while gmRaceGather takes the vertical
  // extent from bytes 1 and 3.
  const float x0 = rwCtrlX() + float(int8_t(b[0]));
  const float x1 = x0 + float(b[2]);
  const int n = rwOnlineRace() ? 2 : 1;
  // Slots are tested in order, so player 1 is taken when both stand in the box in the same frame.
  for (int i = 0; i < n; ++i) {
    const GM_PLY_WORK* p = rwPly(i);
    if (!p || rwCarried(p) || rwIn(p->state, {kRwRespawn, kRwBack, kRwRiding})) continue;
    if (!rwInBox(p, x0, x1, rwCtrlY(), rwCtrlY() + kRwTriggerHeight)) continue;
    // gmRaceGather reads this slot on entry to row 16, to tell the arriving player from the one to
    // be fetched.
    c->triggerPlayer = i;
    return 16;
  }
  return kRwStay;
}

// ---- 16: gathering and settling ----

void gmRaceGather(GM_OBJ_WORK*) {
  GM_RACE_CTRL_WORK* c = rwc();
  GM_PLY_WORK* p = rwPly(c->triggerPlayer);
  GM_PLY_WORK* q = p ? gmBossGetOtherPlayer(p) : nullptr;
  // Both are locked and held before the early return below, so they stay so even when nobody is
  // moved here. The held bit lasts until gmRaceStart.
  for (GM_PLY_WORK* x : {p, q}) {
    if (!x) continue;
    x->status |= kRwLocked;
    x->extra |= kRwExGather;
    x->mode |= kGmRaceMdHeld;
  }
  if (gmRaceKeepPairBack()) return;
  // The other player may stay if it is inside the box the layout bytes describe and just drops to
  // the ground there; otherwise it flies to the one who triggered.
  if (rwFree(q)) {
    const uint8_t* b = rwBytes();
    const float x0 = rwCtrlX() + float(int8_t(b[0]));
    const float y0 = rwCtrlY() + float(int8_t(b[1]));
    if (rwInBox(q, x0, x0 + float(b[2]), y0, y0 + float(b[3])))
      rwToFall(q);
    else
      rwRejoin(q, kRwArriveGathered);
  }
  if (p) rwToFall(p);
}

// Asked each frame until both slots are accounted for, as settled or absent. The input lock
// doubles as the mark of a player not yet settled: it comes off on the ground, and later calls
// count that player through the last branch.
int32_t gmRaceSettle(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rwc();
  int settled = 0, absent = 0;
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = rwPly(i);
    if (!rwFree(p)) {
      ++absent;
      continue;
    }
    const GM_PLY_WORK* o = gmBossGetOtherPlayer(p);
    // Compared only while both are free and neither is in flight. With the other at y 500, a
    // player at 430 is above the limit of 436 and is sent to it, so both start from about the same
    // height.
    const bool above = rwFree(o) && p->state != kRwRejoin && o->state != kRwRejoin &&
                       p->obj.pos.y < o->obj.pos.y - kRwAboveGap;
    if (p->state == kRwLostA || p->state == kRwLostB || above) rwRejoin(p);
    if ((p->status & kRwLocked) && p->state != kRwRejoin) {
      if (rwGround(p)) {
        p->obj.groundSpeed = 0.0f;
        p->status &= ~kRwLocked;
        ++settled;
      } else {
        // In the air the sideways speed is bled off by word 438 each frame, so the player comes
        // down nearly straight.
        p->obj.speed.x = gmDecelZero(p->obj.speed.x, rwF(438));
      }
    } else {
      // Also reached by a player in the rejoin flight, which counts here before it has landed.
      ++settled;
    }
  }
  // One settled and one absent player are enough; two absent ones keep the row waiting.
  if (settled == 0 || settled + absent < 2) return kRwStay;
  // The view closes on the start: W / 4 left of the controller, W / 2 wide.
  const float w = (gmCameraMgr.zoom > 0.0f ? gmCameraMgr.zoom : 1.0f) * kRwViewWidth;
  GM_EVT_REC rec{};
  rec.x = rec.y = 255;
  rec.type = gmStageNo < kRwOnlineStages ? kGmGmkCloseType : kGmGmkCloseTypeCampaign;
  rec.flags = kRwLimitFlags;
  // At zoom 1 the width is 383, so this is -95, stored as the byte 161, and the width below is
  // 191.
  rec.param[0] = uint8_t(int8_t(int32_t(-w / 4.0f)));
  rec.param[2] = uint8_t(std::min(255, int32_t(w / 2.0f)));
  const GM_PLY_WORK* p1 = rwPly(0);
  gmGmkSpawnCameraClose(rec, rwCtrlX(), p1 ? p1->obj.pos.y : rwCtrlY());
  // A player counted during its flight may still carry the lock, so both slots are cleared
  // whatever their state.
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = rwPly(i)) {
      p->status &= ~kRwLocked;
      p->extra &= ~kRwExGather;
    }
  }
  // Fixes the height that gmRaceBaseY and its two conversions work from, at the scroll's position
  // in this frame.
  c->baseY = gmScrollOriginY();
  if (GM_PLY_WORK* r = gmRivalSpawnFinal()) {
    // Kept as a handle and looked up again at each use, so a rival that is gone reads as null
    // instead of a stale pointer.
    c->rival = r->obj.handle;
    gmPlyChangeState(r, kRwRivalRunIn);
  }
  gmSoundPlayBoss5Music();
  return 17;
}

// ---- 17, 18: the run-in and the start ----

int32_t gmRaceRunInWait(const GM_BOSS_VIEW*) {
  // The run-in is over when the rival has reached its standing state; without a rival the row
  // keeps waiting.
  const GM_PLY_WORK* r = gmRaceRival();
  return r && r->state == kRwStand ? 18 : kRwStay;
}

// Releases the players held since gmRaceGather, after the camera limit has been opened.
int32_t gmRaceStart(const GM_BOSS_VIEW*) {
  gmGmkSpawnCameraLimit(kRwLimitOpen);
  for (int i = 0; i < 2; ++i)
    if (GM_PLY_WORK* p = rwPly(i)) p->mode &= ~kGmRaceMdHeld;
  return 19;
}

// ---- 19: the race ----

void gmRaceRouteStart(GM_OBJ_WORK*) {
  GM_RACE_CTRL_WORK* c = rwc();
  GM_OBJ_WORK* route = gmObjGet(c->route);
  // Both steps are zeroed first, so they hold known values if the route fills nothing in.
  c->curWaypoint = GM_GMK_ROUTE_STEP{};
  c->nextWaypoint = GM_GMK_ROUTE_STEP{};
  // Two calls in a row take the current point and then the one after it, so their order must stay.
  // Whether the second one exists is kept in nextLive.
  gmGmkRouteNext(&c->curWaypoint, route);
  c->nextLive = gmGmkRouteNext(&c->nextWaypoint, route);
  rwFlags() &= ~kRwActionBits;
  c->jumpHoldTimer = 0.0f;
}

// Runs the rival for one frame and then looks at the mark. Without a rival nothing is decided.
int32_t gmRaceRun(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rwc();
  GM_PLY_WORK* r = gmRaceRival();
  if (!r) return kRwStay;
  r->obj.moveFlags &= ~kRwRivalClear;
  gmRaceAdvance(c, r);
  // The band and the pad come after gmRaceAdvance so that they work from the waypoints as it
  // leaves them.
  gmRaceRubberBand(c, r, c->curWaypoint);
  gmRaceRivalPad(c, r, &c->rivalPad, c->curWaypoint, c->nextWaypoint);
  // The players win a tie.
  const GM_PLY_WORK* l = gmRaceDecider();
  // The players are tested first, which is what gives them the tie when both pass in one frame.
  // Standing exactly on the mark is not yet past it.
  if (l && l->obj.pos.x > rwMarkX()) return 22;
  if (r->obj.pos.x > rwMarkX()) return 20;
  return kRwStay;
}

// ---- 20, 21: the rival won ----

void gmRaceRivalWon(GM_OBJ_WORK*) {
  rwRivalTo(kRwRivalPace);
  rwFlags() &= ~kGmRaceFarAhead;
  gmRaceSetRightLimit(gmGmkRoutePointB.x, gmGmkRoutePointB.y, rwF(472));
}

// Holds row 20 until the deciding player reaches the mark too, then halts the pair and hands over
// to row 21. A null decider also keeps it waiting.
int32_t gmRaceRivalWonWait(const GM_BOSS_VIEW*) {
  GM_PLY_WORK* l = gmRaceDecider();
  if (!l || l->obj.pos.x < rwMarkX()) return kRwStay;
  // When this answers nonzero the halts are skipped, but the lock and the change to row 21 still
  // follow.
  if (!gmRaceKeepPairBack()) {
    rwHalt(l, kRwStand);
    GM_PLY_WORK* o = gmBossGetOtherPlayer(l);
    if (o && !rwCarried(o)) {
      // A partner short of the mark plus word 466, or in state 33, is flown to the decider instead
      // of being halted where it is.
      if (o->obj.pos.x < rwMarkX() + rwF(466) || o->state == kRwBack) {
        if (o->state == kRwBack) {
          o->obj.flags &= ~kRwObjRaceEnd;
          o->obj.moveFlags = (o->obj.moveFlags | kRwMoveFall) & ~kRwMoveDrop;
        }
        rwRejoin(o, kRwArriveAfterRace);
      } else if (rwOnlineRace() && o->state != kRwRun) {
        // Still in a jump toward the mark: it lands on its own.
        const bool flying = !rwGround(o) && o->obj.speed.x >= 0.0f && rwIn(o->state, {kRwFall, kRwJump, kRwAirA, kRwAirB});
        if (!flying) rwHalt(o, kRwStand);
      }
    }
  }
  // From here the players' speed comes from rwFollow in row 21, so their own input must stay out
  // of it.
  rwLockBoth();
  return 21;
}

void gmRaceLostLand(GM_OBJ_WORK*) {
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = rwPly(i);
    if (!p) continue;
    // A player already carried on entry is marked as done, so gmRaceLostRun plays the effect and
    // cue just for one lost during the row.
    if (rwCarried(p)) rwFlags() |= gmRaceOutFx(i);
    if (rwGround(p)) rwLand(p, kRwBossRun);
  }
}

// Every path stays in this row; it ends nowhere in this function.
int32_t gmRaceLostRun(const GM_BOSS_VIEW*) {
  // The distance left to the mark shrinks and turns negative beyond it, so the signal goes out
  // once it drops below word 473, or at once with no decider.
  if (!(rwFlags() & kGmRaceShutter)) {
    const GM_PLY_WORK* l = gmRaceDecider();
    if (!l || rwMarkX() - l->obj.pos.x < rwF(473)) rwSignalShutter(474);
  }
  for (int i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = rwPly(i);
    if (!p) continue;
    if (!rwCarried(p)) {
      // A turn is allowed to finish before the boss run takes over.
      if (rwGround(p) && p->state != kRwBossRun && p->state != kRwTurn) rwLand(p, kRwBossRun);
      rwSuperFallBack(p);
      if (gmRaceTouchesCrusher(p)) gmPlyKill(p);
    } else if (gmActTime < kRwTimeCap && !(rwFlags() & gmRaceOutFx(i))) {
      // Set before the effect so it plays once per player; past the time cap it is left out
      // altogether.
      rwFlags() |= gmRaceOutFx(i);
      gmEffSpawnExt(kRwOutEffect, &p->obj);
      gsSndPlayCue(nullptr, "k2_BossM_09", 0);
    }
  }
  // Comes after the loop so that a player 2 put into the boss run in this frame is already
  // followed.
  rwFollow();
  return kRwStay;
}

// ---- 22, 23: the players won ----

void gmRacePlayersWon(GM_OBJ_WORK*) {
  GM_RACE_CTRL_WORK* c = rwc();
  GM_PLY_WORK* l = gmRaceDecider();
  // The decider may have stopped being free since row 19 chose this row, so player 1 stands in
  // even if carried.
  if (!l) l = rwPly(0);
  GM_PLY_WORK* o = l ? gmBossGetOtherPlayer(l) : nullptr;
  if (!gmRaceKeepPairBack() && l) {
    rwHaltFacingRight(l);
    if (o && (o->obj.pos.x < l->obj.pos.x + rwF(466) || o->state == kRwBack))
      rwRejoin(o, kRwArriveAfterRace);
    else if (o && !rwCarried(o))
      rwHaltFacingRight(o);
  }
  // Both slots get the hook, carried or not. It hands them the controller's pads, which
  // gmRaceWonRun fills each frame.
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = rwPly(i)) {
      p->obj.flags |= kRwObjRaceEnd;
      p->obj.moveFlags |= kRwMoveRaceEnd;
      p->inputHook = gmRivalRacePlayerPad;
    }
  }
  c->endTimer = 0.0f;
  rwRivalTo(kRwRivalFinish);
  gmRaceSetRightLimit(gmGmkRoutePointB.x, gmGmkRoutePointB.y, rwF(475));
}

// Takes each player through running right, braking and standing, tracked by two flag bits per
// slot. The end timer counts once the rival is gone and the shutter has been signalled, and leads
// to row 23.
int32_t gmRaceWonRun(const GM_BOSS_VIEW*) {
  GM_RACE_CTRL_WORK* c = rwc();
  uint32_t& flags = rwFlags();
  GM_PLY_WORK* r = gmRaceRival();
  if (r && r->state == kRwRivalGone && (flags & kGmRaceShutter)) {
    for (int i = 0; i < 2; ++i) {
      GM_PLY_WORK* p = rwPly(i);
      if (!rwFree(p) || !gmPlyFacingLeft(p)) continue;
      p->obj.groundSpeed = 0.0f;
      // A player already facing left leaves at most 60 frames to wait: with word 481 at 180, a
      // timer of 40 jumps to 120.
      c->endTimer = std::max(c->endTimer, rwF(481) - 60.0f);
    }
    c->endTimer = std::max(0.0f, c->endTimer + gmObjSys.timeStep);
    if (c->endTimer >= rwF(481)) return 23;
  }
  for (int i = 0; i < 2; ++i) {
    // Emptied before the player is checked, so an absent or stopped one does not keep last frame's
    // direction.
    GM_PLY_RAW_INPUT& pad = c->playerPad[i];
    pad.dirBits = 0;
    pad.stickX = 0;
    GM_PLY_WORK* p = rwPly(i);
    if (!rwFree(p)) continue;
    p->obj.flags |= kRwObjRaceEnd;
    const bool braking = flags & gmRaceBraking(i);
    const bool stopped = flags & gmRaceStopped(i);
    if (!braking && !stopped && rwGround(p) && p->state != kRwBossRun && p->state != kRwTurn) rwLand(p, kRwBossRun);
    rwSuperFallBack(p);
    // Tested before braking because the braking bit stays set after the stop.
    if (stopped) {
      // Turns round to watch the crash.
      if (!gmPlyFacingLeft(p) && p->state != kRwTurn && r && (r->motion == kRwCrashA || r->motion == kRwCrashB))
        gmPlyChangeState(p, kRwTurn);
    } else if (braking) {
      // Left is held until the speed runs out, then the speed is set to exactly 0 so the held
      // direction cannot start a run backward.
      if (p->obj.groundSpeed <= 0.0f) {
        p->obj.groundSpeed = 0.0f;
        flags |= gmRaceStopped(i);
      } else {
        pad.dirBits = kGmRacePadLeft;
        pad.stickX = int16_t(-kGmRacePadStick);
      }
    } else if (gmRaceCanStopBy(p, gmGmkRoutePointB.x + rwF(i == 0 ? 479 : 480))) {
      // The first frame in which the braking distance reaches the player's stop place, word 479 or
      // 480 from point B, starts the brake with left already on the pad.
      gmPlyChangeState(p, kRwBrake);
      pad.dirBits = kGmRacePadLeft;
      pad.stickX = int16_t(-kGmRacePadStick);
      flags |= gmRaceBraking(i);
    } else {
      pad.dirBits = kGmRacePadRight;
      pad.stickX = kGmRacePadStick;
    }
  }
  // Stops once player 1 brakes, because rwFollow would raise its speed again and work against the
  // brake.
  if (rwFree(rwPly(0)) && !(flags & (gmRaceBraking(0) | gmRaceStopped(0)))) rwFollow();
  // Looks one frame ahead: with point B at 1000 and word 476 at 40, a rival at 950 moving at 12
  // counts as 962 and sets off the shutter.
  if (!(flags & kGmRaceShutter) && r && gmGmkRoutePointB.x - rwF(476) <= r->obj.pos.x + r->obj.groundSpeed)
    rwSignalShutter(477);
  return kRwStay;
}

void gmRaceActClear(GM_OBJ_WORK*) { gmStageStatus |= kRwActClear; }
