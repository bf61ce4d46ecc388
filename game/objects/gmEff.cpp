// Effect objects: creation, building from a table row, the spawners and the
// effect callbacks.
#include "game/objects/gmEff.h"

#include "framework/kyEffect.h"

#include <algorithm>

#include "framework/gsTask.h"
#include "framework/kyDebug.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxMath.h"

// Makes effect objects from table rows and keeps them until they end. A spawner reports the
// request, looks up its row, checks the bank and hands the slot numbers to gmEffBuild, which
// creates the object through gmEffCreate, attaches data, textures and model, and then applies the
// row's settings. The end of an effect travels through kGmDispEnded: effIdleCount raises it for
// objects with nothing to play, and gmObjKillAfterMotion or gmEffFollowParent turns it into a kill
// on a later callback. The water line skips the tables and ends on its own timer.
GM_MODEL* gmEffWaterLineModel = nullptr;

namespace {

constexpr uint16_t kEffPriority = 0x1A00;
constexpr uint8_t kEffGroup = 3;
constexpr float kEffGravity = 0.1640625f;
constexpr float kEffFallCap = 15.0f;
constexpr uint32_t kEffObjFlags = 0x13;
constexpr uint32_t kEffNoFacing = 0x400000;
constexpr int32_t kEffWaterLineFrames = 360;

void effNop(GM_OBJ_WORK*) {}
void effHitNop(GM_HIT_BOX*, GM_HIT_BOX*) {}

// Null both for a slot that does not resolve and for one without data yet.
KY_ARCHIVE* effArchiveOf(int32_t slot) {
  GM_RES_SLOT* s = gmResSlot(slot);
  return s ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
}

// The spot where an effect on an object stands: its position moved by
// (dx, dy), at the stage's standard object depth.
void effPlaceOn(GM_EFF_WORK* eff, const GM_OBJ_WORK* obj, float dx, float dy) {
  // The object's own z is dropped, and this is a single copy: the effect does not move along with
  // the object afterwards.
  eff->obj.pos = GM_VEC3{obj->pos.x + dx, obj->pos.y + dy, gmStageObjectDepth};
  eff->obj.flags |= obj->flags & kGmObjNoPause;
}

GM_EFF_SPAWN_NOTE gEffSpawnNote = nullptr;

// Runs before the row and bank checks, so a request that ends in null is reported as well.
void effNote(char bank, int32_t id, GM_OBJ_WORK* parent, const GM_VEC3* at) {
  if (gEffSpawnNote) gEffSpawnNote(bank, id, parent, at);
}

GM_EFF_WORK* effSpawnCommon(int32_t id, GM_OBJ_WORK* parent);

GM_EFF_WORK* effSpawnCommonAt(int32_t id, float x, float y, float z) {
  const GM_VEC3 at{x, y, z};
  // Reports the point itself and then calls effSpawnCommon, since gmEffSpawn would report the same
  // request a second time without the point.
  effNote('c', id, nullptr, &at);
  GM_EFF_WORK* e = effSpawnCommon(id, nullptr);
  if (e) e->obj.pos = GM_VEC3{x, y, z};
  return e;
}

// Reads the water level on each call, so the line follows a moving surface. The timer starts at
// 360 and drops by 1: the first call leaves 359/360 in the fourth colour factor, the 360th leaves
// 0 and asks for the kill, by when x and z scale have grown by about 18.
void effWaterLineMain(GM_OBJ_WORK* obj) {
  obj->pos.y = float(gmStageWaterLevel);
  obj->scale.x += 0.05f;
  obj->scale.z += 0.05f;
  obj->timer -= 1.0f;
  if (obj->model) obj->model->colorMul[3] = std::max(obj->timer, 0.0f) / float(kEffWaterLineFrames);
  if (obj->timer <= 0.0f) obj->flags |= kGmObjKillNext;
}

}  // namespace

bool gmEffNothingToPlay(const GM_OBJ_WORK* obj) {
  // An object without an effect instance counts as playable here, which also lets effIdleCount use
  // obj->effect without a null test of its own.
  if (!obj->effect || obj->model || obj->kya) return false;
  const KY_EFFECT* e = obj->effect->effect;
  return !e || e->recordCount == 0;
}

