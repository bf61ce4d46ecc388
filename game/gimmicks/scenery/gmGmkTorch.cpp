/*
 * Makes sconces, torches and grips from layout records, with the flames and lights that go with
 * them. The flags pick the depth and the depth helps to pick the light's type, so z is set before
 * a light is spawned. A swinging torch rests in motion 0; the hit callback blends it into motion 1
 * for a fast enough player, and the main step blends it back. A grip hands a fast player on the
 * ground over to the player code and is kept from culling while in use.
 */
#include "game/gimmicks/scenery/gmGmkTorch.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/react/gmPlyReactTube.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kTorchDepthSort = 0x400000;
constexpr uint32_t kTorchMoveGrip = 0x2120;
constexpr uint32_t kTorchMoveAlongX = 0x8000;  // the player's speed is its x speed
constexpr float kTorchFlameRise = 136.0f;
constexpr float kTorchFlameOffsets[2] = {-32.0f, 32.0f};
constexpr float kTorchBlendBack = 0.03f;

float sconceDepth(uint32_t type, uint16_t flags) {
  float z;
  switch (flags & 0x38) {
    case 0x08:
      z = 0.0f;
      break;
    case 0x10:
      z = -32.0f;
      break;
    case 0x20:
      z = gmDepthEntry(13);
      break;
    case 0x28:
      z = gmDepthEntry(10);
      break;
    case 0x30:
      z = gmDepthEntry(7);
      break;
    default:
      z = 32.0f;
      break;
  }
  // Types 560 and 563, which share a model, are moved up in z and the others down: with bits 0x10,
  // type 560 gets -19.2 and type 561 gets -48.
  return (type == 560 || type == 563) ? z + 12.8f : z - 16.0f;
}

float torchDepth(uint16_t flags) {
  switch (flags & 0x38) {
    case 0x08:
      return gmDepthEntry(22) - 10.0f;
    case 0x10:
      return -90.0f;
    case 0x20:
      return gmDepthEntry(13) - 10.0f;
    case 0x28:
      return gmDepthEntry(10) - 10.0f;
    case 0x30:
      return gmDepthEntry(7) - 10.0f;
    default:
      return gmDepthEntry(25) - 10.0f;
  }
}

float torchLightRefDepth(uint32_t type) {
  switch (type) {
    case 551:
      return 32.0f;
    case 553:
      return -32.0f;
    default:
      return 0.0f;
  }
}

GM_GMK_TORCH* torchMake(GM_EVT_REC* rec, float x, float y, int32_t model) {
  GM_GMK_CREATE c;
  c.dispSet = kTorchDepthSort;
  GM_GMK_TORCH* w = gmGmkCreate<GM_GMK_TORCH>(rec, x, y, c);
  if (!w) return nullptr;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkTorchModelSlot, &count);
  gmGmkAttachModel(&w->so.obj, &w->model, set, count, model, -1);
  return w;
}

void torchHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* torch = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!torch || !po || po->kind != kGmObjKindPlayer) return;
  const float speed = (po->moveFlags & kTorchMoveAlongX) ? po->speed.x : po->groundSpeed;
  // The speed also sets the blend step, so a faster player brings the swing in sooner: a speed of
  // 10 gives 0.04. Below the swing rate nothing happens, not even the sound.
  const float s = std::fabs(speed * 0.004f);
  if (s < kGmGmkTorchSwingRate) return;
  gsSndPlayCue(gsSndDefaultCue(), "Env03", 0);
  if (GM_MODEL* m = torch->model) {
    m->blendStep = s;
    torch->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
    gmModelBlendMotion(m, 1);
  }
}

void torchMain(GM_OBJ_WORK* o) {
  GM_MODEL* m = o->model;
  if (!m || m->motionId[0] == 0) return;
  const float last = m->motion ? kyMotionLastFrame(m->motion, int32_t(m->motionId[0])) : 0.0f;
  // The return starts 10 frames before the end, so the swing has not yet stopped when the blend
  // begins; with a last frame of 60 that is frame 50.
  if (m->motion && m->motionFrame[0] >= last - 10.0f) {
    // Back into the rest motion, blending from the swing.
    m->blendStep = kTorchBlendBack;
    gmModelBlendMotion(m, 0);
    m->motionSpeed[0] = 1.0f;
    o->dispFlags |= kGmDispLoop;
  } else if (o->dispFlags & kGmDispEnded) {
    gmGmkSetMotion(o, 0, true);
    m->motionSpeed[0] = 1.0f;
  }
}

void gripHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* grip = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!grip || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (p->state == kGmGmkGripState || !(po->moveFlags & kGmMoveGround)) return;
  const GM_EVT_REC* rec = gmStageObj(grip)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  const float c = gmPlyParam(p->kind, p->form).boardTop;
  const float g = po->groundSpeed;
  // With flag 0x1 the grip takes a player running the negative way, whose ground speed must be -c
  // or lower; without it the speed must be c or higher.
  if ((flags & 0x1) ? !(g <= -c) : !(g >= c)) return;
  gmPlyWheelRun(p, grip, grip->pos.x, grip->pos.y, flags);
  grip->flags |= kGmObjNoCull;
}

