// The zone 4 boss's laser: spawn from a timed-event entry, the charge,
// ramp, firing and fade, the beam's shape, box and placement, the sparks
// along it, the spark where it touches the tornado, the burst at its end and
// the glow along the beam.
#include "game/bosses/zone4/gmBossZone4Laser.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr float kZ4LaneHeights[5] = {-120.0f, -64.0f, 0.0f, 60.0f, 120.0f};
struct Z4LaserAngles {
  int32_t x, y, z;
};
// By mode, turning the beam's local z axis to the direction it fires in. 0x7FFF is about half a
// turn, 0x3FFF a quarter.
constexpr Z4LaserAngles kZ4Muzzles[4] = {{0x3FFF, -0x3FFF, 0}, {-0x3FFF, -0x3FFF, 0}, {0, -0x3FFF, 0},
                                         {0x7FFF, -0x3FFF, 0}};
// By mode: minimum x and y, then maximum x and y of the hit box, which Shape multiplies by width
// and length. Modes 0 and 1 run along +y and -y, 2 and 3 along -x and +x.
constexpr int16_t kZ4BeamBounds[4][4] = {{-12, 0, 12, 64}, {-12, -64, 12, 0}, {-64, -12, 0, 12}, {0, -12, 64, 12}};
constexpr int32_t kZ4LaserTornadoType = 583;
constexpr int32_t kZ4BurstSpark = 154;
constexpr int32_t kZ4EmitterRow = 7;
enum : int32_t { kZ4AliveBurst = 0, kZ4AliveFlare = 1, kZ4AliveCore = 2, kZ4AliveSpark = 3 };

gm::boss::CZone4Laser* z4LaserOf(GM_OBJ_WORK* obj) {
  return dynamic_cast<gm::boss::CZone4Laser*>(gmBossClassPartOf(obj));
}

// The main of the laser's own effects: marks its alive byte and ends the
// effect once its motion has.
void z4LaserFxMain(GM_OBJ_WORK* obj) {
  const int32_t which = obj->word[0].i;
  // Set anew each frame, since StepWait clears the bytes after reading them.
  if (gm::boss::CZone4Laser* l = z4LaserOf(gmObjGet(obj->parent)))
    if (which >= 0 && which < 4) l->alive[which] = 1;
  gmObjKillAfterMotion(obj);
}

GM_EFF_WORK* z4LaserFx(GM_EFF_WORK* e, int32_t which, bool follow) {
  if (!e) return nullptr;
  // The laser waits on its looks' ends: one with nothing to play is none.
  if (gmEffNothingToPlay(&e->obj)) {
    kyTaskEnd(e->obj.task->task);
    return nullptr;
  }
  if (follow) e->obj.flags |= kGmObjFollowParent;
  e->obj.word[0].i = which;
  e->obj.main2 = z4LaserFxMain;
  return e;
}

void z4LaserFxStop(GM_OBJ_HANDLE* h) {
  if (GM_OBJ_WORK* o = gmObjGet(*h)) {
    if (o->effect && o->effect->effect) kyEffectStop(o->effect->effect);
    o->flags |= kGmObjKillNext;
  }
  *h = GM_OBJ_HANDLE{};
}

QX_QUATERNION z4LaserZxy(int32_t x, int32_t y, int32_t z) {
  QX_QUATERNION q;
  qxQuatRotationZXY(&q, x, y, z);
  return q;
}

// The core glow sits 16 units from the beam's recorded point toward the
// camera.
void z4LaserCoreDraw(GM_OBJ_WORK* obj) {
  if (gm::boss::CZone4Laser* l = z4LaserOf(gmObjGet(obj->parent))) {
    QX_VECTOR at = l->recorded;
    if (const GM_CAMERA* cam = gmCameraGet(0)) {
      const float dx = cam->eye.x - at.x, dy = cam->eye.y - at.y, dz = cam->eye.z - at.z;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d > 0.0f) at = QX_VECTOR{at.x + dx / d * 16.0f, at.y + dy / d * 16.0f, at.z + dz / d * 16.0f};
    }
    // The recorded point has its y running opposite to the object's, hence the minus on at.y; the
    // offset is relative to the effect's own position.
    obj->drawOffset = GM_VEC3{at.x - obj->pos.x, -at.y - obj->pos.y, at.z - obj->pos.z};
  }
  gmObjDraw(obj);
}

