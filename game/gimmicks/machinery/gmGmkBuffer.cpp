/*
 * Runs the buffer that a lorry pushes against, and an unseen box of the same make. Both share the
 * creation path and gmGmkBufferHit, which accepts or cancels a lorry's contact by whether the lead
 * is on the ground. An accepted hit on the solid buffer stores the lorry's handle and sets the
 * push step, which moves the front part and counts down the lowered solid; if the lorry is let go
 * early, the restore step finishes that countdown. A null state means the buffer rests.
 */
#include "game/gimmicks/machinery/gmGmkBuffer.h"

#include "game/gimmicks/machinery/gmGmkLorry.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

const GM_MODEL* gBufferSet = nullptr;
int32_t gBufferSetCount = 0;

constexpr int32_t kBufferDepth = 2;
// The solid, standing and lowered while a lorry pushes.
constexpr int16_t kBufferSolidLeft = -20;
constexpr uint16_t kBufferSolidWidth = 52;
constexpr int16_t kBufferSolidHeight = 32, kBufferSolidLow = 8;
constexpr int32_t kBufferLowFrames = 8;
// The push: the front part follows the lorry from 57 units off and snaps
// to 5 once it has gone back 3.
constexpr float kBufferReach = 57.0f, kBufferSnapAt = 3.0f, kBufferSnapTo = 5.0f;
constexpr int32_t kBufferFxRow = 43, kBufferFxColumn = 8;
constexpr float kBufferShake = 16.0f;

// The bottom edge stays at the object's y: height 8 puts the top at -8, so lowering the solid
// takes it away from the top only.
void bufferSolid(GM_GMK_BUFFER* w, int16_t height) {
  w->so.solid.boxTop = int16_t(-height);
  w->so.solid.height = uint16_t(height);
}

// The attacking box of both kinds: attack bit 0x8 (only the lorry's front
// guards against it), never hurt itself.
void bufferBox(GM_OBJ_WORK* o, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  GM_HIT_BOX& b = gmStageObj(o)->box[1];
  gmHitBoxInit(&b, x1, y1, x2, y2);
  b.attackMask = 0x8;
  b.strength = 2;
  b.guardMask = 0xFFFF;
  b.resistance = 255;
  b.onAttack = gmGmkBufferHit;
  b.onDefence = nullptr;
  b.flags = (b.flags & ~(kGmHitWasHit | kGmHitHasHit | kGmHitHitNow)) | kGmHitActive;
}

bool leadOnGround() {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return lead && (lead->obj.moveFlags & kGmMoveGround);
}

// The lorry is let go: the lowered solid counts down on its own, or the
// buffer rests.
void bufferLetGo(GM_GMK_BUFFER* w) {
  w->lorry = {};
  w->state = w->counter > 0 ? gmGmkBufferRestoreStep : nullptr;
}

void bufferDraw(GM_OBJ_WORK* o) {
  GM_GMK_BUFFER* w = gmGmkWork<GM_GMK_BUFFER>(o);
  if (!o->model || !o->model->modelObj) return;
  gmModelDraw(&o->pos, o->model, o->angle, &o->scale, &o->dispFlags);
  if (!w->front.modelObj) return;
  const GM_VEC3 at{o->pos.x + w->frontOff[0], o->pos.y + w->frontOff[1], o->pos.z + w->frontOff[2]};
  gmModelDraw(&at, &w->front, o->angle, &o->scale, &o->dispFlags);
}

GM_GMK_BUFFER* bufferMake(GM_EVT_REC* rec, float x, float y, uint32_t disp) {
  GM_GMK_CREATE c;
  c.dispSet = disp;
  GM_GMK_BUFFER* w = gmGmkCreate<GM_GMK_BUFFER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 2);
  o->main2 = gmGmkRunState<GM_GMK_BUFFER>;
  return w;
}

}  // namespace

void gmGmkBufferSetModels(const GM_MODEL* set, int32_t count) {
  gBufferSet = set;
  // A null set forces the count to 0, so the create routine never indexes into it.
  gBufferSetCount = set ? count : 0;
}

