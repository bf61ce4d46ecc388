/*
 * Runs a cart that a player boards by touching its box, that copies the rider's position and
 * angles while ridden, and that afterwards rolls on, spins away or crashes. Its main2 runs
 * whichever state function w->state holds: boarding leads to riding, riding to the free roll or
 * the spin, and a stop gimmick to the crash, the tip and finally a null state. While ridden, the
 * cart's own movement is off and the rider's ground speed drives wheels, sparks and sound; on
 * leaving, that speed is copied back to the cart. Sparks and the node effect are child objects
 * that find the cart through their parent and sit on node positions stored when the body is drawn.
 * The model set must be registered before a cart is created.
 */
#include "game/gimmicks/machinery/gmGmkLorry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkNodePos.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyWork.h"

namespace {

const GM_MODEL* gLorrySet = nullptr;
int32_t gLorrySetCount = 0;

// Body motions and the rider's motions the body answers.
constexpr int32_t kLorryRoll = 0, kLorryAir = 1, kLorryLand = 2, kLorryStand = 3, kLorryBoard = 4;
constexpr int32_t kRiderSeated = 143;

constexpr float kWheelScale = 4096.0f;
constexpr int32_t kWheelAirDecel = 128;
// Compared with the absolute ground speed times 4096, so weak sparks start at speed 1 and strong
// ones at speed 8.
constexpr int32_t kSparkWeak = 4096, kSparkStrong = 32768;
constexpr int32_t kSparkStrongColumn = 37, kSparkWeakColumn = 38, kNodeFxColumn = 21, kLorryFxRow = 8;
// The free cart's roll and the wreck's slide, on the ground speed's own
// scale (the wheels' fixed point is 4096 to a unit).
constexpr float kFreeAccel = 0.03125f, kFreeTop = 10.0f, kWreckDecel = 0.0625f;
constexpr float kDropScale = 1.125f;
constexpr uint16_t kSpinStep = 1024;
constexpr int32_t kSolidWait = 8;
constexpr int32_t kTipStep = 768, kTipFrames = 16;

// Player flag bits the cart reads.
constexpr uint32_t kRiderLeanRail = 0x40000;  // action: on the rail, leaning
constexpr uint32_t kRiderDropCart = 0x40;     // extra: the form lets the cart go
constexpr uint32_t kRiderBackward = 0x4;      // status: faces back in the cart
constexpr uint32_t kRiderDistance = 0x1000000;

// The rider is held by handle, so a player object that has gone reads as null and callers treat
// the cart as riderless.
GM_PLY_WORK* lorryRider(const GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = gmObjGet(w->rider);
  return o ? gmPlyWork(o) : nullptr;
}

bool lorryBodyEnded(const GM_GMK_LORRY* w) {
  // Without a body model there is nothing to play: a motion ends at once.
  return !w->so.obj.model || (w->so.obj.dispFlags & kGmDispEnded);
}

// The ended flag is cleared so that lorryBodyEnded can't report the previous motion's end for the
// new one. bodyMotion is recorded even without a model, which lets the states advance all the
// same.
void lorryBlend(GM_GMK_LORRY* w, int32_t motion, bool loop) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (o->model) gmModelBlendMotion(o->model, uint32_t(motion));
  w->bodyMotion = motion;
  if (loop) o->dispFlags |= kGmDispLoop;
}

// Rebuilds the matrix from identity, so a lean applied on top each run never accumulates. An axis
// scale of zero is replaced by 1 to avoid dividing by it.
void lorryBodyOffset(GM_GMK_LORRY* w) {
  if (!w->so.obj.model) return;
  const float s = gmObjSys.axisScale[0] != 0.0f ? gmObjSys.axisScale[0] : 1.0f;
  QX_MATRIX& m = w->so.obj.model->localMatrix;
  qxMatrixIdentity(&m);
  qxMatrixTranslate(&m, &m, 0.0f, 0.0f, 4.0f / s);
}