// Stores the translation of the first palette matrix, the point z4LaserCoreDraw starts from. A
// null argument switches recording off, as PostDraw does for its extra draw.
void z4LaserNodeHook(KY_MATRIX* palette, const QX_OBJECT*, void* arg) {
  auto* at = static_cast<QX_VECTOR*>(arg);
  if (!palette || !at) return;
  *at = QX_VECTOR{palette->m[12], palette->m[13], palette->m[14]};
}

void z4LaserGlowFacing(KY_MATRIX* palette, const QX_OBJECT*, void* arg) {
  auto* obj = static_cast<GM_OBJ_WORK*>(arg);
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!palette || !obj || !obj->model || !cam) return;
  const float* m = palette->m;
  // The beam's reversed z axis against the line from the eye to the node: a negative product, so
  // an axis turned toward the camera, gives draw offset 100, otherwise -100.
  const float ax = -m[8], ay = -m[9], az = -m[10];
  const float vx = m[12] - cam->eye.x, vy = m[13] - cam->eye.y, vz = m[14] - cam->eye.z;
  obj->model->drawOffsetWord = uint32_t(ax * vx + ay * vy + az * vz < 0.0f ? 100 : -100);
}

}  // namespace

float gmBossZone4LaneHeight(int32_t lane) { return lane >= 0 && lane < 5 ? kZ4LaneHeights[lane] : 0.0f; }

GM_OBJ_WORK* gmBossZone4LaserCreate(GM_EVT_REC* rec, float x, float y, int32_t mode) {
  auto* part = new gm::boss::CZone4Laser(gm::boss::CPartList::Get()->FreeIdA());
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(mode));
  if (!obj) delete part;
  return obj;
}

void gmBossZone4SpawnLaser(gm::boss::CPart* owner, const GM_BOSS_LASER_ENTRY* e) {
  if (!e || e->mode < 0 || e->mode > 3) return;
  // A lane from the data outside the lane table spawns nothing.
  if (e->mode >= 2 && (e->lane < 0 || e->lane > 4)) return;
  GM_OBJ_WORK* at = owner ? owner->object : nullptr;
  GM_OBJ_WORK* obj =
      gmEvtSpawnObj(kGmBossZone4LaserType, at ? at->pos.x : 0.0f, at ? at->pos.y : 0.0f, 0, nullptr, e->mode);
  gm::boss::CZone4Laser* l = z4LaserOf(obj);
  if (!l) return;
  if (at) obj->parent = gmObjHandle(at);
  // `creation` is the mode the object was made with; the entry is applied only when the two agree.
  if (l->creation != e->mode) return;
  l->mode = e->mode;
  l->kind = e->kind;
  l->lane = e->lane;
  l->charge = e->charge;
  l->firing = e->firing;
  // Mode 3, used by the intro's sweep, is for show and has its box switched off.
  l->harmful = l->mode != 3;
  GM_HIT_BOX& box = gmStageObj(obj)->box[1];
  box.strength = 4;
  box.accept = gmBossZone4LaserBoxAccept;
  if (l->harmful)
    obj->flags &= ~kGmObjDefeated;
  else
    obj->flags |= kGmObjDefeated;
  gmBossZone4BoxSwitch(&box, l->harmful != 0);
  // Needs the fields and parent set above: Shape goes by mode and lane, Place by the parent's
  // nodes or depth.
  l->Shape();
  l->Place();
  l->ChargeStart();
}

