// The zone-2 fight's controller object: creation, the end of its task and
// the per-frame runner around the state table.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr uint16_t kChasePriority = 0x1500;
constexpr uint32_t kChaseMoveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
constexpr uint16_t kChaseLauncherA = 604;
constexpr uint16_t kChaseLauncherB = 605;
constexpr uint16_t kChaseShiftedFirst = 613;
constexpr uint16_t kChaseShiftedLast = 616;
// Player 2 left this far behind the view when the scroll starts is brought
// to its edge.
constexpr float kChaseCatchUp = 8.0f;
constexpr float kChaseShiftMargin = 64.0f;
constexpr int32_t kChaseHitState = 15;
constexpr int32_t kChaseDefeat = 16;  // 16-18: the defeat and the end

constexpr GM_BOSS_SPAWN_ENTRY kChaseChildren[] = {{kGmBossCarrierType, 0.0f, 0.0f, 0.0f, 0}};

GM_BOSS_CHASE_WORK* chaseOf(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_CHASE_WORK*>(obj); }

bool chaseScrollOn() {
  return (gmGmkScroll.flags & kGmGmkScrollCamera) && !(gmGmkScroll.flags & kGmGmkScrollGiveBack);
}

// The world moved back by the pending shift: the rings and the back-layer
// ring objects come back, and what the shift itself does not move is moved
// here (the carrier while it flies, the rival, the course blocks near the
// section's end, by the whole-block shift).
void chaseShiftWorld(GM_BOSS_CHASE_WORK* c) {
  gmEvtRestoreRings();
  gmEvtResetRingObjects();
  const float dx = gmGmkScroll.shift;
  const float blocks = gmGmkScroll.shift64;
  gmGmkScrollShiftWorld();
  if (GM_OBJ_WORK* carrier = gmBossChaseCarrier()) {
    const GM_BOSS_WORK* part = gmBossPartOf(carrier);
    if (!part || part->states.current != 0) carrier->pos.x += dx;
  }
  if (GM_PLY_WORK* r = gmBossRivalFightRival()) r->obj.pos.x += dx;
  const float lo = c->sectionRight - gmGmkScroll.viewWidth - kChaseShiftMargin;
  const float hi = c->sectionRight + kChaseShiftMargin;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    const int32_t type = gmGmkType(o);
    if (type < kChaseShiftedFirst || type > kChaseShiftedLast) continue;
    if (o->pos.x >= lo && o->pos.x <= hi) o->pos.x += blocks;
  }
}

// Offline, once per scroll start: player 2 far behind is put at the view's
// left edge, a little higher, in the back lane.
void chaseCatchUp() {
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (gmIsOnlinePlay() || !p2) return;
  const float left = gmRivalViewLeft();
  if (p2->obj.pos.x >= left - kChaseCatchUp) return;
  p2->obj.pos.x = left - kChaseCatchUp;
  p2->obj.pos.y -= kChaseCatchUp;
  p2->obj.flags &= ~kGmObjLayer1;
  p2->obj.pos.z = gmDepthPlayfieldBack();
}

void chaseAutoRun(GM_BOSS_CHASE_WORK* c) {
  uint32_t& flags = gmBossChaseFlags(c);
  if (chaseScrollOn()) {
    for (int i = 0; i < 2; ++i)
      if (GM_PLY_WORK* p = gmPlyOfSlot(i)) gmPlySetPush(p, c->playerSpeed[i], 1);
    if (!(flags & kGmBossChaseScrolled)) {
      chaseCatchUp();
      flags |= kGmBossChaseScrolled;
    }
    if (gmGmkScroll.shift < 0.0f) chaseShiftWorld(c);
  } else {
    for (int i = 0; i < 2; ++i)
      if (GM_PLY_WORK* p = gmPlyOfSlot(i)) gmPlySetPush(p, 0.0f, 0);
    flags &= ~kGmBossChaseScrolled;
  }
}

