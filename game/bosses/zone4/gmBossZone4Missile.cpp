// The zone 4 boss's missiles and the volley table: the volley missile's
// approach, warning, turn and exit, its solid sliding to the tornado's
// height, its explosion; the drifters; the table's picks and items and the
// volley spawner.
#include "game/bosses/zone4/gmBossZone4Missile.h"

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Spawns missiles and runs each one through a chain of step methods. For a volley, the spawner
// turns a table row into delays, writes them to each new missile, then places it and starts its
// approach, in that order because placing reads the delay, speed and side. Update runs the current
// step before it builds the rotation from heading, spin and base, and the object's move callback
// then puts the solid and the hit boxes on the moved missile. Drifters skip all but the drawing
// and a single drift step. A missile ends by leaving the view on the left or by exploding, on an
// event or a player's hit.
constexpr float kZ4MslSide[2] = {-96.0f, 96.0f};
constexpr int32_t kZ4MslTurnFrames = 90;
constexpr int32_t kZ4MslStraight = 30;
constexpr int32_t kZ4MslGap = 30;
constexpr float kZ4MslPivot = 56.0f;
constexpr int32_t kZ4MslTornadoType = 583;
constexpr int32_t kZ4MslBlast = 162;
constexpr int32_t kZ4MslWarning = 158;
constexpr int32_t kZ4MslTrailRow = 13;
constexpr uint32_t kZ4MslRowItems = 4;
constexpr uint32_t kZ4MslItemBytes = 12;
// Node 2 is the one the trail follows. The row is picked by the model variant, as the models
// number their nodes differently.
constexpr GM_BOSS_NODE_PAIR kZ4MslNodes[2][3] = {{{0, 6}, {1, 0}, {2, 7}}, {{0, 7}, {1, 0}, {2, 8}}};

float z4MslSideY(int32_t side) { return gmBossZone4ViewMiddleY() + kZ4MslSide[side == 1 ? 1 : 0]; }

// e = 1 - (1 - t)^3 by three repeats.
float z4MslEase(float t) {
  float e = 0.0f;
  for (int i = 0; i < 3; ++i) e += t * (1.0f - e);
  return e;
}

QX_QUATERNION z4MslTurnAt(const QX_QUATERNION& from, const QX_QUATERNION& to, int32_t n) {
  QX_QUATERNION q;
  qxQuatSlerp(&q, &from, &to, z4MslEase(float(n) / float(kZ4MslTurnFrames)));
  return q;
}

gm::boss::CZone4Missile* z4MslOf(GM_OBJ_WORK* obj) {
  return dynamic_cast<gm::boss::CZone4Missile*>(gmBossClassPartOf(obj));
}

// The solid is placed after the move, so it matches this frame's position rather than the last
// one.
void z4MslMove(GM_OBJ_WORK* obj) {
  gmObjMove(obj);
  if (gm::boss::CZone4Missile* m = z4MslOf(obj)) m->PlaceSolid();
}

// Only a player whose mode has the tornado boxes bit sets the missile off. The kind is tested
// first because the player work may be read only for a player object.
void z4MslBoxHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  gm::boss::CZone4Missile* m = z4MslOf(own ? own->owner : nullptr);
  if (!m || !hitter || hitter->kind != kGmObjKindPlayer) return;
  if (gmPlyWork(hitter)->mode & kGmPlyMdTornadoBoxes) m->Explode();
}

float z4MslMarkerX() { return gmBossZone4ViewRight() - 192.0f; }

void z4MslWarningMain(GM_OBJ_WORK* obj) {
  obj->pos.x = z4MslMarkerX();
  gmObjKillAfterMotion(obj);
}
// The offset is taken afresh at draw time, so the marker keeps its distance from the right edge
// even if the view moved after its main ran.
void z4MslWarningDraw(GM_OBJ_WORK* obj) {
  obj->drawOffset.x = z4MslMarkerX() - obj->pos.x;
  gmObjDraw(obj);
}