// On the ground the wheels follow the ground speed exactly: speed 2 gives 8192 and turns them
// 2048, a 32nd of a turn, per run. In the air they lose 128 a run, so a wheel speed of 4096 dies
// out in 32 runs. The 16-bit angle wraps by itself.
void lorryWheels(GM_GMK_LORRY* w, const GM_OBJ_WORK* s) {
  if (s->moveFlags & kGmMoveGround) {
    w->wheelSpeed = int32_t(s->groundSpeed * kWheelScale);
  } else {
    w->wheelSpeed = gmDecelZeroInt(w->wheelSpeed, kWheelAirDecel);
  }
  w->wheelAngle = uint16_t(w->wheelAngle + w->wheelSpeed / 4);
}

void lorrySparks(GM_GMK_LORRY* w, const GM_OBJ_WORK* s) {
  if (!(s->moveFlags & kGmMoveGround)) return;
  const int32_t speed = std::abs(int32_t(s->groundSpeed * kWheelScale));
  if (speed < kSparkWeak) return;
  if (gmObjGet(w->spark[0]) && gmObjGet(w->spark[1])) return;
  gmGmkLorrySparkSpawn(w, speed >= kSparkStrong ? kSparkStrongColumn : kSparkWeakColumn);
}

// gmGmkLorrySound may have left the volume lowered by distance, so the fade is put back to full
// before the cue is released.
void lorryFreeCue(GM_GMK_LORRY* w) {
  if (!w->cue) return;
  w->cue->fade.volume = 1.0f;
  w->cue->fade.fadeVolume = 1.0f;
  w->cue->fade.length = 0;
  w->cue->fade.counter = 0;
  gmGmkCueRelease(&w->cue);
}

void lorryDestroy(GS_TASK_HEAD* head) {
  // The cue pointer lives in the cart's work, so it is released before the object is.
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) lorryFreeCue(gmGmkWork<GM_GMK_LORRY>(o));
  gmStageObjRelease(head);
}

// The model's node hook (game thread, every posed draw).
void lorryNodes(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  auto* w = static_cast<GM_GMK_LORRY*>(arg);
  for (int i = 0; i < 3; ++i) gmGmkNodePos(w->node[i], motion, obj, kGmGmkLorryNodes[i]);
}

// The body goes first because its draw runs lorryNodes, which stores the node positions the two
// wheels are placed on.
void lorryDraw(GM_OBJ_WORK* o) {
  GM_GMK_LORRY* w = gmGmkWork<GM_GMK_LORRY>(o);
  gmObjDraw(o);
  if (!o->model || !w->wheel.modelObj) return;
  qxMatrixRotationXYZ(&w->wheel.localMatrix, w->wheelAngle, w->tilt[1], w->tilt[2]);
  for (int i = 0; i < 2; ++i) {
    // Node y points the other way from object y, hence the sign change here and in the child
    // effects.
    const GM_VEC3 at{w->node[i][0], -w->node[i][1], w->node[i][2]};
    uint32_t flags = o->dispFlags | 0x1000000u;
    gmModelDraw(&at, &w->wheel, o->angle, &o->scale, &flags);
  }
}

GM_GMK_LORRY* lorryOfChild(const GM_OBJ_WORK* child) {
  GM_OBJ_WORK* c = gmObjGet(child->parent);
  return c && gmGmkType(c) == kGmGmkLorryType ? gmGmkWork<GM_GMK_LORRY>(c) : nullptr;
}

// A ridden cart's own speed and ground flag aren't updated, so the rider's must be read while
// there is one.
GM_OBJ_WORK* lorrySubject(GM_GMK_LORRY* w) {
  GM_PLY_WORK* p = lorryRider(w);
  return p ? &p->obj : &w->so.obj;
}

