/*
 * Ties a part with virtual operations to one placed object and runs it from that object's
 * callbacks. Create stores the part pointer and a tag in the object's work, and the callbacks look
 * the part up through that tag. Each frame the main callback updates the part, hands out queued
 * events and turns the flash state into model colour; the draw callback puts the part's local
 * matrix into the model and can save its world matrix. Node queries combine that saved matrix with
 * the node table, so they depend on the last draw.
 */
#include "game/bosses/common/parts/gmBossClassPart.h"

#include <cmath>
#include <cstring>

#include "framework/kyMalloc.h"
#include "framework/gsTask.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "shell/gmMathUtil.h"

namespace {

// The smallest normal float: a flash band's near edge never reaches 0.
constexpr float kClassNearMin = 1.17549435e-38f;
constexpr uint32_t kClassDispFlags = kGmDispNoFacing | kGmDispPostMatrix;

}  // namespace

// The size is tested before the cast because the tag lies at the end of the work: reading it from
// a smaller object would run past its memory.
GM_BOSS_CLASS_WORK* gmBossClassWork(GM_OBJ_WORK* obj) {
  if (!obj || obj->workSize < sizeof(GM_BOSS_CLASS_WORK)) return nullptr;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_WORK*>(obj);
  return w->tag == kGmBossClassTag ? w : nullptr;
}

gm::boss::CPart* gmBossClassPartOf(GM_OBJ_WORK* obj) {
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(obj);
  return w ? w->part : nullptr;
}

// Events come after Update, so an id the part posts to itself there is handled in the same frame,
// and ApplyColour follows StepFlash so the model gets this frame's strength.
void gmBossClassPartMain(GM_OBJ_WORK* obj) {
  gm::boss::CPart* p = gmBossClassPartOf(obj);
  if (!p) return;
  p->Update();
  // Update may end the part's object but never deletes the part before the
  // task's end.
  p->DeliverEvents();
  p->StepFlash();
  p->ApplyColour();
}

void gmBossClassPartDestroy(GS_TASK_HEAD* head) {
  auto* obj = head ? static_cast<GM_OBJ_WORK*>(head->extra) : nullptr;
  if (GM_BOSS_CLASS_WORK* w = gmBossClassWork(obj)) {
    if (w->part) w->part->Release();
    // A part may have put boxes of its own (owned by its object) in the hit
    // lists this frame: they leave them while the part still holds them.
    gmHitListsForget(obj, nullptr, 0);
    if (gm::boss::CPart* p = w->part) {
      // Release has run with both links intact; they are cut before the delete, so a lookup made
      // from the destructor finds no part and no object.
      w->part = nullptr;
      p->object = nullptr;
      delete p;
    }
    w->tag = 0;
  }
  gmStageObjRelease(head);
}

void gmBossClassPartDraw(GM_OBJ_WORK* obj) {
  gm::boss::CPart* p = gmBossClassPartOf(obj);
  if (!p) {
    gmObjDraw(obj);
    return;
  }
  p->PreDraw();
  if (obj->model) p->GetLocalMatrix(&obj->model->postMatrix);
  gmObjDraw(obj);
  // Saved right after the model is drawn, so world and the node matrices belong to the same draw;
  // GetNodeWorld relies on that.
  if (p->keepWorld) p->GetWorldMatrix(&p->world);
  p->PostDraw();
}

void gmBossClassPartCollide(GM_OBJ_WORK* obj) {
  if (gm::boss::CPart* p = gmBossClassPartOf(obj)) p->Collide();
}

namespace gm::boss {

CPart::CPart(int32_t partId) : id(partId) {
  qxMatrixIdentity(&world);
  ResetColour();
}

CPart::~CPart() { nodes.Clear(); }

GM_OBJ_WORK* CPart::Create(GM_EVT_REC* rec, float x, float y, uint8_t createParam) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_CLASS_WORK), kGmBossClassPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_WORK*>(obj);
  w->part = this;
  w->tag = kGmBossClassTag;
  param = createParam;
  object = obj;
  obj->dispFlags |= kClassDispFlags;
  obj->main2 = gmBossClassPartMain;
  if (obj->task) obj->task->destroy = gmBossClassPartDestroy;
  obj->draw = gmBossClassPartDraw;
  obj->collide = gmBossClassPartCollide;
  // Init runs last because helpers such as gmBossPartNodesStart find the work through object and
  // the tag set above.
  Init();
  return obj;
}