void z4MslWarning(int32_t side) {
  GM_EFF_WORK* e = gmEffSpawnExt(kZ4MslWarning, nullptr);
  if (!e) return;
  e->obj.pos = GM_VEC3{z4MslMarkerX(), z4MslSideY(side), gmDepthStandard()};
  e->obj.speed = GM_VEC3{};
  e->inst.drawKey = 11;
  e->obj.main2 = z4MslWarningMain;
  e->obj.draw = z4MslWarningDraw;
}

void z4MslTrailDraw(GM_OBJ_WORK* obj) {
  auto* e = reinterpret_cast<GM_EFF_WORK*>(obj);
  if (gm::boss::CZone4Missile* m = z4MslOf(gmObjGet(obj->parent))) {
    QX_VECTOR at;
    QX_QUATERNION node, turn;
    m->GetNodeWorld(2, &at, &node, nullptr);
    obj->drawOffset = GM_VEC3{at.x - obj->pos.x, -at.y - obj->pos.y, at.z - obj->pos.z};
    qxQuatRotationZXY(&turn, -0x3FFF, 0, 0);
    qxQuatMultiply(&e->inst.quat, &node, &turn);
  }
  gmObjDraw(obj);
}

void z4MslTrail(gm::boss::CZone4Missile* m) {
  // A missile has at most one living trail; a stale handle lets a new one be spawned.
  if (gmObjGet(m->trail)) return;
  GM_EFF_WORK* e = gmBossZone4SpawnEffect(m, kZ4MslTrailRow);
  if (!e) return;
  e->inst.flags |= 0x20;
  e->obj.draw = z4MslTrailDraw;
  m->trail = gmObjHandle(&e->obj);
}

GM_BOSS_ZONE4_ROW z4MslRow(int32_t row) { return gmBossZone4TableRow(gmBossZone4Table(6), row); }

}  // namespace

GM_OBJ_WORK* gmBossZone4MissileCreate(GM_EVT_REC* rec, float x, float y, int32_t flag) {
  const gm::boss::CPartList* list = gm::boss::CPartList::Get();
  const int32_t id = flag == 0 ? list->FreeIdC() : flag == 1 ? list->FreeIdD() : 24;
  auto* part = new gm::boss::CZone4Missile(id);
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(flag));
  if (!obj) delete part;
  return obj;
}

void gmBossZone4MissilePlace(gm::boss::CZone4Missile* m) {
  const float d = float(m->delay);
  GM_OBJ_WORK* o = m->object;
  // Starts the missile so that after delay frames it is xOffset from where the right edge will be
  // at a steady scroll. With delay 60, scroll 8, own speed 4 and offset -128 it starts at right +
  // 112 and, 240 further on, is at right + 352, which is the edge's new place, right + 480, less
  // 128.
  o->pos = GM_VEC3{gmBossZone4ViewRight() + d * gmGmkScroll.speed + m->xOffset - d * m->speed, z4MslSideY(m->side),
                   gmDepthStandard()};
  o->speed = GM_VEC3{m->speed, 0.0f, 0.0f};
  m->heading = QX_QUATERNION{0, 0, 0, 1};
}

void gmBossZone4MissileApproachStart(gm::boss::CZone4Missile* m) {
  m->countdown = m->delay;
  m->step = &gm::boss::CZone4Missile::StepApproach;
}

// The first integer of each row is a weight in percent. Weights 0, 30 and 70 give row 1 for a draw
// of 0 to 29 and row 2 for 30 to 99. If they total less than 100, a draw beyond them takes the
// last row: 40 and 30 with a draw of 80 gives row 1. An empty table gives 0.
int32_t gmBossZone4PickVolley() {
  const int32_t r = int32_t(gmRand() % 100u);
  const GM_BOSS_ZONE4_TABLE* t = gmBossZone4Table(6);
  int64_t sum = 0;
  int32_t last = 0;
  for (int32_t i = 0; i < t->rowCount; ++i) {
    sum += gmBossZone4RowInt(gmBossZone4TableRow(t, i), 0);
    if (sum == 0) continue;
    if (r < sum) return i;
    last = i;
  }
  return last;
}

