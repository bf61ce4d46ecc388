// The zone 4 boss's mine: its spawn from a mixed timed-event list, the
// travel along its route to its lane and the settle while it scrolls out.
#include "game/bosses/zone4/gmBossZone4Mine.h"

#include <cmath>

#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "shell/gmMathUtil.h"

namespace {

// Moves one mine from beyond the view's right edge to its lane and out past the left edge. The
// spawner creates the object, writes the route, speed and side, lets Setup derive the start, frame
// count and first attitude from them, and only then sets the step that Update runs. The travel
// step eases height and depth while the object's own speed carries x, then hands over to the
// settle step. Both steps read the same route row, and the side picks between two ways of turning
// that each end the travel where the settle begins.
struct Z4MineAngles {
  int32_t x, y, z;
};
struct Z4MineRoute {
  int32_t side;  // -1: at random
  float lane;
  float start[3];
  Z4MineAngles key[4];
  bool rocks;
};
constexpr Z4MineAngles kZ4MineLow[4] = {
    {0x1555, -0x3FFF, 0}, {0, -0x3FFF, -0x0AAA}, {0, -0x3FFF, -0x0AAA}, {0, -0x3FFF, -0x0AAA}};
constexpr Z4MineAngles kZ4MineHigh[4] = {
    {-0x1555, -0x3FFF, 0x7FFF}, {0, -0x3FFF, 0x7FFF}, {0, -0x3FFF, -0x4555}, {0, -0x3FFF, -0x0AAA}};
constexpr Z4MineRoute kZ4MineRoutes[5] = {
    {-1, -120.0f, {32, -128, 0}, {kZ4MineLow[0], kZ4MineLow[1], kZ4MineLow[2], kZ4MineLow[3]}, true},
    {-1, -64.0f, {32, -128, 0}, {kZ4MineLow[0], kZ4MineLow[1], kZ4MineLow[2], kZ4MineLow[3]}, true},
    {1, 0.0f, {32, 0, 512}, {{0, -0x3FFF, 0x38E3}, {0, -0x3FFF, 0x38E3}, {0, -0x3FFF, 0x238E}, {0, -0x3FFF, -0x0AAA}},
     true},
    {-1, 60.0f, {32, 128, 0}, {kZ4MineHigh[0], kZ4MineHigh[1], kZ4MineHigh[2], kZ4MineHigh[3]}, false},
    {-1, 120.0f, {32, 128, 0}, {kZ4MineHigh[0], kZ4MineHigh[1], kZ4MineHigh[2], kZ4MineHigh[3]}, false},
};
constexpr float kZ4MineArrive = 272.0f;
constexpr int32_t kZ4MineGlow = 45;
constexpr GM_BOSS_NODE_PAIR kZ4MineNodes[] = {{0, 37}};
// Angles count 65536 to a full turn, so one degree is about 182.04 units and 0x3FFF is just under
// 90 degrees.
constexpr float kZ4MineAngleUnit = 182.04443f;
constexpr float kZ4MineRadian = 3.14159265f / 32768.0f;

QX_QUATERNION z4MineAttitude(const Z4MineAngles& a) {
  QX_QUATERNION q;
  qxQuatRotationZXY(&q, a.x, a.y, a.z);
  return q;
}

// Equals 1 - (1 - t)^3, fast at first and slow at the end: t = 0.5 goes through 0.5 and 0.75 to
// 0.875, and t = 1 gives exactly 1.
float z4MineEase(float t) {
  float e = 0.0f;
  for (int i = 0; i < 3; ++i) e += t * (1.0f - e);
  return e;
}

// Pins the glow to the mine's node 0 at draw time by an offset from the glow's own position. Node
// y runs opposite to object y, hence the minus sign. Once the parent is gone the last offset and
// turn stay in use.
void z4MineGlowDraw(GM_OBJ_WORK* obj) {
  auto* e = reinterpret_cast<GM_EFF_WORK*>(obj);
  if (gm::boss::CPart* mine = gmBossClassPartOf(gmObjGet(obj->parent))) {
    QX_VECTOR at;
    QX_QUATERNION node, turn;
    mine->GetNodeWorld(0, &at, &node, nullptr);
    obj->drawOffset = GM_VEC3{at.x - obj->pos.x, -at.y - obj->pos.y, at.z - obj->pos.z};
    qxQuatRotationZXY(&turn, -0x3FFF, -0x3FFF, 0);
    qxQuatMultiply(&e->inst.quat, &node, &turn);
  }
  gmObjDraw(obj);
}

}  // namespace

