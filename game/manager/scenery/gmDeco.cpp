/*
 * Creates stage decorations from descriptor rows and keeps the state they share. Placement reaches
 * decoCreateKind through gmDecoTypeTable; it runs the common gmDecoCreate and then adds motions,
 * material animations, hit boxes or effects according to the row's kind. gmDecoLoadModels has to
 * run before decorations are created, because models are taken out of gmDecoArchive and an empty
 * archive record yields none. gmDecoPostCreate resets the shared record and starts a task that
 * queues a clear of the environment textures; the bind callbacks then pick a texture and remember
 * it in that record until the next clear.
 */
#include "game/manager/scenery/gmDeco.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyTask.h"
#include "game/manager/scenery/gmFlare.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "graphics/qxShaderSelect.h"

GM_DECO_POST gmDecoPost;
GM_DECO_ARCHIVE gmDecoArchive;
uint32_t gmDecoFlags;

namespace {

constexpr uint16_t kDecoPriority = 0x1500;
constexpr uint8_t kDecoGroup = 5;
constexpr uint16_t kDecoKind = 4;
constexpr uint32_t kDecoClearKey = 8;
constexpr int32_t kDecoMotionSlot = 1990;
constexpr int32_t kDecoAnimSlot = 1991;
constexpr int32_t kDecoCampaignStage = 28;

// Rows installed over the built-in table; a null entry means the table's row applies. The pointer
// is stored, not the row, and live decorations point at it too, so an installed row must outlive
// them.
const GM_DECO_DESC* gDecoRows[kGmDecoTypes];

bool decoCampaign() { return gmStageNo >= kDecoCampaignStage; }

// Types whose models take light 5 in place of light 0 on stages 28 and 36.
bool decoLight5Type(uint16_t t) {
  return (t >= 17 && t <= 19) || (t >= 21 && t <= 26) || (t >= 28 && t <= 39) || (t >= 111 && t <= 114);
}

// Any value other than 1 or 2 gives a null set with count 0, which makes the index checks in
// gmDecoCreate fail before the set is touched.
GM_MODEL* decoModelSet(int32_t which, int32_t* count) {
  switch (which) {
    case 1:
      *count = gmDecoArchive.mainCount;
      return gmDecoArchive.mainSet;
    case 2:
      *count = gmDecoArchive.copyCount;
      return gmDecoArchive.copySet;
    default:  // the shared row of the registry is not among the decoration's sets
      *count = 0;
      return nullptr;
  }
}

// The entry number matters for archive 1 and the slot number for archive 2. A null result is an
// ordinary outcome that the bind functions test for.
KY_ARCHIVE* decoArchiveOf(int32_t which, int32_t entry, int32_t slot) {
  if (which == 1 && gmDecoArchive.archive)
    return static_cast<KY_ARCHIVE*>(kyArchiveEntry(gmDecoArchive.archive, uint32_t(entry), nullptr));
  if (which == 2) {
    GM_RES_SLOT* s = gmResSlot(slot);
    return s ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
  }
  return nullptr;
}

void decoBindMotion(GM_DECO_WORK* d) {
  const GM_DECO_DESC& desc = *d->desc;
  KY_ARCHIVE* arc = decoArchiveOf(desc.motionArc, 2, kDecoMotionSlot);
  // Needs the model that gmDecoCreate attached. Leaving here also skips the second model, so a
  // second motion is loaded just when the first one can be.
  if (!arc || !d->obj.model || desc.motion < 0) return;
  const int32_t second = (desc.flags & kGmDecoBlend) ? 1 : 0;
  gmModelLoadMotion(arc, d->obj.model, 0, second, nullptr, nullptr, desc.motion, 64, 16);
  gmObjSetMotion(&d->obj, uint32_t(kyMotionId(0, 0)));
  d->obj.model->motionFrame[0] = 0.0f;
  if ((desc.flags & kGmDecoSecond) && desc.motion2 >= 0)
    gmModelLoadMotion(arc, &d->model2, 0, second, nullptr, nullptr, desc.motion2, 64, 16);
}

void decoBindAnim(GM_DECO_WORK* d) {
  const GM_DECO_DESC& desc = *d->desc;
  KY_ARCHIVE* arc = decoArchiveOf(desc.animArc, 3, kDecoAnimSlot);
  if (!arc || !d->obj.model || desc.anim < 0) return;
  gmModelLoadTexAnim(arc, d->obj.model, 0, nullptr, nullptr, desc.anim, 64, 16);
  gmObjSetTexAnim(&d->obj, 0);
  if ((desc.flags & kGmDecoSecond) && desc.anim2 >= 0)
    gmModelLoadTexAnim(arc, &d->model2, 0, nullptr, nullptr, desc.anim2, 64, 16);
}

// Derives the box from the row's size. With boxW 64 and boxH 32 the default is x -32 to 32 and y
// -32 to 0, so it stands on the position; centred gives y -16 to 16.
void decoSetBoxes(GM_DECO_WORK* d, bool centred) {
  const GM_DECO_DESC& desc = *d->desc;
  const int16_t w = desc.boxW, h = desc.boxH;
  int16_t x1 = int16_t(-w / 2), x2 = int16_t(w / 2), y1 = int16_t(-h), y2 = 0;
  if (centred) {
    y1 = int16_t(-h / 2);
    y2 = int16_t(h / 2);
  } else if (desc.flags & kGmDecoQuarter) {
    // The default box turned by a quarter, matching the 0x4000 angle gmDecoCreate gives such a
    // model: 64 by 32 becomes x 0 to 32 and y -32 to 32.
    x1 = 0;
    x2 = h;
    y1 = int16_t(-w / 2);
    y2 = int16_t(w / 2);
  }
  // Both boxes have the same extents and callback and differ in group (6 and 7) and resistance (1
  // and 2).
  for (int i = 0; i < 2; ++i) {
    GM_HIT_BOX* b = &d->boxes[i];
    gmHitBoxSet(b, x1, y1, x2, y2, -500, 500);
    b->flags = (b->flags | 0x484u) & ~0x10300u;
    b->owner = &d->obj;
    b->onDefence = desc.hit;
    b->group = uint8_t(6 + i);
    b->resistance = int16_t(1 + i);
  }
  gmObjSetHitBoxes(&d->obj, d->boxes, 2);
  // A decoration with boxes is there to be touched.
  d->obj.flags &= ~kGmObjDefeated;
}

void decoSpawnEffect(GM_DECO_WORK* d, int32_t column, bool atBytes) {
  GM_EFF_WORK* eff = gmEffSpawnZone(column, &d->obj, gmEffZone);
  if (!eff) return;
  auto* e = reinterpret_cast<GM_OBJ_WORK*>(eff);
  // The row's display word still holds the mirror bits, which gmDecoCreate has already moved out
  // of the object's own word into its scale.
  e->dispFlags |= d->desc->disp;
  e->flags |= d->obj.flags & kGmObjNoCull;
  e->angle[2] = d->obj.angle[2];
  if (atBytes) {
    // Three signed bytes, lowest first, are offsets in x, y and z: 0x00F010 places the effect 16
    // to the positive side in x, -16 in y and 0 in z.
    const uint32_t a = uint32_t(d->userA);
    e->pos = {d->obj.pos.x + float(int8_t(a & 0xFF)), d->obj.pos.y + float(int8_t((a >> 8) & 0xFF)),
              d->obj.pos.z + float(int8_t((a >> 16) & 0xFF))};
  } else if (d->flags & kGmDecoEffOffset) {
    // Here the same word holds two signed halves, x low and y high: 0xFFE00020 means x 32 and y
    // -32.
    const uint32_t a = uint32_t(d->userA);
    gmEffSetOffset(eff, float(int16_t(a & 0xFFFF)), float(int16_t(a >> 16)), 0.0f);
  }
}

// Installed on each decoration in place of the row's own callback. A row's destroy takes over
// completely, so it has to end in gmObjDestroy itself, as gmDecoDestroy does.
// gmDecoCountersRestore also compares against this function to recognise decorations.
void decoDestroyHead(GS_TASK_HEAD* head) {
  if (const GM_DECO_DESC* desc = gmDecoWork(static_cast<GM_OBJ_WORK*>(head->extra))->desc) {
    if (desc->destroy) {
      desc->destroy(head);
      return;
    }
  }
  gmObjDestroy(head);
}

// The first non-zero saved counter, taken.
int32_t decoTakeSaved() {
  for (int32_t& v : gmDecoPost.saved) {
    // Zeroing the entry hands a counter out once. From {1, 1, 40} three successive calls return 1,
    // 1 and 40, and a fourth returns 0. A saved counter of 0 is passed over, so it is not seen as
    // an entry.
    if (v) {
      const int32_t c = v;
      v = 0;
      return c;
    }
  }
  return 0;
}

void decoPostMain(GS_TASK_HEAD*) {
  gmDrawPushCallback(0, gmDecoPostClearCb, nullptr, kDecoClearKey);
}

void decoPostDestroy(GS_TASK_HEAD*) {
  // The cue is stopped before it is freed, and both pointers are cleared so that a later
  // gmDecoPostEnd finds no task to end.
  if (gmDecoPost.shutterCue) {
    gsSndStopCue(gmDecoPost.shutterCue, 0);
    gsSndCueFree(gmDecoPost.shutterCue);
  }
  gmDecoPost.shutterCue = nullptr;
  gmDecoPost.task = nullptr;
}

// The create function placement calls for types whose kind is not kGmDecoNone. Motions and
// animations are bound after gmDecoCreate because they need the attached model.
GM_OBJ_WORK* decoCreateKind(GM_DECO_REC* rec, float x, float y, int32_t extra) {
  GM_OBJ_WORK* obj = gmDecoCreate(rec, x, y, extra);
  if (!obj) return nullptr;
  GM_DECO_WORK* d = gmDecoWork(obj);
  switch (d->desc->kind) {
    case kGmDecoAnim2:
    case kGmDecoAnim:
      decoBindAnim(d);
      break;
    case kGmDecoMotionAnim:
    case kGmDecoCounter:
      decoBindMotion(d);
      decoBindAnim(d);
      break;
    case kGmDecoMotionBox:
      decoBindMotion(d);
      decoSetBoxes(d, false);
      break;
    case kGmDecoBox:
      decoSetBoxes(d, false);
      break;
    case kGmDecoCentredBox:
      decoBindMotion(d);
      decoBindAnim(d);
      decoSetBoxes(d, true);
      break;
    case kGmDecoMotion:
      decoBindMotion(d);
      break;
    case kGmDecoZoneEffect:
      decoSpawnEffect(d, d->desc->model, false);
      break;
    case kGmDecoGridEffect:
    case kGmDecoGridEffect2:
      // Snaps to a 64-unit grid before the effect is spawned from the object. Floor rounds
      // downwards on both sides of zero: 130 becomes 128 and -10 becomes -64. layoutPos keeps the
      // position from before the snap.
      obj->pos.x = std::floor(obj->pos.x / 64.0f) * 64.0f;
      obj->pos.y = std::floor(obj->pos.y / 64.0f) * 64.0f;
      decoSpawnEffect(d, d->desc->model, false);
      if (d->desc->kind == kGmDecoGridEffect2) decoSpawnEffect(d, d->desc->model + 1, false);
      break;
    case kGmDecoEffect:
      decoSpawnEffect(d, d->desc->model2, true);
      break;
    default:
      break;
  }
  if (d->desc->kind == kGmDecoCounter) {
    // Mode 1 resumes from the counters kept by gmDecoCountersRestore. Mode 2 derives a start: 254
    // if the player is already to the right, otherwise the shared counter less 16, so 40 gives 24
    // and anything up to 16 leaves the counter alone.
    if (gmDecoPost.counterMode == 1) {
      d->counter = decoTakeSaved();
    } else if (gmDecoPost.counterMode == 2) {
      const GM_OBJ_WORK* p = gmPlayerObjects[0];
      const int32_t c = gmDecoShared(d);
      if (p && p->pos.x > obj->pos.x) {
        d->counter = 254;
      } else if (c > 16) {
        d->counter = c - 16;
      }
    }
    // One shutter step is run at creation; in modes 1 and 2 it also puts the model on the
    // counter's frame without waiting for the first main call.
    gmDecoShutter(obj);
  }
  return obj;
}

}  // namespace

