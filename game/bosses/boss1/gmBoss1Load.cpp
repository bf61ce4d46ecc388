// Boss1's row 0 (load and release), its motion sets and its stage object.
#include "game/bosses/boss1/gmBoss1.h"

#include "framework/kyArchive.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"

// Loads and releases the boss's models, resources and effect bank, and runs the stage object that
// owns the fight. That object waits for its row, spawns the body and both parts, and ties them
// together with handles. Once all three resolve it raises the linked bit that their start routines
// wait for. It then watches for the body's end and, in the final zone, goes on to a closing step
// that spawns a camera limit. The motion tables here are read by the body and the parts.
GM_MODEL* gmBoss1ModelSet = nullptr;

namespace {

int32_t gBoss1ModelCount = 0;

// The slots from first to last take consecutive archive entries: slot 1812 is entry 2 and slot
// 1817 is entry 7, just before the texture entry 8.
constexpr int32_t kB1FirstSlot = kGmBoss1BodyMotionSlot;
constexpr int32_t kB1LastSlot = kGmBoss1ShockFinalSlot;
constexpr int32_t kB1TexEntry = 8;
constexpr int32_t kB1ArenaCode = 14;
constexpr int32_t kB1Row = 0;

void b1StageSpawn(GM_OBJ_WORK* obj);
void b1StageWaitReady(GM_OBJ_WORK* obj);
void b1StageWaitEnd(GM_OBJ_WORK* obj);
void b1StageFinish(GM_OBJ_WORK* obj);

// Stays the object's routine until the row stops waiting, then spawns once and moves on.
void b1StageSpawn(GM_OBJ_WORK* obj) {
  if (gmBossRowWaits(kB1Row)) return;
  GM_BOSS1_WORK* w = gmBoss1Stage(obj);
  GM_OBJ_WORK* made[3] = {};
  const uint16_t types[3] = {kGmBoss1BodyType, kGmBoss1StrikerType, kGmBoss1ReactorType};
  for (int i = 0; i < 3; ++i) {
    made[i] = gmEvtSpawnObj(types[i], obj->pos.x, obj->pos.y, 0, nullptr, 0);
    // A piece that was not made is left out of the child count, so the count covers only objects
    // that exist.
    if (!made[i]) continue;
    ++gmBossChildCount(obj);
    // The owner link is the stage object for all three pieces. The parent link differs: the body's
    // is the stage object, the parts' is the body. The parts find their controller through the one
    // and the body through the other.
    made[i]->owner = gmObjHandle(obj);
  }
  GM_OBJ_WORK* body = made[0];
  w->body = gmObjHandle(body);
  if (body) {
    GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
    // b1bBodyStart looks for the linked bit through this handle and would wait forever without it.
    b->controller = gmObjHandle(obj);
    body->parent = gmObjHandle(obj);
    for (int i = 0; i < 3; ++i) b->pieces[i] = gmObjHandle(made[i]);
  }
  for (int i = 1; i < 3; ++i) {
    if (made[i]) made[i]->parent = gmObjHandle(body);
  }
  obj->main2 = b1StageWaitReady;
}

// Raises the linked bit only when all three handles resolve. If one does not, the fight stays here
// and no piece leaves its start routine.
void b1StageWaitReady(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* body = gmObjGet(gmBoss1Stage(obj)->body);
  if (!body) return;
  const GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  for (const GM_OBJ_HANDLE& h : b->pieces) {
    if (!gmObjGet(h)) return;
  }
  gmBossEvents(obj) |= kGmBoss1Linked;
  obj->main2 = b1StageWaitEnd;
}

// Outside the final zone the object has nothing more to do once the body has ended, so it idles.
void b1StageWaitEnd(GM_OBJ_WORK* obj) {
  if (!gmBossRowBodyEnds(obj, &gmBoss1Stage(obj)->body, kGmBoss1BodyLeft)) return;
  obj->main2 = gmBossFinalZone() ? b1StageFinish : gmObjNop;
}

// Asked every frame; the camera limit object is spawned only when gmBossRowEnds reports true.
void b1StageFinish(GM_OBJ_WORK* obj) {
  if (gmBossRowEnds(obj, kB1Row)) gmGmkSpawnCameraLimit(kB1ArenaCode);
}

}  // namespace

