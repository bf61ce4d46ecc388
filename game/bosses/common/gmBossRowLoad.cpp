// The numbered boss rows' shared load, release and stage object.
#include "game/bosses/common/gmBossRowLoad.h"

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr uint16_t kBrlPriority = 0x1500;
constexpr uint32_t kBrlStageMoveFlags = 0x2100;
constexpr uint32_t kBrlNoTarget = 0x8000;

// A body-and-part row's stage object, its steps last first: the final
// zone's end, the wait for the body's end, the wait for both, the spawn.
void brlPairFinish(GM_OBJ_WORK* obj) {
  // Outside the final zone the stage object stays alive and merely stops running a main.
  if (!gmBossFinalZone()) {
    obj->main2 = nullptr;
    return;
  }
  const GM_BOSS_PAIR_ROW* row = gmBossPairStage(obj)->row;
  // Tried again each frame until the children are gone. Success clears the main, so the camera
  // limits and the row's own end run once.
  if (!gmBossRowEnds(obj, row->row)) return;
  gmGmkSpawnCameraLimit(row->limitCode);
  if (row->finalEnd) row->finalEnd();
}

void brlPairWaitEnd(GM_OBJ_WORK* obj) {
  GM_BOSS_PAIR_STAGE_WORK* w = gmBossPairStage(obj);
  if (gmBossRowBodyEnds(obj, &w->body, w->row->endEvent)) obj->main2 = brlPairFinish;
}

void brlPairLink(GM_OBJ_WORK* obj) {
  const GM_BOSS_PAIR_STAGE_WORK* w = gmBossPairStage(obj);
  GM_OBJ_WORK* body = gmObjGet(w->body);
  if (!body) return;
  const GM_OBJ_HANDLE* pair = w->row->pair(body);
  // brlPairSpawn filled both handles, the body's own at 0 and the part's at 1; the linked event
  // must not be set while either is dead.
  if (!gmObjGet(pair[0]) || !gmObjGet(pair[1])) return;
  gmBossEvents(obj) |= w->row->linkedEvent;
  obj->main2 = brlPairWaitEnd;
}

// Waits for the row's turn, then spawns once: the main moves on to brlPairLink even if a spawn
// failed, so there is no second try.
void brlPairSpawn(GM_OBJ_WORK* obj) {
  GM_BOSS_PAIR_STAGE_WORK* w = gmBossPairStage(obj);
  const GM_BOSS_PAIR_ROW* row = w->row;
  if (gmBossRowWaits(row->row)) return;
  GM_OBJ_WORK* body = gmEvtSpawnObj(row->bodyType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (body) {
    body->parent = gmObjHandle(obj);
    body->owner = gmObjHandle(obj);
    // gmBossRowEnds waits for this count to fall back to 0, so each child counted here has to be
    // counted off when it goes.
    ++gmBossChildCount(obj);
    row->pair(body)[0] = gmObjHandle(body);
    // The row's hook runs before the part exists, so it can use the body's own handle but not the
    // part's.
    if (row->bodyMade) row->bodyMade(obj, body);
    w->body = gmObjHandle(body);
  }
  GM_OBJ_WORK* part = gmEvtSpawnObj(row->partType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (part) {
    part->parent = gmObjHandle(body);
    part->owner = gmObjHandle(obj);
    ++gmBossChildCount(obj);
    part->task->destroy = gmBossChildRelease;
    if (body) row->pair(body)[1] = gmObjHandle(part);
  }
  obj->main2 = brlPairLink;
}

}  // namespace

bool gmBossFinalZone() { return gmStageNo == 16 || gmStageNo == 17; }

void gmBossRowLoadModels(KY_ARCHIVE* archive, GM_MODEL** set, int32_t* count) {
  KY_ARCHIVE* models = archive ? gmBossSubArchive(archive, 0) : nullptr;
  KY_ARCHIVE* textures = archive ? gmBossSubArchive(archive, 1) : nullptr;
  *set = gmModelSetRegister(0, models, textures, 0, 4, nullptr);
  *count = *set && models ? int32_t(models->count) : 0;
}

void gmBossRowReleaseModels(GM_MODEL** set, int32_t* count) {
  // The count decides whether a release is queued; the caller's pointer and count are cleared
  // either way, so a second call does nothing.
  if (*set && *count > 0) gmModelSetQueueRelease(*set, *count);
  *set = nullptr;
  *count = 0;
}

GM_STAGE_OBJ_WORK* gmBossRowStageCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint32_t stageFlags,
                                        GM_OBJ_FUNC first) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size, kBrlPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kGmDispHidden;
  obj->moveFlags |= kBrlStageMoveFlags;
  so->stageFlags |= stageFlags;
  obj->main2 = first;
  return so;
}

// Outside the final zone this is false at once. In stage 16 with gmBbmRow at 1, row 2 waits; once
// gmBbmRow is 2 it still waits while kGmStBbmReleasing is set.
bool gmBossRowWaits(int32_t row) {
  return gmBossFinalZone() && (gmBbmRow != row || (gmStageStatus & kGmStBbmReleasing));
}

bool gmBossRowBodyEnds(GM_OBJ_WORK* stage, GM_OBJ_HANDLE* body, uint32_t event) {
  if (!(gmBossEvents(stage) & event)) return false;
  // The body may already be gone; the handle is cleared and the step counts as done all the same.
  if (GM_OBJ_WORK* b = gmObjGet(*body)) b->flags |= kGmObjKillNext;
  *body = GM_OBJ_HANDLE{};
  return true;
}

bool gmBossRowEnds(GM_OBJ_WORK* stage, int32_t row) {
  // The row's resources are released below, so no counted child may still be alive to use them.
  if (gmBossChildCount(stage) > 0) return false;
  gmStageObj(stage)->stageFlags |= kGmStageObjGone;
  stage->flags |= kGmObjKill;
  stage->main2 = nullptr;
  gmReleaseBbm(row);
  return true;
}

GM_OBJ_WORK* gmBossPairStageCreate(GM_EVT_REC* rec, float x, float y, const GM_BOSS_PAIR_ROW* row) {
  GM_STAGE_OBJ_WORK* so = gmBossRowStageCreate(rec, x, y, sizeof(GM_BOSS_PAIR_STAGE_WORK), kBrlNoTarget, brlPairSpawn);
  if (!so) return nullptr;
  GM_BOSS_PAIR_STAGE_WORK* w = gmBossPairStage(&so->obj);
  // brlPairSpawn reads the row on its first run, so it is set before this returns. Only the
  // pointer is kept: the row must outlive the stage object.
  w->row = row;
  w->hitPoints = gmBossFinalZone() ? 4 : 8;
  return &so->obj;
}
