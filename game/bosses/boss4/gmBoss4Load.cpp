// Boss4's row 3 (load and release), the shared record, and the stage object:
// the spawn, the per-frame coupling of player 1 and the body to the chase
// scroll, and the final zone's end.
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyTrail.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Owns the shared gmBoss4Sys record and the stage object that drives the fight. gmBoss4Load fills
// the resource slots and gmBoss4StageCreate makes the stage, whose main2 goes from b4lStageSpawn
// to b4lStageMain and, in the final zone, on to b4lStageAwaitRelease once the body is gone. The
// main turns the ring, scrolls the map layers outside the final zone, and moves player 1 and the
// body with the chase. Other Boss4 code reaches the stage and body through the getters here, which
// give null when they are gone.
GM_BOSS4_SYS gmBoss4Sys = [] {
  GM_BOSS4_SYS s{};
  // The ring starts at its narrow end and holds for 270 frames; gmBoss4Load and gmBoss4StageCreate
  // leave radius and radiusPause as they are.
  s.radius = 65.0f;
  s.radiusPause = 270.0f;
  s.orbitTouch = 1;
  s.topSpeed = kGmBoss4TopSpeed;
  return s;
}();

namespace {

constexpr uint16_t kB4lStagePriority = 0x10F6;
constexpr uint32_t kB4lStageMoveFlags = 0x2100;
constexpr uint32_t kB4lStageDisp = 0x20;
constexpr int32_t kB4lTexEntry = 15;
constexpr int32_t kB4lCarryStates[2] = {17, 20};

constexpr int32_t kB4lRow = 3;

void b4lStageMain(GM_OBJ_WORK* obj);
void b4lStageAwaitRelease(GM_OBJ_WORK* obj);

GM_OBJ_WORK* b4lSpawnChild(GM_OBJ_WORK* stage, uint16_t type) {
  GM_OBJ_WORK* o = gmEvtSpawnObj(type, stage->pos.x, stage->pos.y, 0, nullptr, 0);
  if (!o) return nullptr;
  o->owner = gmObjHandle(stage);
  ++gmBossChildCount(stage);
  return o;
}

void b4lStageSpawn(GM_OBJ_WORK* obj) {
  if (gmBossRowWaits(kB4lRow)) return;
  GM_OBJ_WORK* body = b4lSpawnChild(obj, kGmBoss4BodyType);
  GM_OBJ_WORK* arm = b4lSpawnChild(obj, kGmBoss4ArmType);
  gmBoss4Sys.liveOrbit = 0;
  for (int i = 0; i < kGmBoss4OrbitParts; ++i) {
    if (GM_OBJ_WORK* part = b4lSpawnChild(obj, kGmBoss4OrbitType)) part->parent = gmObjHandle(body);
  }
  gmBoss4Stage(obj)->body = gmObjHandle(body);
  if (body) {
    GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
    b->stage = gmObjHandle(obj);
    body->parent = gmObjHandle(obj);
    b->targets[0] = gmObjHandle(body);
    b->targets[1] = gmObjHandle(arm);
  }
  if (arm) arm->parent = gmObjHandle(body);
  // Raised last: b4pPartStart waits for this bit, so the parts don't start, or add themselves to
  // the liveOrbit zeroed above, before the body and parent handles are linked.
  gmBossEvents(obj) |= kGmBoss4Spawned;
  obj->main2 = b4lStageMain;
}

void b4lCouple(GM_OBJ_WORK* obj) {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  const GM_MAP_COLL& bounds = gmCameraBounds();
  const int32_t speed = int32_t(s.scrollSpeed);
  if (GM_PLY_WORK* p = gmPlyOfSlot(0)) {
    GM_OBJ_WORK& o = p->obj;
    if (s.frameShift < 0) {
      const float v[3] = {float(s.frameShift), 0.0f, 0.0f};
      kyTrailShift(v);
    }
    o.pos.x += float(s.frameShift);
    // The shift carries the player with the scroll and the pull-back takes the scroll speed, cut
    // to a whole number, off again, so one who doesn't run drifts left. With shift 0 and speed
    // 7.5, x drops by 7, down to the stop 48 inside the left bound.
    o.pos.x -= float(gmBoss4PullBack(p, speed));
    if (o.pos.x < float(bounds.left) + 48.0f) o.pos.x = float(bounds.left) + 48.0f;
    if (o.pos.x > float(bounds.right)) o.pos.x = float(bounds.right) - 2.0f;
  }
  GM_OBJ_WORK* body = gmObjGet(gmBoss4Stage(obj)->body);
  if (!body) return;
  // The body's own pace is 5 in scroll state 1 and 7 otherwise, set against the scroll speed: in
  // the other states, at speed 8 with no shift, it loses 1 per frame. State 1 also keeps it within
  // 50 of the right bound.
  body->pos.x += float(s.frameShift) - s.scrollSpeed;
  body->pos.x += s.scrollState == 1 ? 5.0f : 7.0f;
  if (body->pos.x < float(bounds.left)) body->pos.x = float(bounds.left);
  if (s.scrollState == 1 && body->pos.x < float(bounds.right) - 50.0f) body->pos.x = float(bounds.right) - 50.0f;
  GM_STAGE_OBJ_WORK* so = gmStageObj(body);
  const GM_OBJ_WORK* p1 = gmPlyOfSlot(0) ? &gmPlyOfSlot(0)->obj : nullptr;
  const bool far = p1 && (body->pos.x - p1->pos.x > 140.0f || p1->pos.x - body->pos.x > 140.0f);
  so->stageFlags = far ? (so->stageFlags | kGmBoss4NoTarget) : (so->stageFlags & ~kGmBoss4NoTarget);
}

void b4lStageMain(GM_OBJ_WORK* obj) {
  GM_CAMERA* cam = gmCameraGet(0);
  if (!cam) return;
  GM_BOSS4_SYS& s = gmBoss4Sys;
  GM_BOSS4_STAGE_WORK* w = gmBoss4Stage(obj);
  // The handle is cleared after the kill, so a bit that stays set doesn't kill twice, and
  // gmBoss4BodyObj gives null from then on. Outside the final zone this main carries on without a
  // body.
  if (gmBossEvents(obj) & kGmBoss4BodyGone) {
    if (GM_OBJ_WORK* body = gmObjGet(w->body)) {
      body->flags |= kGmObjKillNext;
      w->body = GM_OBJ_HANDLE{};
    }
    if (gmBossFinalZone()) obj->main2 = b4lStageAwaitRelease;
  }
  // 6 degrees per frame at radius 65, about 3.9 at radius 100: the parts keep the same speed along
  // a wider ring.
  gmBoss4OrbitStep(6.0f / (s.radius / 65.0f));
  float d = cam->base.x - cam->prevBase.x;
  // A camera step over 16 either way is taken as a jump, and the last normal step is used instead
  // so the layers don't leap with it.
  if (d < -16.0f || d > 16.0f) d = s.prevLayerShift;
  cam->flags &= ~kGmCamSnap;
  if (!gmBossFinalZone()) gmMapLayerScroll(d);
  s.prevLayerShift = d;
  if (s.scrollState == 0 && s.scrollSpeed <= 0.0f) return;
  b4lCouple(obj);
}

void b4lStageAwaitRelease(GM_OBJ_WORK* obj) { gmBossRowEnds(obj, kB4lRow); }

// The three scrolling layers' scale factors for the chase: a layer whose
// width word carries its top bit scales by its width over the map's, the
// others by what lies beyond the view.
void b4lLayerScales() {
  GM_MAP_WORK* w = gmMapWork();
  if (!w) return;
  const float mapW = float(gmCameraBounds().pixelWidth);
  const float view = float(gmObjSys.viewW);
  for (int i = 0; i < 3; ++i) {
    if (!(w->flags & (1u << i))) continue;
    GM_MAP_LAYER& l = w->layer[i];
    const bool top = (uint32_t(l.width) & 0x80000000u) != 0;
    const float layerW = float(l.unitWidth);
    if (!top && mapW > view) {
      // Makes the layer's far edge meet the view's when the map's does: layer 1000, view 480 and
      // map 4000 give 520 / 3520, about 0.15. A map no wider than the view is left alone, which
      // also avoids dividing by zero.
      l.scrollX = (layerW - view) / (mapW - view);
    } else if (top && mapW > 0.0f) {
      l.scrollX = layerW / mapW;
    }
  }
  gmMapLayerLockToCamera();
}

void b4lDestroyStage(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  // A newer stage may already be registered, so the handle is cleared just when it still names
  // this object.
  if (obj && gmObjGet(gmBoss4Sys.stage) == obj) gmBoss4Sys.stage = GM_OBJ_HANDLE{};
  gmStageObjRelease(head);
}

}  // namespace

