// The zone 1 boss: stage 3's set-up and exit, the controller's creation and
// the backdrop objects.
#include "framework/kyArchive.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneCtrl.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"

// Loading registers the backdrop's models for the whole set, and creating the arena builds the
// controller with its children and spawns two backdrops. Backdrops of variant 0 and 1 then replace
// each other as the controller's kGmBossZone1Backdrop bit turns on and off, while variant 2 stays
// as it is. Loading has to come before creation, since a backdrop made without registered models
// gets none attached. Release hands the models back and clears the pointer and count that the two
// steps share.
GM_MODEL* gmBossZone1BackdropModels = nullptr;

namespace {

constexpr int32_t kZ1Stage = 3;
// The stage loader's archive group that holds the backdrop's model and
// texture archives (its fifth and sixth words); the texture animation is in
// a slot of its own.
constexpr int32_t kZ1BackdropGroup = 41;
constexpr int32_t kZ1BackdropModelWord = 4;
constexpr int32_t kZ1BackdropTexWord = 5;
constexpr int32_t kZ1BackdropMode = 48;
constexpr int32_t kZ1BackdropTexSlot = kGmSlotBoss1Land + 2;
constexpr uint16_t kZ1Priority = 0x1500;
constexpr uint32_t kZ1MoveFlags = 0x2100;
constexpr uint32_t kZ1DispFlags = 0x400000;
constexpr uint32_t kZ1StageFlags = 0x8000;
constexpr float kZ1BackdropLift = 95.0f;
constexpr float kZ1BackdropDepth = -490.0f;
constexpr uint32_t kZ1BackdropDrawParam = 44;

// Set together with the model pointer: it bounds the variant on creation and tells the release how
// many models to hand back.
int32_t gZ1BackdropCount = 0;

// The row order is the child index: rows 3 to 6 are the arms and 7 and 8 the pillars. Lookups name
// a child by index and type together, so the order has to agree with the kZ1 indices. The last
// value sets arms 5 and 6 and pillar 8 apart from the others of their type.
constexpr GM_BOSS_SPAWN_ENTRY kZ1Children[kGmBossZone1Children] = {
    {kGmBossZone1BodyType, 0, 0, 0, 0},   {kGmBossZone1CoreType, 0, 0, 0, 0},   {kGmBossZone1CapType, 0, 0, 0, 0},
    {kGmBossZone1ArmType, 0, 0, 0, 0},    {kGmBossZone1ArmType, 0, 0, 0, 0},    {kGmBossZone1ArmType, 0, 0, 0, 1},
    {kGmBossZone1ArmType, 0, 0, 0, 1},    {kGmBossZone1PillarType, 0, 0, 0, 0}, {kGmBossZone1PillarType, 0, 0, 0, 1},
};

// The backdrop set's model and texture archives from the loader's archive
// group; none when either is missing.
bool z1BackdropArchives(KY_ARCHIVE** models, KY_ARCHIVE** textures) {
  const GM_ARCHIVE_GROUP& g = gmStageArchiveGroups()[kZ1BackdropGroup];
  *models = static_cast<KY_ARCHIVE*>(g.word[kZ1BackdropModelWord]);
  *textures = static_cast<KY_ARCHIVE*>(g.word[kZ1BackdropTexWord]);
  // Both outputs are written even when the answer is false, so one may be set while the other is
  // null; use them only after true.
  return *models && *textures;
}

// A backdrop of the variant at the parent's place (x, y + 95, z - 490).
GM_OBJ_WORK* z1SpawnBackdrop(int32_t variant, GM_OBJ_WORK* parent, float x, float y, float z) {
  const uint8_t params[4] = {uint8_t(variant), 0, 0, 0};
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmBossZone1BackdropType, x, y + kZ1BackdropLift, 0, params, variant);
  if (!o) return nullptr;
  // The parent is linked after the spawn, so the create function cannot rely on it. The wait
  // functions look the handle up again each time.
  o->parent = gmObjHandle(parent);
  o->pos.z = z + kZ1BackdropDepth;
  return o;
}

void z1BackdropSwap(GM_OBJ_WORK* obj, int32_t variant) {
  GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  if (!parent) return;
  // The old backdrop is marked for removal and loses its update before the new one is spawned, so
  // it cannot ask for a second swap. Without a parent nothing is replaced.
  obj->flags |= kGmObjKill;
  obj->main2 = nullptr;
  z1SpawnBackdrop(variant, parent, parent->pos.x, parent->pos.y, parent->pos.z);
}

}  // namespace