// Keeps a wheel's spark matched to the speed: hidden in the air, swapped between weak and strong
// when the speed crosses 8, and ended without a successor when a weak one drops below 1.
void lorrySparkMain(GM_OBJ_WORK* e) {
  GM_GMK_LORRY* w = lorryOfChild(e);
  if (!w) {
    e->flags |= kGmObjKill;
    return;
  }
  const GM_OBJ_WORK* s = lorrySubject(w);
  if (!(s->moveFlags & kGmMoveGround)) {
    e->dispFlags |= kGmDispHidden;
    return;
  }
  const bool wasHidden = (e->dispFlags & kGmDispHidden) != 0;
  e->dispFlags &= ~kGmDispHidden;
  const int32_t speed = std::abs(int32_t(s->groundSpeed * kWheelScale));
  const int32_t column = e->word[2].i;
  const bool strongEnds = column == kSparkStrongColumn && speed < kSparkStrong;
  const bool weakEnds = column == kSparkWeakColumn && (speed >= kSparkStrong || speed < kSparkWeak);
  if (strongEnds || weakEnds) {
    // A spark coming straight out of hiding is killed; a visible one is stopped and left to finish
    // its motion.
    if (wasHidden) {
      e->flags |= kGmObjKillNext;
    } else {
      gmObjEffectStop(e);
      e->main2 = gmObjKillAfterMotion;
    }
    const int wheel = e->word[0].i & 1;
    // The old spark may still be alive while it finishes, and gmGmkLorrySparkSpawn skips a slot
    // with a live handle, so the slot is emptied before the replacement is spawned.
    w->spark[wheel] = {};
    if (strongEnds || speed >= kSparkStrong) {
      gmGmkLorrySparkSpawn(w, column == kSparkStrongColumn ? kSparkWeakColumn : kSparkStrongColumn);
    }
    return;
  }
  if (e->dispFlags & kGmDispEnded) e->flags |= kGmObjKill;
}

void lorrySparkDraw(GM_OBJ_WORK* e) {
  GM_GMK_LORRY* w = lorryOfChild(e);
  if (!w) return;
  const float* n = w->node[e->word[0].i & 1];
  e->pos = GM_VEC3{n[0], -n[1], n[2]};
  const uint16_t z = w->so.obj.angle[2];
  uint16_t a = 0, b = 0;
  // The spark sits 9 units from the wheel node, on the side that depends on the rolling direction.
  // With a cart angle of 0, rolling forward gives b 0xF800, or -11.25 degrees, and an offset of
  // about (-1.76, 8.83); rolling backward mirrors x to 1.76.
  if (lorrySubject(w)->groundSpeed >= 0.0f) {
    e->dispFlags &= ~kGmDispMirrorX;
    a = uint16_t(0x2000 - z);
    b = uint16_t(0xF800 - z);
  } else {
    e->dispFlags |= kGmDispMirrorX;
    a = uint16_t(z + 0x2000);
    b = uint16_t(z + 0x800);
  }
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(e), 9.0f * qxSin(float(b * kQxAngleToRadians)), 9.0f * qxCos(float(b * kQxAngleToRadians)), 0.0f);
  if (e->dispFlags & 0x400000) {
    e->angle[0] = 0;
    e->angle[2] = a;
  } else {
    e->angle[0] = uint16_t(-a);
    e->angle[2] = 0;
  }
  e->angle[1] = 0;
  gmObjDraw(e);
}

void lorryNodeFxMain(GM_OBJ_WORK* e) {
  GM_GMK_LORRY* w = lorryOfChild(e);
  if (!w || (e->dispFlags & kGmDispEnded)) {
    e->flags |= kGmObjKill;
    return;
  }
  e->angle[2] = uint16_t(w->so.obj.angle[2] + w->tilt[0]);
}

void lorryNodeFxDraw(GM_OBJ_WORK* e) {
  if (GM_GMK_LORRY* w = lorryOfChild(e)) e->pos = GM_VEC3{w->node[2][0], -w->node[2][1], w->node[2][2]};
  gmObjDraw(e);
}

void lorryRunState(GM_GMK_LORRY* w) {
  // A null state is the resting wreck. States that hand over also call this, so the next state
  // acts in the same run.
  if (w->state) w->state(w);
}

// A null owner keeps the cart from being solid. The crash sets the wait to 8, so the owner returns
// on the eighth run; at 0 the count does nothing.
void lorrySolidCountdown(GM_GMK_LORRY* w) {
  if (w->solidWait > 0 && --w->solidWait == 0) w->so.solid.owner = &w->so.obj;
}

