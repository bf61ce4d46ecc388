// The zone 4 boss's rider: it sits on node key 0 of the body, shows the
// body's flash and tint, and at the defeat detaches and flies up out of the
// view.
#include "game/bosses/zone4/gmBossZone4Rider.h"

#include <cstring>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageEnv.h"

namespace {

constexpr int32_t kZ4RiderMotionSlot = kGmSlotRival + 2;
// The rider's motions run up to 103: the table is sized past them.
constexpr int32_t kZ4RiderMotionTable = 128;
constexpr int32_t kZ4RiderMatTable = 16;
constexpr int32_t kZ4ExhaustEffect = 106;
constexpr uint32_t kZ4ExhaustInstFlag = 0x20;
constexpr GM_BOSS_NODE_PAIR kZ4RiderNodes[] = {{0, 52}};

// The body is part 1 of the list and the rider part 2. The result can be null, so callers test it
// or rely on a z4Seat that succeeded.
gm::boss::CPart* z4Body() { return gm::boss::CPartList::Get()->Find(1); }

// The node key 0 of the body now (y in game coordinates); false without
// the body.
bool z4Seat(QX_VECTOR* at, QX_QUATERNION* rot) {
  const gm::boss::CPart* body = z4Body();
  if (!body || !body->object) return false;
  body->GetNodeWorld(0, at, rot, nullptr);
  // Node positions have y pointing up and game positions have it pointing down, so a node at 120
  // becomes -120.
  at->y = -at->y;
  return true;
}

// The exhaust is drawn at the rider's node key 0.
void z4ExhaustDraw(GM_OBJ_WORK* obj) {
  // The cast holds only for an object embedded in a GM_EFF_WORK, so this draw function may be set
  // on effects alone.
  auto* e = reinterpret_cast<GM_EFF_WORK*>(obj);
  auto* rider = gmBossZone4Rider();
  // The parent is compared through its handle, so an effect whose rider is gone or replaced keeps
  // its former offset.
  if (rider && gmObjGet(obj->parent) == rider->object) {
    QX_VECTOR at;
    rider->GetNodeWorld(0, &at, nullptr, nullptr);
    // The offset is the node less the object's own position, with y flipped first: node y 200 and
    // object y -180 give -200 + 180 = -20.
    obj->drawOffset = GM_VEC3{at.x - obj->pos.x, -at.y - obj->pos.y, at.z - obj->pos.z};
  }
  // The identity rotation keeps the exhaust upright whatever way the rider is turned.
  e->inst.quat = QX_QUATERNION{0, 0, 0, 1};
  gmObjDraw(obj);
}

}  // namespace

gm::boss::CZone4Rider* gmBossZone4Rider() {
  // Null when part 2 is not registered or is of another class, so callers have to test the result.
  return dynamic_cast<gm::boss::CZone4Rider*>(gm::boss::CPartList::Get()->Find(2));
}

GM_OBJ_WORK* gmBossZone4RiderCreate(GM_EVT_REC* rec, float x, float y, int32_t param) {
  return gmBossClassPartNew<gm::boss::CZone4Rider>(rec, x, y, param);
}

void gmBossZone4PartRelease(gm::boss::CPart* part) {
  part->ReleaseNodes();
  gm::boss::CPartList::Get()->Unregister(part->id);
}

namespace gm::boss {

void CZone4Rider::Init() {
  CPartList::Get()->Register(this);
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  // Without a model source the rider goes on with no model. The later steps test for that and do
  // not wait for motions that cannot end.
  if (GM_MODEL* src = CPartList::Get()->ModelSource(2)) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src))
      gmModelLoadMotion(nullptr, m, 0, 1, gmResSlot(kZ4RiderMotionSlot), nullptr, 0, kZ4RiderMotionTable,
                        kZ4RiderMatTable);
  }
  object->flags |= kGmObjNoCull;
  object->dispFlags |= 0x8400000;
  object->moveFlags = (object->moveFlags & ~0x80000u) | 0x100u;
  GM_SOLID& s = gmStageObj(object)->solid;
  s.owner = object;
  s.boxLeft = 0;
  // With a height of 32 the box spans -16 to 16, centred on the offset that Collide sets.
  s.boxTop = -16;
  s.width = 80;
  s.height = 32;
  s.flags = 0;
  if (object->model) {
    gmBossPartNodesStart(this);
    gmBossPartNodeLink(this, kZ4RiderNodes, 1);
  }
  keepWorld = true;
  colour.on = false;
  gmEnvApplyOther(object);
  step = &CZone4Rider::StepWait;
}