// Returns null just for a type outside the table, so callers that have checked the range
// dereference the result directly.
const GM_DECO_DESC* gmDecoDescOf(int32_t type) {
  if (type < 0 || type >= kGmDecoTypes) return nullptr;
  return gDecoRows[type] ? gDecoRows[type] : &gmDecoDescTable[type];
}

void gmDecoDescSet(int32_t type, const GM_DECO_DESC* row) {
  if (type < 0 || type >= kGmDecoTypes) return;
  gDecoRows[type] = row;
  // Read back through gmDecoDescOf so that a null row resolves to the built-in one. The two
  // placement tables are derived from the row and must follow it; decorations that already exist
  // keep their old row.
  const GM_DECO_DESC& desc = *gmDecoDescOf(type);
  gmDecoTypeTable[type] = desc.kind == kGmDecoNone ? nullptr : decoCreateKind;
  gmDecoViewTable[type] = desc.view;
}

int32_t& gmDecoShared(const GM_DECO_WORK* d) {
  // Flag 1 wins if both flags are set. The result is a reference because gmDecoShutter writes
  // through it.
  if (d->flags & kGmDecoShared1) return gmDecoPost.shared[1];
  if (d->flags & kGmDecoShared2) return gmDecoPost.shared[2];
  return gmDecoPost.shared[0];
}