void gripMain(GM_OBJ_WORK* o) {
  const GM_OBJ_WORK* lead = gmPlayerObjects[0];
  const GM_PLY_WORK* p = lead ? gmPlyWork(const_cast<GM_OBJ_WORK*>(lead)) : nullptr;
  // The grip can be culled again once there is no first player, or that player is out of the grip
  // state and not held by this grip. Either of the two is enough to keep it.
  if (!p || (p->state != kGmGmkGripState && gmObjGet(p->holder) != o)) o->flags &= ~kGmObjNoCull;
}

void torchFlame(GM_OBJ_WORK* o, int32_t column, int32_t zone) { gmEffSpawnZone(column, o, zone); }

}  // namespace

uint32_t gmGmkTorchLightType(uint16_t flags, float z) {
  if (!(flags & 0x40)) return 551;
  const bool shifted = (flags & 0x80) != 0;
  // The type rises as z falls, and above -64 up to 32 bit 0x80 picks the next lower type: at z
  // -32, flags 0x40 give 554 and flags 0xC0 give 553.
  if (z <= -64.0f) return 554;
  if (z <= -32.0f) return shifted ? 553 : 554;
  if (z <= 0.0f) return shifted ? 552 : 553;
  if (z <= 32.0f) return shifted ? 551 : 552;
  return 551;
}

GM_OBJ_WORK* gmGmkTorchLightSpawn(GM_OBJ_WORK* obj, float x, float y) {
  const GM_EVT_REC* rec = gmStageObj(obj)->rec;
  const uint16_t rflags = rec ? rec->flags : 0;
  static const uint8_t kNone[4] = {};
  const uint32_t type = gmGmkTorchLightType(rflags, obj->pos.z);
  // Only the low three bits pass to the light; 0x80 is worked out anew from the depth. At z -32,
  // type 553 has the reference -32 and gets the bit, while type 554 has 0 and does not.
  uint16_t flags = uint16_t(rflags & 0x7);
  if (obj->pos.z >= torchLightRefDepth(type)) flags |= 0x80;
  GM_OBJ_WORK* light = gmEvtSpawnObj(type, x, y, flags, rec ? rec->param : kNone, 0);
  if (light) light->parent = obj->handle;
  return light;
}

GM_OBJ_WORK* gmGmkSconceCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 560;
  // Three models repeat over the types, so 560 and 563 both use model 0. Types above 562 get
  // neither flame nor light.
  GM_GMK_TORCH* w = torchMake(rec, x, y, int32_t((type - 560) % 3));
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = sconceDepth(type, rec ? rec->flags : 0);
  if (type <= 562) {
    torchFlame(o, 58, 0);
    gmGmkTorchLightSpawn(o, x, y);
  }
  o->pos.y += 21.0f;
  return o;
}

GM_OBJ_WORK* gmGmkTorchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : kGmGmkSwingTorchType;
  const bool swings = type == kGmGmkSwingTorchType;
  GM_GMK_TORCH* w = torchMake(rec, x, y, swings ? 0 : 1);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  if (swings) {
    if (o->model) {
      if (GM_RES_SLOT* slot = gmResSlot(kGmGmkTorchMotionSlot)) {
        gmModelLoadMotion(nullptr, o->model, 0, 0, slot, nullptr, 0, 64, 16);
      }
      if (GM_RES_SLOT* slot = gmResSlot(kGmGmkTorchMatSlot)) {
        gmModelLoadTexAnim(nullptr, o->model, 0, slot, nullptr, 0, 64, 16);
      }
    }
    gmGmkSetMotion(o, 0, true);
    GM_HIT_BOX& b = w->so.box[2];
    gmHitBoxSet(&b, -36, -102, 36, 0, -500, 500);
    gmGmkTouchBox(&b, kGmHitOnce, 0, torchHit);
    gmStageObjSetHitSide(&w->so, 0);
  }
  o->main2 = torchMain;
  o->pos.z = torchDepth(rec ? rec->flags : 0);
  for (float off : kTorchFlameOffsets) {
    // The flame spawn is given only the object, so the object is moved for each flame and then put
    // back; the light gets its position directly. With the torch at (100, 500) the two places are
    // (68, 364) and (132, 364).
    const GM_VEC3 kept = o->pos;
    o->pos.x += off;
    o->pos.y -= kTorchFlameRise;
    torchFlame(o, 28, 1);
    o->pos = kept;
    gmGmkTorchLightSpawn(o, x + off, y - kTorchFlameRise);
  }
  return o;
}

GM_OBJ_WORK* gmGmkGripCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kTorchMoveGrip;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const bool left = rec && (rec->flags & 0x1);
  GM_HIT_BOX& b = so->box[2];
  // Flag 0x1 mirrors the box: -16 to -4 with it, 4 to 16 without, so the 4 units next to the
  // origin stay free on either side.
  gmHitBoxSet(&b, left ? -16 : 4, -8, left ? -4 : 16, 0, -500, 500);
  gmGmkTouchBox(&b, 0, 1, gripHit);
  o->main2 = gripMain;
  return o;
}