// Accepts every hit and serves to note where the beam meets the tornado object; SparkStep uses and
// clears the note each frame.
int gmBossZone4LaserBoxAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  gm::boss::CZone4Laser* l = z4LaserOf(own ? own->owner : nullptr);
  const GM_OBJ_WORK* o = other ? other->owner : nullptr;
  const GM_EVT_REC* rec = o && o->kind == kGmObjKindOther ? gmStageObj(const_cast<GM_OBJ_WORK*>(o))->rec : nullptr;
  if (!l || !rec || rec->type != kZ4LaserTornadoType) return 1;
  const QX_VECTOR p = (other->flags & kGmHitAbsolute) ? QX_VECTOR{other->offset[0], other->offset[1], other->offset[2]}
                                                       : QX_VECTOR{o->pos.x, o->pos.y, o->pos.z};
  const GM_VEC3& me = l->object->pos;
  switch (l->mode) {
    // The near edge of the tornado's box along the beam: in mode 0, a tornado at y 100 with yMin
    // -40 puts the spark at y 60.
    case 0: l->contactAt = QX_VECTOR{me.x, p.y + float(other->yMin), p.z}, l->contactAngle = 0; break;
    case 1: l->contactAt = QX_VECTOR{me.x, p.y + float(other->yMax), p.z}, l->contactAngle = 0x7FFF; break;
    case 2: l->contactAt = QX_VECTOR{p.x + float(other->xMax), me.y, p.z}, l->contactAngle = -0x3FFF; break;
    default: l->contactAt = p, l->contactAngle = 0; break;
  }
  l->contact = 1;
  return 1;
}

namespace gm::boss {

CZone4Laser::~CZone4Laser() = default;

void CZone4Laser::Init() {
  CPartList::Get()->Register(this);
  eventsOn = true;
  creation = param;
  qxMatrixIdentity(&saved);
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  if (GM_MODEL* src = CPartList::Get()->ModelSource(3)) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src)) {
      m->flags |= 0x800000 | 0x2000000;
      m->nodeCb = z4LaserNodeHook;
      m->nodeCbArg = &recorded;
    }
  }
  object->flags |= kGmObjNoCull;
  object->dispFlags |= 0x400000;
  gmStageObj(object)->stageFlags |= 0x8000;
  object->moveFlags = (object->moveFlags & ~0x80000u) | 0x100u;
  gmBossEmitterInit(&emitter, this, kZ4EmitterRow);
  gmBossEmitterParamReset(&emitterParam);
}

void CZone4Laser::Update() {
  // The step comes first because it sets width, length and harmful, from which the box switch and
  // Shape work; EmitterStep then needs the scale Shape left.
  if (step) (this->*step)();
  GM_HIT_BOX& box = gmStageObj(object)->box[1];
  if (harmful)
    object->flags &= ~kGmObjDefeated;
  else
    object->flags |= kGmObjDefeated;
  gmBossZone4BoxSwitch(&box, harmful != 0);
  Shape();
  Place();
  EmitterStep();
  SparkStep();
}

void CZone4Laser::Release() {
  // A laser removed while charging hasn't reached the point in StepCharge that ends this effect,
  // so it is ended here.
  if (GM_OBJ_WORK* c = gmObjGet(chargeFx)) c->flags |= kGmObjKillNext;
  chargeFx = GM_OBJ_HANDLE{};
  charging = false;
  CPartList::Get()->Unregister(id);
}

void CZone4Laser::PreDraw() {
  // PostDraw leaves this null, so recording is switched on again before the main draw.
  if (object->model) object->model->nodeCbArg = &recorded;
}

void CZone4Laser::PostDraw() {
  // The middle lane of mode 2 bends: this draws the same model again for the angled stretch.
  // GetLocalMatrix works from the part's own fields, so the segment's values are swapped in and
  // the main ones put back afterwards.
  if (mode != 2 || lane != 2 || !object->model) return;
  GM_MODEL* m = object->model;
  m->nodeCbArg = nullptr;
  const QX_VECTOR p = pivot, t = translation, s = scale;
  const QX_QUATERNION r = rotation;
  const KY_MATRIX local = m->postMatrix;
  pivot = segPivot;
  translation = segTranslation;
  rotation = segRotation;
  scale = segScale;
  GetLocalMatrix(&m->postMatrix);
  saved = m->postMatrix;
  savedValid = true;
  gmObjDraw(object);
  pivot = p;
  translation = t;
  rotation = r;
  scale = s;
  m->postMatrix = local;
}