// The body's motion from the rider's; -1 keeps it.
int32_t lorryRideMotion(GM_GMK_LORRY* w, const GM_PLY_WORK* p, bool* loop) {
  // The order of the tests matters. The motion numbers come first and hold even in the air, then
  // the airborne test, then the landing, recognised by ground now but not before and played once
  // without looping. Motions 11 to 16 give the stand only when no landing is still playing.
  const int32_t m = p->motion;
  const GM_OBJ_WORK& po = p->obj;
  *loop = true;
  if ((m >= 0 && m <= 7) || m == 135 || m == 136 || (m >= 140 && m <= 142)) return kLorryStand;
  if (m == 137 || m == 138) return kLorryRoll;
  if (!(po.moveFlags & kGmMoveGround)) return kLorryAir;
  if (!(po.moveFlags & kGmMoveWasGround)) {
    *loop = false;
    return kLorryLand;
  }
  const bool landing = w->bodyMotion == kLorryLand;
  if (landing && lorryBodyEnded(w)) return po.groundSpeed == 0.0f ? kLorryStand : kLorryRoll;
  if (m >= 11 && m <= 16 && !(landing && !lorryBodyEnded(w))) return kLorryStand;
  return -1;
}

void lorryTilt(GM_GMK_LORRY* w, const GM_PLY_WORK* p) {
  // Cleared every run, so the cart straightens as soon as the lean stops.
  w->tilt[0] = w->tilt[1] = w->tilt[2] = 0;
  lorryBodyOffset(w);
  const int32_t lean = p->obj.word[2].i;
  if (!(p->action & kRiderLeanRail) || lean == 0) return;
  // A lean of -1024 gives tilts of -1024, -256 and +256, the first two wrapped to 16 bits. The
  // last uses the absolute value, so its sign doesn't follow the lean.
  w->tilt[0] = uint16_t(lean);
  w->tilt[1] = uint16_t(lean >> 2);
  w->tilt[2] = uint16_t(std::abs(lean) / 4);
  if (!w->so.obj.model) return;
  const float d = (p->status & kRiderBackward) ? 5.0f : -5.0f;
  QX_MATRIX& m = w->so.obj.model->localMatrix;
  // This shift and the opposite one after the turns make the body rotate about a point 8 off in y
  // and 5 off in z. The z side flips when the rider faces back.
  qxMatrixTranslate(&m, &m, 0.0f, -8.0f, -d);
  qxMatrixRotateX(&m, &m, w->tilt[0]);
  qxMatrixRotateY(&m, &m, w->tilt[1]);
  qxMatrixRotateZ(&m, &m, w->tilt[2]);
  qxMatrixTranslate(&m, &m, 0.0f, 8.0f, d);
}

}  // namespace

// A null set forces the count to 0, so a stale count can't be paired with it. Carts read the set
// at creation, and later changes don't reach bodies already attached.
void gmGmkLorrySetModels(const GM_MODEL* set, int32_t count) {
  gLorrySet = set;
  gLorrySetCount = set ? count : 0;
}