GM_OBJ_WORK* gmBossZone4MineCreate(GM_EVT_REC* rec, float x, float y, int32_t param) {
  auto* part = new gm::boss::CZone4Mine(gm::boss::CPartList::Get()->FreeIdB());
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(param));
  if (!obj) delete part;
  return obj;
}

// The route, speed and side must be written before Setup, which reads them. The step is set last,
// so Update does nothing until the mine has been placed. Without an owner the mine spawns at 0, 0,
// which does not matter because Setup overwrites the position.
void gmBossZone4SpawnMine(gm::boss::CPart* owner, const GM_BOSS_MINE_ENTRY* entry) {
  // A route from the data outside the table spawns nothing.
  if (!entry || entry->route < 0 || entry->route > 4) return;
  const GM_OBJ_WORK* at = owner ? owner->object : nullptr;
  GM_OBJ_WORK* obj = gmEvtSpawnObj(kGmBossZone4MineType, at ? at->pos.x : 0.0f, at ? at->pos.y : 0.0f, 0,
                                   nullptr, 0);
  auto* mine = dynamic_cast<gm::boss::CZone4Mine*>(gmBossClassPartOf(obj));
  if (!mine) return;
  if (at) obj->parent = gmObjHandle(const_cast<GM_OBJ_WORK*>(at));
  mine->route = entry->route;
  mine->speed = entry->speed;
  const int32_t rule = kZ4MineRoutes[mine->route].side;
  mine->side = rule >= 0 ? rule : int32_t(gmRand() % 2u);
  mine->Setup();
  gmBossSetMotion(3, obj, 1, 1);
  obj->flags &= ~kGmObjDefeated;
  if (GM_EFF_WORK* e = gmEffSpawnExt(kZ4MineGlow, obj)) {
    e->inst.flags |= 0x20;
    e->obj.draw = z4MineGlowDraw;
  }
  mine->step = &gm::boss::CZone4Mine::StepTravel;
}

namespace gm::boss {

void CZone4Mine::Init() {
  CPartList::Get()->Register(this);
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  if (GM_MODEL* src = CPartList::Get()->ModelSource(6)) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src))
      gmModelLoadMotion(nullptr, m, 0, 1, gmResSlot(1788), nullptr, 0, 64, 16);
  }
  object->dispFlags |= 0x400000;
  object->flags |= 0x212;
  object->moveFlags = (object->moveFlags & ~0x80000u) | 0x100u;
  GM_STAGE_OBJ_WORK* so = gmStageObj(object);
  gmHitBoxSet(&so->box[0], -22, -16, 22, 16, -16, 16);
  gmHitBoxSet(&so->box[1], -16, -16, 16, 16, -16, 16);
  for (int i = 0; i < 2; ++i) so->box[i].flags = (so->box[i].flags | kGmHitActive) & ~kGmHitDisabled;
  gmBossPartNodesStart(this);
  gmBossPartNodeLink(this, kZ4MineNodes, 1);
  keepWorld = true;
}

void CZone4Mine::Update() {
  if (step) (this->*step)();
}

void CZone4Mine::Release() { gmBossZone4PartRelease(this); }

void CZone4Mine::Setup() {
  const Z4MineRoute& r = kZ4MineRoutes[route];
  const float right = gmBossZone4ViewRight();
  startAt[0] = right + r.start[0];
  startAt[1] = gmBossZone4ViewMiddleY() + r.lane + r.start[1];
  startAt[2] = gmDepthSecondPlay() + r.start[2];
  // A speed of 0 (or one that makes no finite count) from the data travels
  // one frame.
  float travel = std::fabs(right - kZ4MineArrive - startAt[0]) / std::fabs(speed);
  if (!std::isfinite(travel) || travel <= 0.0f) travel = 1.0f;
  // The countdown drops the fraction but frames keeps it: 304 / 3 gives 101 steps out of 101.33.
  // Progress still ends at exactly 1, because framesLeft is 0 by then.
  framesLeft = int32_t(travel);
  frames = travel;
  // The scroll speed is added so that the data's speed is relative to the moving view. It also
  // stays in force after the travel, as no step changes it.
  object->speed = GM_VEC3{speed + gmGmkScroll.speed, 0.0f, 0.0f};
  object->pos = GM_VEC3{startAt[0], startAt[1], startAt[2]};
  Z4MineAngles first = r.key[0];
  // Side 0 starts almost a full turn ahead of the last key's roll, matching the value TravelTurn
  // gives at elapsed 0.
  if (side == 0) first.z = r.key[3].z + 0xFFFF;
  rotation = z4MineAttitude(first);
}