GM_OBJ_WORK* gmDecoCreate(GM_DECO_REC* rec, float x, float y, int32_t) {
  const uint16_t type = rec->type;
  if (type >= kGmDecoTypes) return nullptr;
  const GM_DECO_DESC& desc = *gmDecoDescOf(type);
  if ((desc.flags & kGmDecoWide) && !(gmGameFlags & 0x20)) {
    // 255 marks the layout record as taken. No object exists here to put the old value back,
    // unlike after a successful create, where gmDecoDestroy restores it. A failed allocation below
    // leaves the record untouched.
    rec->x = 255;
    return nullptr;
  }
  GM_OBJ_WORK* obj = gmObjCreate(kDecoPriority, kDecoGroup, 0, sizeof(GM_DECO_WORK), "decoration");
  if (!obj) return nullptr;
  GM_DECO_WORK* d = gmDecoWork(obj);
  obj->task->destroy = decoDestroyHead;
  obj->pos = {x + desc.dx, y + desc.dy, desc.depth};
  obj->kind = kDecoKind;
  obj->moveFlags |= kGmMoveNoMap;
  if (!desc.move) obj->moveFlags |= kGmMoveNoMoveCb;
  obj->angle[2] = uint16_t(desc.angle);
  obj->main2 = desc.main;
  obj->draw = desc.draw;
  obj->move = desc.move;
  // Reads the view table rather than the row, so gmDecoTablesInstall or gmDecoDescSet must have
  // filled it beforehand.
  obj->viewMargin = int16_t(gmDecoViewTable[type] + 64);
  obj->killTest = gmObjOutOfView;
  d->rec = rec;
  // The old value has to be saved before 255 overwrites it, since gmDecoDestroy writes recX back
  // into the record.
  d->recX = rec->x;
  rec->x = 255;
  d->layoutPos = obj->pos;
  d->type = type;
  d->desc = &desc;

  obj->dispFlags |= desc.disp;
  d->userA = desc.userA;
  d->userB = desc.userB;
  // The starting state for a decoration without boxes; decoSetBoxes clears the flag again.
  obj->flags |= kGmObjDefeated;
  d->flags = desc.flags;
  // Mirroring is turned into a negative scale and the bits are then dropped, so the scale alone
  // carries it. The walkers read their facing from that sign.
  if (obj->dispFlags & kGmDispMirrorX) obj->scale.x = -1.0f;
  if (obj->dispFlags & kGmDispMirrorY) obj->scale.y = -1.0f;
  obj->dispFlags &= ~(kGmDispMirrorX | kGmDispMirrorY);
  if (desc.flags & kGmDecoNoCull) obj->flags |= kGmObjNoCull | kGmObjDefeated;

  int32_t count = 0;
  GM_MODEL* set = decoModelSet(desc.modelSet, &count);
  // The range check covers a row without a model (-1) and a set that was not loaded (count 0).
  if (desc.model >= 0 && desc.model < count) {
    GM_MODEL* m = gmObjAttachModel(&d->model, obj, &set[desc.model]);
    if (decoCampaign()) m->drawFlagsA |= 0x20;
    m->drawKey = uint32_t(desc.key);
    // Replaces the row's angle with a quarter turn, and does so just when a model was attached.
    if (desc.flags & kGmDecoQuarter) obj->angle[2] = 0x4000;
  }
  if ((desc.flags & kGmDecoSecond) && desc.model2 >= 0 && desc.model2 < count) {
    // The second model is a copy inside the work and is not attached to the object, so the draw
    // callbacks must draw it and gmDecoDestroy must release its animations.
    gmModelCopy(&set[desc.model2], &d->model2);
    if (decoCampaign()) d->model2.drawFlagsA |= 0x20;
    if (desc.flags & kGmDecoSecondWord4) {
      d->model2.drawParam = 4;
    } else {
      d->model2.drawParam |= 1;
    }
    d->model2.drawKey = uint32_t(desc.key);
  }
  if (decoCampaign()) {
    if ((gmStageNo == 28 || gmStageNo == 36) && obj->model && decoLight5Type(type))
      obj->model->lightMask = (obj->model->lightMask & ~1u) | 0x20u;
  } else if (desc.objByte) {
    // Replaces the low byte and keeps the rest: 0x1234 with objByte 0xFF becomes 0x12FF.
    obj->word[0].u = (obj->word[0].u & ~0xFFu) | (uint32_t(desc.objByte) & 0xFF);
  }
  return obj;
}

