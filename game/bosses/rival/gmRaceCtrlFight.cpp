// The final-zone controller object: creation of the fight (434) and the
// race (433), the end of its task and the two per-frame steps around the
// action tables.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossActionLoop.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr uint16_t kRcPriority = 0x1500;
constexpr uint32_t kRcMoveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
constexpr uint32_t kRcDispFlags = 0x20;
constexpr float kRcCatchUp = 8.0f;
constexpr int32_t kRcHurtAction = 7;
constexpr int32_t kRcThrowAction = 6;
constexpr int32_t kRcRouteAction = 11;
constexpr int32_t kRcPlyHurt = 22;
constexpr int32_t kRcOnlineStages = 28;
// The race's solid: 112 right of the controller, at the platform's height.
constexpr float kRcPlatformX = 112.0f;
constexpr int32_t kRcPlatformFirst = 16;
constexpr int32_t kRcPlatformLast = 18;

// The order fixes the child indexes: gmRaceChild(2) is taken as prop B and index 0 as the machine
// throughout the fight.
constexpr GM_BOSS_SPAWN_ENTRY kRcChildren[] = {
    {kGmRivalMachineType, 0.0f, 0.0f, 0.0f, 0},
    {kGmRivalPropAType, 0.0f, 0.0f, 0.0f, 0},
    {kGmRivalPropBType, 0.0f, 0.0f, 0.0f, 0},
};

// The cast holds only while the object work lies at the very start of the controller record; a
// field put before the group would break it.
GM_RACE_CTRL_WORK* rcOf(GM_OBJ_WORK* o) { return reinterpret_cast<GM_RACE_CTRL_WORK*>(o); }

bool rcScrollOn() {
  return (gmGmkScroll.flags & kGmGmkScrollCamera) && !(gmGmkScroll.flags & kGmGmkScrollGiveBack);
}

GM_RACE_CTRL_WORK* rcCreate(GM_EVT_REC* rec, float x, float y) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_RACE_CTRL_WORK), kRcPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->task->destroy = gmRaceCtrlDestroy;
  // From here on the services that go through gmRaceCtrl reach this record, so it must stay in
  // step with the destroy function set above.
  gmRaceCtrl = rcOf(o);
  GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  c->group.flags = 0;
  for (GM_OBJ_HANDLE& h : c->group.children) h = GM_OBJ_HANDLE{};
  c->group.spawnList = kRcChildren;
  c->group.spawnCount = 3;
  o->main2 = gmBossArenaSpawnChildren;
  o->flags |= kGmObjNoCull;
  o->dispFlags |= kRcDispFlags;
  o->moveFlags |= kRcMoveFlags;
  c->autoRunSpeed[0] = c->autoRunSpeed[1] = 0.0f;
  c->scrollRightEdge = 0.0f;
  c->machineMove = -1;
  c->hitPoints = gmRaceParam.w[0].i;
  c->baseY = gmScrollOriginY();
  return c;
}

// Player 2 left behind the view when the scroll starts is brought to its
// edge, a little higher, in player 1's lane.
void rcCatchUp() {
  if (gmIsOnlinePlay() && gmStageNo < kRcOnlineStages) return;
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (!p2) return;
  // With a scroll origin of 1000, a player 2 at x = 950 is put at 992 and raised by 8; at 992 or
  // further right he is not touched.
  const float left = gmScrollOriginX() - kRcCatchUp;
  if (p2->obj.pos.x >= left) return;
  p2->obj.pos.x = left;
  p2->obj.pos.y -= kRcCatchUp;
  if (p1) p2->obj.flags = (p2->obj.flags & ~kGmObjLayer1) | (p1->obj.flags & kGmObjLayer1);
}