// The view the shared state rows take: the fight's counters and the
// controller's and target player's places.
GM_BOSS_VIEW chaseView(const GM_BOSS_CHASE_WORK* c) {
  GM_BOSS_VIEW v{};
  v.hitsLeft = c->hitPoints;
  v.state = c->loop.state;
  v.frames = c->loop.frames;
  v.cx = c->group.so.obj.pos.x;
  v.cy = c->group.so.obj.pos.y;
  v.cz = c->group.so.obj.pos.z;
  if (const GM_PLY_WORK* p = gmPlyOfSlot(c->target == 1 ? 1 : 0)) {
    v.px = p->obj.pos.x;
    v.py = p->obj.pos.y;
    v.pz = p->obj.pos.z;
  }
  return v;
}

}  // namespace

GM_OBJ_WORK* gmBossChaseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmBossChaseParamLoad();
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_CHASE_WORK), kChasePriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->task->destroy = gmBossChaseDestroy;
  gmBossRivalFight.obj = obj->handle;
  GM_BOSS_CHASE_WORK* c = chaseOf(obj);
  c->group.flags = 0;
  for (GM_OBJ_HANDLE& h : c->group.children) h = GM_OBJ_HANDLE{};
  c->group.spawnList = kChaseChildren;
  c->group.spawnCount = 1;
  obj->main2 = gmBossArenaSpawnChildren;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kGmDispHidden;
  obj->moveFlags |= kChaseMoveFlags;
  c->playerSpeed[0] = c->playerSpeed[1] = 0.0f;
  c->group.step = gmBossChaseRun;
  c->loop = GM_BOSS_ACTION_LOOP{0, 0, 0, gmBossChaseStateTable, kGmBossChaseStates};
  c->lastAttack = -1;
  c->hitPoints = gmBossChaseParam.w[0].i;
  c->sectionRight = 0.0f;
  for (int i = 0; i < 2; ++i) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(i)) {
      p->pushLow = gmBossChaseParam.w[6].f;
      p->pushHigh = gmBossChaseParam.w[7].f;
    }
  }
  c->cues[0] = gsSndCueAlloc();
  c->cues[1] = gsSndCueAlloc();
  return obj;
}

void gmBossChaseDestroy(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_BOSS_CHASE_WORK* c = chaseOf(obj);
    for (GS_SND_CUE*& cue : c->cues) {
      if (!cue) continue;
      gsSndStopCue(cue, 0);
      gsSndCueFree(cue);
      cue = nullptr;
    }
    if (gmBossRivalFight.obj == obj->handle) gmBossRivalFight.obj = GM_OBJ_HANDLE{};
  }
  gmStageObjRelease(head);
}

void gmBossChaseRun(GM_OBJ_WORK* obj) {
  GM_BOSS_CHASE_WORK* c = chaseOf(obj);
  c->loop.frames += 1;
  if ((gmGmkScroll.flags & kGmGmkScrollRunning) && !(gmGmkScroll.flags & kGmGmkScrollEndReq))
    c->sectionRight = gmGmkScrollRightEdge();
  chaseAutoRun(c);
  const GM_BOSS_VIEW view = chaseView(c);
  int32_t next = gmBossActionUpdate(c->loop, &view);
  uint32_t& flags = gmBossChaseFlags(c);
  if (flags & kGmBossChaseHitPending) {
    flags &= ~kGmBossChaseHitPending;
    // Once the defeat has begun a late hit changes nothing: entering 16 again
    // would raise the achievement event again and restart the ending.
    if (c->loop.state < kChaseDefeat) next = c->hitPoints <= 0 ? kChaseDefeat : kChaseHitState;
  }
  gmBossActionSwitch(obj, next, &c->loop);
}

void gmBossChaseClearOffView() {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->flags & (kGmObjKill | kGmObjKillNext)) continue;
    const int32_t type = gmGmkType(o);
    if (type != kChaseLauncherA && type != kChaseLauncherB) continue;
    if (gmObjOutOfView(o)) o->flags |= kGmObjKillNext;
  }
}

GS_SND_CUE* gmBossChaseCueA() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  return c ? c->cues[0] : nullptr;
}

GM_OBJ_WORK* gmBossChaseCarrier() {
  const GM_BOSS_CHASE_WORK* c = gmBossChaseWork();
  return c ? gmObjGet(c->group.children[0]) : nullptr;
}