void gmDecoDestroy(GS_TASK_HEAD* head) {
  auto* d = gmDecoWork(static_cast<GM_OBJ_WORK*>(head->extra));
  // The second model and the record pointer live in the object's work, so both are dealt with
  // before gmObjDestroy gives the object up.
  if (d->flags & kGmDecoSecond) gmModelReleaseAnims(&d->model2);
  if (d->rec) d->rec->x = d->recX;
  gmObjDestroy(head);
}

void gmDecoTablesInstall() {
  for (int32_t t = 0; t < kGmDecoTypes; ++t) {
    const GM_DECO_DESC& desc = *gmDecoDescOf(t);
    gmDecoTypeTable[t] = desc.kind == kGmDecoNone ? nullptr : decoCreateKind;
    gmDecoViewTable[t] = desc.view;
  }
}

// Clears pointers without ending the task or freeing the cue, so gmDecoPostEnd has to come first.
// It also wipes the saved counters, so values from gmDecoCountersRestore do not survive it.
void gmDecoPostReset() {
  gmDecoPost.task = nullptr;
  for (int32_t& v : gmDecoPost.shared) v = 0;
  for (int i = 0; i < 2; ++i) {
    gmDecoPost.envDrawn[i].store(0, std::memory_order_relaxed);
    gmDecoPost.envTex[i].store(nullptr, std::memory_order_relaxed);
  }
  for (int32_t& v : gmDecoPost.saved) v = 0;
  gmDecoPost.counterMode = 0;
  gmDecoPost.shutterCue = nullptr;
}

