#include "game/gimmicks/zone/gmGmkFrozenWater.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMotion.h"
#include "game/enemies/gmEneAzara.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxTexture.h"

namespace {

using FROZEN = GM_GMK_FROZEN_WATER;

constexpr float kFrozenRadiusScale = 3.2f;
constexpr float kFrozenStartSize = 10.0f;
constexpr float kFrozenGrowFrames = 30.0f;
constexpr float kFrozenBodyUnits = 120.0f;  // the ball's radius in model units of scale 1
constexpr float kFrozenStandReach = 16.0f;
constexpr float kFrozenFrozenBox = 1.2f;
constexpr float kFrozenShineStart = 0.25f;
constexpr float kFrozenShineStep = 0.05f;
constexpr int32_t kFrozenGlintPeriod = 60;
constexpr int32_t kFrozenRiseCount = 2;
constexpr int32_t kFrozenEffectRow = 1;
constexpr int32_t kFrozenRiseEffect = 60;
constexpr int32_t kFrozenGlintEffect = 61;
constexpr uint32_t kFrozenEffectFlags = kGmEffScaleAll;
constexpr int32_t kFrozenDepthEntry = 25;
constexpr uint32_t kFrozenDrawKey = 4;
constexpr uint32_t kFrozenModelOpacity = 0x800000;  // drawn with its opacity
constexpr uint32_t kFrozenDispFlags = 0x8400014;
constexpr uint32_t kFrozenStandCarry = 0x4000;
constexpr uint32_t kFrozenMotionHeld = 0x10;  // the water's motion stands still
constexpr uint32_t kFrozenSolidOff = kGmSolidDisabled;
constexpr uint32_t kFrozenBoxMarks = kGmHitWasHit | kGmHitHasHit | kGmHitHitNow;
constexpr QX_ANGLE kFrozenBodyAngle = 0xD00;
constexpr uint32_t kFrozenWaterMaterial = 0x20000000;
constexpr uint32_t kFrozenWaterProfile = 6;
constexpr uint32_t kFrozenScaleUniform = 4;

GM_OBJ_WORK* frozenObj(FROZEN* w) { return &w->so.obj; }

// A value cut to an integer and held within 16 bits, so a model of absurd
// size cannot wrap a box or a solid around.
int16_t frozenInt16(float v) {
  if (!(v == v)) return 0;
  return int16_t(std::trunc(std::clamp(v, -32767.0f, 32767.0f)));
}

// R of the set's water model: its radius x 3.2; 0 when the model is not
// there or not built yet.
float frozenRadius(const GM_MODEL* set, int32_t count) {
  if (!set || count < 1 || !(set[0].flags & kGmModelBuilt) || !set[0].modelObj) return 0.0f;
  return set[0].modelObj->sphereRadius * kFrozenRadiusScale;
}

// Frames the rise holds the ball at its start size, by record flags.
float frozenHoldFrames(uint16_t flags) {
  if (flags & 0x1) return 140.0f;
  if (flags & 0x2) return 60.0f;
  return 100.0f;
}

void frozenSetScale(GM_OBJ_WORK* o, float s) {
  o->scale.x = s;
  o->scale.y = s;
}

float frozenDistance(const GM_OBJ_WORK* o, const GM_OBJ_WORK* x) {
  const float dx = x->pos.x - o->pos.x, dy = x->pos.y - o->pos.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The direction from the ball's centre to the object as a 16-bit angle.
uint16_t frozenAngleTo(const GM_OBJ_WORK* o, const GM_OBJ_WORK* x) {
  return uint16_t(gmGmkAtan2Angle(x->pos.y - o->pos.y, x->pos.x - o->pos.x));
}

GM_EFF_WORK* frozenEffect(GM_OBJ_WORK* o, int32_t column) {
  GM_EFF_WORK* e = gmEffSpawnZone(column, o, kFrozenEffectRow);
  if (e && e->obj.effect) e->obj.effect->flags = kFrozenEffectFlags;
  return e;
}

void frozenRise(GM_OBJ_WORK* o);
void frozenGrow(GM_OBJ_WORK* o);
void frozenFrozen(GM_OBJ_WORK* o);

// ---- boxes ----

int frozenInRange(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* x = other ? other->owner : nullptr;
  if (!o || !x) return 0;
  const bool azara = x->kind == kGmObjKindEnemy && gmGmkType(x) == int32_t(kGmEneAzaraType);
  if (x->kind != kGmObjKindPlayer && !azara) return 0;
  return frozenDistance(o, x) <= float(own->xMax) * o->scale.x ? 1 : 0;
}

// The water wells up: the attack box arms, the body box keeps only what is
// in range, and the rise begins.
void frozenStart(GM_OBJ_WORK* o) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  so->box[1].flags |= kGmHitActive;
  GM_HIT_BOX& body = so->box[0];
  body.accept = frozenInRange;
  body.onDefence = nullptr;
  body.guardMask = 0xFFFD;
  body.resistance = 1;
  body.flags = (body.flags & ~kGmHitWasHit) | kGmHitActive;
  o->dispFlags &= ~kFrozenMotionHeld;
  o->word[2].i = kFrozenRiseCount;
  o->main2 = frozenRise;
}

void frozenTouch(GM_HIT_BOX* own, GM_HIT_BOX*) {
  if (own && own->owner) frozenStart(own->owner);
}

// While water: a player inside is put back on the rim.
void frozenPush(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* x = other ? other->owner : nullptr;
  if (!o || !x || x->kind != kGmObjKindPlayer) return;
  const float e = frozenDistance(o, x) - float(own->xMax) * o->scale.x;
  const uint16_t a = frozenAngleTo(o, x);
  x->rideDisp.x -= qxCosAngle(a) * e;
  x->rideDisp.y -= qxSinAngle(a) * e;
}

// Once frozen: the player's spoke turns under him; below the centre he is
// held on the surface.
void frozenStand(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* x = other ? other->owner : nullptr;
  if (!o || !x || x->kind != kGmObjKindPlayer) return;
  const int32_t slot = gmPlyWork(x)->slot;
  if (slot < 0 || slot > 1) return;
  FROZEN* w = gmGmkWork<FROZEN>(o);
  const uint16_t a = frozenAngleTo(o, x);
  w->spoke[slot].baseAngle = a;
  const float r = w->target * kFrozenBodyUnits + kFrozenStandReach;
  if (a > 0 && a < 0x8000 && frozenDistance(o, x) < r) x->rideDisp.x += (o->pos.x + qxCosAngle(a) * r) - x->pos.x;
}

// ---- states ----

void frozenFreeze(FROZEN* w) {
  GM_OBJ_WORK* o = frozenObj(w);
  GM_STAGE_OBJ_WORK* so = &w->so;
  frozenSetScale(o, w->target);
  GM_HIT_BOX& b = so->box[2];
  b.flags |= kGmHitActive;
  b.accept = nullptr;
  b.onDefence = frozenStand;
  b.xMin = frozenInt16(float(b.xMin) * kFrozenFrozenBox);
  b.yMin = frozenInt16(float(b.yMin) * kFrozenFrozenBox);
  b.xMax = frozenInt16(float(b.xMax) * kFrozenFrozenBox);
  b.yMax = frozenInt16(float(b.yMax) * kFrozenFrozenBox);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  w->shine = kFrozenShineStart;
  o->word[1].f = kFrozenShineStep;
  so->solid.flags &= ~kFrozenSolidOff;
  for (GM_SOLID& s : w->spoke) s.flags &= ~kFrozenSolidOff;
  o->dispFlags |= kFrozenMotionHeld;
  o->collide = [](GM_OBJ_WORK* obj) {
    FROZEN* f = gmGmkWork<FROZEN>(obj);
    gmGmkSolidLend(obj);
    for (GM_SOLID& s : f->spoke) gmSolidRegister(&s);
  };
  o->main2 = frozenFrozen;
  if (GM_EVT_REC* rec = so->rec) reinterpret_cast<uint8_t*>(rec)[11] = 1;
  o->word[2].i = 0;
}

void frozenRise(GM_OBJ_WORK* o) {
  FROZEN* w = gmGmkWork<FROZEN>(o);
  if (--o->word[2].i == 0) frozenEffect(o, kFrozenRiseEffect);
  frozenSetScale(o, std::min(o->scale.x + w->unitScale, w->startScale));
  w->hold -= 1.0f;
  if (w->hold >= 0.0f) return;
  frozenSetScale(o, w->startScale);
  GM_HIT_BOX& b = w->so.box[2];
  b.flags |= kGmHitActive;
  b.accept = frozenInRange;
  b.onDefence = frozenPush;
  gsSndPlayCue(nullptr, "FrzWater01", 0);
  o->main2 = frozenGrow;
}

void frozenGrow(GM_OBJ_WORK* o) {
  FROZEN* w = gmGmkWork<FROZEN>(o);
  frozenSetScale(o, o->scale.x + w->growStep);
  if (o->scale.x > w->target) frozenFreeze(w);
}

void frozenFrozen(GM_OBJ_WORK* o) {
  FROZEN* w = gmGmkWork<FROZEN>(o);
  w->shine = std::min(w->shine + o->word[1].f, 1.0f);
  if (--o->word[2].i >= 0) return;
  o->word[2].i = kFrozenGlintPeriod;
  GM_EFF_WORK* e = frozenEffect(o, kFrozenGlintEffect);
  if (!e) return;
  // A size of 0 gives no offset (no division by it).
  const uint32_t s = uint32_t(uint16_t(w->size));
  const float half = float(w->size) * 0.5f;
  const uint32_t rx = gmRand();
  e->obj.pos.x += float(s ? rx % s : 0) - half;
  const uint32_t ry = gmRand();
  e->obj.pos.y += float(s ? ry % s : 0) - half;
}

// ---- drawing ----

// The stage water's texture when the water exists and its model set is
// built; false otherwise (nothing is drawn).
bool frozenWaterTexture(PlBaseTexture** texture) {
  *texture = nullptr;
  if (!gmWater.surface) return false;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmWaterSurfaceSlot, &count);
  if (!set || count < 1 || !(set[0].flags & kGmModelBuilt)) return false;
  const QX_TEXLIST* list = set[0].texList;
  if (list && list->count > 0 && list->entries) *texture = qxTexInfoTexture(&list->entries[0]);
  return true;
}

