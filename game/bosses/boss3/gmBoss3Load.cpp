// Boss3's row 2 (load and release), its motion rows and slot tables, the
// arena lookup and the stage object.
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

// Supplies the row 2 data that the shared boss-pair code works from, and the lookups that the
// body, the part and the states share. One archive fills the model set and the two motion slots,
// and the release gives them back. The create functions attach models only if the set is loaded,
// so the load has to come before the objects. The row record passes the shared code the types, the
// event bits and three callbacks into Boss3.
GM_MODEL* gmBoss3Models = nullptr;

namespace {

int32_t gBoss3ModelCount = 0;

constexpr uint32_t kB3lFinalCode = 14;  // top, right and bottom bounds

GM_OBJ_HANDLE* b3lPair(GM_OBJ_WORK* body) { return gmBoss3Body(body)->motionObj; }

// The body owns a node table, so it needs its own destroy function rather than the plain child
// release that the part uses.
void b3lBodyMade(GM_OBJ_WORK*, GM_OBJ_WORK* body) { body->task->destroy = gmBoss3BodyRelease; }

void b3lFinalEnd() {
  if (GM_OBJ_WORK* arena = gmBoss3FindArena()) {
    // b3sExitTurn takes the same two steps outside the final zone and leaves them out in it. The
    // arena's record may be null.
    if (GM_EVT_REC* rec = gmStageObj(arena)->rec) rec->last |= 0x100;
    gmGmkCrusherGateLower(gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(arena)->gate[1]));
  }
}

// Row 2, as Boss2's row 1.
constexpr GM_BOSS_PAIR_ROW kB3lRow = {2, kGmBoss3BodyType, kGmBoss3PartType, kGmBoss3Linked, kGmBoss3BodyGone,
                                      kB3lFinalCode, b3lPair, b3lBodyMade, b3lFinalEnd};

}  // namespace

// Body, part: motion, skip, loop, speed, blend, blend rate.
const GM_BOSS_MOTION_ROW gmBoss3Motions[kGmBoss3MotionRows] = {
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

// These rows do not loop, unlike most of the shared ones, so they reach an end that the part's
// hooks can wait for.
const GM_BOSS_ROW_HALF gmBoss3PartMotions[3] = {
    {3, 0, 0, 1.0f, 1, 0.125f},
    {4, 0, 0, 1.0f, 1, 0.125f},
    {11, 0, 0, 1.0f, 1, 0.125f},
};

// An offset of 0 means no move at that point. Slot 2 waits first and then moves 120 to the right;
// slots 3, 4 and 6 move alike and differ in the pattern they give the arena.
const int32_t gmBoss3SlotOffsets[kGmBoss3Slots][2] = {
    {0, 0}, {0, 0}, {0, 120}, {-120, 0}, {-120, 0}, {120, 0}, {-120, 0},
};

// Each row must sum to 100, because gmBoss3PickSlot draws from 0 to 99.
const int32_t gmBoss3SlotWeights[4][kGmBoss3Slots] = {
    {10, 10, 20, 10, 20, 15, 15},
    {10, 10, 30, 10, 30, 5, 5},
    {30, 30, 10, 20, 10, 0, 0},
    {40, 40, 0, 20, 0, 0, 0},
};

bool gmBoss3FinalZone() { return gmBossFinalZone(); }

GM_OBJ_WORK* gmBoss3FindArena() { return gmGmkFind(kGmObjKindOther, kGmGmkCrusherArenaType); }

void gmBoss3Load() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  gmBossRowLoadModels(archive, &gmBoss3Models, &gBoss3ModelCount);
  gmResArchiveEntry(gmResSlot(kGmBoss3BodyMotionSlot), archive, 2);
  gmResArchiveEntry(gmResSlot(kGmBoss3PartMotionSlot), archive, 3);
}

void gmBoss3Release() {
  gmEffBankRelease();
  // The motions go before the models, the reverse of the load.
  gmResRelease(gmResSlot(kGmBoss3PartMotionSlot));
  gmResRelease(gmResSlot(kGmBoss3BodyMotionSlot));
  gmBossRowReleaseModels(&gmBoss3Models, &gBoss3ModelCount);
}

// The owner link leads to the stage object; the part reaches the body through its parent link
// instead.
GM_OBJ_WORK* gmBoss3StageOf(GM_OBJ_WORK* obj) { return obj ? gmObjGet(obj->owner) : nullptr; }

int32_t gmBoss3HitPoints(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* s = gmBoss3StageOf(body);
  // Without a stage object the count reads 0, which gmBoss3BodyMove takes as the full speed-up of
  // 2.6 and the slot pick as 1.
  return s ? gmBoss3Stage(s)->hitPoints : 0;
}

GM_OBJ_WORK* gmBoss3StageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return gmBossPairStageCreate(rec, x, y, &kB3lRow);
}