GM_OBJ_WORK* gmGmkBufferCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_BUFFER* w = bufferMake(rec, x, y, 0x400000u);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The front part is copied only if the base was attached and the set has a second model that is
  // built or being built; bufferDraw skips a front without model data.
  if (gmGmkAttachModel(o, &w->model, gBufferSet, gBufferSetCount, 0, kBufferDepth) && gBufferSetCount > 1 &&
      (gBufferSet[1].flags & (kGmModelBuilt | kGmModelBuilding))) {
    gmModelCopy(&gBufferSet[1], &w->front);
  }
  w->frontOff[2] = 1.0f;
  o->draw = bufferDraw;
  w->so.stageFlags |= 0x4000;
  bufferBox(o, -40, -48, 0, 0);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = kBufferSolidLeft;
  s.width = kBufferSolidWidth;
  bufferSolid(w, kBufferSolidHeight);
  gmGmkSolidBlock(&s);
  return o;
}

GM_OBJ_WORK* gmGmkBufferZoneCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_BUFFER* w = bufferMake(rec, x, y, 0x400020u);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const uint8_t* p = rec ? rec->param : nullptr;
  // The corner bytes are signed and the size bytes unsigned: bytes 0xF0, 0xE0, 32, 32 give a box
  // from (-16, -32) to (16, 0). Without a record the box shrinks to the point 0, 0.
  const int16_t left = p ? int16_t(int8_t(p[0])) : 0;
  const int16_t top = p ? int16_t(int8_t(p[1])) : 0;
  bufferBox(o, left, top, int16_t(left + (p ? p[2] : 0)), int16_t(top + (p ? p[3] : 0)));
  return o;
}

void gmGmkBufferHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* touched = other ? other->owner : nullptr;
  if (!o || !touched || touched->kind != kGmObjKindOther) return;
  if (gmGmkType(touched) != kGmGmkLorryType) {
    gmHitCancel(own, other);
    return;
  }
  const bool ground = leadOnGround();
  if (gmGmkType(o) != kGmGmkLorryStopType) {
    // The zone: a lorry meets it only while the lead is airborne.
    if (ground) gmHitCancel(own, other);
    return;
  }
  if (!ground) {
    gmHitCancel(own, other);
    return;
  }
  GM_GMK_BUFFER* w = gmGmkWork<GM_GMK_BUFFER>(o);
  w->lorry = gmObjHandle(touched);
  w->state = gmGmkBufferPushStep;
  // A repeated accepted hit restarts the eight frames of the lowered solid.
  w->counter = kBufferLowFrames;
  bufferSolid(w, kBufferSolidLow);
}

void gmGmkBufferPushStep(GM_GMK_BUFFER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_OBJ_WORK* lorry = gmObjGet(w->lorry);
  if (!lorry || (lorry->flags & (kGmObjKill | kGmObjKillNext))) {
    bufferLetGo(w);
    return;
  }
  // d is how far the lorry is to the left. At 56 the front part is pushed back 1; at 54 it would
  // be pushed back 3, which snaps it to 5, lets the lorry go and sets off the effect and the
  // shake.
  const float d = o->pos.x - lorry->pos.x;
  if (d < kBufferReach) {
    w->frontOff[0] = kBufferReach - d;
    if (w->frontOff[0] >= kBufferSnapAt) {
      w->frontOff[0] = kBufferSnapTo;
      bufferLetGo(w);
      gmEffSpawnZone(kBufferFxColumn, o, kBufferFxRow);
      gmCameraShake(kBufferShake, kBufferShake, 0.0f, 0);
    }
  }
  // This also runs in the frame of the snap. If the counter reaches 0 there, the restore step
  // takes it to -1 a frame later, sets the same height again and ends.
  if (w->counter > 0 && --w->counter == 0) bufferSolid(w, kBufferSolidHeight);
}

void gmGmkBufferRestoreStep(GM_GMK_BUFFER* w) {
  if (--w->counter > 0) return;
  bufferSolid(w, kBufferSolidHeight);
  w->state = nullptr;
}