int32_t gmBossZone4VolleyLength(int32_t row) {
  const GM_BOSS_ZONE4_ROW r = z4MslRow(row);
  int32_t n = 0;
  // A negative code ends the row: its side would index past the tables.
  while (n < kGmBossZone4VolleyItems) {
    // Items of 12 bytes follow the 4-byte weight, so item 2 starts at byte 28. A row too short for
    // a whole item ends there.
    const uint32_t at = kZ4MslRowItems + uint32_t(n) * kZ4MslItemBytes;
    if (!gmBossZone4RowHas(r, at, kZ4MslItemBytes) || gmBossZone4RowInt(r, at) < 0) break;
    ++n;
  }
  return n;
}

// The output is reset before the range check, so a false return leaves a default item and not old
// values.
bool gmBossZone4VolleyItem(GM_BOSS_VOLLEY_ITEM* out, int32_t row, int32_t item) {
  *out = GM_BOSS_VOLLEY_ITEM{};
  if (item < 0 || item >= gmBossZone4VolleyLength(row)) return false;
  const GM_BOSS_ZONE4_ROW r = z4MslRow(row);
  const uint32_t at = kZ4MslRowItems + uint32_t(item) * kZ4MslItemBytes;
  // The code packs two values, its remainder and its quotient by 2: code 2 gives 0 and 1, code 3
  // gives 1 and 1.
  const int32_t code = gmBossZone4RowInt(r, at);
  *out = GM_BOSS_VOLLEY_ITEM{code % 2, code / 2, gmBossZone4RowInt(r, at + 4), gmBossZone4RowFloat(r, at + 8)};
  return true;
}

void gmBossZone4DetonateMissiles() {
  const gm::boss::CPartList* list = gm::boss::CPartList::Get();
  // Ids without a part are skipped. The missiles blow up through OnEvent, and only mode 0 turns
  // events on in Init.
  for (int32_t id = 24; id <= 55; ++id)
    if (gm::boss::CPart* p = list->Find(id)) p->PostEvent(kGmZ4EventExplode);
}

void gmBossZone4SpawnVolley(int32_t previous, gm::boss::CZone4Body* body, int32_t volley, int32_t extraDelay) {
  // Delays add up along the volley, with 30 frames after each item. From extraDelay 0, item delays
  // 0 and 20 give 1 and 51. A previous volley is counted through first: items of 10 and 20 there
  // move the start from 1 to 91.
  int32_t running = extraDelay + 1;
  GM_BOSS_VOLLEY_ITEM item;
  if (previous >= 0) {
    const int32_t n = gmBossZone4VolleyLength(previous);
    for (int32_t k = 0; k < n; ++k) {
      gmBossZone4VolleyItem(&item, previous, k);
      running += item.delay + kZ4MslGap;
    }
  }
  const int32_t n = gmBossZone4VolleyLength(volley);
  for (int32_t k = 0; k < n; ++k) {
    gmBossZone4VolleyItem(&item, volley, k);
    // The variant travels in the spawn parameters because Init needs it to choose the model,
    // before the fields below can be set.
    const uint8_t param[4] = {uint8_t(item.kind == 1 ? 1 : 0), 0, 0, 0};
    const int32_t delay = running + item.delay;
    // Advanced before the spawn is checked, so a missile that fails to spawn leaves a gap and the
    // later ones keep their timing.
    running = delay + kZ4MslGap;
    GM_OBJ_WORK* obj = gmEvtSpawnObj(kGmBossZone4MissileType, 0.0f, 0.0f, 0, param, 0);
    gm::boss::CZone4Missile* m = z4MslOf(obj);
    if (!m) continue;
    m->side = item.side;
    m->kind = item.kind;
    m->xOffset = -128.0f;
    m->delay = delay;
    m->speed = gmGmkScroll.speed + item.speed;
    gmBossZone4MissilePlace(m);
    gmBossZone4MissileApproachStart(m);
  }
  if (body) {
    body->volleyCursor[0] = volley;
    // The middle entry is the index of the volley's last item, held at 0 for an empty row.
    body->volleyCursor[1] = n > 0 ? n - 1 : 0;
    body->volleyCursor[2] = n;
  }
}