void gmDecoPostCreate() {
  gmDecoPostEnd();
  gmDecoPostReset();
  gmDecoTablesInstall();
  gmDecoPost.task = gsTaskCreate("GM DECO POST", 0, decoPostMain, decoPostDestroy, 0, 0, kDecoPriority, 0);
}

void gmDecoPostEnd() {
  if (gmDecoPost.task) kyTaskEnd(gmDecoPost.task->task);
}

void gmDecoTeardown() {
  gmDecoPostEnd();
}

void gmDecoPostClearCb(void*) {
  // Without this clear envDrawn would stay at 1 after its first use, and later frames would
  // neither draw the copy to the screen nor replace a zone 6 texture.
  for (int i = 0; i < 2; ++i) {
    gmDecoPost.envDrawn[i].store(0, std::memory_order_relaxed);
    gmDecoPost.envTex[i].store(nullptr, std::memory_order_relaxed);
  }
}

namespace {

// snapshot: the snapshot target's texture as the frame recorded it.
PlTexture* decoEnvTexture(int n, int32_t zone, PlTexture* snapshot) {
  // If there is no snapshot, these zones drop through to the screen copy below.
  if (zone == 0 || zone == 8) {
    if (snapshot) return snapshot;
  } else if (zone == 6) {
    if (gmDecoPost.envDrawn[n].load(std::memory_order_relaxed)) return gmDecoPost.envTex[n].load(std::memory_order_relaxed);
    if (PlTexture* t = kyScreenCopyTexture()) return t;
  }
  if (!kyScreenCopy.made) return nullptr;
  const KY_RENDER_TARGET* copy = kyScreenCopyOther();
  PlTexture* t = copy->texture[0];
  if (!t) return nullptr;
  // The copy is put on the screen once a frame, whatever the number of
  // decorations reading it.
  if (!gmDecoPost.envDrawn[n].load(std::memory_order_relaxed)) {
    // The flag belongs to n, so a frame that uses both environment textures can draw the copy
    // twice, once for each.
    kyDrawSprite2D(copy, nullptr);
    gmDecoPost.envDrawn[n].store(1, std::memory_order_relaxed);
    gmDecoPost.envTex[n].store(t, std::memory_order_relaxed);
  }
  return t;
}

// The stage (and the snapshot's texture) as a frame records it for its bind
// callbacks, so the render thread reads no game-thread word.
struct DecoEnvStage {
  int32_t zone;
  int32_t campaign;
  PlTexture* snapshot;
};

DecoEnvStage decoEnvStageNow() { return {gmStageZone(gmStageNo), decoCampaign() ? 1 : 0, gmSnapTexture()}; }

void decoEnvBind(int n, const void* arg) {
  const DecoEnvStage st = arg ? *static_cast<const DecoEnvStage*>(arg) : decoEnvStageNow();
  PlTexture* t = decoEnvTexture(n, st.zone, st.snapshot);
  // With no texture the previous bindings and uniforms stay in force.
  if (!t) return;
  if (st.campaign) {
    gmScreenTextureBind(0, t);
    gmProjectionRowsToUniforms();
  } else {
    gmScreenTextureBind(1, t);
    qxSetUserUniform(0, 0.1f, 0.0f, 0.0f, 0.0f);
  }
}

}  // namespace

