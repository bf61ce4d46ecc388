// Row 4's load and release, and the stage object (type 55): the spawn of the
// body and the core, the wait for both, and its frame (the body drop, the
// arena step, the camera zoom).
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyTask.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace gm::row4 {

namespace {

// Slot <- archive entry, in the order of the load.
constexpr int32_t kR4lBinds[7][2] = {
    {kBodyMotionSlot, 2}, {kBoarderMotionSlot, 4}, {kArmMotionSlot, 8}, {kPropTexAnimSlot, 3},
    {kFloorTexAnimSlot, 5}, {kFloorTexAnimSlot + 1, 6}, {kFloorTexAnimSlot + 2, 7},
};

GM_MODEL* gR4lModels = nullptr;
int32_t gR4lModelCount = 0;

void r4lStageMain(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_STAGE_WORK* w = gmBossFinalStage(obj);
  if (w->fightFlags & kFfDropBody) {
    if (GM_OBJ_WORK* body = gmObjGet(w->body)) {
      body->flags |= kGmObjKillNext;
      w->body = GM_OBJ_HANDLE{};
    }
  }
  if (w->arenaStep) w->arenaStep(obj);
  gmBossFinalCameraZoom(obj);
}

// Makes whichever of the body and the core is not there yet, body first,
// and links them. A spawn that finds the task pool full makes nothing; the
// wait below asks again each frame rather than wait for a link that would
// never come.
void r4lSpawnBodies(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_STAGE_WORK* w = gmBossFinalStage(obj);
  GM_OBJ_WORK* body = gmObjGet(w->body);
  if (!body) {
    body = gmEvtSpawnObj(kBodyType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
    w->body = gmObjHandle(body);
    if (!body) return;
    GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
    b->stage = gmObjHandle(obj);
    body->parent = gmObjHandle(obj);
    b->self = gmObjHandle(body);
  }
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (gmObjGet(b->core)) return;
  GM_OBJ_WORK* core = gmEvtSpawnObj(kCoreType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  b->core = gmObjHandle(core);
  if (core) core->parent = gmObjHandle(body);
}

void r4lStageWaitBodies(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_STAGE_WORK* w = gmBossFinalStage(obj);
  GM_OBJ_WORK* body = gmObjGet(w->body);
  if (!body || !gmObjGet(gmBossFinalBody(body)->core)) {
    // Only with a free block: a full pool would cost a debug line a frame.
    const KY_TASK_MANAGER* pool = kyDefaultTaskManager;
    if (pool && uint32_t(pool->inUse) < pool->count) r4lSpawnBodies(obj);
    return;
  }
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmObjGet(b->self)) return;
  w->fightFlags |= kFfLinked;
  obj->main2 = r4lStageMain;
  w->arenaStep = gmBossFinalArenaStart;
}

void r4lStageSpawn(GM_OBJ_WORK* obj) {
  // In the final zone the five bosses come one after another: this one
  // waits for its own row, and never while a row is being released.
  if (gmBossRowWaits(kRow)) return;
  r4lSpawnBodies(obj);
  obj->main2 = r4lStageWaitBodies;
}

}  // namespace

GM_MODEL* gmBossFinalModels() { return gR4lModels; }
int32_t gmBossFinalModelCount() { return gR4lModelCount; }

void gmBossFinalLoad() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  gmBossRowLoadModels(archive, &gR4lModels, &gR4lModelCount);
  for (const auto& bind : kR4lBinds) gmResArchiveEntry(gmResSlot(bind[0]), archive, bind[1]);
  gmBossFinalEffBankInit();
}

void gmBossFinalRelease() {
  gmEffBankRelease();
  for (int32_t slot = kLastSlot; slot >= kBodyMotionSlot; --slot) gmResRelease(gmResSlot(slot));
  gmBossRowReleaseModels(&gR4lModels, &gR4lModelCount);
}

GM_OBJ_WORK* gmBossFinalStageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so =
      gmBossRowStageCreate(rec, x, y, sizeof(GM_BOSS_FINAL_STAGE_WORK), kNoTargetStageFlag, r4lStageSpawn);
  if (!so) return nullptr;
  gmBossFinalStage(&so->obj)->hitPoints = kStartHitPoints;
  return &so->obj;
}

GM_OBJ_WORK* gmBossFinalStageOf(GM_OBJ_WORK* body) {
  return body ? gmObjGet(gmBossFinalBody(body)->stage) : nullptr;
}

uint32_t gmBossFinalFightFlags(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* s = gmBossFinalStageOf(body);
  return s ? gmBossFinalStage(s)->fightFlags : 0;
}

void gmBossFinalSetFightFlags(GM_OBJ_WORK* body, uint32_t bits) {
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalStage(s)->fightFlags |= bits;
}

void gmBossFinalStageSetFlags(GM_OBJ_WORK* stage, uint32_t bits) {
  if (stage) gmBossFinalStage(stage)->fightFlags |= bits;
}

}  // namespace gm::row4