int32_t gmBoss4PullBack(const GM_PLY_WORK* p, int32_t s) {
  if (p->status & kGmPlyStCarried) return 0;
  // When slow in state 17 or 20, the player loses a quarter of the speed, in whole numbers: 7
  // gives 1.
  if ((p->state == kB4lCarryStates[0] && p->obj.speed.x < 2.0f) ||
      (p->state == kB4lCarryStates[1] && p->obj.speed.x < 3.0f)) {
    return s / 4;
  }
  return s;
}

int32_t gmBoss4LoopStart() { return gmBossFinalZone() ? 11000 : 2500; }
int32_t gmBoss4LoopEnd() { return gmBossFinalZone() ? 12536 : 3972; }

GM_OBJ_WORK* gmBoss4StageObj() { return gmObjGet(gmBoss4Sys.stage); }

GM_OBJ_WORK* gmBoss4BodyObj() {
  GM_OBJ_WORK* s = gmBoss4StageObj();
  return s ? gmObjGet(gmBoss4Stage(s)->body) : nullptr;
}

int32_t gmBoss4HitPoints() {
  GM_OBJ_WORK* s = gmBoss4StageObj();
  return s ? gmBoss4Stage(s)->hitPoints : 0;
}

int gmBoss4IsFinalZone() { return gmBoss4StageObj() && gmBossFinalZone() ? 1 : 0; }