GM_OBJ_WORK* gmGmkLorryCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjLayer1;
  c.moveSet = kGmMoveGravity;
  c.moveClear = kGmMoveNoMap | kGmMoveNoMoveCb;
  c.dispSet = 0x10u | kGmDispLoop | 0x1000000u;
  GM_GMK_LORRY* w = gmGmkCreate<GM_GMK_LORRY>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = lorryDestroy;
  w->bodyMotion = -1;
  w->so.stageFlags |= 0x4000;
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, gLorrySet, gLorrySetCount, 0, -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkLorryMotionSlot); slot && slot->data) {
      gmModelLoadMotion(nullptr, m, 0, 1, slot, nullptr, 0, 64, 16);
    }
    m->blendStep = 0.125f;
    m->flags = (m->flags & ~0x1u) | 0x2u;
    m->preDrawCb = lorryNodes;
    m->preDrawArg = w;
    // Without a second entry in the set the wheel stays empty and lorryDraw shows the body alone.
    if (gLorrySetCount > 1 && gLorrySet[1].modelObj) {
      gmModelCopy(&gLorrySet[1], &w->wheel);
      w->wheel.flags = (w->wheel.flags & ~0x1u) | 0x2u;
    }
  }
  o->dispFlags &= ~kGmDispEnded;
  lorryBlend(w, kLorryRoll, false);
  o->dispFlags |= kGmDispLoop;
  o->draw = lorryDraw;
  lorryBodyOffset(w);
  o->mapBox[0] = -14;
  o->mapBox[1] = -19;
  o->mapBox[2] = 14;
  o->mapBox[3] = 19;

  gmGmkBoxOff(o, 1);
  // Boards a player over a column 32 wide and 128 tall above the cart. It has no attack mask or
  // strength and works only through its callback.
  GM_HIT_BOX& board = w->so.box[2];
  gmHitBoxInit(&board, -16, -128, 16, 0);
  board.flags |= kGmHitActive;
  board.attackMask = 0;
  board.strength = 0;
  board.onDefence = gmGmkLorryBoardHit;
  // Reaches 50 units to the right only, to meet stop and drop gimmicks ahead of the cart. It stays
  // active while ridden, unlike the other two boxes.
  GM_HIT_BOX& front = w->so.box[0];
  gmHitBoxInit(&front, 0, -24, 50, 24);
  front.flags |= kGmHitActive;
  front.group = 0;
  front.hitGroups = 0x4;
  front.attackMask = 0;
  front.guardMask = 0xFFF7;
  front.strength = 0;
  front.resistance = 1;
  front.onDefence = gmGmkLorryStopHit;

  // Spans 64 by 40, with its bottom at 19 level with the map box.
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = -32;
  s.boxTop = -21;
  s.width = 64;
  s.height = 40;
  gmGmkSolidBlock(&s);

  if (GM_EFF_WORK* e = gmEffSpawnZone(kNodeFxColumn, o, kLorryFxRow)) {
    e->obj.main2 = lorryNodeFxMain;
    e->obj.draw = lorryNodeFxDraw;
  }
  // No state is chosen here; gmGmkLorryBoardHit sets the first one.
  o->main2 = gmGmkRunState<GM_GMK_LORRY>;
  return o;
}

void gmGmkLorryBoardHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_LORRY* w = gmGmkWork<GM_GMK_LORRY>(o);
  // A cart that already has a rider ignores other players.
  if (gmObjGet(w->rider)) return;
  // Culling is off for the whole ride; leaving or dropping the cart turns it back on.
  o->flags |= kGmObjNoCull;
  gmGmkPly().cartBoard(gmPlyWork(po), o);
  w->rider = gmObjHandle(po);
  gmGmkLorryStateRidden(w);
}

// Hands control to the rider: the cart's own movement and map collision stop, the board box goes
// off so nobody can board twice, and the solid is released so it can't push the rider inside it.
void gmGmkLorryStateRidden(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  gmGmkBoxOff(o, 1);
  gmGmkBoxOff(o, 2);
  w->so.solid.owner = nullptr;
  w->state = gmGmkLorryBoardMain;
  gmGmkLorrySparkSpawn(w, kSparkWeakColumn);
  if (!w->cue) w->cue = gsSndCueAlloc();
}

// Waits for the rider's seated motion, answers it with the board motion once, and starts the
// rolling sound and the ride only when that has ended.
void gmGmkLorryBoardMain(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_PLY_WORK* p = lorryRider(w);
  if (w->bodyMotion != kLorryBoard && p && p->motion == kRiderSeated) {
    lorryBlend(w, kLorryBoard, false);
    o->dispFlags &= ~0x10u;
    return;
  }
  if (w->bodyMotion == kLorryBoard && lorryBodyEnded(w)) {
    o->dispFlags |= 0x10u;
    gsSndPlayCue(w->cue, "Lorry", 0);
    w->state = gmGmkLorryRideMain;
  }
}