void CZone4Laser::OnEvent(int32_t eventId) {
  if (eventId == kGmZ4EventFade) {
    if (flags & kGmZ4LaserFadeAsked) return;
    flags |= kGmZ4LaserFadeAsked;
    if (flags & kGmZ4LaserFading) return;
    flags |= kGmZ4LaserFading;
    // Fades in half the usual time, scaled by the present width so it doesn't jump: if the full
    // fade were 20 frames, width 0.5 would give 5, and StepFade divides by 10, going on from 0.5.
    // During the charge the width is 0 and the fade takes 1 frame.
    const int32_t f = int32_t(width * 0.5f * float(kGmZ4LaserFade));
    frames = f < 1 ? 1 : f;
    step = &CZone4Laser::StepFade;
  } else if (eventId == kGmZ4EventVanish) {
    step = nullptr;
    object->flags |= kGmObjKill;
  }
}

void CZone4Laser::Shape() {
  const float f = mode <= 1 ? 8.0f : 10.0f;
  scale = QX_VECTOR{width, width, length * f};
  pivot = QX_VECTOR{0, 0, 0};
  hasLength = length * f > 0.0f;
  if (mode == 2 && lane == 2) {
    // The first 3 units of the beam's length go to the angled segment, the rest to the main one:
    // at length 1, e is 10 and h is 7; at length 0.2, e is 2, h is 0 and only the segment shows.
    const float e = length * 10.0f;
    const float h = e - 3.0f > 0.0f ? e - 3.0f : 0.0f;
    // A main segment of no length keeps pivot 0 and its scale 0: not drawn.
    if (h == 0.0f) hasLength = 0;
    scale = QX_VECTOR{width, width, h};
    pivot = QX_VECTOR{0, 0, h > 0.0f ? -(e - h) * 20.0f / h : 0.0f};
    segPivot = QX_VECTOR{0, 0, 0};
    segTranslation = QX_VECTOR{0, 0, 60.0f};
    qxQuatRotationXYZ(&segRotation, 0, -0x5FFF, 0);
    // The segment is turned by about 135 degrees, so it is drawn about 1.41 times longer to cover
    // the same distance along the beam.
    const float bend = std::fabs(1.0f / std::sin(float(-0x5FFF) * 3.14159265f / 32768.0f));
    segScale = QX_VECTOR{width, width, (e < 3.0f ? e : 3.0f) * bend};
  }
  if (!harmful) return;
  GM_HIT_BOX& box = gmStageObj(object)->box[1];
  const int16_t* b = kZ4BeamBounds[mode];
  // The box uses the whole length, not the split scale: mode 0 at full size is 24 wide and 64 * 8
  // = 512 long, and the middle lane of mode 2 has one straight box of 640.
  const float lf = length * f;
  const float sx = mode <= 1 ? width : lf, sy = mode <= 1 ? lf : width;
  gmBossZone4BoxSwitch(&box, true);
  gmHitBoxSet(&box, int16_t(float(b[0]) * sx), int16_t(float(b[1]) * sy), int16_t(float(b[2]) * sx),
              int16_t(float(b[3]) * sy), -16, 16);
}