void CZone4Mine::StepTravel() {
  if (framesLeft > 0) --framesLeft;
  TravelTurn();
  float p = 1.0f - float(framesLeft) / frames;
  p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
  const float e = z4MineEase(p);
  const Z4MineRoute& r = kZ4MineRoutes[route];
  // The end height follows the view's current middle while the start height stays as Setup took
  // it, so a view that moves vertically still gets the mine onto its lane.
  const float endY = gmBossZone4ViewMiddleY() + r.lane, endZ = gmDepthSecondPlay();
  object->pos.y = e >= 1.0f ? endY : startAt[1] + (endY - startAt[1]) * e;
  object->pos.z = e >= 1.0f ? endZ : startAt[2] + (endZ - startAt[2]) * e;
  if (framesLeft > 0) return;
  counter = 0;
  step = &CZone4Mine::StepSettle;
}

void CZone4Mine::TravelTurn() {
  const Z4MineRoute& r = kZ4MineRoutes[route];
  const float elapsed = frames - float(framesLeft);
  const float segment = frames / 3.0f;
  // Four keys make three equal stretches. With 76 frames each lasts 25.33, so at elapsed 30 k is 1
  // and u is 4.67 / 25.33, about 0.18. At the very end k is 3 and both keys are the last one.
  int32_t k = segment > 0.0f ? int32_t(std::floor(elapsed / segment)) : 3;
  k = k > 3 ? 3 : (k < 0 ? 0 : k);
  const int32_t k2 = k + 1 > 3 ? 3 : k + 1;
  float u = segment > 0.0f ? (elapsed - float(k) * segment) / segment : 1.0f;
  u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
  if (k2 == 3) u = gmCosEase(0.0f, 1.0f, u);
  Z4MineAngles a = r.key[k], b = r.key[k2];
  if (side == 0) {
    const int32_t from = r.key[3].z + 0xFFFF, to = r.key[3].z + 0x3FFF;
    const float f = elapsed / frames;
    // Side 0 ignores the keys' roll and unwinds three quarters of a turn evenly over the whole
    // travel. Both keys get the same z, so the slerp blends only the other two angles.
    const int32_t z = f == 1.0f ? to : int32_t(float(from) + float(to - from) * f);
    a.z = b.z = z;
  }
  const QX_QUATERNION qa = z4MineAttitude(a), qb = z4MineAttitude(b);
  qxQuatSlerp(&rotation, &qa, &qb, u);
}

void CZone4Mine::StepSettle() {
  if (side == 0)
    SettleRoll();
  else
    SettleRock();
  if (object->pos.x < gmBossZone4ViewLeft() - 64.0f) object->flags |= kGmObjKill;
}

// Unwinds the last quarter turn that TravelTurn left, over 60 frames, then holds the last key's
// attitude because the counter stops at 60.
void CZone4Mine::SettleRoll() {
  if (counter < 60) ++counter;
  const float e = z4MineEase(float(counter) / 60.0f);
  const Z4MineAngles& k3 = kZ4MineRoutes[route].key[3];
  const QX_QUATERNION from = z4MineAttitude(Z4MineAngles{k3.x, k3.y, k3.z + 0x3FFF}), to = z4MineAttitude(k3);
  qxQuatSlerp(&rotation, &from, &to, e);
}

// One cycle takes counter from 0 to 120, starting and ending at the last key without any shift, so
// the loop has no jump. At 30 the shift in z is 16 and the roll is about 30 degrees off the key;
// at 60 the shift peaks at 32 and the roll is back on the key.
void CZone4Mine::SettleRock() {
  if (++counter > 120) counter = 0;
  const Z4MineRoute& r = kZ4MineRoutes[route];
  if (!r.rocks) return;
  const int32_t theta = int32_t(float(counter) / 120.0f * 360.0f * kZ4MineAngleUnit);
  const float rad = float(theta) * kZ4MineRadian;
  translation = QX_VECTOR{0.0f, 0.0f, (0.5f - std::cos(rad) * 0.5f) * 32.0f};
  const Z4MineAngles& k3 = r.key[3];
  rotation = z4MineAttitude(Z4MineAngles{k3.x, k3.y, k3.z - int32_t(std::sin(rad) * 5461.0f)});
}

}  // namespace gm::boss