PlTexture* gmDecoEnvTexture() { return decoEnvTexture(0, gmStageZone(gmStageNo), gmSnapTexture()); }
PlTexture* gmDecoEnvTexture2() { return decoEnvTexture(1, gmStageZone(gmStageNo), gmSnapTexture()); }
PlBaseTexture* gmDecoEnvTextureOfZone(int32_t zone, PlTexture* snapshot) { return decoEnvTexture(0, zone, snapshot); }
void gmDecoEnvBindCb(void* arg) { decoEnvBind(0, arg); }
void gmDecoEnvBindCb2(void* arg) { decoEnvBind(1, arg); }

void* gmDecoEnvStageRecord() {
  auto* rec = static_cast<DecoEnvStage*>(kyDrawAlloc(sizeof(DecoEnvStage)));
  if (rec) *rec = decoEnvStageNow();
  return rec;
}

void gmDecoEnvQueueBind2(uint32_t key) {
  const DecoEnvStage st = decoEnvStageNow();
  // The record is a local, so it is passed with its size to be kept in the command; the callback
  // runs on the render thread after this function has returned.
  gmDrawPushCallback(uint32_t(sizeof st), gmDecoEnvBindCb2, &st, key);
}

void gmDecoCountersRestore() {
  int32_t next = 2;
  // The first two entries are fixed at 1 and the list's counters follow from index 2, which leaves
  // room for ten. Further counter decorations are still hidden and marked for removal, but their
  // values are dropped.
  gmDecoPost.saved[0] = gmDecoPost.saved[1] = 1;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // Both tests must pass before the object may be read as a GM_DECO_WORK.
    if (o->kind != kDecoKind || o->task->destroy != decoDestroyHead) continue;
    GM_DECO_WORK* d = gmDecoWork(o);
    if (!d->desc || d->desc->kind != kGmDecoCounter) continue;
    if (next < kGmDecoSavedCounters) gmDecoPost.saved[next++] = d->counter;
    o->flags |= kGmObjKillNext;
    o->dispFlags |= kGmDispHidden;
  }
}