void gmGmkLorryRideMain(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p = lorryRider(w);
  // The three ways out are tested before anything is copied. A vanished rider or one whose form
  // lets go drops the cart into the spin, while a rider who merely lost the cart status leaves it
  // rolling.
  if (!p) {
    gmGmkLorryDrop(nullptr, w);
    lorryRunState(w);
    return;
  }
  if (!(p->status & kGmPlyStCart)) {
    gmGmkLorryLeave(p, w);
    lorryRunState(w);
    return;
  }
  if (p->extra & kRiderDropCart) {
    gmGmkLorryDrop(p, w);
    lorryRunState(w);
    return;
  }
  const GM_OBJ_WORK& po = p->obj;
  if (p->status & kGmPlyStCarried) o->pos.z = gmDepthEntry(17) + 16.0f;
  // The old position is saved before the rider's is copied, so dispLast holds this run's real
  // displacement even though the cart doesn't move itself.
  o->prevPos = o->pos;
  o->pos.x = po.pos.x;
  o->pos.y = po.pos.y;
  o->dispLast = GM_VEC3{o->pos.x - o->prevPos.x, o->pos.y - o->prevPos.y, 0.0f};
  o->angle[0] = po.angle[0];
  o->angle[1] = po.angle[1];
  o->angle[2] = po.angle[2];
  o->dispFlags &= ~0x10u;
  o->shakeTimer = po.shakeTimer;

  lorryWheels(w, &po);

  bool loop = true;
  const int32_t next = lorryRideMotion(w, p, &loop);
  if (next >= 0 && next != w->bodyMotion) lorryBlend(w, next, loop);
  // Other body motions take the rider's frame so the two animate in step. Standing, and landing
  // under rider motions 11 to 16, run on their own frames.
  const bool followFrame =
      !(w->bodyMotion == kLorryStand || (p->motion >= 11 && p->motion <= 16 && w->bodyMotion == kLorryLand));
  if (followFrame && o->model && po.model) o->model->motionFrame[0] = po.model->motionFrame[0];

  lorryTilt(w, p);
  lorrySparks(w, &po);
  gmGmkLorrySound(&p->obj, w->cue, w, (p->status & kRiderDistance) ? 1 : 0);
}

// Gives the cart the rider's speed and layer and restores the movement and map collision that
// boarding took away. The board box stays off, so a left cart can't be boarded again. Without a
// player it starts from rest.
void gmGmkLorryLeave(GM_PLY_WORK* p, GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  w->rider = {};
  if (p) {
    o->speed = p->obj.speed;
    o->groundSpeed = p->obj.groundSpeed;
    o->flags = (o->flags & ~kGmObjLayer1) | (p->obj.flags & kGmObjLayer1);
  } else {
    o->speed = GM_VEC3{};
    o->groundSpeed = 0.0f;
  }
  o->flags = (o->flags & ~kGmObjNoCull) | kGmObjDefeated;
  o->moveFlags &= ~(0x80000u | kGmMoveNoGroundXY | kGmMoveNoMoveCb | kGmMoveNoMap);
  o->moveFlags |= kGmMoveGravity | kGmMoveGroundSpeed;
  if (p && (p->obj.moveFlags & 0x10u)) {
    o->moveFlags |= 0x10u;
  } else {
    // The larger of the two speeds becomes the ground speed, and speed.x is zeroed so the motion
    // isn't counted twice: 3 and 5 give 5 and 0.
    o->groundSpeed = std::max(o->groundSpeed, o->speed.x);
    o->speed.x = 0.0f;
    if (w->bodyMotion != kLorryRoll) lorryBlend(w, kLorryRoll, true);
  }
  w->state = gmGmkLorryFreeMain;
}

void gmGmkLorryFreeMain(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The first ground contact after an airborne exit. Clearing 0x10 makes the speed transfer and
  // the landing sound happen once.
  if ((o->moveFlags & (kGmMoveGround | 0x10u)) == (kGmMoveGround | 0x10u)) {
    o->groundSpeed = std::max(o->groundSpeed, o->speed.x);
    o->speed.x = 0.0f;
    o->moveFlags &= ~0x10u;
    if (w->bodyMotion != kLorryRoll) lorryBlend(w, kLorryRoll, true);
    gsSndPlayCue(gsSndDefaultCue(), "Lorry4", 0);
  }
  if (o->moveFlags & kGmMoveGround) {
    // From rest, gaining 0.03125 a run, the cart reaches its top speed of 10 after 320 runs.
    o->groundSpeed = gmAccelLimit(o->groundSpeed, kFreeAccel, kFreeTop);
  } else {
    o->speed.x = gmAccelLimit(o->speed.x, kFreeAccel, kFreeTop);
  }
  lorryWheels(w, o);
  lorrySparks(w, o);
  gmGmkLorrySound(nullptr, w->cue, w, 1);
}