// Body, part 336, part 337 of each set.
const GM_BOSS1_MOTION_REC gmBoss1MotionSets[kGmBoss1MotionSets][3] = {
    {{8, 0, 1, 1.0f, 0, 0.125f, 0}, {6, 0, 1, 1.0f, 0, 0.125f, 0}, {10, 0, 1, 1.0f, 0, 0.125f, 0}},
    {{9, 0, 0, 1.0f, 0, 0.125f, 0}, {7, 0, 0, 1.0f, 0, 0.125f, 0}, {11, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{10, 0, 0, 1.0f, 1, 0.125f, 0}, {8, 0, 0, 1.0f, 0, 0.125f, 0}, {12, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{0, 0, 1, 1.0f, 1, 0.125f, 0}, {0, 0, 1, 1.25f, 1, 0.125f, 0}, {0, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{0, 1, 1, 1.0f, 0, 0.125f, 0}, {0, 0, 1, 1.25f, 1, 0.05f, 1}, {0, 1, 1, 1.0f, 0, 0.125f, 0}},
    {{0, 1, 1, 1.0f, 0, 0.125f, 0}, {0, 1, 1, 1.25f, 0, 0.125f, 0}, {0, 1, 1, 1.0f, 0, 0.125f, 0}},
    {{2, 0, 0, 1.0f, 1, 0.125f, 0}, {1, 0, 0, 1.0f, 1, 0.007f, 1}, {3, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{3, 0, 0, 1.0f, 1, 0.125f, 0}, {2, 0, 0, 1.0f, 1, 0.125f, 0}, {4, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{4, 0, 0, 1.0f, 0, 0.125f, 0}, {3, 0, 0, 1.0f, 0, 0.125f, 0}, {5, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{5, 0, 1, 1.0f, 0, 0.125f, 0}, {4, 0, 1, 1.0f, 0, 0.125f, 0}, {6, 0, 1, 1.0f, 0, 0.125f, 0}},
    {{6, 0, 0, 1.0f, 0, 0.125f, 0}, {5, 0, 0, 1.0f, 0, 0.125f, 0}, {7, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{0, 1, 0, 1.0f, 0, 0.125f, 0}, {0, 1, 0, 1.0f, 0, 0.125f, 0}, {8, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{7, 0, 1, 1.0f, 1, 0.125f, 0}, {0, 1, 0, 1.0f, 0, 0.125f, 0}, {9, 0, 1, 1.0f, 1, 0.125f, 0}},
};

// Row 0 is the reaction to the striker's hit, row 1 the one to a flash. Neither loops, because the
// reactor's steps wait for the motion to finish before going back to the body's set.
const GM_BOSS1_MOTION_REC gmBoss1ReactorMotions[2] = {
    {10, 0, 0, 1.0f, 1, 0.125f, 0},
    {8, 0, 0, 1.0f, 1, 0.125f, 0},
};

// Without an archive nothing is loaded, and gmBoss1ModelSet is left as it was. The create
// functions test it before they attach a model.
void gmBoss1Load() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  if (!archive) return;
  gmBossRowLoadModels(archive, &gmBoss1ModelSet, &gBoss1ModelCount);
  for (int32_t slot = kB1FirstSlot; slot <= kB1LastSlot; ++slot) {
    if (GM_RES_SLOT* s = gmResSlot(slot)) gmResArchiveEntry(s, archive, slot - kB1FirstSlot + 2);
  }
  gmEffBankRegister(archive, kB1TexEntry, kGmBoss1TexBundleSlot, kGmBoss1TexListSlot, -1, 0, 0);
}

// Undoes gmBoss1Load in reverse: the effect bank, the slots from last to first, then the models.
void gmBoss1Release() {
  gmEffBankRelease();
  for (int32_t slot = kB1LastSlot; slot >= kB1FirstSlot; --slot) gmResRelease(gmResSlot(slot));
  gmBossRowReleaseModels(&gmBoss1ModelSet, &gBoss1ModelCount);
}

// The body's start and floor heights and the shockwave's height are all offsets from this value.
float gmBoss1Base() { return gmStageZone(gmStageNo) == 4 ? 3456.0f : 0.0f; }

GM_OBJ_WORK* gmBoss1StageObjCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmBossRowStageCreate(rec, x, y, sizeof(GM_BOSS1_WORK), 0, b1StageSpawn);
  if (!so) return nullptr;
  // The points live here and not in the body; gmBoss1TakeHit reaches them through the body's
  // controller handle.
  gmBoss1Stage(&so->obj)->hitPoints = gmBossFinalZone() ? 4 : 8;
  return &so->obj;
}