void rcShiftWorld(GM_RACE_CTRL_WORK* c) {
  gmEvtRestoreRings();
  // Copied before the world is shifted, so that the children and the rival move by this amount
  // whatever the call does to the scroll record.
  const float dx = gmGmkScroll.shift;
  gmGmkScrollShiftWorld();
  for (int i = 0; i < c->group.spawnCount; ++i) {
    GM_OBJ_WORK* child = gmObjGet(c->group.children[i]);
    if (!child) continue;
    const GM_BOSS_WORK* part = gmBossPartOf(child);
    // A part still in state 0 is not moved; a child without part data is.
    if (!part || part->states.current != 0) child->pos.x += dx;
  }
  if (GM_PLY_WORK* r = gmRaceRival()) r->obj.pos.x += dx;
}

// While the scroll holds the camera, both players are pushed at their auto-run speeds; otherwise
// the push is taken off them.
void rcAutoRun(GM_RACE_CTRL_WORK* c) {
  uint32_t& flags = gmRaceCtrlFlags(c);
  if (rcScrollOn()) {
    for (int i = 0; i < 2; ++i)
      if (GM_PLY_WORK* p = gmPlyOfSlot(i)) gmPlySetPush(p, c->autoRunSpeed[i], 1);
    // The flag lets the catch-up happen once per scroll. It is cleared when the scroll is off, so
    // the next scroll can place player 2 again.
    if (!(flags & kGmRaceCtrlP2Placed)) {
      rcCatchUp();
      flags |= kGmRaceCtrlP2Placed;
    }
    // Comes after the catch-up, which therefore still compares positions from before the shift.
    if (gmGmkScroll.shift < 0.0f) rcShiftWorld(c);
  } else {
    for (int i = 0; i < 2; ++i)
      if (GM_PLY_WORK* p = gmPlyOfSlot(i)) gmPlySetPush(p, 0.0f, 0);
    flags &= ~kGmRaceCtrlP2Placed;
  }
}

// The first machine's step: its update, a hit (the latch) over it.
void rcRunFirst(GM_RACE_CTRL_WORK* c, bool props) {
  const GM_BOSS_VIEW view{};
  const GM_BOSS_STATE* t = static_cast<const GM_BOSS_STATE*>(c->firstTable);
  int32_t next = kGmBossActionStay;
  if (t && c->firstAction >= 0 && c->firstAction < c->firstCount && t[c->firstAction].update)
    next = t[c->firstAction].update(&view);
  uint32_t& flags = gmRaceCtrlFlags(c);
  // A hit beats the update's answer: if the update returned 5 while the latch was set, action 7 is
  // entered all the same. What the update did along the way stands.
  if (flags & kGmRaceCtrlHitLatch) {
    // Cleared as the hit is taken up, which opens the way for gmRaceHitRival to count another.
    flags &= ~kGmRaceCtrlHitLatch;
    if (props) gmRivalPropBStow(gmRaceChild(2));
    gmRaceSwitchFirst(c, kRcHurtAction);
    return;
  }
  if (props) {
    const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
    if (p1 && p1->state == kRcPlyHurt) gmRivalPropBReact(gmRaceChild(2));
  }
  gmRaceSwitchFirst(c, next);
}

// Runs after rcRunFirst, so firstAction already holds what the first machine chose in this step.
void rcRunSecond(GM_RACE_CTRL_WORK* c) {
  const GM_BOSS_VIEW view{};
  const GM_BOSS_STATE* t = static_cast<const GM_BOSS_STATE*>(c->secondTable);
  int32_t next = kGmBossActionStay;
  if (t && c->secondAction >= 0 && c->secondAction < c->secondCount && t[c->secondAction].update)
    next = t[c->secondAction].update(&view);
  // The machine takes the route as soon as it can take a command.
  if (c->firstAction == kRcThrowAction && c->secondAction != kRcRouteAction && gmRaceMachineReady()) {
    // Replaces whatever the update returned. The check that the route action is not already
    // running keeps it from being entered again on every step of the throw.
    gmRaceSwitchSecond(c, kRcRouteAction);
    return;
  }
  gmRaceSwitchSecond(c, next);
}

