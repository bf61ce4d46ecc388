// Row 4's lid turret (type 355): from 8 hit points on it rises out of the
// body's lid in cycles, turns to the lead and fires a volley, or at 2 hit
// points a sweeping beam, then sinks back and waits. It cannot be hurt, and
// holds fire whenever the body sets its turret-hold flag.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxTrig.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4uPriority = 0x1500;
constexpr float kR4uBlend = 0.125f;
// An angle is a 16-bit turn of 65536 units: 65536 / 360 gives this factor for degrees, and 65536 /
// 2 pi the next one for radians.
constexpr float kR4uDegree = 182.04443f;
constexpr float kR4uRadian = 10430.378f;
constexpr float kR4uLidTop = 16.0f;
constexpr float kR4uLidStep = 2.0f;
constexpr float kR4uLidRest = 12.5f;
constexpr float kR4uHatchStep = 0.07f;
constexpr float kR4uHatchTurn = -135.0f;
constexpr float kR4uHatchShrink = 0.2f;
constexpr int32_t kR4uShotGap = 40;
constexpr float kR4uShotSpeed = 2.0f;
constexpr float kR4uBeamX = 64.0f;
constexpr float kR4uBeamY = 322.0f;
constexpr float kR4uSweep = 0.1f;
constexpr int32_t kR4uBeamHold = 60;
constexpr int32_t kR4uBeamSweep = 180;
constexpr int32_t kR4uBeamEnd = 20;
constexpr int32_t kR4uBeamAim = 30;
constexpr int32_t kR4uVolleyAim = 10;
constexpr int32_t kR4uBeamAt = 2;

// Hit points up to, wait, shots (no row: none).
struct R4uRow {
  int32_t limit, wait, shots;
};
// Rows run in rising limit, as r4uRow takes the first that fits: 3 hit points pass over limits 1
// and 2 and get {4, 300, 3}. Rows without shots keep r4uIdle from starting a cycle, so the turret
// stays down above 8 hit points and again at 1 or 0.
constexpr R4uRow kR4uTable[5] = {{1, 0, 0}, {2, 300, 5}, {4, 300, 3}, {8, 480, 3}, {33, 0, 0}};

struct R4uTurret;
using R4uStep = void (*)(R4uTurret*);

struct R4uTurret {
  // Has to stay the first member: r4uMain and the create function cast the object's pointer
  // straight to the turret.
  GM_STAGE_OBJ_WORK so;
  R4uStep step;
  int32_t timer;
  int32_t aim;
  QX_QUATERNION rotation;
  int32_t lowering;
  float lid;
  int32_t closing;
  float hatch;
  int32_t shotsLeft;
  int32_t shotGap;
  int32_t shotAngle;
  GM_VEC3 muzzle;
  float beamZ;
  float sweepSpeed, sweepAccel;
  GM_BOSS_FINAL_BEAM_LINK beam;  // shot point, beam target and the beam-end bit
  GM_MODEL modelBuf;
};

GM_OBJ_WORK* r4uObj(R4uTurret* t) { return &t->so.obj; }
GM_OBJ_WORK* r4uBody(R4uTurret* t) { return gmObjGet(r4uObj(t)->parent); }

bool r4uHeld(R4uTurret* t) {
  GM_OBJ_WORK* body = r4uBody(t);
  return !body || (gmBossFinalBody(body)->flags & kBfTurretHold);
}

int32_t r4uHitPoints(R4uTurret* t) {
  GM_OBJ_WORK* s = r4uBody(t) ? gmBossFinalStageOf(r4uBody(t)) : nullptr;
  return s ? gmBossFinalStage(s)->hitPoints : 0;
}

GM_BOSS_NODE_OVERRIDE_ENTRY* r4uOverride(R4uTurret* t, int slot) {
  GM_OBJ_WORK* body = r4uBody(t);
  if (!body) return nullptr;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const int32_t i = b->overrideIndex[slot];
  return i >= 0 && i < b->nodeB.capacity ? &b->nodeB.entries[i] : nullptr;
}