namespace {

// Every effect object's last callback of a game frame: counts the game
// frames it has had nothing to play (held and undrawn ones too). Such an
// object has no motion that could end it: once it has had nothing to play for
// kGmEffIdleFrames game frames its motion counts as ended, for the default
// callbacks and for every caller's step that waits on that end. One whose
// caller's steps never end it and that has no parent left (a parent's end
// ends its children) ends after kGmEffOrphanFrames.
void effIdleCount(GM_OBJ_WORK* obj) {
  if (!gmEffNothingToPlay(obj)) return;
  // Stops at kGmEffOrphanFrames, so the count cannot overflow and both comparisons below stay true
  // from then on.
  if (obj->effect->idleFrames < kGmEffOrphanFrames) ++obj->effect->idleFrames;
  if (obj->effect->idleFrames >= kGmEffIdleFrames) obj->dispFlags |= kGmDispEnded;
  // Tested again on each frame past the limit, so an effect whose parent disappears later still
  // ends.
  if (obj->effect->idleFrames >= kGmEffOrphanFrames && !gmObjGet(obj->parent)) obj->flags |= kGmObjKill;
}

}  // namespace

void gmObjKillAfterMotion(GM_OBJ_WORK* obj) {
  if (obj->dispFlags & kGmDispEnded) obj->flags |= kGmObjKill;
}

void gmGmkEffectDestroy(GS_TASK_HEAD* head) { gmObjDestroy(head); }
void gmGmkDefaultDraw(GM_OBJ_WORK* obj) { gmObjDraw(obj); }

void gmObjSetHitMasks(GM_OBJ_WORK* obj, const uint16_t attack[2], const uint16_t guard[2], uint8_t hitGroups,
                      GM_HIT_BOX* boxes) {
  gmObjSetHitBoxes(obj, boxes, 2);
  // The loop writes exactly two boxes, so nothing is set up unless the object really holds two.
  if (obj->boxCount != 2 || !obj->boxes) return;
  for (int i = 0; i < 2; ++i) {
    GM_HIT_BOX& b = obj->boxes[i];
    b.group = 2;
    b.hitGroups = hitGroups;
    b.strength = 2;
    b.resistance = 1;
    b.owner = obj;
    b.flags &= ~(kGmHitHitNow | kGmHitHasHit | kGmHitWasHit | kGmHitActive);
    b.attackMask = attack[i];
    b.guardMask = guard[i];
  }
  obj->boxes[0].onDefence = effHitNop;
  obj->boxes[1].onAttack = effHitNop;
}

// The size is raised to at least GM_EFF_WORK because the result is used as one; a larger size
// leaves the caller room behind it.
GM_EFF_WORK* gmEffCreate(uint32_t size, GM_OBJ_WORK* parent) {
  GM_OBJ_WORK* o = gmObjCreate(kEffPriority, kEffGroup, 0, std::max<uint32_t>(size, sizeof(GM_EFF_WORK)), "effect");
  if (!o) return nullptr;
  o->task->destroy = gmGmkEffectDestroy;
  o->gravity = kEffGravity;
  o->fallSpeedMax = kEffFallCap;
  o->kind = kGmEffKind;
  o->draw = gmObjDraw;
  o->draw2 = nullptr;
  // gmEffSetMode puts the default main here later. An object that never goes through it, such as
  // the water line, keeps null and works from main2.
  o->main = nullptr;
  o->move = gmObjMove;
  o->collide = effNop;
  o->post = effIdleCount;
  if (parent) {
    // Keeps a handle, not a pointer, so later users must resolve it with gmObjGet and cope with
    // null. The position is only a starting value.
    o->parent = gmObjHandle(parent);
    o->pos = parent->pos;
  }
  o->flags |= kEffObjFlags;
  o->dispFlags |= kGmDispNoRotate;
  o->moveFlags |= kGmMoveNoMap;
  // Valid only while obj is the first member of GM_EFF_WORK.
  return reinterpret_cast<GM_EFF_WORK*>(o);
}