void CZone4Laser::Place() {
  const Z4LaserAngles& a = kZ4Muzzles[mode & 3];
  qxQuatRotationXYZ(&rotation, a.x, a.y, a.z);
  if (mode <= 1) {
    // Redone each frame, so the muzzle follows body node kind + 1. Without the body the beam stays
    // where it was.
    if (CPart* body = gmBossClassPartOf(gmObjGet(object->parent))) {
      QX_VECTOR at;
      body->GetNodeWorld(kind + 1, &at, nullptr, nullptr);
      object->pos = GM_VEC3{at.x, -at.y, at.z};
    }
    return;
  }
  // Pinned to the view's height and edges each frame, so the beam moves with the camera.
  object->pos.y = gmBossZone4ViewMiddleY() + gmBossZone4LaneHeight(lane);
  if (mode == 2) {
    const GM_OBJ_WORK* parent = gmObjGet(object->parent);
    object->pos.x = gmBossZone4ViewRight();
    object->pos.z = parent ? parent->pos.z : gmDepthStandard();
  } else {
    object->pos.x = gmBossZone4ViewLeft();
    object->pos.z = gmDepthStandard();
  }
}

void CZone4Laser::EmitterStep() {
  // A one-shot request from StepCharge: the fresh parameters are copied and the countdown
  // restarted, then the flag gives way to the running one, which lasts until StepFade clears it.
  if (flags & kGmZ4LaserEmitStart) {
    emitter.active = false;
    emitter.param = emitterParam;
    emitter.countdown = 0;
    emitter.active = true;
    flags = (flags & ~kGmZ4LaserEmitStart) | kGmZ4LaserEmitting;
  }
  if (!(flags & kGmZ4LaserEmitting)) {
    emitter.active = false;
    return;
  }
  GM_BOSS_EMITTER_PARAM p = emitter.param;
  // Beam length in world units, 64 per unit of scale: 8 gives 512. The emitting area grows with
  // the beam and is centred halfway along it, so mode 0 then has its centre at 256.
  const float b = scale.z * 64.0f;
  p.width = mode <= 1 ? 32.0f : b;
  p.height = mode <= 1 ? b : 32.0f;
  p.centre[0] = mode == 2 ? -b * 0.5f : (mode == 3 ? b * 0.5f : p.centre[0]);
  p.centre[1] = mode == 0 ? b * 0.5f : (mode == 1 ? -b * 0.5f : p.centre[1]);
  p.startSpeed[0] = gmGmkScroll.speed;
  emitter.param = p;
  gmBossEmitterStep(&emitter);
}

void CZone4Laser::SparkStep() {
  if (!contact || contactOff) {
    z4LaserFxStop(&spark);
  } else {
    GM_OBJ_WORK* s = gmObjGet(spark);
    if (!s) {
      if (GM_EFF_WORK* e = z4LaserFx(gmBossZone4SpawnEffect(this, 1), kZ4AliveSpark, false)) {
        s = &e->obj;
        spark = gmObjHandle(s);
      }
    }
    if (s) {
      s->pos = GM_VEC3{contactAt.x, contactAt.y, contactAt.z};
      if (s->kind == kGmEffKind) {
        auto* e = reinterpret_cast<GM_EFF_WORK*>(s);
        e->inst.angle[0] = e->inst.angle[1] = 0;
        e->inst.angle[2] = uint16_t(contactAngle);
      }
    }
  }
  // Cleared each frame: without a new hit the next pass stops the spark.
  contact = 0;
}

void CZone4Laser::ChargeStart() {
  width = length = 0.0f;
  chargeLeft = charge;
  charging = true;
  GM_EFF_WORK* e = nullptr;
  // Mode 3 charges without an effect or a sound of its own.
  if (mode == 0 || mode == 1) {
    e = gmBossZone4SpawnEffect(this, 5);
    if (e && mode == 0) e->inst.angle[0] = uint16_t(e->inst.angle[0] + 0x7FFF);
  } else if (mode == 2) {
    e = gmBossZone4SpawnEffect(this, 2);
    gsSndPlayCue(nullptr, "k2_Boss4_03", 0);
  }
  if (e) {
    e->obj.flags |= kGmObjFollowParent;
    chargeFx = gmObjHandle(&e->obj);
  }
  if (CPart* body = CPartList::Get()->Find(1)) body->PostEvent(kGmZ4EventLaserCharge);
  step = &CZone4Laser::StepCharge;
}