// Turns aim towards a point by at most rate degrees a call, the shorter way round. At rate 2 the
// limit is 364 units; a gap of 0xC000 wraps to -0x3FFF, so aim goes back by 364 instead of three
// quarters of a turn forwards. The cut to 16 bits keeps aim within 0 to 0xFFFF.
void r4uTurnTo(R4uTurret* t, float px, float py, float rate) {
  GM_OBJ_WORK* o = r4uObj(t);
  int32_t d = (int32_t(qxAtan2(py - o->pos.y, px - o->pos.x) * kR4uRadian) - t->aim) & 0xFFFF;
  if (d >= 0x7FFF) d -= 0xFFFF;
  const int32_t limit = int32_t(rate * kR4uDegree) * (d < 0 ? -1 : 1);
  t->aim = int32_t(uint16_t(t->aim + (std::abs(d) < std::abs(limit) ? d : limit)));
}

// The tilt follows the sine of aim and is cut off at 0: aim 0x4000, straight down, gives 8191
// units or about 45 degrees, while level and upward aims give none.
void r4uOrient(R4uTurret* t) {
  const int32_t pitch = int32_t(std::max(0.0f, qxSinAngle(QX_ANGLE(t->aim))) * 8191.0f);
  QX_QUATERNION base, roll;
  qxQuatRotationXZY(&base, 0x3FFF, QX_ANGLE(-pitch), 0x3FFF);
  qxQuatFromAxisAngle(&roll, 0.0f, 0.0f, 1.0f, QX_ANGLE(-t->aim));
  qxQuatMultiply(&t->rotation, &base, &roll);
}

void r4uAim(R4uTurret* t) {
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) r4uTurnTo(t, lead->obj.pos.x, lead->obj.pos.y, 2.0f);
  r4uOrient(t);
}

void r4uAimBeam(R4uTurret* t) {
  GM_OBJ_WORK* o = r4uObj(t);
  r4uTurnTo(t, o->pos.x + t->beam.targetX, t->beam.targetY, 2.0f);
  r4uOrient(t);
  t->beam.yaw = uint16_t(t->aim);
}

// The muzzle 16 along the barrel; shots and the beam start there too.
void r4uMuzzle(R4uTurret* t) {
  GM_OBJ_WORK* o = r4uObj(t);
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, &t->rotation);
  const QX_VECTOR in{0.0f, 0.0f, 16.0f};
  QX_VECTOR v;
  qxVecTransform(&v, &r, &in);
  t->muzzle = GM_VEC3{o->pos.x + v.x, o->pos.y - v.y, o->pos.z + 32.0f};
  t->beam.srcX = t->muzzle.x;
  t->beam.srcY = t->muzzle.y;
}

void r4uHatchOn(R4uTurret* t) {
  for (int slot : {kO29, kO25}) {
    if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4uOverride(t, slot)) {
      e->mode = kGmBossOverrideOnTop;
      e->flags |= kGmBossOverrideRelative;
      e->enabled = 1;
      qxMatrixIdentity(&e->matrix);
    }
  }
}

// Answers true on the call after the lid has reached its end, not on the one that gets it there:
// from 0, eight calls bring it to 16 and the ninth reports it.
bool r4uLidStep(R4uTurret* t) {
  bool done;
  if (t->lowering) {
    done = t->lid <= 0.0f;
    t->lid = done ? 0.0f : t->lid - kR4uLidStep;
  } else {
    done = t->lid >= kR4uLidTop;
    t->lid = done ? kR4uLidTop : t->lid + kR4uLidStep;
  }
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4uOverride(t, kO29))
    qxMatrixTranslation(&e->matrix, 0.0f, t->lid - kR4uLidRest, 0.0f);
  return done;
}

// Reports its end as r4uLidStep does: 15 calls of 0.07 take the hatch from 0 to 1.05, and the 16th
// pulls it back to 1 and answers true.
bool r4uHatchStep(R4uTurret* t) {
  bool done;
  if (t->closing) {
    done = t->hatch <= 0.0f;
    t->hatch = done ? 0.0f : t->hatch - kR4uHatchStep;
  } else {
    done = t->hatch >= 1.0f;
    t->hatch = done ? 1.0f : t->hatch + kR4uHatchStep;
  }
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4uOverride(t, kO25)) {
    QX_MATRIX r, s;
    qxMatrixRotationX(&r, QX_ANGLE(int32_t(t->hatch * kR4uHatchTurn * kR4uDegree)));
    const float k = 1.0f - kR4uHatchShrink * t->hatch;
    qxMatrixScaling(&s, k, k, k);
    qxMatrixMultiply(&e->matrix, &s, &r);
  }
  return done;
}

