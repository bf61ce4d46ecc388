/*
 * Takes the unit through hold, pop, rise, fly and fall, held in main2; the steps run one way and
 * the fall has no successor. The Enter functions set up motion and speeds before they switch
 * main2. The one timer serves four steps in turn: it counts down in the hold, runs on below zero
 * in the pop, counts down again in the rise and up in the fly. Rise and fly set speed.y to the
 * difference of two neighbouring points of a curve, so the summed speeds trace that curve.
 */
#include "game/enemies/gmEneMetalUnit.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr int32_t kUnitNode = 37;
constexpr float kUnitFlashRgb[3] = {0.8f, 0.9f, 1.0f};
constexpr float kUnitFlashStrength = 0.3f;
constexpr float kUnitFlashFar = 10000.0f;
constexpr uint32_t kUnitFlashDisp = 0x1000 | 0x8000000;
constexpr uint32_t kUnitNoLockOn = 0x8000;
constexpr float kUnitTopSpeed = 9.0f;

GM_ENE_METAL_UNIT* unit(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_METAL_UNIT*>(o); }

void unitHold(GM_OBJ_WORK* o);
void unitPop(GM_OBJ_WORK* o);
void unitRise(GM_OBJ_WORK* o);
void unitFly(GM_OBJ_WORK* o);
void unitFall(GM_OBJ_WORK* o);

void unitNodeTrack(GM_ENE_METAL_UNIT* u) { gmSnmNode(&u->snm, kUnitNode); }

const KY_MATRIX* unitNode(GM_ENE_METAL_UNIT* u) { return gmSnmNode(&u->snm, kUnitNode); }

void unitFlash(GM_OBJ_WORK* o, float strength) {
  gmObjSetFlashColor(kUnitFlashRgb, o, strength, 0.0f, kUnitFlashFar);
}

void unitSetExtraRot(GM_OBJ_WORK* o, const KY_MATRIX& m) {
  unit(o)->extraRot = m;
  if (o->model) o->model->postMatrix = m;
}

void unitMotion(GM_OBJ_WORK* o, uint32_t motion, bool loop) {
  gmEneSetMotionByFacing(motion, motion, o);
  if (loop) o->dispFlags |= kGmDispLoop;
}

// A length read from the motion file divides: below 1 it counts as 1.
float unitClipLength(GM_OBJ_WORK* o, int32_t motion) {
  const float l = gmEneMotionLength(o, motion);
  return l < 1.0f ? 1.0f : l;
}

// Brings a difference of two 16-bit angles into -32768 to 32767, so turns go the short way: 0x0100
// - 0xFF00 is -65024 and becomes 512.
int16_t wrapped(int32_t d) { return int16_t(uint16_t(d)); }

void unitChase(GM_OBJ_WORK* o, float a) {
  const GM_OBJ_WORK* p = gmEnePlayer();
  if (!p) return;
  const float dx = p->pos.x - o->pos.x;
  float& vx = o->speed.x;
  // While it moves away from the player it just brakes by 0.5; it speeds up toward the player once
  // vx has reached zero.
  if (vx * dx < 0.0f) {
    vx = gmDecelZero(vx, 0.5f);
    return;
  }
  vx = gmAccelLimit(vx, dx >= 0.0f ? a : -a, kUnitTopSpeed);
  // The test on vx keeps dx / vx from dividing by zero. At vx 4 the brake is 1 with dx 16 and 2
  // with dx 8.
  if (std::fabs(dx) < 32.0f && vx != 0.0f) {
    // Brakes by v² / |dx|: right on top of the player it stops.
    vx = dx == 0.0f ? 0.0f : gmDecelZero(vx, std::fabs(vx / std::fabs(dx / vx)));
  }
}

void unitPitch(GM_OBJ_WORK* o, int32_t m) {
  const QX_ANGLE target = qxRadToAngle(qxAtan2(-o->speed.y, o->speed.z));
  const int32_t d = wrapped(target - o->angle[0]);
  const int32_t step = d > m ? m : (d < -m ? -m : d);
  o->angle[0] = uint16_t(o->angle[0] + step);
}

void unitYaw(GM_OBJ_WORK* o) {
  const QX_ANGLE target = qxRadToAngle(qxAtan2(o->speed.x, o->speed.z));
  const int32_t d = wrapped(target - o->angle[1]);
  const int32_t step = d > 256 ? 256 : (d < -256 ? -256 : d);
  o->angle[1] = uint16_t(o->angle[1] + step);
}