void CZone4Rider::Update() {
  // The step runs before the seating, so on the update where StepLaunch sets the detached bit the
  // rider is no longer pulled back to the seat.
  if (step) (this->*step)();
  QX_VECTOR at;
  QX_QUATERNION q;
  if (!z4Seat(&at, &q)) return;
  // Once detached the rider moves by its own speed, while the hit box, flash and display bits
  // below still follow the body.
  if (!(stateFlags & kGmZ4RiderDetached)) {
    rotation = q;
    object->pos = GM_VEC3{at.x, at.y, at.z};
  }
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, &q);
  // The second axis of the body's rotation scaled to 32, with y flipped for game coordinates. An
  // unturned body gives (0, -32), a point 32 above the rider.
  const int16_t px = int16_t(r.m[4] * 32.0f), py = int16_t(-(r.m[5] * 32.0f));
  GM_HIT_BOX& b2 = gmStageObj(object)->box[2];
  // Minimum and maximum are equal, so the box shrinks to that single point.
  b2.xMin = b2.xMax = px;
  b2.yMin = b2.yMax = py;
  // The body needs no new test, because z4Seat returned true only after finding both the part and
  // its object.
  const GM_OBJ_WORK* bo = z4Body()->object;
  if (bo->model && object->model) {
    GM_MODEL* m = object->model;
    m->flashOn = bo->model->flashOn;
    std::memcpy(m->flashColor, bo->model->flashColor, sizeof m->flashColor);
    m->flashNear = bo->model->flashNear;
    m->flashFar = bo->model->flashFar;
  }
  object->dispFlags = (object->dispFlags & ~0x3u) | (bo->dispFlags & 0x3u);
}

void CZone4Rider::Release() { gmBossZone4PartRelease(this); }

void CZone4Rider::PreDraw() {
  QX_VECTOR at;
  QX_QUATERNION q;
  // The seat is read again at draw time and stored as an offset, so the rider is drawn where the
  // body's node is now, even if that moved after Update. The position itself stays untouched.
  if ((stateFlags & kGmZ4RiderDetached) || !z4Seat(&at, &q)) return;
  rotation = q;
  object->drawOffset = GM_VEC3{at.x - object->pos.x, at.y - object->pos.y, at.z - object->pos.z};
}

void CZone4Rider::Collide() {
  const CPart* body = z4Body();
  if (!body || !body->object) return;
  QX_VECTOR p;
  QX_QUATERNION q;
  body->GetNodeWorld(0, &p, &q, nullptr);
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, &q);
  GM_SOLID& s = gmStageObj(object)->solid;
  // The offset is relative to the solid's owner, and the rider's own object stands in when none is
  // set.
  const GM_OBJ_WORK* owner = s.owner ? s.owner : object;
  // The solid's centre lies 32 back along the third axis of the body's rotation. For y the shift
  // is added in node space and the sum is flipped, since the axis and the node both have y
  // pointing up.
  s.offset[0] = p.x + r.m[8] * -32.0f - owner->pos.x;
  s.offset[1] = -(p.y + r.m[9] * -32.0f) - owner->pos.y;
  s.offset[2] = p.z + r.m[10] * -32.0f - owner->pos.z;
}

// First of the steps that carry the rider away. Each sets a motion and hands over through the step
// pointer, and the next waits for that motion to end. This one waits for the launch bit, which
// CDefeatFall sets.
void CZone4Rider::StepWait() {
  if (!(stateFlags & kGmZ4RiderLaunch)) return;
  gmBossSetMotion(94, object, 0, 0);
  if (object->model) {
    object->model->motionSpeed[0] = 1.0f;
    object->model->blendStep = 0.125f;
  }
  step = &CZone4Rider::StepLaunch;
}

void CZone4Rider::StepLaunch() {
  if (object->model && !(object->dispFlags & kGmDispEnded)) return;
  // From here on Update and PreDraw leave the position alone, so the scroll speed set below is
  // what keeps the rider level with the view.
  stateFlags |= kGmZ4RiderDetached;
  gmBossSetMotion(103, object, 0, 0);
  object->speed.x = gmGmkScroll.speed;
  step = &CZone4Rider::StepLift;
}

void CZone4Rider::StepLift() {
  if (object->model && !(object->dispFlags & kGmDispEnded)) return;
  gmBossSetMotion(101, object, 0, 0);
  step = &CZone4Rider::StepTakeOff;
}

void CZone4Rider::StepTakeOff() {
  if (object->model && !(object->dispFlags & kGmDispEnded)) return;
  // CDefeatFall holds the body's fall until it sees this bit, so the rider is clear of the body
  // first.
  stateFlags |= kGmZ4RiderFlying;
  gmBossSetMotion(102, object, 1, 0);
  object->speed = GM_VEC3{gmGmkScroll.speed, 0.0f, 0.0f};
  // Negative y is up. The climb starts from rest and gains 0.75 per update, which makes -3 after
  // four.
  object->accel = GM_VEC3{0.0f, -0.75f, 0.0f};
  // The spawn can fail, and the rider then leaves without an exhaust and with its handle empty.
  if (GM_EFF_WORK* e = gmEffSpawn(kZ4ExhaustEffect, object)) {
    e->inst.flags |= kZ4ExhaustInstFlag;
    e->obj.draw = z4ExhaustDraw;
    exhaust = gmObjHandle(&e->obj);
  }
  gsSndPlayCue(nullptr, "k2_Boss4_13", 0);
  step = &CZone4Rider::StepAway;
}

void CZone4Rider::StepAway() {
  // With the view's top at 100 the object is marked for removal once its y is 36 or less, so it
  // has passed well above the edge.
  if (object->pos.y <= float(gmCameraBounds().top) - 64.0f) object->flags |= kGmObjKill;
}

}  // namespace gm::boss