void CPart::GetLocalMatrix(QX_MATRIX* out) const {
  qxMatrixTranslation(out, translation.x, translation.y, translation.z);
  qxMatrixRotateQuat(out, out, &rotation);
  qxMatrixScale(out, out, scale.x, scale.y, scale.z);
  // A point loses the pivot first: with pivot y 10, scale 2 and no rotation or translation, a
  // point at y 15 ends at y 10.
  qxMatrixTranslate(out, out, -pivot.x, -pivot.y, -pivot.z);
}

void CPart::GetWorldMatrix(QX_MATRIX* out) const {
  QX_MATRIX local;
  GetLocalMatrix(&local);
  if (!object) {
    *out = local;
    return;
  }
  const GM_OBJ_WORK* o = object;
  const GM_VEC3 pos = {o->pos.x + o->drawOffset.x, o->pos.y + o->drawOffset.y, o->pos.z + o->drawOffset.z};
  const uint16_t angles[3] = {o->angle[0], o->angle[1], uint16_t(o->angle[2] + o->moveAngle)};
  QX_MATRIX placed;
  // The local and post matrix flags are masked out because the local matrix is multiplied in below
  // and must count only once.
  gmModelPlacement(&placed, &pos, o->model, angles, &o->scale,
                   o->dispFlags & ~(kGmDispLocalMatrix | kGmDispPostMatrix));
  qxMatrixMultiply(out, &placed, &local);
}

const QX_MATRIX* CPart::NodeMatrix(int32_t key) const {
  const auto* pair = nodes.Lookup(key);
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  if (!w || pair == const_cast<CIdMap&>(nodes).end()) return nullptr;
  const GM_BOSS_NODE_TABLE& t = w->nodeTable;
  if (pair->value < 0 || pair->value >= t.count || pair->value >= t.capacity || !t.entries) return nullptr;
  // A node not posed yet (before the first draw, or outside the model)
  // holds a zero matrix: no matrix to follow.
  const QX_MATRIX& m = t.entries[pair->value].world;
  return m.m[15] != 0.0f ? &m : nullptr;
}

void CPart::GetNodeWorld(int32_t key, QX_VECTOR* outPos, QX_QUATERNION* outRot, QX_VECTOR* outScale) const {
  QX_MATRIX now;
  GetWorldMatrix(&now);
  const QX_MATRIX* node = NodeMatrix(key);
  if (!node) {
    if (outPos) qxMatrixGetTranslation(outPos, &now);
    if (outRot) *outRot = QX_QUATERNION{0, 0, 0, 1};
    if (outScale) *outScale = QX_VECTOR{1, 1, 1};
    return;
  }
  QX_MATRIX inverse, carry, result;
  // Undoing the saved placement and applying the present one carries the node along: without
  // rotation or scaling, a part drawn at x 100 and now at 105 moves a node from 130 to 135. This
  // needs keepWorld, since the draw refreshes world only then.
  qxMatrixInverse(&inverse, &world);
  qxMatrixMultiply(&carry, &now, &inverse);
  qxMatrixMultiply(&result, &carry, node);
  if (outPos) qxMatrixGetTranslation(outPos, &result);
  if (outScale) gmMatGetScale(outScale, &result);
  if (outRot) {
    QX_MATRIX rot;
    gmMatRotationOnly(&result, &rot);
    qxQuatFromMatrix(outRot, &rot);
  }
}

void CPart::ReleaseNodes() {
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  nodes.Clear();
  nodesEnabled = false;
  if (!w) return;
  gmBossNodeListRelease(object);
  GM_BOSS_NODE_TABLE& t = w->nodeTable;
  t.count = 0;
  t.capacity = 0;
  t.next = nullptr;
  t.prev = nullptr;
  kyHeapFree(t.entries);
  t.entries = nullptr;
}

void CPart::ResetColour() {
  colour = CPartColour{};
  colour.farLimit = kPartFarLimit;
}

void CPart::StartFlash(float offset) {
  flash = CPartFlash{true, kPartFlashPulses, 0, 0};
  colour.pulse[0] = colour.pulse[1] = colour.pulse[2] = 1.0f;
  colour.strength = 0.0f;
  colour.farLimit = kPartFarLimit;
  colour.offset = offset;
}

void CPart::StepFlash() {
  if (!flash.active) return;
  if (flash.pulses <= 0) {
    StopFlash();
    return;
  }
  if (flash.delay > 0) {
    --flash.delay;
  } else {
    // One pulse takes nine steps: eight reach 65528, and the ninth passes 0xFFFE and resets to 0.
    // Strength peaks near 1 at the fourth step (32764). Without a delay, five pulses last 45 calls
    // and the next call stops the flash.
    flash.phase += kPartFlashStep;
    if (flash.phase > 0xFFFE) {
      flash.phase = 0;
      --flash.pulses;
    }
  }
  colour.strength = (1.0f - qxCosAngle(flash.phase)) / 2.0f;
}

