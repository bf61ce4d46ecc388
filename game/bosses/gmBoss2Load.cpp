// Boss2's row 1 (load and release), its motion rows and its stage object.
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/bosses/gmBoss2.h"
#include "game/bosses/gmBossRes.h"
#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCommon.h"
#include "game/gimmicks/gmGmkLiftBlock.h"
#include "game/manager/gmGameFlow.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

GM_MODEL* gmBoss2Models = nullptr;

namespace {

// Taken from the model archive at load, so that release can queue the same number of models.
int32_t gBoss2ModelCount = 0;

constexpr uint16_t kB2lPriority = 0x1500;
constexpr uint32_t kB2lStageMoveFlags = 0x2100;
constexpr uint32_t kB2lNoTarget = 0x8000;
constexpr int32_t kB2lFinalCode = 12;
constexpr int32_t kB2lTexEntry = 14;
constexpr int32_t kB2lBankTexEntry = 15;
constexpr int32_t kB2lBankModelEntry = 5;
constexpr int32_t kB2lTexRows = 5;
// Archive entries in binding order, and their slots.
constexpr int32_t kB2lEntries[8] = {2, 4, 3, 6, 7, 8, 9, 10};
// Paired by index with kB2lEntries: entry 4 goes to slot 1822 and entry 3 to slot 1821.
constexpr int32_t kB2lSlots[8] = {1820, 1822, 1821, 1823, 1824, 1825, 1826, 1827};
// Release order.
constexpr int32_t kB2lReleaseSlots[8] = {1827, 1826, 1825, 1824, 1823, 1822, 1820, 1821};

void b2lStageLink(GM_OBJ_WORK* obj);
void b2lStageWaitEnd(GM_OBJ_WORK* obj);
void b2lStageFinish(GM_OBJ_WORK* obj);

// First step of the stage object's main2 chain: spawn, link, wait for the end, finish. In the
// final zone it returns without touching main2, so it is tried again on the next run until
// gmBbmRow is 1 and the releasing bit is clear. Elsewhere it spawns on the first run.
void b2lStageSpawn(GM_OBJ_WORK* obj) {
  if (gmBoss2FinalZone() && (gmBbmRow != 1 || (gmStageStatus & kGmStBbmReleasing))) return;
  GM_BOSS2_STAGE_WORK* w = gmBoss2Stage(obj);
  GM_OBJ_WORK* body = gmEvtSpawnObj(kGmBoss2BodyType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (body) {
    // The stage is both parent and owner of the body. The child count raised here is what
    // b2lStageFinish later waits on.
    body->parent = gmObjHandle(obj);
    ++gmBossChildCount(obj);
    body->owner = gmObjHandle(obj);
    GM_BOSS2_WORK* b = gmBoss2Body(body);
    b->stage = gmObjHandle(obj);
    b->motionObj[0] = gmObjHandle(body);
    w->body = gmObjHandle(body);
  }
  GM_OBJ_WORK* part = gmEvtSpawnObj(kGmBoss2PartType, obj->pos.x, obj->pos.y, 0, nullptr, 0);
  if (part) {
    // The part hangs from the body, but gmBoss2Count makes the stage its owner, so its end is
    // counted on the stage and not on the body.
    part->parent = gmObjHandle(body);
    gmBoss2Count(part, obj);
    if (body) gmBoss2Body(body)->motionObj[1] = gmObjHandle(part);
  }
  obj->main2 = b2lStageLink;
}

// Waits until the body and both of its motionObj handles resolve, and only then raises the linked
// bit. Code that tests that bit can therefore count on both objects having been present at that
// moment.
void b2lStageLink(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* body = gmObjGet(gmBoss2Stage(obj)->body);
  if (!body) return;
  const GM_BOSS2_WORK* b = gmBoss2Body(body);
  if (!gmObjGet(b->motionObj[0]) || !gmObjGet(b->motionObj[1])) return;
  gmBossEvents(obj) |= kGmBoss2Linked;
  obj->main2 = b2lStageWaitEnd;
}

void b2lStageWaitEnd(GM_OBJ_WORK* obj) {
  if (!(gmBossEvents(obj) & kGmBoss2Over)) return;
  GM_BOSS2_STAGE_WORK* w = gmBoss2Stage(obj);
  // The body is marked through its handle, so one that has already gone is skipped. The handle is
  // then emptied, and the stage no longer reaches the body through it.
  if (GM_OBJ_WORK* body = gmObjGet(w->body)) body->flags |= kGmObjKillNext;
  w->body = GM_OBJ_HANDLE{};
  obj->main2 = b2lStageFinish;
}

// Outside the final zone the chain just ends and the stage object stays. In the final zone it
// returns until the child count is down to 0, so no counted child is left when row 1 is released.
// Then the stage object goes, the camera limit is spawned and the gate, if one is found, is
// lowered.
void b2lStageFinish(GM_OBJ_WORK* obj) {
  if (!gmBoss2FinalZone()) {
    obj->main2 = nullptr;
    return;
  }
  if (gmBossChildCount(obj) > 0) return;
  gmStageObj(obj)->stageFlags |= kGmStageObjGone;
  obj->flags |= kGmObjKill;
  obj->main2 = nullptr;
  gmReleaseBbm(1);
  gmGmkSpawnCameraLimit(kB2lFinalCode);
  if (GM_OBJ_WORK* gate = gmGmkFind(3, kGmBoss2GateDownType)) gmGmkLiftBlockLower(gate);
}

// An effect's destroy: the owner's child count - 1, then the object's own.
void b2lEffChildRelease(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  // An owner that is already gone resolves to null, and there is then no count to take down.
  if (GM_OBJ_WORK* owner = obj ? gmObjGet(obj->owner) : nullptr) --gmBossChildCount(owner);
  if (obj) obj->owner = GM_OBJ_HANDLE{};
  gmObjDestroy(head);
}

}  // namespace

// Body, part.
const GM_BOSS2_MOTION gmBoss2Motions[kGmBoss2MotionRows][2] = {
    {{11, 0, 1, 1.0f, 1, 0.125f, 0}, {10, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{1, 0, 1, 1.0f, 1, 0.125f, 0}, {1, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{4, 0, 0, 1.0f, 1, 0.125f, 0}, {4, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{5, 0, 0, 1.0f, 0, 0.125f, 0}, {5, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{6, 0, 1, 1.0f, 0, 0.125f, 0}, {6, 0, 1, 1.0f, 0, 0.125f, 0}},
    {{7, 0, 0, 1.0f, 0, 0.125f, 0}, {7, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{10, 0, 1, 1.0f, 1, 0.125f, 0}, {6, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{8, 0, 1, 1.0f, 1, 0.125f, 0}, {8, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{9, 0, 1, 1.0f, 1, 0.125f, 0}, {9, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{12, 0, 1, 1.0f, 1, 0.125f, 0}, {12, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{13, 0, 0, 1.0f, 1, 0.125f, 0}, {13, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{15, 0, 0, 1.0f, 1, 0.125f, 0}, {15, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{16, 0, 0, 1.0f, 1, 0.125f, 0}, {16, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{17, 0, 1, 1.0f, 1, 0.125f, 0}, {17, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{18, 0, 1, 1.0f, 1, 0.125f, 0}, {17, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{21, 0, 1, 1.0f, 1, 0.125f, 0}, {20, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{19, 0, 0, 1.0f, 1, 0.125f, 0}, {19, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{0, 0, 0, 1.0f, 0, 0.125f, 0}, {0, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{22, 0, 1, 1.0f, 1, 0.125f, 0}, {22, 0, 1, 1.0f, 1, 0.125f, 0}},
};

const GM_BOSS2_MOTION gmBoss2PartMotions[3] = {
    {10, 0, 0, 1.0f, 1, 0.125f, 0},
    {11, 0, 0, 1.0f, 1, 0.125f, 0},
    {21, 0, 0, 1.0f, 1, 0.125f, 0},
};

// Decides three things here: whether the spawn waits for the row, whether the stage object cleans
// up after the fight, and whether the boss starts with 4 or 8 hit points.
bool gmBoss2FinalZone() { return gmStageNo == 16 || gmStageNo == 17; }

void gmBoss2Load() {
  KY_ARCHIVE* archive = gmBossStageArchive();
  KY_ARCHIVE* models = archive ? gmBossSubArchive(archive, 0) : nullptr;
  KY_ARCHIVE* textures = archive ? gmBossSubArchive(archive, 1) : nullptr;
  gmBoss2Models = gmModelSetRegister(0, models, textures, 0, 4, nullptr);
  // Stays 0 when the set or the model archive is missing, which makes gmBoss2Release skip the
  // model queue.
  gBoss2ModelCount = gmBoss2Models && models ? int32_t(models->count) : 0;
  for (int i = 0; i < 8; ++i) gmResArchiveEntry(gmResSlot(kB2lSlots[i]), archive, kB2lEntries[i]);
  if (!archive) return;
  // Five texture rows, the bank model, one more texture row, the model again.
  auto texRow = [archive] {
    // The model entry is -1 with both model slots 0: this row brings textures alone, unlike
    // modelRow, which names a model entry and its two slots.
    gmEffBankRegister(archive, kB2lTexEntry, kGmBoss2TexBundleSlot, kGmBoss2TexListSlot, -1, 0, 0);
  };
  auto modelRow = [archive] {
    gmEffBankRegister(archive, kB2lBankTexEntry, kGmBoss2BankTexBundleSlot, kGmBoss2BankTexListSlot,
                      kB2lBankModelEntry, kGmBoss2BankModelFileSlot, kGmBoss2BankModelSlot);
  };
  for (int i = 0; i < kB2lTexRows; ++i) texRow();
  modelRow();
  texRow();
  modelRow();
}

// Undoes the load: the effect banks first, then the slots, then the models. Pointer and count are
// cleared at the end, so a second call does not queue the same models again.
void gmBoss2Release() {
  gmEffBankRelease();
  // The order is not a plain reverse of the binding: 1822 is followed by 1820, and 1821 comes
  // last.
  for (int32_t slot : kB2lReleaseSlots) gmResRelease(gmResSlot(slot));
  if (gmBoss2Models && gBoss2ModelCount > 0) gmModelSetQueueRelease(gmBoss2Models, gBoss2ModelCount);
  gmBoss2Models = nullptr;
  gBoss2ModelCount = 0;
}

// Goes through the owner handle, which gmBoss2Count sets, so it works for the part and other
// counted children as well as for the body.
GM_OBJ_WORK* gmBoss2StageOf(GM_OBJ_WORK* obj) { return obj ? gmObjGet(obj->owner) : nullptr; }

// The hit points are kept in the stage object's work, not in the body. With no body or no stage
// left, the answer is 0.
int32_t gmBoss2HitPoints(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* s = gmBoss2StageOf(body);
  return s ? gmBoss2Stage(s)->hitPoints : 0;
}

// Ties a child to the stage: owner set, count raised, and a destroy callback installed for its
// end. Call it once for each child. A second call would raise the count again while the child is
// destroyed only once, and b2lStageFinish would then wait for a count that never gets down to 0.
void gmBoss2Count(GM_OBJ_WORK* child, GM_OBJ_WORK* stage) {
  if (!child || !stage) return;
  child->owner = gmObjHandle(stage);
  ++gmBossChildCount(stage);
  // Replaces whatever destroy callback the task had. Effects get their own, which ends in
  // gmObjDestroy.
  child->task->destroy = child->kind == kGmEffKind ? b2lEffChildRelease : gmBossChildRelease;
}

// Makes the hidden object that runs the fight's main2 chain and holds the hit points. The body and
// the part are not made here but by b2lStageSpawn, when main2 first gets past its checks.
GM_OBJ_WORK* gmBoss2StageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS2_STAGE_WORK), kB2lPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kGmDispHidden;
  obj->moveFlags |= kB2lStageMoveFlags;
  so->stageFlags |= kB2lNoTarget;
  gmBoss2Stage(obj)->hitPoints = gmBoss2FinalZone() ? 4 : 8;
  obj->main2 = b2lStageSpawn;
  return obj;
}