// Sends the cart off the track through the scenery, with speed and fall direction turned by the
// world angle. Gravity is rotated into accel, so the gravity flag must be cleared below or it
// would pull twice.
void gmGmkLorryDrop(GM_PLY_WORK* p, GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  w->rider = {};
  o->speed = p ? p->obj.speed : GM_VEC3{};
  o->groundSpeed = p ? p->obj.groundSpeed : 0.0f;
  const uint16_t turn = gmWorldAngle;
  gmRotate2D(&o->speed.x, &o->speed.y, turn);
  o->speed.x *= kDropScale;
  o->speed.y *= kDropScale;
  float ax = 0.0f, ay = o->gravity;
  gmRotate2D(&ax, &ay, turn);
  o->accel = GM_VEC3{ax, ay, 0.0f};
  o->pos.z = gmDepthEntry(17) + 16.0f;
  o->flags = (o->flags & ~kGmObjNoCull) | kGmObjDefeated;
  o->moveFlags &= ~(kGmMoveNoMoveCb | kGmMoveGravity);
  o->moveFlags |= kGmMoveNoMap | 0x10u;
  w->state = gmGmkLorrySpinMain;
}

// 1024 of 65536 a run makes a full turn in 64 runs. No later state follows from here.
void gmGmkLorrySpinMain(GM_GMK_LORRY* w) { w->so.obj.angle[2] = uint16_t(w->so.obj.angle[2] + kSpinStep); }

void gmGmkLorryStopHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* end = other ? other->owner : nullptr;
  if (!o || !end || end->kind != kGmObjKindOther) return;
  const int32_t type = gmGmkType(end);
  if (type != kGmGmkLorryStopType && type != kGmGmkLorryDropType) return;
  GM_GMK_LORRY* w = gmGmkWork<GM_GMK_LORRY>(o);
  GM_PLY_WORK* p = lorryRider(w);
  if (!p) return;
  const bool bounce = type == kGmGmkLorryDropType;
  // The order matters: the crash copies the player's speed to the cart, so it must come before
  // cartThrow replaces that speed.
  gmGmkPly().cartExit(p);
  gmGmkLorryCrash(w, p, bounce ? 1 : 0);
  // Up is negative. On a drop gimmick a vertical speed of 3 becomes -5, and -10 would give -18 but
  // is held at -15.
  const float vy = bounce ? std::max(p->obj.speed.y - 8.0f, -15.0f) : -8.0f;
  gmGmkPly().cartThrow(p, 8.0f, vy, 8.0f);
}

void gmGmkLorryCrash(GM_GMK_LORRY* w, GM_PLY_WORK* p, int bounce) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Called first because it also sets flags and the free-roll state, which the lines below
  // override.
  gmGmkLorryLeave(p, w);
  o->flags = (o->flags & ~kGmObjNoCull) | kGmObjDefeated;
  // With a bounce the wreck ignores the map and falls. Otherwise it stays on the map with its box
  // widened to the size of the solid.
  if (bounce) {
    o->moveFlags &= ~kGmMoveContacts;
    o->moveFlags |= kGmMoveGravity | kGmMoveNoMap;
    if (o->speed.y < 0.0f) o->speed.y *= 0.5f;
    lorryBlend(w, kLorryStand, false);
  } else {
    o->moveFlags &= ~kGmMoveNoMap;
    o->mapBox[0] = -32;
    o->mapBox[1] = -21;
    o->mapBox[2] = 32;
    o->mapBox[3] = 19;
  }
  o->viewMargin = 64;
  w->solidWait = kSolidWait;
  lorryFreeCue(w);
  gsSndPlayCue(gsSndDefaultCue(), "Lorry6", 0);
  w->state = gmGmkLorryCrashMain;
}

void gmGmkLorryCrashMain(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  lorrySolidCountdown(w);
  if (o->moveFlags & kGmMoveNoMoveCb) return;
  o->speed.x = gmDecelZero(o->speed.x, kWreckDecel);
  o->groundSpeed = gmDecelZero(o->groundSpeed, kWreckDecel);
  // A wreck that ignores the map never gets past this test, so it keeps falling; only one on the
  // map comes to rest and tips.
  if (o->speed.x != 0.0f || o->groundSpeed != 0.0f || (o->moveFlags & kGmMoveNoMap)) return;
  o->speed = GM_VEC3{};
  o->dispLast = GM_VEC3{};
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  lorryBlend(w, kLorryStand, false);
  o->dispFlags |= 0x1000000u;
  w->tip = 0;
  w->state = gmGmkLorryTipMain;
}