void gmBossZone4SpawnDrifter(const GM_BOSS_ZONE4_DRIFTER* d) {
  gm::boss::CZone4Missile* m = z4MslOf(gmEvtSpawnObj(kGmBossZone4MissileType, 0.0f, 0.0f, 0, nullptr, 1));
  if (!m || m->mode != 1) return;
  m->start[0] = d->x;
  m->start[1] = d->y;
  m->start[2] = d->z;
  m->start[3] = d->speed;
  m->object->dispFlags |= 0x8000000;
  const GM_BOSS_ZONE4_SETTINGS* s = gmBossZone4Settings();
  m->colour.on = true;
  m->colour.keepBase = true;
  for (int i = 0; i < 3; ++i) m->colour.base[i] = s->drifterColour[i];
  m->colour.baseNear = s->drifterNear;
  m->colour.baseFar = s->drifterFar;
  m->object->pos = GM_VEC3{d->x, d->y, d->z};
  m->object->speed = GM_VEC3{d->speed + gmGmkScroll.speed, 0.0f, 0.0f};
  m->heading = QX_QUATERNION{0, 0, 0, 1};
  z4MslTrail(m);
  m->step = &gm::boss::CZone4Missile::StepDrift;
}

namespace gm::boss {

void CZone4Missile::Init() {
  CPartList::Get()->Register(this);
  mode = param;
  const GM_EVT_REC* rec = gmStageObj(object)->rec;
  variant = rec && rec->param[0] == 1 ? 1 : 0;
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  if (GM_MODEL* src = CPartList::Get()->ModelSource(variant == 1 ? 8 : 7)) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src)) {
      gmModelLoadMotion(nullptr, m, 0, 1, gmResSlot(variant == 1 ? 1923 : 1922), nullptr, 0, 64, 16);
      gmBossSetMotion(0, object, 1, 0);
    }
  }
  pivot = QX_VECTOR{0.0f, 0.0f, kZ4MslPivot};
  qxQuatRotationZXY(&base, 0, -0x3FFF, 0);
  // Starts out flagged as defeated; StepApproach lifts that when the countdown ends, except for
  // kind 1.
  object->flags |= kGmObjNoCull | kGmObjDefeated;
  object->dispFlags |= 0x400000;
  gmStageObj(object)->stageFlags |= 0x8000;
  object->moveFlags = (object->moveFlags & ~0x80000u) | 0x100u;
  gmBossPartNodesStart(this);
  keepWorld = true;
  // Other modes stop here and get no events, solid, hit boxes or move callback from this method.
  if (mode != 0) {
    gmBossPartNodeLink(this, kZ4MslNodes[0], 3);
    return;
  }
  eventsOn = true;
  GM_STAGE_OBJ_WORK* so = gmStageObj(object);
  GM_SOLID& s = so->solid;
  s.owner = object;
  // The absolute flag here and on the boxes goes with PlaceSolid, which writes world positions
  // into their offsets. Without it the missile's position would be counted twice.
  s.flags = kGmSolidAbsolute;
  s.boxLeft = -16;
  s.boxTop = -16;
  s.width = 32;
  s.height = 32;
  for (int i : {0, 2}) {
    GM_HIT_BOX& b = so->box[i];
    const int16_t r = i == 0 ? 48 : 32;
    gmHitBoxSet(&b, int16_t(-r), int16_t(-r), r, r, -16, 16);
    b.owner = object;
    b.flags = (b.flags | kGmHitAbsolute | kGmHitActive) & ~kGmHitDisabled;
    b.strength = b.resistance = 0;
    b.attackMask = 0;
    b.guardMask = 0xFFFE;
  }
  so->box[0].onDefence = z4MslBoxHit;
  object->move = z4MslMove;
  gmBossPartNodeLink(this, kZ4MslNodes[variant], 3);
  object->pos.z = gmDepthStandard();
}