int gmBoss4LoopMode() { return gmBoss4StageObj() ? 1 : 0; }

int32_t gmBoss4ScrollState() { return gmBoss4Sys.scrollState; }

float gmBoss4FrontPlane() { return gmDepthLayer(1); }
float gmBoss4BackPlane() { return gmDepthLayer(2); }
float gmBoss4ZeroPlane() { return gmDepthLayer(0); }

void gmBoss4Load() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  GM_BOSS4_SYS& s = gmBoss4Sys;
  gmBossRowLoadModels(archive, &s.models, &s.modelCount);
  gmResArchiveEntry(gmResSlot(kGmBoss4BodyMotionSlot), archive, 2);
  gmResArchiveEntry(gmResSlot(kGmBoss4ArmMotionSlot), archive, 3);
  s.partCounter = 0;
  s.contactLockout = 0;
  s.liveOrbit = 0;
  s.orbitTouch = 1;
  s.burstAll = 0;
  gmResArchiveEntry(gmResSlot(kGmBoss4DropMotionSlot), archive, 4);
  for (int32_t slot = kGmBoss4EffFirstSlot; slot <= kGmBoss4EffLastSlot; ++slot)
    gmResArchiveEntry(gmResSlot(slot), archive, slot - kGmBoss4EffFirstSlot + 5);
  if (!archive) return;
  for (int i = 0; i < kGmBoss4TexPasses; ++i)
    gmEffBankRegister(archive, kB4lTexEntry, kGmBoss4EffTexArchiveSlot, kGmBoss4EffTexListSlot, -1, 0, 0);
}

// Gives things back in the reverse order of gmBoss4Load, then drops the stage handle so the
// getters return null.
void gmBoss4Release() {
  gmEffBankRelease();
  for (int32_t slot = kGmBoss4EffFirstSlot; slot <= kGmBoss4EffLastSlot; ++slot) gmResRelease(gmResSlot(slot));
  gmResRelease(gmResSlot(kGmBoss4DropMotionSlot));
  gmResRelease(gmResSlot(kGmBoss4ArmMotionSlot));
  gmResRelease(gmResSlot(kGmBoss4BodyMotionSlot));
  GM_BOSS4_SYS& s = gmBoss4Sys;
  gmBossRowReleaseModels(&s.models, &s.modelCount);
  s.stage = GM_OBJ_HANDLE{};
}

GM_OBJ_WORK* gmBoss4StageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS4_STAGE_WORK), kB4lStagePriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->flags |= kGmObjNoCull;
  obj->moveFlags |= kB4lStageMoveFlags;
  obj->dispFlags |= kB4lStageDisp;
  obj->pos.x = x;
  obj->pos.y = y;
  GM_BOSS4_SYS& s = gmBoss4Sys;
  s.scrollSpeed = 0.0f;
  s.scrollState = 0;
  s.frameShift = 0;
  s.restart = 0;
  s.chase = 0;
  // Must come before the hit points: gmBoss4IsFinalZone is 0 while no stage is registered, so the
  // final zone would get 8 instead of 4 and its layer scales would be set too.
  s.stage = gmObjHandle(obj);
  obj->main2 = b4lStageSpawn;
  obj->task->destroy = b4lDestroyStage;
  gmBoss4Stage(obj)->hitPoints = gmBoss4IsFinalZone() ? 4 : 8;
  if (!gmBoss4IsFinalZone()) b4lLayerScales();
  gmBossLoopLow = gmBoss4LoopStart();
  gmBossLoopHigh = gmBoss4LoopEnd();
  return obj;
}