void CZone4Laser::StepCharge() {
  width = length = 0.0f;
  // A charge of 50 ends on the 50th step, and 0 on the first.
  if (chargeLeft > 0) --chargeLeft;
  if (chargeLeft != 0) return;
  if (GM_OBJ_WORK* c = gmObjGet(chargeFx)) c->flags |= kGmObjKillNext;
  chargeFx = GM_OBJ_HANDLE{};
  charging = false;
  auto* g = new CZone4LaserGlow(this);
  if (GM_OBJ_WORK* go = g->Create(object))
    glow = gmObjHandle(go);
  else
    delete g;
  if (mode <= 1) {
    if (GM_EFF_WORK* e = z4LaserFx(gmBossZone4SpawnEffect(this, 4), kZ4AliveFlare, true)) {
      e->inst.offset.z += 10.0f;
      if (mode == 0) e->inst.angle[2] = uint16_t(e->inst.angle[2] + 0x7FFF);
      flare = gmObjHandle(&e->obj);
    }
  }
  emitterParam = GM_BOSS_EMITTER_PARAM{};
  emitterParam.relative = true;
  emitterParam.minInterval = 1;
  emitterParam.maxInterval = 5;
  emitterParam.centre[2] = 10.0f;
  emitterParam.attach = true;
  flags |= kGmZ4LaserEmitStart;
  frames = kGmZ4LaserRamp;
  if (auto* body = dynamic_cast<CZone4Body*>(CPartList::Get()->Find(1))) {
    if (body->cue) gsSndPlayCue(body->cue, "k2_Boss4_02", 0);
  }
  step = &CZone4Laser::StepRamp;
}

void CZone4Laser::StepRamp() {
  if (frames > 0) --frames;
  // Length grows from 0 to 1 over the ramp while the width is full from the start.
  const float l = 1.0f - float(frames) / float(kGmZ4LaserRamp);
  length = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
  width = 1.0f;
  // hasLength comes from the last Shape and in this lane is set once the beam is longer than the
  // 3-unit angled part, so the core waits until the main segment exists.
  if (hasLength && !gmObjGet(core) && mode == 2 && lane == 2) {
    if (GM_EFF_WORK* e = z4LaserFx(gmBossZone4SpawnEffect(this, 6), kZ4AliveCore, true)) {
      e->obj.draw = z4LaserCoreDraw;
      core = gmObjHandle(&e->obj);
    }
  }
  if (frames != 0) return;
  width = length = 1.0f;
  frames = firing;
  step = &CZone4Laser::StepFire;
}

void CZone4Laser::StepFire() {
  width = length = 1.0f;
  if (frames > 0) --frames;
  if (frames != 0) return;
  // Stops a later fade event from restarting the count.
  flags |= kGmZ4LaserFading;
  frames = kGmZ4LaserFade;
  step = &CZone4Laser::StepFade;
}

void CZone4Laser::StepFade() {
  if (frames > 0) --frames;
  length = 1.0f;
  int32_t c = kGmZ4LaserFade;
  if (flags & kGmZ4LaserFadeAsked) c = int32_t(float(kGmZ4LaserFade) * 0.5f);
  if (c < 1) c = 1;
  const float w = float(frames) / float(c);
  width = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
  if (frames != 0) return;
  width = 0.0f;
  flags &= ~kGmZ4LaserEmitting;
  // Update switches the box off right after this step. The object itself stays until StepWait sees
  // its effects end.
  harmful = 0;
  contactOff = 1;
  z4LaserFxStop(&core);
  z4LaserFxStop(&flare);
  Burst();
  step = &CZone4Laser::StepWait;
}

void CZone4Laser::StepWait() {
  // z4LaserFxMain sets these bytes on each frame its effect runs, so a frame with none set means
  // the spark, flare and burst are over.
  const bool any = alive[kZ4AliveSpark] || alive[kZ4AliveFlare] || alive[kZ4AliveBurst];
  for (uint8_t& a : alive) a = 0;
  if (!any) object->flags |= kGmObjKill;
}