const R4uRow* r4uRow(R4uTurret* t) {
  const int32_t hp = r4uHitPoints(t);
  for (const R4uRow& row : kR4uTable)
    if (row.limit >= hp) return &row;
  return nullptr;
}
int32_t r4uWait(R4uTurret* t) { return r4uRow(t) ? r4uRow(t)->wait : 0; }
int32_t r4uShots(R4uTurret* t) { return r4uRow(t) ? r4uRow(t)->shots : 0; }

void r4uIdle(R4uTurret* t);

// Gives both nodes back by switching off their overrides once the hatch is shut. The timer is left
// alone, as it already holds the wait that r4uIdle counts down.
void r4uClose(R4uTurret* t) {
  if (!r4uHatchStep(t)) return;
  for (int slot : {kO29, kO25})
    if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4uOverride(t, slot)) e->enabled = 0;
  t->step = r4uIdle;
}

void r4uLower(R4uTurret* t) {
  if (!r4uLidStep(t)) return;
  t->timer = r4uWait(t);
  t->hatch = 1.0f;
  t->closing = 1;
  t->step = r4uClose;
}

// Every way out of a firing step lowers the lid, so the turret never waits
// raised with its hatch shut.
void r4uToLower(R4uTurret* t) {
  t->lid = kR4uLidTop;
  t->lowering = 1;
  t->step = r4uLower;
}

// The end bit stays set while the timer runs: 20 steps after a sweep, or just until the next step
// when r4uBeamHold broke off with a timer of 0.
void r4uBeamEnd(R4uTurret* t) {
  if (t->timer > 0 && --t->timer > 0) return;
  t->beam.flags &= ~kBeamEnd;
  t->timer = 0;
  r4uToLower(t);
}

void r4uBeamSweep(R4uTurret* t) {
  if (t->timer == 0 || r4uHeld(t)) {
    t->beam.flags |= kBeamEnd;
    t->timer = kR4uBeamEnd;
    t->step = r4uBeamEnd;
    return;
  }
  --t->timer;
  r4uMuzzle(t);
  // The target moves before the speed grows, so n steps cover 0.1 * n * (n - 1) / 2, which is 1611
  // over the full 180, outwards from the side the beam started on. The barrel follows at no more
  // than 2 degrees a step.
  t->beam.targetX += t->sweepSpeed;
  t->sweepSpeed += t->sweepAccel;
  r4uAimBeam(t);
}

void r4uBeamHold(R4uTurret* t) {
  if (r4uHeld(t)) {
    t->beam.flags |= kBeamEnd;
    t->timer = 0;
    t->step = r4uBeamEnd;
    return;
  }
  if (t->timer > 0) {
    --t->timer;
    r4uMuzzle(t);
    r4uAimBeam(t);
    return;
  }
  t->timer = kR4uBeamSweep;
  t->step = r4uBeamSweep;
}

void r4uBeamAim(R4uTurret* t) {
  GM_OBJ_WORK* body = r4uBody(t);
  // Set anew in each aiming step, so the side follows the body if it turns round before the beam
  // is fired; the sweep's sign is taken from it below.
  t->beam.targetX = (body && (body->dispFlags & kGmDispMirrorX)) ? -kR4uBeamX : kR4uBeamX;
  t->beam.targetY = kR4uBeamY;
  t->beamZ = 0.0f;
  if (r4uHeld(t)) {
    t->timer = 0;
    r4uToLower(t);
    return;
  }
  if (t->timer > 0) {
    --t->timer;
    r4uMuzzle(t);
    r4uAimBeam(t);
    return;
  }
  t->sweepSpeed = 0.0f;
  t->sweepAccel = t->beam.targetX < 0.0f ? -kR4uSweep : kR4uSweep;
  // The link is reused from cycle to cycle, so the end bit is cleared before the beam gets it.
  t->beam.flags &= ~kBeamEnd;
  t->beam.yaw = uint16_t(t->aim);
  gmBossFinalBeam(r4uObj(t), &t->beam);
  t->timer = kR4uBeamHold;
  t->step = r4uBeamHold;
}

// Shots of one volley share the angle fixed in r4uVolleyWait, and the barrel stands still
// meanwhile. A gap of 40 is counted down to 0 before the step that fires, so shots come 41 steps
// apart; after the last one the lid starts down without another gap.
void r4uVolley(R4uTurret* t) {
  if (t->shotsLeft <= 0 || r4uHeld(t)) {
    t->shotsLeft = 0;
    t->shotGap = 0;
    r4uToLower(t);
    return;
  }
  if (t->shotGap > 0) {
    --t->shotGap;
    return;
  }
  r4uMuzzle(t);
  gmBossFinalBurst(t->muzzle, uint16_t(t->shotAngle));
  gmBossFinalBullet(t->muzzle, kR4uShotSpeed, uint16_t(t->shotAngle));
  --t->shotsLeft;
  t->shotGap = kR4uShotGap;
}