void rcSwitch(GM_OBJ_WORK* o, int32_t next, const void* table, int32_t count, int32_t* action, int32_t* prev,
              int32_t* counter) {
  GM_BOSS_ACTION_LOOP loop{*action, *prev, *counter, static_cast<const GM_BOSS_STATE*>(table), count};
  // The enter may switch the other machine or read this one: the record is
  // written before the enter runs.
  if (next == kGmBossActionStay || !loop.table || next < 0 || next >= count) {
    gmBossActionSwitch(nullptr, next, &loop);
    return;
  }
  *prev = *action;
  *action = next;
  *counter = 0;
  // Switching to the action already running also gets here, with its counter back at 0 and its
  // enter run again. A row without an enter just changes the record.
  if (loop.table[next].enter) loop.table[next].enter(o);
}

}  // namespace

GM_OBJ_WORK* gmRaceCtrlCreateFight(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Has to come before rcCreate, which takes the hit points from the parameters.
  gmRaceParamLoad();
  GM_RACE_CTRL_WORK* c = rcCreate(rec, x, y);
  if (!c) return nullptr;
  c->group.step = gmRaceCtrlMain;
  c->firstTable = gmRaceFirstTable;
  c->secondTable = gmRaceSecondTable;
  c->firstCount = c->secondCount = kGmRaceActions;
  c->firstAction = c->secondAction = 0;
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(i)) {
      p->pushLow = gmRaceParam.w[3].f;
      p->pushHigh = gmRaceParam.w[4].f;
    }
  }
  // The three cue players belong to this record from now on; gmRaceCtrlDestroy stops and frees
  // them.
  for (GS_SND_CUE*& cue : c->cues) cue = gsSndCueAlloc();
  return &c->group.so.obj;
}

GM_OBJ_WORK* gmRaceCtrlCreateRace(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_RACE_CTRL_WORK* c = rcCreate(rec, x, y);
  if (!c) return nullptr;
  GM_OBJ_WORK* o = &c->group.so.obj;
  c->group.step = gmRaceCtrlMainRace;
  c->firstTable = gmRaceFirstTable;
  c->firstCount = kGmRaceActions;
  // The race uses the same first table as the fight but starts at row 15. It sets no second table.
  c->firstAction = kGmRaceRaceFirst;
  const uint8_t b9 = rec ? rec->param[3] : 0;
  // The record's byte counts in steps of 8 below the object: y = 400 and a byte of 5 give 440.
  c->platformY = 8.0f * float(b9) + y;
  if (GM_OBJ_WORK* route = gmEvtSpawnObj(kGmRaceRouteType, 0.0f, 0.0f, 0, nullptr, 0)) {
    // The link goes both ways: the route knows the controller as its parent and the controller
    // keeps the route's handle.
    route->parent = o->handle;
    c->route = route->handle;
  }
  c->group.so.solid.boxLeft = 0;
  // The box reaches 256 up from its offset and ends level with it, so the offset gives its lower
  // edge.
  c->group.so.solid.boxTop = -256;
  c->group.so.solid.width = 64;
  c->group.so.solid.height = 256;
  return o;
}

void gmRaceCtrlDestroy(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_RACE_CTRL_WORK* c = rcOf(obj);
    for (GS_SND_CUE*& cue : c->cues) {
      if (!cue) continue;
      // A cue is stopped before it is freed, and its pointer is cleared so that no stale one stays
      // in the record.
      gsSndStopCue(cue, 0);
      gsSndCueFree(cue);
      cue = nullptr;
    }
    c->group.so.stageFlags |= kGmStageObjGone;
    // Cleared only if it still points here, so the end of an older controller does not wipe out a
    // newer one.
    if (gmRaceCtrl == c) gmRaceCtrl = nullptr;
  }
  gmStageObjRelease(head);
}