// Banks by half the yaw read as signed: yaw 0x2000 gives -0x1000, yaw 0xE000 gives 0x1000. It
// replaces the whole extra rotation and goes after unitYaw to use the new angle.
void unitRoll(GM_OBJ_WORK* o) {
  KY_MATRIX m;
  qxMatrixRotationZ(&m, -int32_t(int16_t(o->angle[1])) / 2);
  unitSetExtraRot(o, m);
}

void unitHoldEnter(GM_OBJ_WORK* o) {
  unitMotion(o, 0, false);
  o->dispFlags |= kUnitFlashDisp;
  unitFlash(o, kUnitFlashStrength);
  o->main2 = unitHold;
}

void unitHold(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  // Followed before the countdown, so the unit leaves from the carrier's place of this same frame.
  gmEneMetalUnitFollow(o);
  if (--u->timer >= 0) return;
  o->speed.z = 4.0f;
  u->timer = 8;
  gmEffSpawnExt(46, o);
  gsSndPlayCue(o->cue, "MetalUnit03", 0);
  o->main2 = unitPop;
}

void unitRiseEnter(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  const KY_MATRIX* n = unitNode(u);
  // The pitch of the node as last posed goes into angle[0], because the extra rotation is cleared
  // below.
  const float m12 = n->m[1], m13 = n->m[2];
  const float len = std::sqrt(m12 * m12 + m13 * m13);
  // A row of zeros (the node never posed) gives a level unit.
  o->angle[0] = len > 0.0f ? uint16_t(qxRadToAngle(qxAsin(-m12 / len))) : 0;
  KY_MATRIX id;
  qxMatrixIdentity(&id);
  unitSetExtraRot(o, id);
  unitMotion(o, 1, true);
  o->accel.z = 0.0f;
  u->timer = 60;
  // Heads for z -64 in 60 frames: from 56 that is -2 a frame. The pop's braking accel.z is cleared
  // above, or it would go on changing this speed.
  o->speed.z = (-64.0f - o->pos.z) / 60.0f;
  o->main2 = unitRise;
}

void unitPop(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  const int32_t before = u->timer--;
  // On the eighth call the z speed starts to brake so that it runs out over one clip length: 4
  // over a length of 40 is -0.1 a frame.
  if (before == 1) {
    o->dispFlags &= ~0x1000u;
    o->accel.z = -o->speed.z / unitClipLength(o, 0);
  }
  if (u->timer >= 0) return;
  // Fades the flash over 32 calls: 0.15 at -16 and 0 at -32, after which it is left alone.
  if (u->timer >= -32) unitFlash(o, float(u->timer + 32) * kUnitFlashStrength / 32.0f);
  if (gmEneMotionEnded(o)) unitRiseEnter(o);
}

// Runs from 0x7800 at 60 to 0x4000 at 0, so the cosine goes from about -0.98 to 0 and the unit
// climbs, quickest toward the end.
QX_ANGLE riseAngle(int32_t t) { return QX_ANGLE(float(t) * float(0x3800) / 60.0f + float(0x4000)); }

void unitFlyEnter(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  unitMotion(o, 2, false);
  u->flyLength = unitClipLength(o, 2);
  o->word[kGmEneSecondTimer].f = u->flyLength;
  u->timer = 0;
  o->speed.z = (gmDepthEntry(25) - o->pos.z) / u->flyLength;
  o->main2 = unitFly;
}

void unitRise(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  unitChase(o, 0.125f);
  const float a = gmCameraMgr.zoom * 215.0f * 0.40625f;
  o->speed.y = a * qxCosAngle(riseAngle(u->timer + 1)) - a * qxCosAngle(riseAngle(u->timer));
  unitPitch(o, 128);
  unitYaw(o);
  unitRoll(o);
  if (--u->timer < 0) unitFlyEnter(o);
}

void unitFallEnter(GM_OBJ_WORK* o) {
  unitMotion(o, 3, false);
  o->moveFlags |= kGmMoveGravity;
  o->speed.z = 0.0f;
  o->accel.y = o->accel.z = 0.0f;
  o->angle[0] = 0xC000;
  o->fallSpeedMax = 8.0f;
  o->main2 = unitFall;
}