void gmDecoLoadModels() {
  // Emptied first, so an early return leaves counts of 0 and decorations are created without
  // models.
  gmDecoArchive = GM_DECO_ARCHIVE{};
  auto* archive = static_cast<KY_ARCHIVE*>(gmStageArchives().deco.data);
  const int32_t zone = gmStageZone(gmStageNo);
  if (!archive || zone == 5) return;
  // Must be stored before the decoArchiveOf calls below, which read it.
  gmDecoArchive.archive = archive;
  const int32_t mask = decoCampaign() ? 0 : 3;
  KY_ARCHIVE* models = decoArchiveOf(1, 0, 0);
  gmDecoArchive.mainSet = gmModelSetRegister(mask, models, decoArchiveOf(1, 1, 0), 0, 0, nullptr);
  // The count becomes non-zero just when the set was registered and its archive exists, so a
  // non-zero count implies a usable set pointer.
  gmDecoArchive.mainCount = gmDecoArchive.mainSet && models ? int32_t(models->count) : 0;
  if (zone == 6 || zone == 8) {
    KY_ARCHIVE* copies = decoArchiveOf(1, 4, 0);
    gmDecoArchive.copySet = gmModelSetRegister(mask, copies, decoArchiveOf(1, 5, 0), 0, 0x04000010, nullptr);
    gmDecoArchive.copyCount = gmDecoArchive.copySet && copies ? int32_t(copies->count) : 0;
  }
  if (zone == 6 || zone == 7 || zone == 8) gmFlareTexturesLoad(decoArchiveOf(1, 1, 0));
}

void gmDecoReleaseModels() {
  if (gmDecoArchive.mainSet) gmModelSetQueueRelease(gmDecoArchive.mainSet, gmDecoArchive.mainCount);
  if (gmDecoArchive.copySet) gmModelSetQueueRelease(gmDecoArchive.copySet, gmDecoArchive.copyCount);
  gmFlareTexturesFree();
  // Wiped last, because the releases above need the pointers and counts.
  gmDecoArchive = GM_DECO_ARCHIVE{};
}

void gmDecoStageClientInstall() {
  gmStageClientSet(kGmClientDeco, GM_STAGE_CLIENT{gmDecoLoadModels, nullptr, gmDecoReleaseModels, gmFlareTexturesFreed});
}

void gmDecoSetLight() {
  const QX_RGBA white{1.0f, 1.0f, 1.0f, 1.0f};
  QX_VECTOR dir{0.0f, -0.3f, -0.4f};
  // The vector has length 0.5, so it becomes (0, -0.6, -0.8). Slot 5 matches bit 0x20, which
  // gmDecoCreate sets in the light mask of certain types.
  qxVecNormalize(&dir, &dir);
  gmLightSetParallel(5, &white, 0.8f, &dir);
}