// Null comes back only for a missing row or a failed creation. Missing textures or models are
// skipped, and the object is returned without them.
GM_EFF_WORK* gmEffBuild(uint32_t size, GM_OBJ_WORK* parent, const GM_EFF_DESC* row, KY_ARCHIVE* archive,
                        int32_t dataSlot, int32_t texBundleSlot, int32_t texListSlot, int32_t modelFileSlot,
                        int32_t modelSlot) {
  if (!row) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(size, parent);
  if (!e) return nullptr;
  GM_EFF_INST* inst = &e->inst;
  gmObjAttachEffect(inst, &e->obj, gmResSlot(dataSlot), row->entry, archive);
  GM_RES_SLOT* bundle = gmResSlot(texBundleSlot);
  KY_ARCHIVE* texArchive = bundle ? static_cast<KY_ARCHIVE*>(bundle->data) : nullptr;
  // The reference is counted only once gmKybUse accepts the archive; count, pointer, slot and flag
  // are set together so the instance records what it holds.
  if (texArchive && gmKybUse(texArchive)) {
    bundle->refs = uint16_t(bundle->refs + 1);
    inst->texArchive = texArchive;
    inst->texArchiveSlot = bundle;
    inst->flags |= kGmEffTexArchiveInArchive;
  }
  if (GM_RES_SLOT* list = gmResSlot(texListSlot)) {
    gmResLoadTexList(list, texArchive, nullptr);
    // The load may leave the slot empty, in which case the instance gets no texture list.
    if (list->data) {
      inst->texList = static_cast<QX_TEXLIST*>(list->data);
      inst->texSlot = list;
    }
  }
  // Callers pass 0 for the model slots to say there is no model, so both the row's entry and the
  // slot must be present.
  GM_RES_SLOT* file = row->modelEntry != -1 && modelFileSlot > 0 ? gmResSlot(modelFileSlot) : nullptr;
  if (file && file->data) {
    file->refs = uint16_t(file->refs + 1);
    inst->effModelFile = file->data;
    inst->effModelFileSlot = file;
    inst->flags |= kGmEffModelFileInArchive;
    if (modelSlot > 0) gmEffInstSetModel(&e->obj, gmResSlot(modelSlot), file->size);
  }
  // Must come before gmEffSetOffset, which picks its axes from the options stored here.
  gmEffSetMode(e, row->mode, row->options);
  gmEffSetOffset(e, row->offset[0], row->offset[1], row->offset[2]);
  for (int i = 0; i < 3; ++i) inst->angle[i] = row->angle[i];
  e->obj.scale = GM_VEC3{row->scale, row->scale, row->scale};
  // Runs beside main, which gmEffSetMode has just set to gmObjKillAfterMotion.
  e->obj.main2 = row->main2;
  e->camIndex = gmObjSys.camIndex;
  inst->camIndex = gmObjSys.camIndex;
  return e;
}

void gmEffSpawnNoteSet(GM_EFF_SPAWN_NOTE note) { gEffSpawnNote = note; }

GM_EFF_WORK* gmEffSpawn(int32_t id, GM_OBJ_WORK* parent) {
  effNote('c', id, parent, nullptr);
  return effSpawnCommon(id, parent);
}

namespace {

// Each per-row resource has its own slot column indexed by id. For id 11: data 45 + 11 = 56, model
// file 222, model 388, bundle 554 and list 720. A row without a model uses the shared textures in
// slots 43 and 44 instead.
GM_EFF_WORK* effSpawnCommon(int32_t id, GM_OBJ_WORK* parent) {
  const GM_EFF_DESC* row = gmEffCommonRow(id);
  if (!row || !gmEffCommonLoaded()) return nullptr;
  KY_ARCHIVE* archive = effArchiveOf(kGmEffArchiveCommon);
  const int32_t data = kGmEffCommonData + id;
  if (row->modelEntry == -1)
    return gmEffBuild(kGmEffSpawnSize, parent, row, archive, data, kGmEffCommonSharedBundle, kGmEffCommonSharedList, 0, 0);
  return gmEffBuild(kGmEffSpawnSize, parent, row, archive, data, kGmEffCommonBundle + id, kGmEffCommonList + id,
                    kGmEffCommonModelFile + id, kGmEffCommonModel + id);
}

}  // namespace

GM_EFF_WORK* gmEffSpawnBoss(int32_t id, GM_OBJ_WORK* parent) {
  effNote('b', id, parent, nullptr);
  const GM_EFF_DESC* row = gmEffBossRow(id);
  if (!row || !gmEffBossLoaded()) return nullptr;
  // The zeros keep gmEffBuild from attaching a model, whatever the row's modelEntry says.
  return gmEffBuild(kGmEffSpawnSize, parent, row, effArchiveOf(kGmEffArchiveBoss), kGmEffBossData + id,
                    kGmEffBossSharedBundle, kGmEffBossSharedList, 0, 0);
}