void gmRaceCtrlMain(GM_OBJ_WORK* o) {
  if (o->flags & kGmObjKillNext) return;
  GM_RACE_CTRL_WORK* c = rcOf(o);
  // Once done, the tables no longer run; each step asks for the rival's removal and the arena's
  // release and takes the push off the players.
  if (c->done) {
    if (GM_PLY_WORK* r = gmRaceRival()) r->obj.flags |= kGmObjKillNext;
    c->group.flags |= kGmBossArenaRelease;
    for (int i = 0; i < 2; ++i)
      if (GM_PLY_WORK* p = gmPlyOfSlot(i)) gmPlySetPush(p, 0.0f, 0);
    return;
  }
  // Both counters go up before the updates, so the first update after a switch sees 1.
  c->firstCounter += 1;
  c->secondCounter += 1;
  // Once the end has been requested the edge is no longer updated and keeps its last value from
  // the running scroll.
  if ((gmGmkScroll.flags & kGmGmkScrollRunning) && !(gmGmkScroll.flags & kGmGmkScrollEndReq))
    c->scrollRightEdge = gmGmkScrollRightEdge();
  // The order matters: the push uses last step's speeds, then the first machine sets new ones, and
  // the second reacts to the action the first is now in.
  rcAutoRun(c);
  rcRunFirst(c, true);
  rcRunSecond(c);
}

void gmRaceCtrlMainRace(GM_OBJ_WORK* o) {
  if (o->flags & kGmObjKillNext) return;
  GM_RACE_CTRL_WORK* c = rcOf(o);
  if (c->done) {
    if (GM_PLY_WORK* r = gmRaceRival()) r->obj.flags |= kGmObjKillNext;
    c->group.flags |= kGmBossArenaRelease;
    return;
  }
  c->firstCounter += 1;
  rcRunFirst(c, false);
  GM_SOLID& s = c->group.so.solid;
  // The platform exists in actions 16 to 18, where it is registered on every step; in the others
  // its owner is cleared.
  if (c->firstAction >= kRcPlatformFirst && c->firstAction <= kRcPlatformLast) {
    s.owner = o;
    s.offset[0] = kRcPlatformX;
    // The offset is relative to the controller: a platform height of 440 with the controller at
    // 400 gives 40.
    s.offset[1] = c->platformY - o->pos.y;
    gmSolidRegister(&s);
  } else {
    s.owner = nullptr;
  }
}

// The fields are passed by address, so the new action is already in the record when its enter runs
// and reads it.
void gmRaceSwitchFirst(GM_RACE_CTRL_WORK* c, int32_t next) {
  if (!c) return;
  rcSwitch(&c->group.so.obj, next, c->firstTable, c->firstCount, &c->firstAction, &c->firstPrev,
           &c->firstCounter);
}

void gmRaceSwitchSecond(GM_RACE_CTRL_WORK* c, int32_t next) {
  if (!c) return;
  rcSwitch(&c->group.so.obj, next, c->secondTable, c->secondCount, &c->secondAction, &c->secondPrev,
           &c->secondCounter);
}

GM_OBJ_WORK* gmRaceChild(int32_t i) {
  // Indexes outside the arena's child slots give null, like a missing controller, so callers need
  // no range check.
  if (!gmRaceCtrl || i < 0 || i >= kGmBossArenaChildren) return nullptr;
  return gmObjGet(gmRaceCtrl->group.children[i]);
}

GM_PLY_WORK* gmRaceRival() {
  // This cast relies on the object work lying at the start of the player work.
  return gmRaceCtrl ? reinterpret_cast<GM_PLY_WORK*>(gmObjGet(gmRaceCtrl->rival)) : nullptr;
}

void gmRaceChildTo(int32_t i, int32_t n) {
  GM_OBJ_WORK* o = gmRaceChild(i);
  // A child for which no part is found keeps its state.
  if (gmBossPartOf(o)) gmBossPartSetState(o, n);
}