void CPart::StopFlash() {
  flash = CPartFlash{};
  colour.pulse[0] = colour.pulse[1] = colour.pulse[2] = 0.0f;
  colour.strength = 0.0f;
  colour.farLimit = kPartFarLimit;
  colour.offset = 0.0f;
}

// The base tint, with the pulse mixed in: with keep base on and the object
// beyond the base band's near edge, the band's far edge is pulled toward the
// object and its colour toward the pulse; otherwise the pulse colour alone,
// in a band of the far limit's width ending at the object (the shared boss
// flash's rule).
void CPart::ApplyColour() {
  if (!colour.on || !object || !object->model) return;
  GM_MODEL* m = object->model;
  const float s = colour.strength;
  if (s <= 0.0f && !colour.keepBase) {
    m->flashOn = 0;
    return;
  }
  float rgb[3] = {colour.base[0], colour.base[1], colour.base[2]};
  float nearD = colour.baseNear, farD = colour.baseFar;
  if (s > 0.0f) {
    const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
    const float d = std::fabs((cam ? cam->eye.z : 0.0f) - object->pos.z);
    const float reach = d - colour.offset;
    if (colour.keepBase && colour.baseNear < reach) {
      if (colour.baseFar > reach) {
        for (int i = 0; i < 3; ++i) rgb[i] = colour.base[i] * (1.0f - s) + colour.pulse[i] * s;
        // With base far 500, reach 300 and strength 0.5, the far edge becomes 400. A base band
        // that already ends before reach keeps its own colour and edges.
        farD = s >= 1.0f ? reach : colour.baseFar + s * (reach - colour.baseFar);
        if (farD <= nearD) farD = nearD + kClassNearMin;
      }
    } else {
      gmObjSetFlashColor(colour.pulse, object, s, colour.offset, colour.farLimit);
      return;
    }
  }
  m->flashOn = 1;
  std::memcpy(m->flashColor, rgb, sizeof rgb);
  m->flashNear = nearD;
  m->flashFar = farD;
}

bool CPart::PostEvent(int32_t eventId) {
  if (!eventsOn) return false;
  // Duplicates are looked for before room is tested, so an id already queued is accepted even when
  // the ring is full.
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[(eventHead + i) % kPartEventRing] == eventId) return true;
  if (eventCount >= uint32_t(kPartEventRing)) return false;
  events[(eventHead + eventCount) % kPartEventRing] = eventId;
  ++eventCount;
  return true;
}

void CPart::DeliverEvents() {
  // eventCount is read again on each turn and cleared only afterwards, so an id posted again after
  // its delivery in this pass still counts as queued, which keeps a handler from prolonging the
  // loop endlessly.
  for (uint32_t i = 0; i < eventCount; ++i) OnEvent(events[(eventHead + i) % kPartEventRing]);
  eventCount = 0;
}

}  // namespace gm::boss

void gmBossPartNodesStart(gm::boss::CPart* part) {
  GM_BOSS_CLASS_WORK* w = part ? gmBossClassWork(part->object) : nullptr;
  if (!w || !part->object->model) return;
  gmBossNodeListInit(&w->nodeList, part->object);
  part->nodesEnabled = true;
}

void gmBossPartNodeLink(gm::boss::CPart* part, const GM_BOSS_NODE_PAIR* pairs, int32_t n) {
  GM_BOSS_CLASS_WORK* w = part ? gmBossClassWork(part->object) : nullptr;
  if (!w || !part->nodesEnabled || !part->object->model || n <= 0 || !pairs) return;
  GM_BOSS_NODE_TABLE& t = w->nodeTable;
  gmBossNodeTableInit(&t, uint16_t(n > 0xFFFF ? 0xFFFF : n));
  gmBossNodeListAdd(&w->nodeList, &t);
  for (int32_t i = 0; i < n && t.count < t.capacity; ++i) {
    t.entries[t.count].node = pairs[i].node;
    // The map holds the entry's index, not the model node: a first pair {7, 12} puts node 12 in
    // entry 0 and maps key 7 to 0. A repeated key keeps its first index.
    part->nodes.Insert(pairs[i].key, t.count);
    ++t.count;
  }
}

void gmBossPartPlayMotion(const GM_BOSS_MOTION_REC* rec, gm::boss::CPart* part) {
  if (!rec || !part || !part->object) return;
  gmBossSetMotion(uint32_t(rec->motion), part->object, rec->loop, rec->blend);
}
