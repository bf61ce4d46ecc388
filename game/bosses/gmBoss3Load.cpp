// Boss3's row 2 (load and release), its motion rows and slot tables, the
// arena lookup and the stage object.
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/bosses/gmBoss3.h"
#include "game/bosses/gmBossRes.h"
#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCommon.h"
#include "game/gimmicks/gmGmkCrusher.h"
#include "game/manager/gmGameFlow.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmGameGlobals.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

GM_MODEL* gmBoss3Models = nullptr;

namespace {

// Number of models in the registered set, kept from load to release.
int32_t gBoss3ModelCount = 0;

constexpr uint16_t kB3lPriority = 0x1500;
constexpr uint32_t kB3lStageMoveFlags = 0x2100;
constexpr uint32_t kB3lNoTarget = 0x8000;
constexpr uint32_t kB3lFinalCode = 14;  // top, right and bottom bounds
constexpr int32_t kB3lRow = 2;

void b3lStageLink(GM_OBJ_WORK* obj);
void b3lStageWaitGone(GM_OBJ_WORK* obj);
void b3lStageFinish(GM_OBJ_WORK* obj);

// Makes the body and the part once row 2 is ready. The row test applies to the final zone alone;
// while it fails, main2 is unchanged and the same test runs again next time.
void b3lStageSpawn(GM_OBJ_WORK* obj) {
  if (gmBoss3FinalZone() && (gmBbmRow != kB3lRow || (gmStageStatus & kGmStBbmReleasing))) return;
  GM_BOSS3_STAGE_WORK* w = gmBoss3Stage(obj);
  GM_OBJ_WORK* body = gmEvtSpawnObj(kGmBoss3BodyType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (body) {
    body->parent = gmObjHandle(obj);
    body->owner = gmObjHandle(obj);
    gmBoss3Body(body)->motionObj[0] = gmObjHandle(body);
    ++gmBossChildCount(obj);
    // The body has its own destroy callback while the part uses the common gmBossChildRelease.
    // Both were added to the stage's child count, which must return to 0 before b3lStageFinish can
    // go on.
    body->task->destroy = gmBoss3BodyRelease;
    w->body = gmObjHandle(body);
  }
  GM_OBJ_WORK* part = gmEvtSpawnObj(kGmBoss3PartType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (part) {
    part->parent = gmObjHandle(body);
    part->owner = gmObjHandle(obj);
    ++gmBossChildCount(obj);
    part->task->destroy = gmBossChildRelease;
    // The body holds handles to both animated objects, itself at index 0 and the part at index 1,
    // the same order as the two halves of a motion row.
    if (body) gmBoss3Body(body)->motionObj[1] = gmObjHandle(part);
  }
  obj->main2 = b3lStageLink;
}

// Holds the fight back until both motionObj handles resolve, then announces it with the linked
// bit.
void b3lStageLink(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* body = gmObjGet(gmBoss3Stage(obj)->body);
  if (!body) return;
  const GM_BOSS3_WORK* b = gmBoss3Body(body);
  if (!gmObjGet(b->motionObj[0]) || !gmObjGet(b->motionObj[1])) return;
  gmBossEvents(obj) |= kGmBoss3Linked;
  obj->main2 = b3lStageWaitGone;
}

// Waits for the body-gone event, then marks the body for removal if its handle still resolves and
// hands over to the finish step.
void b3lStageWaitGone(GM_OBJ_WORK* obj) {
  if (!(gmBossEvents(obj) & kGmBoss3BodyGone)) return;
  GM_BOSS3_STAGE_WORK* w = gmBoss3Stage(obj);
  if (GM_OBJ_WORK* body = gmObjGet(w->body)) body->flags |= kGmObjKillNext;
  w->body = GM_OBJ_HANDLE{};
  obj->main2 = b3lStageFinish;
}

// In the final zone this clears the arena: once no counted child is left, the stage object is
// killed, row 2 is released and the new camera limit is spawned. In other stages it only ends the
// chain and leaves the stage object in place.
void b3lStageFinish(GM_OBJ_WORK* obj) {
  if (!gmBoss3FinalZone()) {
    obj->main2 = nullptr;
    return;
  }
  if (gmBossChildCount(obj) > 0) return;
  gmStageObj(obj)->stageFlags |= kGmStageObjGone;
  obj->flags |= kGmObjKill;
  obj->main2 = nullptr;
  gmReleaseBbm(kB3lRow);
  gmGmkSpawnCameraLimit(kB3lFinalCode);
  if (GM_OBJ_WORK* arena = gmBoss3FindArena()) {
    // The mark goes into the arena's event record rather than its work. An arena without a record
    // skips this, but its gate is still lowered.
    if (GM_EVT_REC* rec = gmStageObj(arena)->rec) rec->last |= 0x100;
    gmGmkCrusherGateLower(gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(arena)->gate[1]));
  }
}

}  // namespace

// Body, part: motion, skip, loop, speed, blend, blend rate.
const GM_BOSS4_MOTION_ROW gmBoss3Motions[kGmBoss3MotionRows] = {
    {{{3, 0, 1, 1.0f, 0, 0.125f}, {3, 0, 1, 1.0f, 0, 0.125f}}},
    {{{0, 0, 1, 1.0f, 1, 0.125f}, {0, 0, 1, 1.0f, 1, 0.125f}}},
    {{{7, 0, 1, 1.0f, 0, 0.125f}, {10, 0, 1, 1.0f, 0, 0.125f}}},
    {{{4, 0, 1, 1.0f, 0, 0.125f}, {7, 0, 1, 1.0f, 0, 0.125f}}},
    {{{5, 0, 1, 1.0f, 0, 0.125f}, {8, 0, 1, 1.0f, 0, 0.125f}}},
    {{{6, 0, 0, 1.0f, 0, 0.125f}, {9, 0, 0, 1.0f, 0, 0.125f}}},
    {{{0, 0, 1, 1.0f, 1, 0.125f}, {5, 0, 1, 1.0f, 1, 0.125f}}},
    {{{0, 0, 1, 1.0f, 1, 0.125f}, {6, 0, 1, 1.0f, 1, 0.125f}}},
    {{{8, 0, 1, 1.0f, 1, 0.125f}, {12, 0, 1, 1.0f, 1, 0.125f}}},
};

const GM_BOSS4_ROW_HALF gmBoss3PartMotions[3] = {
    {3, 0, 0, 1.0f, 1, 0.125f},
    {4, 0, 0, 1.0f, 1, 0.125f},
    {11, 0, 0, 1.0f, 1, 0.125f},
};

// Several slots share an offset on purpose of weight alone: 0 and 1 are both (0, 0), and 3, 4 and
// 6 are all (-120, 0), yet each has its own column in gmBoss3SlotWeights.
const int32_t gmBoss3SlotOffsets[kGmBoss3Slots][2] = {
    {0, 0}, {0, 0}, {0, 120}, {-120, 0}, {-120, 0}, {120, 0}, {-120, 0},
};

// Each row adds up to 100, so keep that sum when changing a weight. The first row is 10 + 10 + 20
// + 10 + 20 + 15 + 15. Slots 0 and 1 together go from 20 in the first two rows to 60 and then 80,
// and a 0 gives its slot no share.
const int32_t gmBoss3SlotWeights[4][kGmBoss3Slots] = {
    {10, 10, 20, 10, 20, 15, 15},
    {10, 10, 30, 10, 30, 5, 5},
    {30, 30, 10, 20, 10, 0, 0},
    {40, 40, 0, 20, 0, 0, 0},
};

bool gmBoss3FinalZone() { return gmStageNo == 16 || gmStageNo == 17; }

GM_OBJ_WORK* gmBoss3FindArena() { return gmGmkFind(kGmObjKindOther, kGmGmkCrusherArenaType); }

void gmBoss3Load() {
  KY_ARCHIVE* archive = gmBossStageArchive();
  KY_ARCHIVE* models = archive ? gmBossSubArchive(archive, 0) : nullptr;
  KY_ARCHIVE* textures = archive ? gmBossSubArchive(archive, 1) : nullptr;
  gmBoss3Models = gmModelSetRegister(0, models, textures, 0, 4, nullptr);
  // Without a model archive the count is 0, and gmBoss3Release then has no models to queue.
  gBoss3ModelCount = gmBoss3Models && models ? int32_t(models->count) : 0;
  gmResArchiveEntry(gmResSlot(kGmBoss3BodyMotionSlot), archive, 2);
  gmResArchiveEntry(gmResSlot(kGmBoss3PartMotionSlot), archive, 3);
}

// Lets go of the two motion slots in the reverse of their binding order, then queues the models.
// Clearing the pointer and the count keeps a repeated call from queuing them twice.
void gmBoss3Release() {
  gmEffBankRelease();
  gmResRelease(gmResSlot(kGmBoss3PartMotionSlot));
  gmResRelease(gmResSlot(kGmBoss3BodyMotionSlot));
  if (gmBoss3Models && gBoss3ModelCount > 0) gmModelSetQueueRelease(gmBoss3Models, gBoss3ModelCount);
  gmBoss3Models = nullptr;
  gBoss3ModelCount = 0;
}

GM_OBJ_WORK* gmBoss3StageOf(GM_OBJ_WORK* obj) { return obj ? gmObjGet(obj->owner) : nullptr; }

// Reads the stage object's counter through the body's owner handle; 0 also means that the stage is
// gone.
int32_t gmBoss3HitPoints(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* s = gmBoss3StageOf(body);
  return s ? gmBoss3Stage(s)->hitPoints : 0;
}

// Returns null when the stage object cannot be made. Otherwise it sets up the hidden controller
// with 4 hit points in stages 16 and 17 or 8 elsewhere, and leaves the spawning to b3lStageSpawn.
GM_OBJ_WORK* gmBoss3StageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS3_STAGE_WORK), kB3lPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kGmDispHidden;
  obj->moveFlags |= kB3lStageMoveFlags;
  so->stageFlags |= kB3lNoTarget;
  gmBoss3Stage(obj)->hitPoints = gmBoss3FinalZone() ? 4 : 8;
  obj->main2 = b3lStageSpawn;
  return obj;
}