void CZone4Laser::Burst() {
  static const QX_QUATERNION kTurns[4] = {z4LaserZxy(0, 0, 0x7FFF), QX_QUATERNION{0, 0, 0, 1},
                                          z4LaserZxy(0, 0, 0x3FFF), z4LaserZxy(0, 0, -0x3FFF)};
  const QX_QUATERNION& turn = kTurns[mode & 3];
  if (mode <= 1) {
    if (GM_EFF_WORK* e = z4LaserFx(gmBossZone4SpawnEffect(this, 0), kZ4AliveBurst, true)) e->inst.quat = turn;
  }
  // One spark per 128 units, as 0.0078125 is 1/128: scale 8 gives 512 units and 4 sparks, at 64,
  // 192, 320 and 448, the middle of each stretch.
  const long n = std::lround(scale.z * 64.0f * 0.0078125f);
  for (long i = 0; i < n; ++i) {
    if (GM_EFF_WORK* e = z4LaserFx(gmEffSpawnExt(kZ4BurstSpark, object), kZ4AliveBurst, true)) {
      e->inst.quat = turn;
      e->inst.offset = GM_VEC3{0.0f, 0.0f, 64.0f + 128.0f * float(i)};
    }
  }
  // Set by hand so the first StepWait doesn't end the laser before the new effects have run once.
  alive[kZ4AliveBurst] = 1;
}

void CZone4LaserGlow::Init() {
  GM_MODEL* src = CPartList::Get()->ModelSource(4);
  auto* w = reinterpret_cast<GM_BOSS_CLASS_EFF_WORK*>(object);
  if (src) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src)) {
      m->flags |= 0x2000000;
      m->nodeCb = z4LaserGlowFacing;
      m->nodeCbArg = object;
    }
  }
  object->moveFlags |= 0x100;
  object->flags |= 0x412;
  object->dispFlags |= 0x1400000;
}

void CZone4LaserGlow::PreDraw() {
  // The parent handle is tested before `laser` is used, since a raw pointer can't tell that the
  // laser is gone.
  if (!object->model || !z4LaserOf(gmObjGet(object->parent))) return;
  object->model->nodeCbArg = object;
  QX_VECTOR s = laser->scale, p = laser->pivot;
  float lz = s.z;
  QX_MATRIX base;
  laser->GetLocalMatrix(&base);
  if (laser->mode == 2 && laser->lane == 2 && laser->savedValid) {
    const float* m = laser->saved.m;
    // An axis's length in the saved matrix is its scale. While the main segment shows, the two
    // lengths add up; before that the glow sits on the angled segment alone.
    const float savedZ = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    if (laser->hasLength) {
      lz = s.z + savedZ;
    } else {
      base = laser->saved;
      s = QX_VECTOR{std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]),
                    std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]), savedZ};
      p = QX_VECTOR{0, 0, 0};
      lz = savedZ;
    }
  }
  // Made as the charge ends, at width and length 0: not drawn while a scale
  // is 0 (its inverse would not be finite).
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) {
    object->dispFlags |= kGmDispHidden;
    return;
  }
  object->dispFlags &= ~kGmDispHidden;
  // Takes the beam's scale out again around the pivot, so the glow isn't stretched, then shifts it
  // 20 units per unit of z scale along the beam and applies the width and a length of at most 1.
  QX_MATRIX g = base;
  qxMatrixTranslate(&g, &g, p.x, p.y, p.z);
  qxMatrixScale(&g, &g, 1.0f / s.x, 1.0f / s.y, 1.0f / s.z);
  qxMatrixTranslate(&g, &g, -p.x * s.x, -p.y * s.y, -p.z * s.z);
  qxMatrixTranslate(&g, &g, 0.0f, 0.0f, 20.0f * s.z);
  qxMatrixScale(&g, &g, s.x, s.y, lz < 1.0f ? lz : 1.0f);
  object->model->postMatrix = g;
}

}  // namespace gm::boss
