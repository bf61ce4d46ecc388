// Row 4's breaking floor (type 366): a row of blocks over the arena's
// position marker, spawned at the last stand. The blocks carry the players
// until the crash has ended, shake, and fly apart once the last stand is over.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/kyRand.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "shell/gmMathUtil.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4gPriority = 0x1500;
constexpr int kR4gDepth = 22;
// One block size serves as the spacing in gmBossFinalBlockCreate and as the width and height of
// the solid in gmBossFinalFloorCreate, so the drawn row and the ground keep the same length.
constexpr int32_t kR4gBlock = 64;
constexpr float kR4gFirstX = 29.0f;
constexpr float kR4gBlockY = 38.0f;
constexpr float kR4gShake = 2.0f;
constexpr float kR4gLaunch = 5.0f;
// Angle units per degree: 65536 / 360. kR4gSpin is the same degree cut to a whole number.
constexpr float kR4gDegree = 182.04443f;
constexpr QX_ANGLE kR4gSpin = 182;
// The floor only ever adds these bits. The blocks poll them through r4gFloorFlags, shaking first
// and breaking second.
constexpr uint32_t kR4gShaking = 0x1;
constexpr uint32_t kR4gBreaking = 0x2;

// The stage object has to stay the first member, because the floor is reached by casting its
// GM_OBJ_WORK pointer.
struct R4gFloor {
  GM_STAGE_OBJ_WORK so;
  void (*step)(R4gFloor*);
  uint32_t flags;
};

// Spawned as an effect of this size and cast back from the object pointer, so eff must stay first.
struct R4gBlock {
  GM_EFF_WORK eff;
  void (*step)(R4gBlock*);
  int32_t shakeIndex;
  float shake[2];
  float base[2];
  QX_QUATERNION spin, rotation;
  int32_t index;
  int32_t dustDelay;
  int32_t dusted;
  GM_MODEL modelBuf;
};

// A block whose floor is gone reads the breaking bit, so a shaking block still launches instead of
// waiting for a parent that cannot answer.
uint32_t r4gFloorFlags(R4gBlock* k) {
  GM_OBJ_WORK* floor = gmObjGet(k->eff.obj.parent);
  return floor ? reinterpret_cast<R4gFloor*>(floor)->flags : kR4gBreaking;
}

// The stage object that spawned the floor is its parent.
uint32_t r4gFight(R4gFloor* f) {
  GM_OBJ_WORK* s = gmObjGet(f->so.obj.parent);
  return s ? gmBossFinalStage(s)->fightFlags : 0;
}

void r4gFly(R4gBlock* k) {
  GM_OBJ_WORK* o = &k->eff.obj;
  // Even blocks start with a delay of 0 and show the hit effect on their first flying frame. Odd
  // ones start with 1, spend that frame counting down and show it on the second. The dusted mark
  // keeps it to one effect per block.
  if (k->dustDelay == 0 && !k->dusted) {
    gmBossFinalArmHitFx(o, 0);
    k->dusted = 1;
  } else if (k->dustDelay > 0) {
    --k->dustDelay;
  }
  // The orientation builds up by one spin each frame and goes to the model as a matrix. A block
  // without a model keeps turning unseen.
  qxQuatMultiply(&k->rotation, &k->rotation, &k->spin);
  if (o->model) qxMatrixRotationQuat(&o->model->postMatrix, &k->rotation);
  o->dispFlags |= kGmDispPostMatrix;
}

// Twice a random axis turned by a degree (the spin of a flying block).
void r4gRandomSpin(R4gBlock* k) {
  qxQuatIdentity(&k->rotation);
  qxQuatIdentity(&k->spin);
  for (int n = 0; n < 2; ++n) {
    // Maps the draw to a height between -1 and 1: 0 gives -1 and 16384 gives 0.
    const float z = std::clamp(2.0f * float(kyRand()) / 32768.0f - 1.0f, -1.0f, 1.0f);
    const QX_ANGLE phi = qxTruncInt(float(kyRand()) / 32768.0f * 360.0f * kR4gDegree);
    QX_VECTOR axis;
    gmDirFromAngle(&axis, phi, z);
    QX_QUATERNION q;
    qxQuatFromAxisAngle(&q, axis.x, axis.y, axis.z, kR4gSpin);
    qxQuatMultiply(&k->spin, &q, &k->spin);
  }
}

void r4gLaunch(R4gBlock* k) {
  GM_OBJ_WORK* o = &k->eff.obj;
  // A whole angle from 240 to 299 degrees, so the block goes upwards, since y grows downwards: 240
  // gives a speed of about (-2.5, -4.3), 299 about (2.4, -4.4).
  const QX_ANGLE a = qxTruncInt(float(int32_t(gmRand() % 60u) + 240) * kR4gDegree);
  o->speed.x = kR4gLaunch * qxCosAngle(a);
  o->speed.y = kR4gLaunch * qxSinAngle(a);
  o->speed.z = 3.0f * float(kyRand()) / 32768.0f - 1.5f;
  // Once this bit is gone r4gBlockMain stops writing parentOffset, and the block leaves its place
  // in the row.
  o->flags &= ~kGmObjFollowParent;
  o->moveFlags |= kGmMoveGravity;
}