// The draw data of one model for the frame, or null when draw memory is
// refused (the model is then left out for the frame).
GM_GMK_FROZEN_WATER_DRAW* frozenDrawData(float x, float y, PlBaseTexture* texture) {
  auto* d = static_cast<GM_GMK_FROZEN_WATER_DRAW*>(kyDrawAlloc(sizeof(GM_GMK_FROZEN_WATER_DRAW)));
  if (!d) return nullptr;
  *d = GM_GMK_FROZEN_WATER_DRAW{};
  d->pair[0] = x;
  d->pair[1] = y;
  d->texture = texture;
  if (const GM_CAMERA* cam = gmCameraGet(0))
    gmWaterSetShaderConsts(&d->consts, reinterpret_cast<const QX_MATRIX*>(&cam->view), cam->eye.x);
  return d;
}

void frozenDraw(GM_OBJ_WORK* o) {
  FROZEN* w = gmGmkWork<FROZEN>(o);
  PlBaseTexture* texture = nullptr;
  if (!frozenWaterTexture(&texture)) return;
  if (w->shine < 1.0f && o->model) {
    if (w->shine > 0.0f) o->model->colorMul[3] = 1.0f - w->shine;
    if (GM_GMK_FROZEN_WATER_DRAW* d = frozenDrawData(o->scale.x, o->scale.y, texture)) {
      o->model->matCb = gmGmkFrozenWaterMaterial;
      o->model->matCbArg = d;
      gmObjDraw(o);
    }
  }
  GM_MODEL& ice = w->ice;
  const bool iceMade = (ice.flags & (kGmModelBuilt | kGmModelBuilding)) != 0;
  if (w->shine > 0.0f && iceMade && gmModelPoll(&ice)) {
    ice.colorMul[3] = w->shine;
    if (GM_GMK_FROZEN_WATER_DRAW* d = frozenDrawData(1.0f, 1.0f, texture)) {
      ice.matCb = gmGmkFrozenWaterMaterial;
      ice.matCbArg = d;
      gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, ice.drawKey);
      gmObjDrawModel(o, &ice);
    }
  }
}

void frozenDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    FROZEN* w = gmGmkWork<FROZEN>(o);
    // Only the ball that wrote its group's x gives the group back: a ball at
    // x = 0 never held it, and must not free another ball's entry.
    if (w->holdsGroup && w->group >= 0 && w->group < kGmEneAzaraSlots) gmEneAzaraSlots[w->group].targetX = 0.0f;
    gmModelReleaseAnims(&w->ice);
  }
  gmStageObjRelease(head);
}

}  // namespace

int32_t gmGmkFrozenWaterMaterial(QX_DRAW_CONTEXT* ctx, void* data) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (data && e && (e->flags & kFrozenWaterMaterial)) {
    const QX_MATERIAL* mat = e->header.get();
    if (mat && mat->userProfile == kFrozenWaterProfile)
      gmGmkFrozenWaterShader(static_cast<const GM_GMK_FROZEN_WATER_DRAW*>(data));
  }
  return qxMaterialCallbackDefault(ctx);
}

void gmGmkFrozenWaterShader(const GM_GMK_FROZEN_WATER_DRAW* d) {
  gmGmkWaterBind(d->texture, d->consts);
  qxSetUserUniform(kFrozenScaleUniform, d->pair[0], d->pair[1], 0.0f, 0.0f);
}

GM_OBJ_WORK* gmGmkFrozenWaterCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint16_t flags = rec ? rec->flags : 0;
  const int32_t group = gmEneAzaraSlotOf(flags);
  if (gmEneAzaraSlots[group].targetX != 0.0f) return nullptr;
  // Every size divides by R: without a water model of some size there is
  // no ball, and the record stays free to be offered again.
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkFrozenWaterModelSlot, &count);
  const float R = frozenRadius(set, count);
  if (!(R > 0.0f && R <= 32767.0f)) return nullptr;
  FROZEN* w = gmGmkCreate<FROZEN>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = frozenObj(w);
  o->task->destroy = frozenDestroy;
  GM_STAGE_OBJ_WORK* so = &w->so;
  // The water model and its motion, held until struck.
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, kFrozenDepthEntry)) {
    m->flags |= kFrozenModelOpacity;
    m->colorMul[3] = 1.0f;
    gmGmkBindSlotMotions(m, kGmGmkFrozenWaterMotionSlot);
    o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
    if (m->motion) kyMotionSet(m->motion, 0, 0);
    m->motionId[0] = 0;
    m->motionFrame[0] = 0.0f;
    m->drawKey = kFrozenDrawKey;
  }
  o->dispFlags |= kFrozenDispFlags;
  so->stageFlags |= kFrozenStandCarry;
  // The sizes.
  const uint8_t s = rec ? rec->param[2] : 0;
  w->size = int16_t(s);
  w->target = float(s) / R;
  w->growStep = (float(s) - kFrozenStartSize) / (kFrozenGrowFrames * R);
  w->hold = frozenHoldFrames(flags) - kFrozenGrowFrames;
  w->startScale = kFrozenStartSize / R;
  w->unitScale = 1.0f / R;
  // The boxes, in model units: the body is struck, the attack hurts what is
  // in range once the water rises, the third pushes and later carries.
  const int16_t r = frozenInt16(R);
  GM_HIT_BOX& body = so->box[0];
  gmHitBoxInit(&body, int16_t(-r), int16_t(-r), r, r);
  gmGmkTouchBox(&body, 0, 1, frozenTouch);
  body.guardMask = 0xFFFB;
  body.group = 0;
  body.hitGroups = 0x4;
  GM_HIT_BOX& atk = so->box[1];
  gmHitBoxInit(&atk, int16_t(-r), int16_t(-r), r, r);
  atk.flags &= ~(kGmHitActive | kFrozenBoxMarks);
  atk.attackMask = 2;
  atk.strength = 4;
  atk.accept = frozenInRange;
  GM_HIT_BOX& third = so->box[2];
  gmHitBoxInit(&third, int16_t(-r), int16_t(-r), r, r);
  gmGmkTouchBox(&third, 0, 0, nullptr);
  third.flags &= ~kGmHitActive;
  // The solids, off until frozen: the body, and a spoke per player slot that
  // turns toward its player.
  const int16_t D = std::max<int16_t>(frozenInt16(w->target * kFrozenBodyUnits), 0);
  GM_SOLID& main = so->solid;
  main.owner = o;
  main.width = uint16_t(2 * int32_t(std::trunc(float(D) * qxSinAngle(kFrozenBodyAngle))));
  main.height = uint16_t(2 * int32_t(std::trunc(float(D) * qxCosAngle(kFrozenBodyAngle))));
  main.boxLeft = int16_t(-(main.width / 2));
  main.boxTop = int16_t(-(main.height / 2));
  main.flags |= kFrozenSolidOff;
  for (GM_SOLID& spoke : w->spoke) {
    spoke.owner = o;
    spoke.boxLeft = 0;
    spoke.boxTop = -12;
    spoke.width = uint16_t(D);
    spoke.height = 24;
    spoke.flags = kGmSolidTurned | kFrozenSolidOff;
  }
  // Drawn from nothing; the ice fades in over the water once frozen.
  frozenSetScale(o, 0.0f);
  o->draw = frozenDraw;
  if (count > 1 && (set[1].flags & (kGmModelBuilt | kGmModelBuilding))) {
    gmModelCopy(&set[1], &w->ice);
    w->ice.flags |= kFrozenModelOpacity;
    w->ice.drawKey = kFrozenDrawKey;
    w->ice.colorMul[3] = 0.0f;
  }
  w->shine = 0.0f;
  w->group = group;
  gmEneAzaraSlots[group].targetX = x;
  w->holdsGroup = x != 0.0f ? 1 : 0;
  if (rec && reinterpret_cast<const uint8_t*>(rec)[11] == 1) frozenFreeze(w);
  return o;
}