void CZone4Missile::Update() {
  if (step) (this->*step)();
  QX_QUATERNION sb;
  // The spin builds up by one step per update and is kept apart from heading, so the steps can
  // steer without disturbing the roll.
  qxQuatMultiply(&spin, &spin, &spinStep);
  qxQuatMultiply(&sb, &spin, &base);
  qxQuatMultiply(&rotation, &heading, &sb);
  if (mode != 0) return;
  const GM_SOLID& s = gmStageObj(object)->solid;
  // The tornado counts as touching whether it rides on the solid or pushes it. The record is read
  // only for objects of the other kind.
  GM_OBJ_WORK* on = gmObjGet(s.rider);
  if (!on) on = gmObjGet(s.pusher);
  const GM_EVT_REC* rec = on && on->kind == kGmObjKindOther ? gmStageObj(on)->rec : nullptr;
  if (!rec || rec->type != kZ4MslTornadoType) {
    tornado = GM_OBJ_HANDLE{};
    return;
  }
  // The cue and the rumble play only on the first frame of a contact. Losing contact clears the
  // handle, so a new touch plays them again.
  if (gmObjGet(tornado) != on) {
    gsSndPlayCue(nullptr, "k2_Boss4_10", 0);
    gmBossZone4Rumble(0x2000, 30.0f);
  }
  tornado = gmObjHandle(on);
}

void CZone4Missile::Release() { gmBossZone4PartRelease(this); }

void CZone4Missile::OnEvent(int32_t eventId) {
  if (eventId == kGmZ4EventExplode) Explode();
}

void CZone4Missile::Explode() {
  if (GM_EFF_WORK* e = gmEffSpawnExt(kZ4MslBlast, nullptr)) e->obj.pos = object->pos;
  // A missile that blows up before its warning time does so without this cue.
  if (flags & kGmZ4MissileWarned) gsSndPlayCue(nullptr, "k2_Boss4_09", 0);
  object->flags |= kGmObjKill;
}

// Slides the solid along the line from the missile's origin to the point 56 units down its local z
// axis, to the height of the tornado. With ends at y 100 and 140 and the tornado at 130, f is
// 0.75; beyond either end it stays at that end. Without a tornado the upper end is used.
void CZone4Missile::PlaceSolid() {
  QX_MATRIX m;
  GetWorldMatrix(&m);
  const QX_VECTOR a{m.m[12], -m.m[13], m.m[14]};
  const QX_VECTOR b{m.m[8] * pivot.z + m.m[12], -(m.m[9] * pivot.z + m.m[13]), m.m[10] * pivot.z + m.m[14]};
  const QX_VECTOR& u = a.y <= b.y ? a : b;
  const QX_VECTOR& l = a.y <= b.y ? b : a;
  const GM_OBJ_WORK* t = gmGmkTornadoObj();
  QX_VECTOR p = u;
  // A level line would divide by zero here, so that case below clamps the tornado's x between the
  // two ends instead.
  if (t && u.y != l.y) {
    float f = (t->pos.y - u.y) / (l.y - u.y);
    if (u.y > t->pos.y) f = 0.0f;
    if (l.y < t->pos.y) f = 1.0f;
    p = QX_VECTOR{u.x + (l.x - u.x) * f, u.y + (l.y - u.y) * f, u.z + (l.z - u.z) * f};
  } else if (t) {
    const float lo = u.x < l.x ? u.x : l.x, hi = u.x < l.x ? l.x : u.x;
    p.x = t->pos.x < lo ? lo : (t->pos.x > hi ? hi : t->pos.x);
  }
  GM_STAGE_OBJ_WORK* so = gmStageObj(object);
  const float at[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    so->solid.offset[i] = at[i];
    so->box[0].offset[i] = at[i];
    so->box[2].offset[i] = at[i];
  }
}