void r4gShake(R4gBlock* k) {
  if (r4gFloorFlags(k) & kR4gBreaking) {
    k->shake[0] = k->shake[1] = 0.0f;
    k->shakeIndex = 0;
    r4gRandomSpin(k);
    r4gLaunch(k);
    k->dustDelay = k->index & 1;
    k->step = r4gFly;
    return;
  }
  // r4gBlockMain copies the shake before it runs the step, so the values set here reach the offset
  // one frame later.
  k->shake[0] = kR4gShake * gmBossFinalShakeTable[k->shakeIndex][0];
  k->shake[1] = kR4gShake * gmBossFinalShakeTable[k->shakeIndex][1];
  k->shakeIndex = (k->shakeIndex + 1) % kShakeRows;
}

void r4gIdle(R4gBlock* k) {
  if (!(r4gFloorFlags(k) & kR4gShaking)) return;
  k->shake[0] = k->shake[1] = 0.0f;
  // Each block enters the shake table at its own random row, so the row of blocks does not move as
  // one piece.
  k->shakeIndex = int32_t(gmRand() % uint32_t(kShakeRows));
  k->step = r4gShake;
}

void r4gBlockMain(GM_OBJ_WORK* o) {
  auto* k = reinterpret_cast<R4gBlock*>(o);
  if (o->flags & kGmObjFollowParent) {
    o->parentOffset.x = k->base[0] + k->shake[0];
    o->parentOffset.y = k->base[1] + k->shake[1];
  }
  if (k->step) k->step(k);
}

void r4gWaitEnd(R4gFloor* f) {
  if (!(r4gFight(f) & kFfLastStandOver)) return;
  // The blocks are told to launch in the same step that takes the owner from the solid. No state
  // follows this one.
  f->flags |= kR4gBreaking;
  f->so.solid.owner = nullptr;
  f->step = nullptr;
}

void r4gWaitCrash(R4gFloor* f) {
  if (!(r4gFight(f) & kFfCrashEnded)) return;
  f->flags |= kR4gShaking;
  f->step = r4gWaitEnd;
}

}  // namespace

GM_OBJ_WORK* gmBossFinalBlockCreate(GM_OBJ_WORK* floor, int32_t kind, int32_t index) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4gBlock), floor);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  auto* k = reinterpret_cast<R4gBlock*>(e);
  k->index = index;
  // Kind 2 uses model 7, so at least eight models must be loaded. With fewer the block is still
  // made, only without a model.
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 5 + kind) {
    gmObjAttachModel(&k->modelBuf, o, &models[5 + kind]);
    o->model->drawFlagsA = (o->model->drawFlagsA & ~0x1u) | 0x2u;
    gmModelLoadTexAnim(nullptr, o->model, 0, gmResSlot(kFloorTexAnimSlot + kind), nullptr, 5 + kind, 64, 16);
    o->model->texAnimIndex = 0;
    o->model->texAnimFrame = 0.0f;
  }
  o->flags |= 0x412u;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  o->dispFlags = ((o->dispFlags & ~0xCu) | 0x400000u) | kGmDispLoop;
  o->main2 = r4gBlockMain;
  // Block 0 sits at 29 and block 3 at 3 * 64 + 29 = 221 from the floor.
  k->base[0] = float(kR4gBlock * index) + kR4gFirstX;
  k->base[1] = kR4gBlockY;
  o->parentOffset = GM_VEC3{k->base[0], k->base[1], 0.0f};
  qxQuatIdentity(&k->rotation);
  qxQuatIdentity(&k->spin);
  k->step = r4gIdle;
  return o;
}

GM_OBJ_WORK* gmBossFinalFloorCreate(GM_EVT_REC* rec, float, float, int32_t) {
  GM_GMK_BOSS_MARKER_INFO at{};
  // The marker alone gives the place and the block count; the coordinates passed in are ignored.
  // Without a marker there is no floor.
  if (!gmGmkBossMarkerRead(&at)) return nullptr;
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, at.x, at.y, sizeof(R4gFloor), kR4gPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* f = reinterpret_cast<R4gFloor*>(o);
  o->pos.z = gmDepthLayer(kR4gDepth);
  o->flags = (o->flags & ~kGmObjFollowParent) | kGmObjNoCull;
  o->dispFlags = (o->dispFlags & ~0x20u) | 0x400000u;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | 0x2100u;
  const int32_t count = std::max(0, at.count);
  // The three looks repeat along the row: five blocks get kinds 0, 1, 2, 0, 1.
  for (int32_t i = 0; i < count; ++i) gmBossFinalBlockCreate(o, i % 3, i);
  if (count > 0) {
    GM_SOLID& s = so->solid;
    s.owner = o;
    s.width = uint16_t(kR4gBlock * count);
    s.height = uint16_t(kR4gBlock);
    s.boxLeft = 0;
    s.boxTop = 0;
    gmGmkSolidBlock(&s);
  }
  // Six blocks give -384 and 384. The 16-bit fields hold at most 511 blocks.
  o->viewLeftIn = int16_t(-kR4gBlock * count);
  o->viewRightOut = int16_t(kR4gBlock * count);
  o->main2 = gmGmkRunState<R4gFloor, &R4gFloor::step>;
  f->step = r4gWaitCrash;
  return o;
}

}  // namespace gm::row4