void gmBossZone1Load() {
  gmBossLoadStageResources(kZ1Stage);
  KY_ARCHIVE* models = nullptr;
  KY_ARCHIVE* textures = nullptr;
  // Without both archives the boss still loads, and its backdrops are created without a model.
  if (!z1BackdropArchives(&models, &textures)) return;
  gmBossZone1BackdropModels = gmModelSetRegister(kZ1BackdropMode, models, textures, 0, 0, nullptr);
  gZ1BackdropCount = gmBossZone1BackdropModels ? int32_t(models->count) : 0;
}

void gmBossZone1Release() {
  gmBossReleaseResources();
  if (gmBossZone1BackdropModels && gZ1BackdropCount > 0)
    gmModelSetQueueRelease(gmBossZone1BackdropModels, gZ1BackdropCount);
  // Clearing both keeps a later creation from attaching models that have been queued for release.
  gmBossZone1BackdropModels = nullptr;
  gZ1BackdropCount = 0;
}

GM_OBJ_WORK* gmBossZone1ArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* obj = gmBossZoneCtrlCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_WORK), kZ1Children, kGmBossZone1Children,
                                          gmBossZone1ArenaMain);
  if (!obj) return nullptr;
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(obj);
  w->table = gmBossZone1StateTable;
  w->count = kGmBossZone1States;
  w->state = 0;
  w->frames = 0;
  // No hits are owed until state 21 starts the first phase.
  w->hitsLeft = 0;
  w->attackKind = 0;
  w->targetPlayer = 0;
  GM_OBJ_WORK* own = gmObjGet(obj->parent);
  // Variant 2 has no update that watches the controller, so it can be tied to the controller's own
  // parent. Variant 0 below stays with the controller, whose status bit it reads.
  if (GM_OBJ_WORK* b = z1SpawnBackdrop(2, obj, x, y, obj->pos.z)) b->parent = gmObjHandle(own);
  z1SpawnBackdrop(0, obj, x, y, obj->pos.z);
  return obj;
}

GM_OBJ_WORK* gmBossZone1BackdropCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  // The extra room behind the stage object holds the backdrop's own model, which is attached
  // further down.
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK) + sizeof(GM_MODEL), kZ1Priority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  // Only the low byte counts, and anything above 2 becomes 2: 0x101 gives 1, 0x105 gives 2.
  const int32_t variant = (extra & 0xFF) <= 2 ? (extra & 0xFF) : 2;
  obj->flags |= kGmObjNoCull;
  obj->moveFlags = (obj->moveFlags | kZ1MoveFlags) & ~uint32_t(0x80);
  obj->dispFlags |= kZ1DispFlags;
  so->stageFlags |= kZ1StageFlags;
  if (gmBossZone1BackdropModels && variant < gZ1BackdropCount) {
    auto* buf = reinterpret_cast<GM_MODEL*>(so + 1);
    gmObjAttachModel(buf, obj, &gmBossZone1BackdropModels[variant]);
    // The two variants that swap play a looping texture animation of their own; variant 2 gets a
    // draw parameter instead, if a model was attached.
    if (variant < 2) {
      gmModelLoadTexAnimSlot(variant, gmResSlot(kZ1BackdropTexSlot), obj, nullptr);
      obj->dispFlags |= kGmDispLoop;
    } else if (obj->model) {
      obj->model->drawParam = kZ1BackdropDrawParam;
    }
  }
  obj->main2 = variant == 0 ? gmBossZone1BackdropWaitOn
               : variant == 1 ? gmBossZone1BackdropWaitOff
                              : nullptr;
  return obj;
}

// Variant 0 gives way to variant 1 once the bit is set, which state 15 of the opening does.
// gmBossZone1BackdropWaitOff is the way back when the bit clears.
void gmBossZone1BackdropWaitOn(GM_OBJ_WORK* obj) {
  const GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  if (parent && (gmBossPartStatus(const_cast<GM_OBJ_WORK*>(parent)) & kGmBossZone1Backdrop)) z1BackdropSwap(obj, 1);
}

void gmBossZone1BackdropWaitOff(GM_OBJ_WORK* obj) {
  const GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  if (parent && !(gmBossPartStatus(const_cast<GM_OBJ_WORK*>(parent)) & kGmBossZone1Backdrop)) z1BackdropSwap(obj, 0);
}