void gmGmkLorryTipMain(GM_GMK_LORRY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  lorrySolidCountdown(w);
  const int32_t n = ++w->tip;
  if (n <= kTipFrames) {
    // Rocks the body up and back: 5376 at step 7, a peak of 6144 (33.75 degrees) at step 8, 768 at
    // step 15 and 0 at step 16. Step 17 ends the state.
    const int32_t angle = n < 8 ? n * kTipStep : std::max(0, (kTipFrames - n) * kTipStep);
    w->tilt[0] = uint16_t(angle);
    if (o->model) {
      QX_MATRIX& m = o->model->localMatrix;
      qxMatrixIdentity(&m);
      qxMatrixTranslate(&m, &m, 0.0f, -8.0f, 0.0f);
      qxMatrixRotateX(&m, &m, angle);
      qxMatrixTranslate(&m, &m, 0.0f, 8.0f, 0.0f);
    }
    return;
  }
  o->dispFlags &= ~0x1000000u;
  w->state = nullptr;
  w->so.solid.owner = o;
}

// Maps the speed linearly to 0 through 1 between 0.03125 and 9, whose difference is 8.96875;
// 4.515625 gives 0.5. In the air it is 0.
float gmGmkLorrySpeedControl(float groundSpeed, bool airborne) {
  const float v = std::fabs(groundSpeed);
  if (airborne || v < 0.03125f) return 0.0f;
  if (v >= 9.0f) return 1.0f;
  return std::min(1.0f, (v - 0.03125f) / 8.96875f);
}

float gmGmkLorryVolume(float dx, float dy) {
  if (dx >= 1500.0f || dy >= 1500.0f) return 0.0f;
  const float d2 = dx * dx + dy * dy;
  if (d2 <= 90000.0f) return 1.0f;
  // The clamp holds full volume out to 900 units, then it falls with the squared distance to 0 at
  // 1500. At 1200 it is (2250000 - 1440000) / 1440000 = 0.5625.
  if (d2 <= 2250000.0f) return std::clamp((2250000.0f - d2) / 1440000.0f, 0.0f, 1.0f);
  return 0.0f;
}

void gmGmkLorrySound(GM_OBJ_WORK* s, GS_SND_CUE* cue, GM_GMK_LORRY* w, int distanceFlag) {
  if (!cue || !w) return;
  // Without a rider the cart's own speed and position are used.
  if (!s) s = &w->so.obj;
  gmGmkCueSetControl(cue, "Speed", gmGmkLorrySpeedControl(s->groundSpeed, !(s->moveFlags & kGmMoveGround)));
  if (!distanceFlag) return;
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return;
  // The camera's base y has the opposite sign to object y, so adding gives the difference.
  cue->fade.volume = gmGmkLorryVolume(s->pos.x - c->base.x, s->pos.y + c->base.y);
  gsSndApplyVolume(cue);
}

// Fills only empty wheel slots, so it can be called while one spark still lives. The wheel index
// and column stored in the spark are what lorrySparkMain and lorrySparkDraw read back. A failed
// spawn leaves its slot empty for a later try.
void gmGmkLorrySparkSpawn(GM_GMK_LORRY* w, int32_t column) {
  GM_OBJ_WORK* o = &w->so.obj;
  for (int i = 0; i < 2; ++i) {
    if (gmObjGet(w->spark[i])) continue;
    GM_EFF_WORK* e = gmEffSpawnZone(column, o, kLorryFxRow);
    if (!e) continue;
    e->obj.flags |= 0x80010u;
    e->obj.word[0].i = i;
    e->obj.word[2].i = column;
    e->obj.main2 = lorrySparkMain;
    e->obj.draw = lorrySparkDraw;
    w->spark[i] = gmObjHandle(&e->obj);
  }
}