void unitFly(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  o->speed.x *= 0.96875f;
  if (std::fabs(o->speed.x) < 1.0f / 4096.0f) o->speed.x = 0.0f;
  const float b = gmCameraMgr.zoom * 215.0f * 0.09375f;
  const float l = u->flyLength;
  const float t = float(u->timer);
  // Half a sine wave over the clip: up for the first half, then down by the same amount. At zoom 1
  // the peak is about 20 units.
  o->speed.y = b * qxSinAngle(QX_ANGLE(t * float(0x8000) / l)) - b * qxSinAngle(QX_ANGLE((t + 1.0f) * float(0x8000) / l));
  ++u->timer;
  if (o->speed.y < 0.0f) {
    unitPitch(o, 512);
  } else {
    // A quarter turn over half the clip, about 819 a frame for a length of 40. Stepping below 0
    // wraps to the top of the range, and the next line stops it at 0xC000, the pitch for straight
    // down.
    o->angle[0] = uint16_t(o->angle[0] + QX_ANGLE(-16384.0f / (l * 0.5f)));
    if (o->angle[0] > 0x8000 && o->angle[0] < 0xC000) o->angle[0] = 0xC000;
    // Done once, so a defeated flag set by a later hit is not cleared on the next frame.
    if (!u->armed) {
      u->armed = 1;
      o->flags &= ~kGmObjDefeated;
      u->e.so.stageFlags &= ~kUnitNoLockOn;
    }
  }
  unitYaw(o);
  unitRoll(o);
  if (gmEneMotionEnded(o)) unitFallEnter(o);
}

// At 2048 a frame a full turn takes 32 frames.
void unitFall(GM_OBJ_WORK* o) { o->angle[1] = uint16_t(o->angle[1] + 2048); }

// The effect of the unit's exhaust sits on its node.
void unitEffStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* o = gmObjGet(eff->parent);
  if (!o) return;
  const KY_MATRIX* n = unitNode(unit(o));
  eff->pos = GM_VEC3{n->m[12], -n->m[13], n->m[14]};
}

const GM_ENE_STATE_NAME kUnitStates[] = {{unitHold, "MetalUnitHold"}, {unitPop, "MetalUnitPop"},
                                         {unitRise, "MetalUnitRise"}, {unitFly, "MetalUnitFly"},
                                         {unitFall, "MetalUnitFall"}};

}  // namespace

void gmEneMetalUnitSetWait(GM_OBJ_WORK* o, int32_t frames) {
  // Only a unit still held: once it has left, its timer counts its flight.
  if (o && o->main2 == unitHold) unit(o)->timer = frames;
}

void gmEneMetalUnitSetFollow(GM_OBJ_WORK* o, GM_OBJ_WORK* carrier, const KY_MATRIX* matrix) {
  GM_ENE_METAL_UNIT* u = unit(o);
  u->followMatrix = matrix;
  u->carrier = matrix ? gmObjHandle(carrier) : GM_OBJ_HANDLE{};
  gmEneMetalUnitFollow(o);
}

void gmEneMetalUnitFollow(GM_OBJ_WORK* o) {
  GM_ENE_METAL_UNIT* u = unit(o);
  if (u->followMatrix && !gmObjGet(u->carrier)) u->followMatrix = nullptr;
  const KY_MATRIX* m = u->followMatrix;
  if (!m) return;
  o->pos = GM_VEC3{m->m[12], -m->m[13], m->m[14]};
  KY_MATRIX rot, turned;
  gmMatRotationOnly(m, &rot);
  qxMatrixRotateY(&turned, &rot, 0xC000);
  unitSetExtraRot(o, turned);
}

GM_OBJ_WORK* gmEneMetalUnitCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kUnitStates, 5);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_METAL_UNIT), {kGmEneMetalUnitMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_METAL_UNIT* u = unit(o);
  o->kind = kGmObjKindEnemy;
  o->pos.z = gmDepthEntry(6);
  gmEneSnmInit(o, &u->snm, 1);
  unitNodeTrack(u);
  o->dispFlags = (o->dispFlags & ~0x800000u) | 0x400000 | 0x1000000;
  o->flags |= kGmObjDefeated;  // passes through until its fly arc descends
  o->moveFlags |= kGmMoveNoMap;
  e->so.stageFlags |= kUnitNoLockOn;
  KY_MATRIX id;
  qxMatrixIdentity(&id);
  unitSetExtraRot(o, id);
  gmEneBoxOn(o, kGmEneBoxAttack, -6, -18, 6, 26);
  gmEneBoxOn(o, kGmEneBoxBody, -12, -18, 12, 26);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -12, -18, 12, 26);
  u->followMatrix = nullptr;
  u->timer = gmEneParams(rec).p2;
  gmObjSoundRenew(o);
  unitHoldEnter(o);
  if (GM_EFF_WORK* eff = gmEffSpawnExt(45, o)) {
    eff->inst.angle[0] = 0x4000;
    eff->inst.angle[1] = 0;
    eff->inst.angle[2] = 0;
    // unitEffStep puts the effect on the node instead of the parent's position.
    eff->obj.flags &= ~kGmObjFollowParent;
    eff->obj.main2 = unitEffStep;
  }
  return o;
}
