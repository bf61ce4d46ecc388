/*
 * Builds one collectible, turns it, and on a hit from a player or the stage 12 tornado sends it
 * through a shared collection step. Creation arms the hit boxes and leaves the spin routine in
 * main2; a hit swaps main2 for the vanishing routine, which ends by killing the object. The
 * collected state is kept both in a stage flag and in a mark on the event record, and creation
 * consults both before it builds anything.
 */
#include "game/gimmicks/course/gmGmkRedStarRing.h"

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "game/gimmicks/course/gmGmkCheckpoint.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gsUser.h"

namespace {

constexpr uint32_t kRedStarPlanesMoved = 0x20000000;
constexpr int32_t kRedStarTornadoStage = 12;
constexpr int32_t kRedStarIdleEffect = 163;
constexpr int32_t kRedStarBurstEffect = 164;
constexpr float kRedStarRumbleFrames = 30.0f;
constexpr uint8_t kRedStarCollected = 1;

// Byte 11 of the record: the collected mark.
uint8_t& redStarMark(GM_EVT_REC& rec) { return reinterpret_cast<uint8_t*>(&rec)[11]; }

// Players in the ring's depth plane (both must share the plane bit while
// the depth layers are moved).
int redStarAcceptPlayer(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  const GM_OBJ_WORK* a = own ? own->owner : nullptr;
  const GM_OBJ_WORK* b = other ? other->owner : nullptr;
  if (!a || !b || b->kind != kGmObjKindPlayer) return 0;
  // The XOR leaves the layer bit set when ring and player differ in it, so a ring with the bit
  // clear refuses a player who has it set.
  if ((gmStageFlags & kRedStarPlanesMoved) && ((a->flags ^ b->flags) & kGmObjLayer1)) return 0;
  return 1;
}

void redStarRumble(int32_t slot) { gmGmkRumble(slot, kGmGmkRumbleStrength, kRedStarRumbleFrames); }

}  // namespace

GM_OBJ_WORK* gmGmkRedStarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The flag outlives the ring, so it stamps the record here and the next test refuses the ring
  // even if this record carried no mark.
  if (rec && (gmStageFlags & kGmStRedStar)) redStarMark(*rec) = kRedStarCollected;
  if (rec && redStarMark(*rec) != 0) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  GM_GMK_RED_STAR* w = gmGmkCreate<GM_GMK_RED_STAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRedStarModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, gsUserIsActBit(gsMainPadIndex, gmStageNo) ? 1 : 0, -1);
  switch (gmEvtRecLayer(rec)) {
    case 1: o->pos.z = gmDepthEntry(22); break;
    case 2: o->pos.z = -48.0f; break;
    default:
      o->pos.z = gmDepthEntry(25);
      // The accept test compares this bit while the planes are moved, so clearing it reserves the
      // ring for players whose bit is clear too.
      if (gmStageFlags & kRedStarPlanesMoved) o->flags &= ~kGmObjLayer1;
      break;
  }
  GM_HIT_BOX* box = w->so.box;
  if (gmStageNo == kRedStarTornadoStage) {
    gmHitBoxInit(&box[0], -4, -4, 4, 4);
    box[0].flags |= kGmHitActive;
    box[0].accept = gmGmkAcceptTornado;
    box[0].onDefence = gmGmkRedStarTornadoHit;
    box[0].onAttack = nullptr;
  } else {
    gmGmkBoxOff(o, 0);
  }
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& contact = box[2];
  gmHitBoxInit(&contact, -4, -4, 4, 4);
  gmGmkTouchBox(&contact, 0, 0, gmGmkRedStarHit, redStarAcceptPlayer);
  o->main2 = gmGmkRedStarSpin;
  gmEffSpawn(kRedStarIdleEffect, o);
  return o;
}

void gmGmkRedStarSpin(GM_OBJ_WORK* obj) {
  // A full turn is 65536, so 512 a call makes one turn in 128 calls; the cast wraps below zero.
  obj->angle[1] = uint16_t(obj->angle[1] - 512);
  // Upright on screen whatever the camera's roll.
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  obj->angle[2] = uint16_t(-(c ? c->roll : 0));
}

void gmGmkRedStarVanish(GM_OBJ_WORK* obj) {
  // The mask snaps to multiples of 2048, and both possible end angles are such multiples, so the
  // equality test below cannot be stepped over. From 0x1200 the angle goes to 0x0800, 0x0000,
  // 0xF800 and on down to 0xC000.
  obj->angle[1] = uint16_t((obj->angle[1] - 2048) & 0xF800);
  if (obj->angle[1] == obj->word[1].u) {
    obj->flags |= kGmObjKill;
    obj->main2 = nullptr;
  }
}

void gmGmkRedStarCollect(GM_OBJ_WORK* obj) {
  obj->flags |= kGmObjDefeated;
  obj->main2 = gmGmkRedStarVanish;
  // The angle falls, so this choice gives at least a quarter turn before the end: 0x1000 passes
  // zero on its way to 0xC000, while 0x9000 falls to 0x4000.
  obj->word[1].u = int16_t(obj->angle[1]) < 0 ? 0x4000 : 0xC000;
  // Must run before the flag is set below, or the restart point would not be recorded.
  if (!(gmStageFlags & kGmStRedStar)) gmMainState.checkpointPoint = gmRestartPoint;
  gmStageFlags |= kGmStRedStar;
  if (GM_EVT_REC* rec = gmStageObj(obj)->rec) redStarMark(*rec) = kRedStarCollected;
  if (GM_EFF_WORK* e = gmEffSpawn(kRedStarBurstEffect, nullptr)) e->obj.pos = obj->pos;
  gsSndPlayCue(gsSndDefaultCue(), "RedStar01", 0);
}

void gmGmkRedStarHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* ring = own ? own->owner : nullptr;
  GM_OBJ_WORK* p = other ? other->owner : nullptr;
  if (!ring || !p) return;
  gmGmkRedStarCollect(ring);
  const GM_PLY_WORK* ply = gmPlyWork(p);
  if (ply->slot < 2) redStarRumble(ply->slot);
  if (gmStageNo == kRedStarTornadoStage && ply->kind == 1) redStarRumble(0);
}

void gmGmkRedStarTornadoHit(GM_HIT_BOX* own, GM_HIT_BOX*) {
  GM_OBJ_WORK* ring = own ? own->owner : nullptr;
  if (!ring) return;
  gmGmkRedStarCollect(ring);
  redStarRumble(0);
  redStarRumble(1);
}