GM_EFF_WORK* gmEffSpawnExt(int32_t id, GM_OBJ_WORK* parent) {
  effNote('x', id, parent, nullptr);
  const GM_EFF_EXT_DESC* r = gmEffExtRow(id);
  if (!r || !gmObjSysTask()) {
    kyDebugPrintf("gmEffSpawnExt: no effect %d: %s\n", id, r ? "no stage is running" : "not an extra effect id");
    return nullptr;
  }
  // The row's data where the bank holds its archive; else the object has
  // no visual and still carries all its caller gives it.
  KY_ARCHIVE* archive = gmEffExtLoaded() && r->archiveSlot >= 0 ? effArchiveOf(r->archiveSlot) : nullptr;
  // A refused archive is treated like an absent one: the object is still made, without its visual.
  if (archive && !gmKybUse(archive)) archive = nullptr;
  // A row with its own model has consecutive slots: with dataSlot 100 the model file is 101 and
  // the model 102.
  const bool own = r->row.modelEntry != -1;
  return gmEffBuild(kGmEffSpawnSize, parent, &r->row, archive, r->dataSlot, r->sharedSlot, r->sharedSlot + 1,
                    own ? r->dataSlot + 1 : 0, own ? r->dataSlot + 2 : 0);
}

GM_EFF_WORK* gmEffSpawnZone(int32_t column, GM_OBJ_WORK* parent, int32_t zone) {
  effNote('z', column, parent, nullptr);
  const GM_EFF_DESC* row = gmEffZoneRow(zone, column);
  // The zone slots serve the recorded zone only, so a request for another zone gives null even if
  // its row exists.
  if (!row || !gmEffZoneLoaded() || zone != gmEffZone) return nullptr;
  const int32_t data = gmEffZoneDataSlot(zone, column);
  return gmEffBuild(kGmEffSpawnSize, parent, row, effArchiveOf(kGmEffArchiveZone), data, kGmEffZoneSharedBundle,
                    kGmEffZoneSharedList, 0, 0);
}

GM_EFF_WORK* gmEffSpawn53At(float x, float y) { return effSpawnCommonAt(53, x, y, gmStageObjectDepth); }
GM_EFF_WORK* gmEffSpawn53AtXYZ(float x, float y, float z) { return effSpawnCommonAt(53, x, y, z); }

GM_EFF_WORK* gmEffSpawn41On(GM_OBJ_WORK* obj, float dx, float dy) {
  // Spawned without a parent, so it neither follows the object nor ends with it.
  GM_EFF_WORK* e = gmEffSpawn(41, nullptr);
  if (e) effPlaceOn(e, obj, dx, dy);
  return e;
}

GM_EFF_WORK* gmEffSpawnDefeat(GM_OBJ_WORK* obj, float dx, float dy) {
  const int32_t level = gmStageWaterLevel;
  // Smaller y is higher. With the level at 1000 and dy 0, y 1040 gives 992 and counts as dry,
  // while y 1060 gives 1012 and counts as under water; the 48 units of margin keep shallow defeats
  // dry.
  const bool dry = level == kGmNoWater || int32_t(obj->pos.y + dy - 48.0f) <= level;
  // Under water the zone's own defeat effect, where the zone has one.
  int32_t column = -1;
  // Zones not named here use common effect 11 under water too.
  if (!dry && gmEffZone == 0) column = 29;
  if (!dry && gmEffZone == 1) column = 21;
  if (!dry && gmEffZone == 8) column = 1;
  GM_EFF_WORK* e = column >= 0 ? gmEffSpawnZone(column, nullptr, gmEffZone) : gmEffSpawn(11, nullptr);
  if (e) effPlaceOn(e, obj, dx, dy);
  return e;
}

GM_EFF_WORK* gmEffSpawnOn80(GM_OBJ_WORK* obj, float dx, float dy, float dz) {
  GM_EFF_WORK* e = gmEffSpawn(80, obj);
  // Replaces the row's offset. The extra 16 is added before the axes are mapped, so it lands on z
  // with option 0x1 and on negative x without it.
  if (e) gmEffSetOffset(e, dx, dy, dz + 16.0f);
  return e;
}

void gmEffSetOffset(GM_EFF_WORK* eff, float x, float y, float z) {
  // y is negated either way; without option 0x1, x and z trade places. (1, 2, 3) is stored as (1,
  // -2, 3) with the bit and as (-3, -2, 1) without it.
  eff->inst.offset = (eff->options & 0x1) ? GM_VEC3{x, -y, z} : GM_VEC3{-z, -y, x};
}