void r4uVolleyWait(R4uTurret* t) {
  r4uAim(t);
  if (r4uHeld(t)) {
    t->timer = 0;
    r4uToLower(t);
    return;
  }
  if (t->timer > 0 && --t->timer > 0) return;
  t->shotsLeft = r4uShots(t);
  t->shotGap = kR4uShotGap;
  t->shotAngle = t->aim;
  r4uMuzzle(t);
  t->step = r4uVolley;
}

void r4uRise(R4uTurret* t) {
  r4uAim(t);
  if (!r4uLidStep(t)) return;
  // The weapon is picked once the lid is up, by the hit points of that moment: 2 give the beam, 3
  // the volley.
  if (r4uHitPoints(t) <= kR4uBeamAt) {
    t->timer = kR4uBeamAim;
    t->step = r4uBeamAim;
  } else {
    t->timer = kR4uVolleyAim;
    t->step = r4uVolleyWait;
  }
}

void r4uOpen(R4uTurret* t) {
  if (!r4uHatchStep(t)) return;
  t->lowering = 0;
  t->lid = 0.0f;
  t->step = r4uRise;
}

void r4uIdle(R4uTurret* t) {
  // The wait stands still while the turret is held or its row has no shots.
  if (r4uHeld(t) || r4uShots(t) <= 0) return;
  if (t->timer > 0) {
    --t->timer;
    return;
  }
  r4uHatchOn(t);
  t->hatch = 0.0f;
  t->closing = 0;
  // A rate of 360 degrees exceeds any gap, so the barrel faces the lead at once, before the hatch
  // starts to open.
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) r4uTurnTo(t, lead->obj.pos.x, lead->obj.pos.y, 360.0f);
  t->step = r4uOpen;
}

void r4uMain(GM_OBJ_WORK* o) {
  auto* t = reinterpret_cast<R4uTurret*>(o);
  if (t->step) t->step(t);
  GM_OBJ_WORK* body = r4uBody(t);
  if (!body) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  QX_MATRIX lift;
  qxMatrixTranslation(&lift, 0.0f, t->lid, 0.0f);
  gmBossPlaceAtNodeModel(o, &b->nodeA, b->nodeIndex[kN29], 0, &lift);
  // The node's place goes with the body's drawn position, so the difference to its present one is
  // added: a body drawn at x 100 and now at 103 shifts the turret by 3.
  o->pos.x += body->pos.x - b->drawnPos.x;
  o->pos.y += body->pos.y - b->drawnPos.y;
  o->pos.z += body->pos.z - b->drawnPos.z;
  o->dispFlags |= kGmDispPostMatrix;
  if (o->model) qxMatrixRotationQuat(&o->model->postMatrix, &t->rotation);
}

}  // namespace

GM_OBJ_WORK* gmBossFinalTurretCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(R4uTurret), kR4uPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* t = reinterpret_cast<R4uTurret*>(o);
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 0) {
    gmObjAttachModel(&t->modelBuf, o, &models[0]);
    o->model->blendStep = kR4uBlend;
    qxMatrixIdentity(&o->model->postMatrix);
  }
  o->flags |= kGmObjDefeated | kGmObjNoCull;
  // The post matrix stays off until r4uMain has found the body and placed the turret at its node.
  o->dispFlags = (o->dispFlags | 0x400000u) & ~kGmDispPostMatrix;
  o->moveFlags |= kGmMoveNoMap;
  so->stageFlags |= kNoTargetStageFlag;
  qxQuatIdentity(&t->rotation);
  o->main2 = r4uMain;
  t->step = r4uIdle;
  return o;
}

GM_OBJ_WORK* gmBossFinalTurretSpawn(GM_OBJ_WORK* body) {
  if (!body) return nullptr;
  GM_OBJ_WORK* t = gmEvtSpawnObj(kTurretType, body->pos.x, body->pos.y, 0, nullptr, 0);
  if (t) t->parent = gmObjHandle(body);
  return t;
}

}  // namespace gm::row4