void CZone4Missile::StepApproach() {
  if (countdown > 0) --countdown;
  // The flag is raised even when part 1 is absent and no marker appears, so the test passes once
  // per missile.
  if (countdown <= gmBossZone4Settings()->missileWord && !(flags & kGmZ4MissileWarned)) {
    if (CPartList::Get()->Find(1)) z4MslWarning(side);
    flags |= kGmZ4MissileWarned;
  }
  if (countdown != 0) return;
  if (kind != 1) object->flags &= ~kGmObjDefeated;
  // 91 units are about half a degree of spin per update.
  qxQuatRotationXYZ(&spinStep, 91, 0, 0);
  turn.from = QX_QUATERNION{0, 0, 0, 1};
  // The target heading is about 15 and 70 degrees, with the signs mirrored between the sides so
  // that both turn towards the middle height.
  qxQuatRotationXYZ(&turn.to, 0, side == 1 ? -0x0AAA : 0x0AAA, side == 1 ? -0x31C7 : 0x31C7);
  turn.startY = object->pos.y;
  turn.targetY = gmBossZone4ViewMiddleY();
  turn.frames = turn.framesLeft = kZ4MslTurnFrames;
  turn.straight = kZ4MslStraight;
  z4MslTrail(this);
  step = &CZone4Missile::StepTurn;
}

bool CZone4Missile::TurnStep() {
  // Done is read before the count drops, so it is true only on the call after framesLeft has
  // reached 0, the 91st.
  const bool done = turn.framesLeft == 0;
  if (!done) --turn.framesLeft;
  float t = float(kZ4MslTurnFrames - turn.framesLeft) / float(kZ4MslTurnFrames);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float e = z4MslEase(t);
  // This works out to 60 frames left, halfway through the 60-frame part that ends when 30 remain.
  if (!done && turn.framesLeft == kZ4MslTurnFrames + (kZ4MslStraight - kZ4MslTurnFrames) / 2)
    gsSndPlayCue(nullptr, "k2_Boss4_08", 0);
  if (turn.framesLeft > turn.straight) {
    qxQuatSlerp(&heading, &turn.from, &turn.to, e);
  } else {
    // From 30 frames left on, the turn between frames 59 and 60 is applied again on each call. The
    // heading was last set to frame 59, so the change is seamless, and it keeps turning at that
    // rate instead of slowing with the ease.
    const QX_QUATERNION q60 = z4MslTurnAt(turn.from, turn.to, 60), q59 = z4MslTurnAt(turn.from, turn.to, 59);
    QX_QUATERNION inv, d, h;
    qxQuatInverse(&inv, &q59);
    qxQuatMultiply(&d, &q60, &inv);
    qxQuatMultiply(&h, &d, &heading);
    heading = h;
  }
  // Height eases over all 90 frames, apart from the heading's switch: from 96 above the middle it
  // is about 28 above after 30 frames. Past the end it holds the target.
  object->pos.y = e >= 1.0f ? turn.targetY : turn.startY + (turn.targetY - turn.startY) * e;
  return done;
}

void CZone4Missile::StepTurn() {
  if (TurnStep()) step = &CZone4Missile::StepLeave;
}

void CZone4Missile::StepLeave() {
  // Still called after the turn is done, its result unused, because it goes on turning the heading
  // and holding the height.
  TurnStep();
  if (object->pos.x < gmBossZone4ViewLeft() - 64.0f) object->flags |= kGmObjKill;
}

void CZone4Missile::StepDrift() {
  // The speed is rebuilt each frame from the drifter's own speed, so it follows changes of the
  // scroll.
  object->speed.x = start[3] + gmGmkScroll.speed;
  if (object->pos.x < gmBossZone4ViewLeft() - 512.0f) object->flags |= kGmObjKill;
}

}  // namespace gm::boss