void gmEffAddOffset(GM_EFF_WORK* eff, float x, float y, float z) {
  // Maps the step exactly as gmEffSetOffset does, so the two add up along the same axes.
  const GM_VEC3 d = (eff->options & 0x1) ? GM_VEC3{x, -y, z} : GM_VEC3{-z, -y, x};
  eff->inst.offset.x += d.x;
  eff->inst.offset.y += d.y;
  eff->inst.offset.z += d.z;
}

// Can be called again, but only the two world flags and the bits of options 0x10 and 0x20 are
// switched both ways. Flags from 0x1, 0x2, 0x4 and 0x40 are only ever added, and an offset already
// stored is not mapped again.
void gmEffSetMode(GM_EFF_WORK* eff, int32_t mode, int32_t options) {
  GM_EFF_INST* inst = &eff->inst;
  GM_OBJ_WORK* o = &eff->obj;
  eff->mode = mode;
  eff->options = options;
  inst->flags &= ~(kGmEffWorld | kGmEffWorldTranslate);
  if (mode == 1) inst->flags |= kGmEffWorld;
  if (mode == 2) inst->flags |= kGmEffWorld | kGmEffWorldTranslate;
  if (options & 0x1) o->dispFlags |= kEffNoFacing;
  if (options & 0x2) o->flags |= kGmObjFollowParent;
  if (options & 0x4) inst->flags |= kGmEffScaleAll;
  if (options & 0x10)
    o->dispFlags &= ~kGmDispNoRotate;
  else
    o->dispFlags |= kGmDispNoRotate;
  if (options & 0x20)
    o->flags &= ~kGmObjNoParentHide;
  else
    o->flags |= kGmObjNoParentHide;
  if (options & 0x40) inst->flags |= kGmEffRotCombine;
  eff->camMode = gmObjSys.camMode;
  inst->camMode = gmObjSys.camMode;
  // The default main: the effect goes once its motion has ended.
  o->main = gmObjKillAfterMotion;
}

// Turns the second draw off and sets the time scale back to 1; no colour value is touched.
void gmEffResetColor(GM_EFF_WORK* eff) {
  eff->inst.flags &= ~kGmEffSecondDraw;
  eff->inst.timeScale = 1.0f;
}

void gmEffFollowParent(GM_OBJ_WORK* obj) {
  if (obj->dispFlags & kGmDispEnded) {
    obj->flags |= kGmObjKill;
    return;
  }
  // Once the parent is gone the effect keeps the last angles it took.
  if (const GM_OBJ_WORK* parent = gmObjGet(obj->parent)) {
    obj->angle[2] = parent->angle[2];
    obj->moveAngle = parent->moveAngle;
  }
}

void gmEffSetFromMatrix(GM_EFF_WORK* eff, int withRotation, const KY_MATRIX* matrix, const KY_MATRIX* parent) {
  KY_MATRIX m = *matrix;
  // The product goes into the local copy, so the caller's matrix stays unchanged.
  if (parent) qxMatrixMultiply(&m, parent, matrix);
  // The translation sits in elements 12 to 14, and y changes sign between matrix and object space:
  // (10, 20, 5) becomes (10, -20, 5).
  eff->obj.pos = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
  if (withRotation) {
    qxQuatFromMatrix(&eff->inst.quat, &m);
    eff->inst.flags |= kGmEffQuat;
  } else {
    eff->inst.flags &= ~kGmEffQuat;
  }
}

GM_EFF_WORK* gmEffWaterLine(const GM_VEC3* point) {
  if (gmStageWaterLevel == kGmNoWater || gmResStage > 27) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  // Without a model the object is still made and simply runs out its timer.
  if (gmEffWaterLineModel) {
    if (GM_MODEL* m = gmObjAttachModel(nullptr, o, gmEffWaterLineModel)) {
      m->flags |= 0x800000u | 0x20u | 0x4u | 0x8u;
      m->setting[0] = 3.0f;
      m->setting[1] = 1.0f;
      m->setting[2] = 28.0f;
    }
  }
  // The point's y is ignored; the line lies on the water surface.
  o->pos = GM_VEC3{point->x, float(gmStageWaterLevel), point->z};
  o->dispFlags |= 0x8000000u;
  // Must equal the divisor in effWaterLineMain, so that the fade starts from full.
  o->timer = float(kEffWaterLineFrames);
  o->main2 = effWaterLineMain;
  return e;
}
